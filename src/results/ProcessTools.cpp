#include "results/ProcessTools.h"

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include "platform/Text.h"
#include "platform/UniqueHandle.h"

namespace {

// How long a terminated process may take to release its executable.
constexpr DWORD kTerminateWaitMs = 5000;

// The full path of the process's executable; "" when it can't be read.
std::string ProcessImagePath(DWORD processId) {
    platform::UniqueHandleObject process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return std::string();
    char buffer[MAX_PATH * 2];
    DWORD size = sizeof(buffer);
    if (!::QueryFullProcessImageNameA(process.Get(), 0, buffer, &size)) return std::string();
    return std::string(buffer, size);
}

}  // namespace

bool TerminateProcessByPath(const std::string& path) {
    platform::UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32First(snapshot.Get(), &entry); more; more = ::Process32Next(snapshot.Get(), &entry)) {
        // The entry's own name holds no folder: compare the full image path.
        if (!platform::EqualsNoCase(ProcessImagePath(entry.th32ProcessID), path)) continue;
        platform::UniqueHandleObject process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
        if (!process) continue;
        if (!::TerminateProcess(process.Get(), 0)) continue;
        ::WaitForSingleObject(process.Get(), kTerminateWaitMs);
        return true;
    }
    return false;
}

void UnregisterComServer(const std::string& path, bool silent) {
    const std::string parameters = platform::Format("/u %s \"%s\"", silent ? "/s" : "", path.c_str());
    ::ShellExecuteA(nullptr, nullptr, "regsvr32.exe", parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

bool RunAndWait(const std::string& program, const std::string& parameters, unsigned long timeoutMs) {
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_HIDE;
    if (!::ShellExecuteExA(&info) || info.hProcess == nullptr) return false;
    platform::UniqueHandleObject process(info.hProcess);
    if (::WaitForSingleObject(process.Get(), timeoutMs) == WAIT_OBJECT_0) return true;
    // Out of time: end it, so that it can't go on writing after the caller gave up.
    ::TerminateProcess(process.Get(), 1);
    ::WaitForSingleObject(process.Get(), kTerminateWaitMs);
    return false;
}
