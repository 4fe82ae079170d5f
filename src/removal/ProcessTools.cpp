#include "removal/ProcessTools.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/Processes.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/UniqueHandle.h"

namespace {

// How long a terminated process may take to release its executable.
constexpr DWORD kTerminateWaitMs = 5000;

// Base names (without ".exe") of the processes the system itself runs from
// the Windows folder; ending one of them would bring the session down.
const char* const kSystemProcesses[] = {
    "csrss",   "smss",  "wininit",  "winlogon",  "services",    "lsass",  "lsm",     "svchost",
    "explorer", "dwm",  "spoolsv",  "conhost",   "taskhost",    "taskhostw", "userinit", "sihost",
    "fontdrvhost", "ctfmon", "audiodg", "rpcss",
};

std::string WindowsFolder() {
    char buffer[MAX_PATH];
    const UINT length = ::GetWindowsDirectoryA(buffer, sizeof(buffer));
    return length != 0 && length < sizeof(buffer) ? std::string(buffer, length) : std::string();
}

// True when `path` lies in `folder` or below it (case-insensitive, whole folder names).
bool IsInsideFolder(const std::string& path, std::string folder) {
    if (folder.empty()) return false;
    if (folder.back() != '\\') folder += '\\';
    return path.size() > folder.size() && platform::EqualsNoCase(path.substr(0, folder.size()), folder);
}

// The file name of `path` without its ".exe"; the whole name for other extensions.
std::string BaseName(const std::string& path) {
    std::string name = platform::BareName(path);
    if (name.size() > 4 && platform::EqualsNoCase(name.substr(name.size() - 4), ".exe")) name.resize(name.size() - 4);
    return name;
}

// Ends process `id` and waits for it to go; true when it has ended.
bool EndProcess(DWORD id) {
    platform::UniqueHandleObject process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
    if (!process || !::TerminateProcess(process.Get(), 0)) return false;
    return ::WaitForSingleObject(process.Get(), kTerminateWaitMs) == WAIT_OBJECT_0;
}

}  // namespace

bool TerminateProcessByPath(const std::string& path) {
    if (IsProtectedProcess(path)) return false;
    for (const platform::RunningProcess& process : platform::RunningProcesses()) {
        if (platform::EqualsNoCase(process.imagePath, path) && EndProcess(process.id)) return true;
    }
    return false;
}

bool IsProtectedProcess(const std::string& imagePath) {
    if (imagePath.empty()) return false;
    if (platform::EqualsNoCase(imagePath, platform::GetModuleFolder(true))) return true;
    if (!IsInsideFolder(imagePath, WindowsFolder())) return false;
    const std::string name = BaseName(imagePath);
    for (const char* system : kSystemProcesses) {
        if (platform::EqualsNoCase(name, system)) return true;
    }
    return false;
}

bool IsProcessRunning(const std::string& path) {
    for (const platform::RunningProcess& process : platform::RunningProcesses()) {
        if (platform::EqualsNoCase(process.imagePath, path)) return true;
    }
    return false;
}

bool EndProcessesByPath(const std::string& path) {
    if (path.empty()) return true;
    if (IsProtectedProcess(path)) return false;
    for (const platform::RunningProcess& process : platform::RunningProcesses()) {
        if (platform::EqualsNoCase(process.imagePath, path)) EndProcess(process.id);
    }
    // A fresh look: a process that could not be ended, or one that started meanwhile, still counts.
    return !IsProcessRunning(path);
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
