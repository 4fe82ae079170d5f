#include "removal/ProtectedPaths.h"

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

// ---- registry keys --------------------------------------------------------------------

namespace {

using KeyPath = std::vector<std::string>;

// Keys below a hive root (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, a user's
// hive under HKEY_USERS, HKEY_CURRENT_CONFIG) that the system needs. Each key
// here and every key above it is protected; keys below it are not.
const char* const kProtectedHiveKeys[] = {
    "Software\\Classes",
    "Software\\Policies",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx",
    "Software\\Microsoft\\Windows\\CurrentVersion\\RunServices",
    "Software\\Microsoft\\Windows\\CurrentVersion\\RunServicesOnce",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Policies",
    "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved",
    "Software\\Microsoft\\Windows\\CurrentVersion\\ShellServiceObjectDelayLoad",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ShellExecuteHooks",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\Notify",
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows",
    "Software\\Microsoft\\Internet Explorer\\Main",
    "Software\\Microsoft\\Internet Explorer\\Toolbar",
    "Software\\Microsoft\\Internet Explorer\\Extensions",
    "Software\\Microsoft\\Internet Explorer\\SearchScopes",
    "Software\\Microsoft\\Internet Explorer\\MenuExt",
    "Software\\Microsoft\\Active Setup\\Installed Components",
    "SYSTEM\\CurrentControlSet\\Services",
    "SYSTEM\\CurrentControlSet\\Control",
    "SYSTEM\\Select",
    "SYSTEM\\Setup",
};

// Keys of HKEY_CLASSES_ROOT (and so of every hive's Software\Classes) that
// executable files, COM and the shell need; protected like the keys above.
const char* const kProtectedClassKeys[] = {
    "CLSID", "Interface", "TypeLib", "AppID", "*", "Directory", "Folder", "Drive", "AllFilesystemObjects",
    ".exe", ".com", ".bat", ".cmd", ".pif", ".scr", ".lnk", ".msi", ".cpl", ".hta", ".vbs", ".js", ".wsf", ".reg",
    "exefile\\shell\\open\\command", "comfile\\shell\\open\\command", "batfile\\shell\\open\\command",
    "cmdfile\\shell\\open\\command", "piffile\\shell\\open\\command", "scrfile\\shell\\open\\command",
    "htafile\\shell\\open\\command", "VBSFile\\shell\\open\\command", "JSFile\\shell\\open\\command",
    "WSFFile\\shell\\open\\command", "regfile\\shell\\open\\command", "cplfile\\shell\\open\\command",
    "lnkfile", "Msi.Package",
};

// True when `key` is one of the table's keys or lies above one of them.
template <std::size_t N>
bool AtOrAbove(const KeyPath& key, const char* const (&table)[N]) {
    for (const char* entry : table) {
        const KeyPath protectedKey = platform::KeyPathComponents(entry);
        if (key.size() > protectedKey.size()) continue;
        bool prefix = true;
        for (std::size_t i = 0; i < key.size() && prefix; ++i) prefix = platform::EqualsNoCase(key[i], protectedKey[i]);
        if (prefix) return true;
    }
    return false;
}

bool StartsWithDigits(const std::string& text, std::size_t from) {
    if (text.size() <= from) return false;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// A key below HKEY_CLASSES_ROOT (or a hive's Software\Classes).
bool IsProtectedClassKey(KeyPath key) {
    // The 32-bit view of a 64-bit system holds the same kinds of keys.
    if (!key.empty() && platform::EqualsNoCase(key[0], "Wow6432Node")) {
        if (key.size() == 1) return true;
        key.erase(key.begin());
    }
    return key.empty() || AtOrAbove(key, kProtectedClassKeys);
}

// A key below the root of a hive (machine, current user, a user, current configuration).
bool IsProtectedHiveKey(KeyPath key) {
    if (key.size() < 2) return true;  // the root or a whole branch such as SOFTWARE
    if (platform::EqualsNoCase(key[0], "Software") && platform::EqualsNoCase(key[1], "Wow6432Node")) {
        if (key.size() == 2) return true;
        key.erase(key.begin() + 1);
    }
    if (platform::EqualsNoCase(key[0], "Software") && platform::EqualsNoCase(key[1], "Classes")) {
        return IsProtectedClassKey(KeyPath(key.begin() + 2, key.end()));
    }
    // Every numbered control set is what CurrentControlSet may stand for.
    const std::string kControlSet = "ControlSet";
    if (platform::EqualsNoCase(key[0], "SYSTEM") && key[1].size() > kControlSet.size() &&
        platform::EqualsNoCase(key[1].substr(0, kControlSet.size()), kControlSet) &&
        StartsWithDigits(key[1], kControlSet.size())) {
        key[1] = "CurrentControlSet";
    }
    return AtOrAbove(key, kProtectedHiveKeys);
}

}  // namespace

bool IsProtectedRegistryKey(const std::string& rootName, const std::string& keyPath) {
    KeyPath key = platform::KeyPathComponents(keyPath);
    if (platform::EqualsNoCase(rootName, "HKEY_CLASSES_ROOT")) return IsProtectedClassKey(key);
    if (platform::EqualsNoCase(rootName, "HKEY_LOCAL_MACHINE") || platform::EqualsNoCase(rootName, "HKEY_CURRENT_USER") ||
        platform::EqualsNoCase(rootName, "HKEY_CURRENT_CONFIG")) {
        return IsProtectedHiveKey(key);
    }
    if (platform::EqualsNoCase(rootName, "HKEY_USERS")) {
        // Below HKEY_USERS each key is a user's hive; "<user>_Classes" is that user's classes.
        if (key.size() < 2) return true;
        const std::string hive = key[0];
        key.erase(key.begin());
        const std::string kClasses = "_Classes";
        if (hive.size() > kClasses.size() &&
            platform::EqualsNoCase(hive.substr(hive.size() - kClasses.size()), kClasses)) {
            return IsProtectedClassKey(key);
        }
        return IsProtectedHiveKey(key);
    }
    return true;
}
