#pragma once
// The running processes, as the process snapshot lists them, with the full
// path of each one's executable.

#include <windows.h>

#include <string>
#include <vector>

namespace platform {

struct RunningProcess {
    DWORD id = 0;
    std::string imagePath;  // full path of the executable; "" when it can't be read
};

// Every process of a fresh snapshot, in the snapshot's order. Empty when no
// snapshot can be taken.
std::vector<RunningProcess> RunningProcesses();

// The full path of process `id`'s executable; "" when the process is gone or
// may not be asked.
std::string ProcessImagePath(DWORD id);

}  // namespace platform
