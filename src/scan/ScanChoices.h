#pragma once
// What a scan covers, as the user ticked it in the scan target tree. Written
// by the tree before the first request of a scan; read by CScanThread when a
// phase starts and by the phase chaining when a phase ends.

#include <cstdint>
#include <string>

struct ScanChoices {
    int32_t scanRegistry = 0;
    int32_t scanCookies = 0;
    int32_t scanMemory = 0;  // the memory phase runs first when set
    int32_t scanDrives = 0;  // 1 when driveList holds at least one drive
    // One "X:\ " entry (root and one blank) per chosen drive, newest first,
    // then "end". The UM_SCAN_FILES handler deletes the system drive's entry.
    std::string driveList = "end";
};
