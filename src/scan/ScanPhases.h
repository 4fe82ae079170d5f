#pragma once
// The scan phases, in one ordered table. Everything that differs from phase
// to phase is a column here: the request that starts it, the scan it belongs
// to, the tick of the scan target tree that chooses it, the worker's routine
// and what it walks, and the phase-done events that end it with their status
// texts. The scan thread's one start handler, its array of workers, the
// chaining of phases (ScanChain.h) and the tree all read this table.
//
// Adding a phase: its start request in ScanMessages.h, its choice in
// ScanChoices (when the user may leave it out), its routine, and one row here.

#include <cstddef>
#include <cstdint>

#include "scan/CookieScan.h"
#include "scan/FileScan.h"
#include "scan/ProcessScan.h"
#include "scan/RegistryScan.h"
#include "scan/ScanChoices.h"
#include "scan/ScanEvent.h"
#include "scan/ScanMessages.h"
#include "scan/TreeScan.h"

class CScanWorker;

// Which scan a phase belongs to. A scan of the machine ("Scan Now" and the
// scan at start-up) runs its phases in table order, each one that is chosen;
// "Scan Folder..." is a scan of its own with its one phase.
enum class PhaseSequence { Machine, Folder };

// What the phase's worker walks besides the threat list (its run's target).
enum class PhaseTarget {
    None,
    ChosenDrives,  // the drive list of the scan choices, less the system drive when the file phase searched it
    LastFolder,    // the folder the user chose last
};

// A phase-done event and the status text it shows.
struct PhaseEnd {
    ScanCategory category;
    const char* statusText;  // nullptr: the phase has no such end
};

// The images of the scan target tree's strip (IDB_TREE_IMAGES).
enum TreeImage { kComputerImage = 0, kRegistryImage = 1, kMemoryImage = 2, kCookieImage = 3, kDriveImage = 4 };

// The item of the scan target tree that chooses a phase.
struct PhaseTick {
    const char* label;  // nullptr: the tree has no item for the phase
    int image;
    bool tickedAtStart;
};

struct PhaseSpec {
    unsigned startMessage;         // the request posted to the scan thread
    PhaseSequence sequence;
    int32_t ScanChoices::*chosen;  // the choice that runs it; nullptr: it always runs
    void (*routine)(CScanWorker& worker);
    PhaseTarget target;
    bool searchesSystemDrive;      // a later drive phase of the same scan leaves the system drive out
    PhaseEnd done;                 // the event of its end, after which the next chosen phase starts
    PhaseEnd half;                 // an event in the middle of it; the same worker goes on
    PhaseTick tick;
};

inline constexpr PhaseEnd kNoHalf = {CatRegKey, nullptr};

inline constexpr PhaseSpec kPhases[] = {
    {UM_SCAN_MEMORY, PhaseSequence::Machine, &ScanChoices::scanMemory, &MemoryScanRoutine, PhaseTarget::None, false,
     {CatProcess, "Process Scan Completed!"}, kNoHalf, {"Scan Memory", kMemoryImage, true}},
    {UM_SCAN_FILES, PhaseSequence::Machine, nullptr, &FileScanRoutine, PhaseTarget::None, true,
     {CatFolder, "Scan Completed!"}, {CatFile, "File Scan Completed!"}, {nullptr, 0, false}},
    {UM_SCAN_REGISTRY, PhaseSequence::Machine, &ScanChoices::scanRegistry, &RegistryScanRoutine, PhaseTarget::None,
     false, {CatRegValue, "Scan Completed!"}, {CatRegKey, "RegKey Scan Completed!"},
     {"Scan Registry", kRegistryImage, true}},
    {UM_SCAN_COOKIES, PhaseSequence::Machine, &ScanChoices::scanCookies, &CookieScanRoutine, PhaseTarget::None, false,
     {CatCookie, "Scan Completed!"}, kNoHalf, {"Scan Cookies", kCookieImage, true}},
    {UM_SCAN_DRIVES, PhaseSequence::Machine, &ScanChoices::scanDrives, &DriveScanRoutine, PhaseTarget::ChosenDrives,
     false, {CatDriveScan, "Scan Completed!"}, kNoHalf, {"Scan Drives", kDriveImage, false}},
    {UM_SCAN_FOLDER, PhaseSequence::Folder, nullptr, &FolderScanRoutine, PhaseTarget::LastFolder, false,
     {CatFolderScan, "Scan Completed!"}, kNoHalf, {nullptr, 0, false}},
};

inline constexpr std::size_t kPhaseCount = sizeof(kPhases) / sizeof(kPhases[0]);

// The row of the phase that `startMessage` starts; kPhaseCount when none does.
constexpr std::size_t PhaseIndex(unsigned startMessage) {
    for (std::size_t i = 0; i < kPhaseCount; ++i) {
        if (kPhases[i].startMessage == startMessage) return i;
    }
    return kPhaseCount;
}

// True when `choices` run the phase (always for a phase without a choice).
inline bool IsChosen(const PhaseSpec& phase, const ScanChoices& choices) {
    return phase.chosen == nullptr || choices.*phase.chosen != 0;
}
