#pragma once
// The folder and drive workers: walk a folder or the chosen drives and compare
// every file and folder met with all file items or all folder items.

#include <string>
#include <vector>

#include "scan/ItemMatcher.h"

class CScanWorker;

// Walks the folder worker's target (the folder), then sends the CatFolderScan phase-done event.
void FolderScanRoutine(CScanWorker& worker);

// Walks every drive of the drive worker's target (a drive list) in list order, then sends
// the CatDriveScan phase-done event.
void DriveScanRoutine(CScanWorker& worker);

// The drive roots ("D:\") of a drive list: its four-character entries up to
// "end" (case ignored). A list that lacks "end" counts the entries up to its
// own end; a short tail that is no whole entry is left out.
std::vector<std::string> DriveRoots(const std::string& driveList);

// The comparisons of one walk, built once from a threat list; the list must
// outlive it and keep its items meanwhile.
struct WalkMatchers {
    explicit WalkMatchers(CThreatList& list)
        : files(list, &CThreatRecord::files), folders(list, &CThreatRecord::folders) {}
    CItemMatcher<CFileItem> files;
    CItemMatcher<CFolderItem> folders;
};

// Walks the tree listed by `pattern`: CheckFolderAgainstThreats for every
// folder (before its contents), CheckFileAgainstThreats for every file.
void WalkTree(const std::string& pattern, CScanWorker& worker, WalkMatchers& matchers);
// The same with matchers built from the worker's threat list for this walk.
void WalkTree(const std::string& pattern, CScanWorker& worker);

// A progress event for the file, then the first file item (in threat-list
// order) whose path, a backslash and its name the file's `path` matches
// (see ItemMatcher.h) gives a finding. Every item compared has its `found`
// set to the result; the matching record's status becomes "Found".
void CheckFileAgainstThreats(const std::string& path, CScanWorker& worker, WalkMatchers& matchers);
// The same for a folder and the folder items.
void CheckFolderAgainstThreats(const std::string& path, CScanWorker& worker, WalkMatchers& matchers);
// One-off comparisons with matchers built for this one path.
void CheckFileAgainstThreats(const std::string& path, CScanWorker& worker);
void CheckFolderAgainstThreats(const std::string& path, CScanWorker& worker);
