#include "platform/Processes.h"

#include <tlhelp32.h>

#include "platform/UniqueHandle.h"

namespace platform {

std::string ProcessImagePath(DWORD id) {
    UniqueHandleObject process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    if (!process) return std::string();
    char buffer[MAX_PATH * 2];
    DWORD size = sizeof(buffer);
    if (!::QueryFullProcessImageNameA(process.Get(), 0, buffer, &size)) return std::string();
    return std::string(buffer, size);
}

std::vector<RunningProcess> RunningProcesses() {
    std::vector<RunningProcess> processes;
    UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return processes;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32First(snapshot.Get(), &entry); more; more = ::Process32Next(snapshot.Get(), &entry)) {
        // The entry's own name holds no folder: the full path is asked of the process.
        processes.push_back({entry.th32ProcessID, ProcessImagePath(entry.th32ProcessID)});
    }
    return processes;
}

}  // namespace platform
