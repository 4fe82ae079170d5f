#pragma once
// Listing and walking directories for the scan. Entries come in the order the
// platform returns them, without "." and "..", each with its full path: the
// folder part of the listing pattern, one backslash unless that folder already
// ends with one (or a slash), and the entry's name.
//
// The walk ends on every tree: it never descends into a reparse point (a link
// or junction; Wine shows a Unix symbolic link to a directory as one), nor into
// a directory that is already on the path from the walk's root (a link loop
// that does not show as a reparse point), and it skips entries whose full path
// does not fit the platform's path limit.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scan/ScanWorker.h"

struct DirectoryEntry {
    std::string path;  // full path
    bool isDirectory = false;
    bool isReparsePoint = false;
};

// The listing pattern of `folder`: the folder, one backslash unless it already
// ends with one (a drive root such as "C:\"), and "*.*".
std::string ListPattern(const std::string& folder);

// The full path of entry `name` listed through `pattern`.
std::string EntryPath(const std::string& pattern, const char* name);

// Lists `pattern` and calls visit(const DirectoryEntry&) for every entry,
// testing worker.ShouldStop() before each. Entries whose full path is too long
// for the platform are skipped. A pattern that can't be listed yields nothing.
template <class Visit>
void ListDirectory(const std::string& pattern, const CScanWorker& worker, Visit&& visit) {
    WIN32_FIND_DATAA data;
    platform::UniqueFind find(::FindFirstFileA(pattern.c_str(), &data));
    if (!find) return;
    DirectoryEntry entry;
    do {
        if (worker.ShouldStop()) return;
        const char* name = data.cFileName;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        entry.path = EntryPath(pattern, name);
        if (entry.path.size() >= MAX_PATH) continue;
        entry.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.isReparsePoint = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        visit(entry);
    } while (::FindNextFileA(find.Get(), &data));
}

// The directories from the root of one walk down to the one being listed,
// by file identity, so that a directory met again below itself is not entered.
class CWalkPath {
public:
    // Records `folder` as entered; false when it must not be entered (a
    // directory already on the path, or one whose listing pattern would be too long).
    bool Enter(const std::string& folder);
    // Forgets the directory that the last successful Enter recorded.
    void Leave() { ids_.pop_back(); }

private:
    struct Id {
        DWORD volume;
        DWORD high;
        DWORD low;
        bool known;
    };
    std::vector<Id> ids_;
};

// Walks the tree listed by `pattern`: calls onEntry(const DirectoryEntry&)
// for every entry, a directory before its contents, and descends into every
// directory as the rules at the top of this file allow.
template <class OnEntry>
void WalkDirectories(const std::string& pattern, const CScanWorker& worker, CWalkPath& walkPath, OnEntry&& onEntry) {
    ListDirectory(pattern, worker, [&](const DirectoryEntry& entry) {
        onEntry(entry);
        if (!entry.isDirectory || entry.isReparsePoint || worker.ShouldStop()) return;
        const std::string folder = entry.path;  // `entry` is reused by the listing below
        if (!walkPath.Enter(folder)) return;
        WalkDirectories(ListPattern(folder), worker, walkPath, onEntry);
        walkPath.Leave();
    });
}

// Walks from `pattern` with a fresh walk path whose root is the pattern's folder.
template <class OnEntry>
void WalkDirectoryTree(const std::string& pattern, const CScanWorker& worker, OnEntry&& onEntry) {
    CWalkPath walkPath;
    const bool rootEntered = walkPath.Enter(EntryPath(pattern, ""));
    WalkDirectories(pattern, worker, walkPath, onEntry);
    if (rootEntered) walkPath.Leave();
}
