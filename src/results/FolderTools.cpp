#include "results/FolderTools.h"

#include <windows.h>

#include <direct.h>

#include "platform/Text.h"
#include "platform/UniqueHandle.h"


bool FolderExists(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool PathExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool DeleteFolder(const std::string& path) {
    if (!FolderExists(path)) return true;
    if (!DeleteFolderContents(path)) return false;
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return ::RemoveDirectoryA(path.c_str()) != FALSE;
}

bool DeleteFolderContents(const std::string& path) {
    if (!FolderExists(path)) return false;
    bool ok = true;
    ForEachEntry(path, [&](const std::string& name, bool isFolder) {
        const std::string full = path + "\\" + name;
        if (!isFolder) {
            ok = ::DeleteFileA(full.c_str()) != FALSE;
        } else if (DeleteFolderContents(full)) {
            ok = ::RemoveDirectoryA(full.c_str()) != FALSE;
        }
        return ok;
    });
    return ok;
}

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

bool IsLinkEntry(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool CopyFolderTree(const std::string& source, const std::string& target) {
    if (!FolderExists(source)) return false;
    if (!CreateFolderPath(target)) return false;
    return ForEachEntry(source, [&](const std::string& name, bool isFolder) {
        const std::string from = source + "\\" + name;
        const std::string to = target + "\\" + name;
        if (IsLinkEntry(from)) return true;
        return isFolder ? CopyFolderTree(from, to) : ::CopyFileA(from.c_str(), to.c_str(), FALSE) != FALSE;
    });
}
