#include "results/ProtectedPaths.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "platform/Registry.h"
#include "platform/Text.h"

namespace {

// The path in one comparable form: full, long names, lower case, no
// trailing backslash (except after a drive's colon, which is dropped too).
std::string Canonical(const std::string& path) {
    if (path.empty()) return std::string();
    char full[MAX_PATH * 2];
    DWORD length = ::GetFullPathNameA(path.c_str(), sizeof(full), full, nullptr);
    std::string result = length != 0 && length < sizeof(full) ? std::string(full, length) : path;
    char longName[MAX_PATH * 2];
    length = ::GetLongPathNameA(result.c_str(), longName, sizeof(longName));
    if (length != 0 && length < sizeof(longName)) result.assign(longName, length);
    while (!result.empty() && (result.back() == '\\' || result.back() == '/')) result.pop_back();
    return platform::ToLower(result);
}

std::string ShellFolder(int csidl) {
    char buffer[MAX_PATH];
    return SUCCEEDED(::SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer)) ? buffer : "";
}

std::string Expanded(const char* variable) {
    char buffer[MAX_PATH];
    const DWORD length = ::ExpandEnvironmentStringsA(variable, buffer, sizeof(buffer));
    return length != 0 && length <= sizeof(buffer) && buffer[0] != '%' ? buffer : "";
}

std::vector<std::string> ProtectedFolders() {
    char buffer[MAX_PATH];
    std::vector<std::string> folders;
    auto add = [&](const std::string& folder) {
        const std::string canonical = Canonical(folder);
        if (!canonical.empty()) folders.push_back(canonical);
    };
    if (UINT n = ::GetWindowsDirectoryA(buffer, sizeof(buffer)); n != 0 && n < sizeof(buffer)) add(buffer);
    if (UINT n = ::GetSystemDirectoryA(buffer, sizeof(buffer)); n != 0 && n < sizeof(buffer)) add(buffer);
    if (DWORD n = ::GetTempPathA(sizeof(buffer), buffer); n != 0 && n < sizeof(buffer)) add(buffer);
    add(Expanded("%ProgramFiles%"));
    add(Expanded("%ProgramW6432%"));
    add(Expanded("%ProgramFiles(x86)%"));
    add(ShellFolder(CSIDL_PROGRAM_FILES));
    add(ShellFolder(CSIDL_PROFILE));
    add(platform::GetModuleFolder(false));
    return folders;
}

bool IsDriveRoot(const std::string& canonical) {
    // "c:" after canonical form, or a share root "\\server\share".
    if (canonical.size() == 2 && canonical[1] == ':') return true;
    if (canonical.rfind("\\\\", 0) == 0) {
        const std::size_t server = canonical.find('\\', 2);
        return server == std::string::npos || canonical.find('\\', server + 1) == std::string::npos;
    }
    return canonical.empty();
}

// True when `outer` is `inner` or one of its parent folders.
bool ContainsOrIs(const std::string& outer, const std::string& inner) {
    if (inner.size() < outer.size() || inner.compare(0, outer.size(), outer) != 0) return false;
    return inner.size() == outer.size() || inner[outer.size()] == '\\';
}

}  // namespace

bool IsProtectedFolder(const std::string& path) {
    const std::string canonical = Canonical(path);
    if (IsDriveRoot(canonical)) return true;
    for (const std::string& folder : ProtectedFolders()) {
        if (ContainsOrIs(canonical, folder)) return true;
    }
    return false;
}

bool IsSameOrInsideFolder(const std::string& path, const std::string& folder) {
    return ContainsOrIs(Canonical(folder), Canonical(path));
}

bool IsProtectedFile(const std::string& path, const std::string& databasePath) {
    const std::string canonical = Canonical(path);
    if (canonical == Canonical(platform::GetModuleFolder(true))) return true;
    return !databasePath.empty() && canonical == Canonical(databasePath);
}
