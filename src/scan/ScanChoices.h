#pragma once
// What a scan covers, as the user ticked it in the scan target tree. Written
// by the tree (CollectChoices) before the first request of a scan; read by
// CScanThread's start handler when a phase starts and by the phase chaining
// (the receiver's FollowPhases) when a phase ends. Each flag is the choice of
// a row of the phase table (ScanPhases.h).

#include <cstdint>
#include <string>

struct ScanChoices {
    int32_t scanRegistry = 0;
    int32_t scanCookies = 0;
    int32_t scanMemory = 0;  // the memory phase runs first when set
    int32_t scanDrives = 0;  // 1 when driveList holds at least one drive
    // One "X:\ " entry (root and one blank) per chosen drive, newest first,
    // then "end". Never changed by the scan: the drive phase walks a copy
    // without the system drive's entry when the file phase searched it.
    std::string driveList = "end";
};
