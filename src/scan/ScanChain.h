#pragma once
// The order of the scan phases: what follows the end of each phase.

#include <cstdint>

#include "scan/ScanChoices.h"

class CScanThread;

struct PhaseStep {
    // Shown when the phase ends; empty for a category that ends no phase.
    const char* statusText = "";
    // The start request to post to the scan thread next (UM_SCAN_FILES,
    // UM_SCAN_REGISTRY, UM_SCAN_COOKIES or UM_SCAN_DRIVES), UM_SCAN_FINISHED
    // when the scan is over, or 0 when the same worker goes on by itself.
    unsigned nextMessage = 0;
};

// The first request of a scan of the machine (Scan Now and the scan at
// start-up): the memory phase when it is chosen, else the file phase. Either
// way the chain then runs the file phase, registry, cookies and drives as chosen.
unsigned FirstPhase(const ScanChoices& choices);

// The step that follows a phase-done event of `category`, given the scan
// choices collected when the scan was started.
PhaseStep NextPhase(int32_t category, const ScanChoices& choices);

// What every receiver of scan events does with a phase-done event of
// `category`: the next phase's start request goes to `thread` (when there is
// one); the step returned tells the status text and whether the scan is over
// (nextMessage == UM_SCAN_FINISHED), which the receiver itself announces.
PhaseStep FollowPhaseEnd(int32_t category, const ScanChoices& choices, CScanThread* thread);
