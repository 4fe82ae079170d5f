#pragma once
// Folder helpers shared by removal and backup.

#include <windows.h>

#include <string>

#include "platform/UniqueHandle.h"

// True when a folder (not a file) exists at `path`.
bool FolderExists(const std::string& path);

// True when anything (file or folder) exists at `path`.
bool PathExists(const std::string& path);

// Deletes the folder and everything in it. True when no folder exists at the
// path (nothing to do) or when it was removed; false when something in it
// could not be deleted (read-only files are not forced).
bool DeleteFolder(const std::string& path);

// Deletes what the folder holds, depth first, stopping at the first entry
// that can't be deleted. Entries whose names begin with "." are skipped.
// False when no folder exists at the path or something could not be deleted.
bool DeleteFolderContents(const std::string& path);

// Creates every missing folder along `path` (drive or network share prefixes
// are taken as existing). True when no creation failed.
bool CreateFolderPath(const std::string& path);

// True when `path` is a link (a symbolic link or junction, which Wine also
// shows for a Unix symbolic link): its target belongs to someone else.
bool IsLinkEntry(const std::string& path);

// Copies the files and sub-folders of `source` into `target` (created as
// needed), overwriting files there. Entries whose names begin with "." and
// links are skipped: a link is neither entered nor is its target copied, so
// a tree whose links loop back still ends. False at the first entry that
// can't be copied or when `source` is no folder.
bool CopyFolderTree(const std::string& source, const std::string& target);

// Calls `visit(name, isFolder)` for each entry of `folder` whose name does not
// begin with "." (which also leaves out "." and ".."); stops when `visit`
// returns false. False when `visit` did; true for a folder that can't be read.
template <class Visit>
bool ForEachEntry(const std::string& folder, Visit visit) {
    WIN32_FIND_DATAA data;
    platform::UniqueFind find(::FindFirstFileA((folder + "\\*.*").c_str(), &data));
    if (!find) return true;
    do {
        if (data.cFileName[0] == '.') continue;
        if (!visit(std::string(data.cFileName), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) return false;
    } while (::FindNextFileA(find.Get(), &data));
    return true;
}
