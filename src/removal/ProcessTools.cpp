#include "removal/ProcessTools.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <vector>

#include "platform/Processes.h"
#include "platform/Text.h"
#include "platform/UniqueHandle.h"

namespace {

// How long one call of EndProcessesByPath waits, in all, for the processes it
// ended to go.
constexpr DWORD kEndWaitMs = 5000;

// How long a program RunAndWait gave up on may take to go once ended.
constexpr DWORD kTerminateWaitMs = 5000;

// The rights a process is opened with to be checked, ended and waited for.
constexpr DWORD kEndRights = PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE;

ProcessIdSeam g_idSeam = nullptr;

// `path` as the system names a process's executable: full ("." and ".."
// resolved, one kind of slash) and with long names where the file exists, so
// that a short or relative spelling of a file compares with image paths.
std::string AsImagePath(const std::string& path) {
    if (path.empty()) return std::string();
    char full[MAX_PATH * 2];
    DWORD length = ::GetFullPathNameA(path.c_str(), sizeof(full), full, nullptr);
    std::string result = length != 0 && length < sizeof(full) ? std::string(full, length) : path;
    char longName[MAX_PATH * 2];
    length = ::GetLongPathNameA(result.c_str(), longName, sizeof(longName));
    if (length != 0 && length < sizeof(longName)) result.assign(longName, length);
    return result;
}

// `path` in one comparable form: AsImagePath, lower case, no trailing backslash.
std::string Comparable(const std::string& path) {
    std::string result = AsImagePath(path);
    while (!result.empty() && result.back() == '\\') result.pop_back();
    return platform::ToLower(result);
}

// The machine's Windows folder: on a terminal server GetWindowsDirectory
// names the user's private one, where no system program lives.
std::string SystemWindowsFolder() {
    char buffer[MAX_PATH];
    const UINT length = ::GetSystemWindowsDirectoryA(buffer, sizeof(buffer));
    return length != 0 && length < sizeof(buffer) ? std::string(buffer, length) : std::string();
}

// The 32-bit and 64-bit system folders, in comparable form.
std::vector<std::string> SystemFolders(const std::string& windows) {
    std::vector<std::string> folders;
    auto add = [&](const std::string& folder) {
        if (!folder.empty()) folders.push_back(Comparable(folder));
    };
    add(windows + "\\System32");
    add(windows + "\\SysWOW64");
    char buffer[MAX_PATH];
    if (UINT n = ::GetSystemDirectoryA(buffer, sizeof(buffer)); n != 0 && n < sizeof(buffer)) add(buffer);
    return folders;
}

// True when comparable `path` lies in comparable `folder` or below it.
bool IsBelow(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '\\';
}

// This program's executable as the system names it, read the way every other
// process's path is read, so that the two compare: asked for its own path,
// EndProcessesByPath must say that a process of it runs on.
const std::string& OwnImagePath() {
    static const std::string path = platform::ImagePathOf(::GetCurrentProcess());
    return path;
}

enum class Match { No, Yes, Unknown };

// Whether the process behind `process` (opened with at least the right to
// query) runs `path`, by the image path read on that handle. When the path
// can't be read of a process that still runs, its listed name decides
// between No and Unknown: one named like the path's file may be its program.
// `image` receives the path read ("" when none could be).
Match ImageMatches(HANDLE process, const platform::ListedProcess& entry, const std::string& path, std::string& image) {
    image = platform::ImagePathOf(process);
    if (!image.empty()) return platform::EqualsNoCase(image, path) ? Match::Yes : Match::No;
    DWORD exitCode = 0;
    if (::GetExitCodeProcess(process, &exitCode) && exitCode != STILL_ACTIVE) return Match::No;
    return platform::EqualsNoCase(entry.exeName, platform::BareName(path)) ? Match::Unknown : Match::No;
}

// The same for a process known only by its id, opened here just to be read.
Match ProcessMatches(const platform::ListedProcess& entry, DWORD id, const std::string& path) {
    platform::UniqueHandleObject process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    if (!process) {
        if (::GetLastError() == ERROR_INVALID_PARAMETER) return Match::No;  // no such process any more
        return platform::EqualsNoCase(entry.exeName, platform::BareName(path)) ? Match::Unknown : Match::No;
    }
    std::string image;
    return ImageMatches(process.Get(), entry, path, image);
}

}  // namespace

