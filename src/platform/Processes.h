#pragma once
// The running processes, as the process snapshot lists them, the full path of
// a process's executable, and a wait for a process that keeps the calling
// thread's windows painted.

#include <windows.h>

#include <string>
#include <vector>

namespace platform {

// One entry of a process snapshot.
struct ListedProcess {
    DWORD id = 0;
    std::string exeName;  // the snapshot's name of the executable: a file name, no folder
};

// Every process of a fresh snapshot, in the snapshot's order. False (and
// `processes` untouched) when no snapshot can be taken.
bool ListProcesses(std::vector<ListedProcess>& processes);

struct RunningProcess {
    DWORD id = 0;
    std::string imagePath;  // full path of the executable; "" when it can't be read
};

// Every process of a fresh snapshot, in the snapshot's order, with the path
// of its executable. Empty when no snapshot can be taken.
std::vector<RunningProcess> RunningProcesses();

// The full path of the executable of the process behind `process`, a handle
// with at least PROCESS_QUERY_LIMITED_INFORMATION, in Win32 form; "" when it
// can't be read. This is the one place where an image path is read: whoever
// compares a process with a path reads it here, on the handle it then acts on.
std::string ImagePathOf(HANDLE process);

// The full path of process `id`'s executable, read through a handle of its
// own (ImagePathOf); "" when the process is gone or may not be asked.
std::string ProcessImagePath(DWORD id);

// Waits up to `timeoutMs` for `object` to be signalled (null: only pauses),
// meanwhile painting the calling thread's windows and answering messages sent
// to them, so that a window thread that waits still repaints. Input and
// posted messages other than paints stay queued. True when `object` was
// signalled within the time.
bool WaitKeepingWindowsPainted(HANDLE object, DWORD timeoutMs);

}  // namespace platform
