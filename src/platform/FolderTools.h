#pragma once
// Folder helpers shared by removal and backup.

#include <windows.h>

#include <string>

#include "platform/UniqueHandle.h"

// True when a folder (not a file) exists at `path`.
bool FolderExists(const std::string& path);

// True when anything (file or folder) exists at `path`.
bool PathExists(const std::string& path);

// True for an entry that is a reparse point: a junction or a symbolic link
// (to a folder or a file), or another kind of reparse point. Walks that
// delete or copy must not go through such an entry into what it points at.
inline bool IsLinkEntry(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
inline bool IsLinkEntry(const WIN32_FIND_DATAA& entry) { return IsLinkEntry(entry.dwFileAttributes); }

// Removes a folder link (a junction or a symbolic link to a folder) itself,
// never touching its target. Only a reparse point whose data names another
// place is removed; anything else (a reparse point of an unknown kind, or
// one whose data can't be read) is left alone and gives false.
bool RemoveFolderLink(const std::string& path);

// Deletes the folder and everything in it. True when no folder exists at the
// path (nothing to do) or when it was removed; false when something in it
// could not be deleted (read-only files are not forced). Links are never
// followed: a path that is itself a folder link is removed as a link, and a
// link inside is removed as a link (see DeleteFolderContents).
bool DeleteFolder(const std::string& path);

// Deletes what the folder holds, depth first, stopping at the first entry
// that can't be deleted. Entries whose names begin with "." are skipped.
// A folder link inside is removed with RemoveFolderLink, a file link like a
// file (which removes the link), so nothing outside the folder is entered,
// emptied or deleted, and links that lead back up can't make it loop.
// False when no folder exists at the path or something could not be deleted.
bool DeleteFolderContents(const std::string& path);

// DeleteFolderContents for a folder of the program's own, whose files may be
// copies that kept the read-only attribute of what they were copied from: a
// read-only file or folder in it is made writable and deleted too.
bool ForceDeleteFolderContents(const std::string& path);

// Creates every missing folder along `path` (drive or network share prefixes
// are taken as existing). True when no creation failed.
bool CreateFolderPath(const std::string& path);

// Copies the files and sub-folders of `source` into `target` (created as
// needed), overwriting files there. Entries whose names begin with "." and
// links are skipped: a link is neither entered nor is its target copied, so
// a tree whose links loop back still ends. False at the first entry that
// can't be copied or when `source` is no folder.
bool CopyFolderTree(const std::string& source, const std::string& target);

// Calls `visit(entry)` with the find data of each entry of `folder` whose
// name does not begin with "." (which also leaves out "." and ".."); stops
// when `visit` returns false. False when `visit` did; true for a folder that
// can't be read.
template <class Visit>
bool ForEachEntryData(const std::string& folder, Visit visit) {
    WIN32_FIND_DATAA data;
    platform::UniqueFind find(::FindFirstFileA((folder + "\\*.*").c_str(), &data));
    if (!find) return true;
    do {
        if (data.cFileName[0] == '.') continue;
        if (!visit(static_cast<const WIN32_FIND_DATAA&>(data))) return false;
    } while (::FindNextFileA(find.Get(), &data));
    return true;
}

// The same, as `visit(name, isFolder)`.
template <class Visit>
bool ForEachEntry(const std::string& folder, Visit visit) {
    return ForEachEntryData(folder, [&](const WIN32_FIND_DATAA& data) {
        return visit(std::string(data.cFileName), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    });
}
