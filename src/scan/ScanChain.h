#pragma once
// The order of the scan phases, as the phase table (ScanPhases.h) gives it:
// what follows the end of each phase.

#include <windows.h>

#include <cstdint>

#include "scan/ScanChoices.h"
#include "scan/ScanEvent.h"

class CScanThread;

struct PhaseStep {
    // Shown when the phase ends; empty for a category that ends no phase.
    const char* statusText = "";
    // The start request to post to the scan thread next (the next chosen
    // phase of the same scan), UM_SCAN_FINISHED when the scan is over, or 0
    // when the same worker goes on by itself.
    unsigned nextMessage = 0;
};

// The first request of a scan of the machine (Scan Now and the scan at
// start-up): its first chosen phase, the memory phase when it is chosen, else
// the file phase, which always runs. The chain then runs the rest as chosen.
unsigned FirstPhase(const ScanChoices& choices);

// The step that follows a phase-done event of `category`, given the scan
// choices collected when the scan was started.
PhaseStep NextPhase(ScanCategory category, const ScanChoices& choices);

// The status text a phase-done event of `category` shows ("" for a category
// that ends no phase); it does not depend on the choices.
const char* PhaseEndText(ScanCategory category);

// What follows a phase-done event of `category`: the next phase's start
// request goes to `thread` (when there is one); the step returned tells the
// status text and whether the scan is over (nextMessage == UM_SCAN_FINISHED),
// which the caller announces.
PhaseStep FollowPhaseEnd(ScanCategory category, const ScanChoices& choices, CScanThread* thread);

// The scan whose phases a receiver of scan events follows (see
// CScanEventReceiver::FollowPhases). Nothing is owned; all must outlive it.
struct ScanSequence {
    CScanThread* thread = nullptr;         // asked for the next phase; none: nothing is asked
    const ScanChoices* choices = nullptr;  // the choices the scan was started with
    HWND owner = nullptr;                  // gets UM_SCAN_FINISHED once the last phase is over
};
