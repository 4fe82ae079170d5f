#pragma once
// The order of the scan phases: what follows the end of each phase.

#include <cstdint>

#include "scan/ScanChoices.h"

struct PhaseStep {
    // Shown when the phase ends; empty for a category that ends no phase.
    const char* statusText = "";
    // The start request to post to the scan thread next (UM_SCAN_COOKIES,
    // UM_SCAN_REGISTRY or UM_SCAN_DRIVES), UM_SCAN_FINISHED when the scan is
    // over, or 0 when the same worker goes on by itself.
    unsigned nextMessage = 0;
};

// The step that follows a phase-done event of `category`, given the scan
// choices collected when the scan was started.
PhaseStep NextPhase(int32_t category, const ScanChoices& choices);