bool IsProtectedProcess(const std::string& imagePath) {
    if (imagePath.empty()) return false;
    const std::string image = Comparable(imagePath);
    const std::string windows = SystemWindowsFolder();
    if (windows.empty()) return true;  // nothing can be told apart from the system's own programs
    if (image == Comparable(windows + "\\explorer.exe")) return true;
    for (const std::string& folder : SystemFolders(windows)) {
        if (IsBelow(image, folder)) return true;
    }
    return false;
}

void SetProcessIdSeam(ProcessIdSeam seam) { g_idSeam = seam; }

bool EndProcessesByPath(const std::string& file, std::size_t* endedCount) {
    if (endedCount != nullptr) *endedCount = 0;
    if (file.empty()) return true;
    const std::string path = AsImagePath(file);
    std::vector<platform::ListedProcess> listed;
    if (!platform::ListProcesses(listed)) return false;
    const DWORD self = ::GetCurrentProcessId();
    bool allEnded = true;
    // Kept open until the fresh look below: while a handle is open its id
    // can't be given to another process, and an ended process still listed
    // is known by it.
    std::vector<platform::UniqueHandleObject> ended;
    std::vector<DWORD> endedIds;
    for (const platform::ListedProcess& entry : listed) {
        if (entry.id == self) {
            if (platform::EqualsNoCase(OwnImagePath(), path)) allEnded = false;  // it runs on, as it must
            continue;
        }
        const DWORD id = g_idSeam != nullptr ? static_cast<DWORD>(g_idSeam(entry.id)) : entry.id;
        platform::UniqueHandleObject process(::OpenProcess(kEndRights, FALSE, id));
        if (!process) {
            // One that may be of the path but can't be ended by this program.
            if (ProcessMatches(entry, id, path) != Match::No) allEnded = false;
            continue;
        }
        std::string image;
        const Match match = ImageMatches(process.Get(), entry, path, image);
        if (match == Match::No) continue;
        if (match == Match::Unknown || ::GetProcessId(process.Get()) == self || IsProtectedProcess(image)) {
            allEnded = false;
            continue;
        }
        if (!::TerminateProcess(process.Get(), 0) && ::WaitForSingleObject(process.Get(), 0) != WAIT_OBJECT_0) {
            allEnded = false;
            continue;
        }
        endedIds.push_back(::GetProcessId(process.Get()));
        ended.push_back(std::move(process));
    }
    if (endedCount != nullptr) *endedCount = ended.size();

    const DWORD start = ::GetTickCount();
    for (const platform::UniqueHandleObject& process : ended) {
        const DWORD elapsed = ::GetTickCount() - start;
        if (!platform::WaitKeepingWindowsPainted(process.Get(), elapsed < kEndWaitMs ? kEndWaitMs - elapsed : 0)) {
            allEnded = false;
        }
    }
    if (!allEnded) return false;

    // A fresh look: an instance that started meanwhile, or one the first
    // list did not show, still counts.
    if (!platform::ListProcesses(listed)) return false;
    for (const platform::ListedProcess& entry : listed) {
        if (entry.id == self) continue;  // its own path was decided above
        if (std::find(endedIds.begin(), endedIds.end(), entry.id) != endedIds.end()) continue;  // ended, not yet gone from the list
        if (ProcessMatches(entry, entry.id, path) != Match::No) return false;
    }
    return true;
}

bool IsProcessRunning(const std::string& file) {
    const std::string path = AsImagePath(file);
    for (const platform::RunningProcess& process : platform::RunningProcesses()) {
        if (platform::EqualsNoCase(process.imagePath, path)) return true;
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
