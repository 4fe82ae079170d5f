#pragma once
// The file worker: looks up the file and folder items at their fixed paths and
// searches the system drive for the items that have no path.

#include <memory>
#include <string>
#include <vector>

class CScanWorker;

// An item without a path, looked for by name during the system-drive search.
class CPendingSearch {
public:
    CPendingSearch(std::string threat, std::string item) : threatName(std::move(threat)), itemName(std::move(item)) {}
    virtual ~CPendingSearch() = default;
    std::string threatName;
    std::string itemName;
};
using PendingSearches = std::vector<std::unique_ptr<CPendingSearch>>;

// The file worker's routine: file items (CatFile events, 50 ms pause each),
// the CatFile phase-done event, folder items (CatFolder), the system-drive
// search, then the CatFolder phase-done event.
void FileScanRoutine(CScanWorker& worker);

// For tests: replaces the existence test of the items at a fixed path
// (PathFileExistsA) with `test`, for instance one that blocks like a call to
// a drive that does not answer; null puts the real test back.
using FixedPathTest = bool (*)(const char* path);
void SetFixedPathTestForTesting(FixedPathTest test);

// The first three characters of the Windows folder ("C:\"), or "C:\" when it
// can't be read.
std::string SystemDriveRoot();

// Walks the tree listed by `pattern`: a progress event for every folder and
// file, and for each the first pending search of its kind whose item name it
// matches (PathMatches) as a finding. Changes no record or item.
void SearchSystemDrive(const std::string& pattern, const PendingSearches& pendingFiles,
                       const PendingSearches& pendingFolders, CScanWorker& worker);
