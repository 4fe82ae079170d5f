#include "scan/ScanChain.h"

#include "scan/ScanEvent.h"
#include "scan/ScanMessages.h"
#include "scan/ScanThread.h"

namespace {

// The phases that may follow, in order, from the registry on; each runs only
// when its choice is on.
unsigned FirstChosen(const ScanChoices& choices, bool registry, bool cookies) {
    if (registry && choices.scanRegistry) return UM_SCAN_REGISTRY;
    if (cookies && choices.scanCookies) return UM_SCAN_COOKIES;
    if (choices.scanDrives) return UM_SCAN_DRIVES;
    return UM_SCAN_FINISHED;
}

}  // namespace

unsigned FirstPhase(const ScanChoices& choices) { return choices.scanMemory ? UM_SCAN_MEMORY : UM_SCAN_FILES; }

PhaseStep NextPhase(int32_t category, const ScanChoices& choices) {
    switch (category) {
        case CatRegKey: return {"RegKey Scan Completed!", 0};
        case CatRegValue: return {"Scan Completed!", FirstChosen(choices, false, true)};
        case CatFile: return {"File Scan Completed!", 0};
        case CatFolder: return {"Scan Completed!", FirstChosen(choices, true, true)};
        case CatCookie: return {"Scan Completed!", FirstChosen(choices, false, false)};
        case CatDriveScan:
        case CatFolderScan: return {"Scan Completed!", UM_SCAN_FINISHED};
        case CatProcess: return {"Process Scan Completed!", UM_SCAN_FILES};
        default: return {};
    }
}

PhaseStep FollowPhaseEnd(int32_t category, const ScanChoices& choices, CScanThread* thread) {
    const PhaseStep step = NextPhase(category, choices);
    if (step.nextMessage != 0 && step.nextMessage != UM_SCAN_FINISHED && thread != nullptr) {
        thread->RequestPhase(step.nextMessage);
    }
    return step;
}
