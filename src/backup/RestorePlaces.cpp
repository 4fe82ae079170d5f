#include "backup/RestorePlaces.h"

#include <windows.h>

#include <vector>

#include "framework/WorkFolder.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/UniqueHandle.h"
#include "removal/ProtectedPaths.h"
#include "removal/RegistryRemoval.h"

namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Names the system takes for devices, whatever follows their first dot.
bool IsDeviceName(const std::string& part) {
    std::string base = part.substr(0, platform::FindChar(part, '.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    const std::string lower = platform::ToLower(base);
    static const char* const kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$", "clock$"};
    for (const char* device : kDevices) {
        if (lower == device) return true;
    }
    // COM0 to COM9 and LPT0 to LPT9, also with the superscript digits 1, 2, 3.
    if (lower.size() == 4 && (lower.compare(0, 3, "com") == 0 || lower.compare(0, 3, "lpt") == 0)) {
        const auto last = static_cast<unsigned char>(lower[3]);
        return (last >= '0' && last <= '9') || last == 0xB9 || last == 0xB2 || last == 0xB3;
    }
    return false;
}

// The parts of a path after "X:\", split at backslashes by whole characters.
std::vector<std::string> PathParts(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 3;
    while (start <= path.size()) {
        std::size_t end = platform::FindChar(path, '\\', start);
        if (end == platform::npos) end = path.size();
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool Refuse(std::string& why, const std::string& reason) {
    why = reason;
    return false;
}

// The path the system gives for an open handle of `folder`, in the "X:\..."
// form; "" when it can't be had or is no drive path.
std::string FinalPath(const std::string& folder) {
    platform::UniqueFile handle(::CreateFileA(folder.c_str(), FILE_READ_ATTRIBUTES,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return std::string();
    char buffer[MAX_PATH * 2];
    const DWORD length =
        ::GetFinalPathNameByHandleA(handle.Get(), buffer, sizeof(buffer), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= sizeof(buffer)) return std::string();
    std::string path(buffer, length);
    if (path.compare(0, 4, "\\\\?\\") == 0) path.erase(0, 4);
    if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return std::string();
    return path;
}

std::string WithoutTrailingBackslash(std::string path) {
    while (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

// The text checks without the drive's type.
bool IsPlainPathText(const std::string& path, std::string& why) {
    if (path.size() < 4 || !IsDriveLetter(path[0]) || path[1] != ':' || path[2] != '\\') {
        return Refuse(why, "it is not a full path on a drive");
    }
    if (path.size() >= MAX_PATH) return Refuse(why, "its path is too long");
    for (std::size_t i = 3; i < path.size(); i = platform::NextCharPos(path, i)) {
        if (platform::IsLeadByte(path[i]) && i + 1 < path.size()) continue;
        const auto c = static_cast<unsigned char>(path[i]);
        if (c < 0x20 || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') {
            return Refuse(why, "its path holds a character no plain path has");
        }
    }
    for (const std::string& part : PathParts(path)) {
        if (part.empty() || part == "." || part == "..") return Refuse(why, "its path has an empty, . or .. part");
        if (part.back() == '.' || part.back() == ' ') return Refuse(why, "a part of its path ends in a dot or a blank");
        if (IsDeviceName(part)) return Refuse(why, "a part of its path is a device name");
    }
    return true;
}

bool IsOnFixedDrive(const std::string& path, std::string& why) {
    const char root[] = {path[0], ':', '\\', '\0'};
    return ::GetDriveTypeA(root) == DRIVE_FIXED || Refuse(why, "it is not on a local fixed drive");
}

}  // namespace

bool IsRestorablePathText(const std::string& path, std::string& why) {
    return IsPlainPathText(path, why) && IsOnFixedDrive(path, why);
}

bool FoldersOnTheWayArePlain(const std::string& path, bool includeSelf, std::string& why) {
    std::string deepest = path.substr(0, 3);
    std::string built = deepest;
    std::vector<std::string> parts = PathParts(path);
    if (!includeSelf && !parts.empty()) parts.pop_back();
    for (const std::string& part : parts) {
        const std::string folder = WithoutTrailingBackslash(built) + "\\" + part;
        built = folder;
        const DWORD attributes = ::GetFileAttributesA(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) break;  // the rest is made new
            return Refuse(why, "the folder " + folder + " can't be looked at");
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return Refuse(why, "a file stands where the folder " + folder + " belongs");
        }
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return Refuse(why, "the folder " + folder + " is a link");
        deepest = folder;
    }
    const std::string final = FinalPath(deepest);
    if (final.empty() || !platform::EqualsNoCase(WithoutTrailingBackslash(final), WithoutTrailingBackslash(deepest))) {
        return Refuse(why, "the folder " + deepest + " leads elsewhere than its name says");
    }
    return true;
}

bool IsRestorableFilePlace(const std::string& path, const std::string& databasePath, std::string& why) {
    if (!IsPlainPathText(path, why)) return false;
    if (IsProtectedFile(path, databasePath)) return Refuse(why, "it is the program's own file");
    if (IsInProgramWorkFolder(path)) return Refuse(why, "it lies in the program's work folder");
    return IsOnFixedDrive(path, why) && FoldersOnTheWayArePlain(path, false, why);
}

bool IsRestorableFolderPlace(const std::string& path, std::string& why) {
    if (!IsPlainPathText(path, why)) return false;
    if (IsProtectedFolder(path)) return Refuse(why, "it is a protected folder");
    if (IsInProgramWorkFolder(path) || IsSameOrInsideFolder(ProgramWorkFolder(), path)) {
        return Refuse(why, "it is or holds the program's work folder");
    }
    return IsOnFixedDrive(path, why) && FoldersOnTheWayArePlain(path, true, why);
}

bool SplitRootAndKey(const std::string& fullKey, std::string& root, std::string& keyPath) {
    const std::size_t slash = platform::FindChar(fullKey, '\\');
    if (slash == platform::npos) return false;
    root = fullKey.substr(0, slash);
    keyPath = fullKey.substr(slash + 1);
    return true;
}

bool IsRestorableRegistryPlace(const std::string& fullKey, bool keyRecord, std::string& why) {
    std::string root, keyPath;
    if (!SplitRootAndKey(fullKey, root, keyPath) || platform::RootKeyFromName(root) == nullptr) {
        return Refuse(why, "it names no key below a known root");
    }
    if (keyPath.empty() || platform::JoinKeyPath(std::string(), keyPath) != keyPath) {
        return Refuse(why, "its key is not written as the registry names keys");
    }
    if (keyRecord && IsProtectedRegistryKey(root, keyPath)) return Refuse(why, "it is a protected key");
    return true;
}
