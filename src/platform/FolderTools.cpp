#include "platform/FolderTools.h"

#include <windows.h>

#include <cstring>
#include <direct.h>
#include <winioctl.h>

#include "platform/Text.h"
#include "platform/UniqueHandle.h"


bool FolderExists(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool PathExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

namespace {

// True when the reparse point at `path` is a link: its data can be read and
// its tag says that it stands for another name (junctions and symbolic links
// do). Some file systems show other things as reparse points without such
// data; those are not links that may simply be removed.
bool IsNameLink(const std::string& path) {
    platform::UniqueFile handle(::CreateFileA(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle) return false;
    alignas(DWORD) BYTE data[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
    DWORD size = 0;
    if (!::DeviceIoControl(handle.Get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, data, sizeof(data), &size, nullptr) ||
        size < sizeof(DWORD)) {
        return false;
    }
    DWORD tag = 0;
    std::memcpy(&tag, data, sizeof(tag));
    return IsReparseTagNameSurrogate(tag);
}

}  // namespace

bool RemoveFolderLink(const std::string& path) {
    if (!IsLinkEntry(::GetFileAttributesA(path.c_str())) || !IsNameLink(path)) return false;
    // On a folder link this removes the link; the target is not looked at.
    return ::RemoveDirectoryA(path.c_str()) != FALSE;
}

bool DeleteFolder(const std::string& path) {
    if (!FolderExists(path)) return true;
    if (IsLinkEntry(::GetFileAttributesA(path.c_str()))) return RemoveFolderLink(path);
    if (!DeleteFolderContents(path)) return false;
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return ::RemoveDirectoryA(path.c_str()) != FALSE;
}

namespace {

bool DeleteContents(const std::string& path, bool force) {
    if (!FolderExists(path)) return false;
    bool ok = true;
    ForEachEntryData(path, [&](const WIN32_FIND_DATAA& entry) {
        const std::string full = path + "\\" + entry.cFileName;
        const bool readOnly = (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        if (force && readOnly && !IsLinkEntry(entry)) {
            ::SetFileAttributesA(full.c_str(), entry.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
        }
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            // A file, or a link to one: deleting it removes the link, not its target.
            ok = ::DeleteFileA(full.c_str()) != FALSE;
        } else if (IsLinkEntry(entry)) {
            ok = RemoveFolderLink(full);
        } else if (DeleteContents(full, force)) {
            ok = ::RemoveDirectoryA(full.c_str()) != FALSE;
        } else {
            ok = false;
        }
        return ok;
    });
    return ok;
}

}  // namespace

bool DeleteFolderContents(const std::string& path) { return DeleteContents(path, false); }

bool ForceDeleteFolderContents(const std::string& path) { return DeleteContents(path, true); }

bool CreateFolderPath(const std::string& given) {
    std::string path = given;
    if (!path.empty() && path.back() == '\\') path.pop_back();

    std::size_t start = 0;
    const std::size_t drive = platform::FindText(path, ":\\");
    if (drive != platform::npos) {
        start = drive + 2;
    } else {
        const std::size_t share = platform::FindText(path, "\\\\");
        if (share != platform::npos) start = share + 2;
    }

    std::string built = path.substr(0, start);
    std::size_t pos = start;
    while (pos < path.size()) {
        std::size_t next = platform::FindChar(path, '\\', pos + 1);
        if (next == platform::npos) next = path.size();
        built = path.substr(0, next);
        if (!PathExists(built) && _mkdir(built.c_str()) != 0) return false;
        pos = next;
    }
    return true;
}

bool CopyFolderTree(const std::string& source, const std::string& target) {
    if (!FolderExists(source)) return false;
    if (!CreateFolderPath(target)) return false;
    return ForEachEntryData(source, [&](const WIN32_FIND_DATAA& entry) {
        if (IsLinkEntry(entry)) return true;
        const std::string from = source + "\\" + entry.cFileName;
        const std::string to = target + "\\" + entry.cFileName;
        return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                   ? CopyFolderTree(from, to)
                   : ::CopyFileA(from.c_str(), to.c_str(), FALSE) != FALSE;
    });
}
