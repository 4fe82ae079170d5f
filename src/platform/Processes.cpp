#include "platform/Processes.h"

#include <tlhelp32.h>

#include "platform/UniqueHandle.h"

namespace platform {

bool ListProcesses(std::vector<ListedProcess>& processes) {
    UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    std::vector<ListedProcess> listed;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32First(snapshot.Get(), &entry); more; more = ::Process32Next(snapshot.Get(), &entry)) {
        listed.push_back({entry.th32ProcessID, entry.szExeFile});
    }
    processes = std::move(listed);
    return true;
}

std::string ImagePathOf(HANDLE process) {
    // Long paths are rare: a second try with the longest path there can be.
    for (DWORD capacity : {DWORD{MAX_PATH * 2}, DWORD{32768}}) {
        std::string buffer(capacity, '\0');
        DWORD size = capacity;
        if (::QueryFullProcessImageNameA(process, 0, buffer.data(), &size)) {
            buffer.resize(size);
            return buffer;
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    }
    return std::string();
}

std::string ProcessImagePath(DWORD id) {
    UniqueHandleObject process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    return process ? ImagePathOf(process.Get()) : std::string();
}

std::vector<RunningProcess> RunningProcesses() {
    std::vector<ListedProcess> listed;
    std::vector<RunningProcess> processes;
    if (!ListProcesses(listed)) return processes;
    // The snapshot's name holds no folder: the full path is asked of the process.
    for (const ListedProcess& entry : listed) processes.push_back({entry.id, ProcessImagePath(entry.id)});
    return processes;
}

bool WaitKeepingWindowsPainted(HANDLE object, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    const DWORD count = object != nullptr ? 1 : 0;
    for (;;) {
        const DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= timeoutMs) return object != nullptr && ::WaitForSingleObject(object, 0) == WAIT_OBJECT_0;
        const DWORD woke = ::MsgWaitForMultipleObjects(count, &object, FALSE, timeoutMs - elapsed, QS_PAINT | QS_SENDMESSAGE);
        if (count == 1 && woke == WAIT_OBJECT_0) return true;
        if (woke != WAIT_OBJECT_0 + count) continue;  // the time is up: decided above
        // Messages sent from other threads are answered inside PeekMessage;
        // paints are taken one by one (a window that never validates itself
        // can't hold the wait past its time: the loop above still ends it).
        MSG message;
        for (int taken = 0; taken < 64 && ::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT); ++taken) {
            ::DispatchMessageA(&message);
        }
    }
}

}  // namespace platform
