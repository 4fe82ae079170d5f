#include "scan/TreeScan.h"

#include "platform/Text.h"
#include "scan/DirectoryWalk.h"
#include "scan/ScanWorker.h"

namespace {

template <class Item>
void CheckAgainstItems(const std::string& path, CScanWorker& worker, ScanCategory category, CItemMatcher<Item>& matcher) {
    if (!worker.Report(CScanEvent(EventProgress, category, std::string(), path))) return;
    if (worker.ShouldStop()) return;
    if (const auto match = matcher.Compare(path)) {
        worker.Report(CScanEvent(EventFinding, category, match.record->name, path));
    }
}

void FinishWalk(CScanWorker& worker, ScanCategory category) {
    if (worker.ShouldStop()) return;
    worker.ReportLast(CScanEvent(EventPhaseDone, category));
}

// Matchers over the worker's list, or over an empty one when it has none.
WalkMatchers MatchersFor(CScanWorker& worker) {
    static CThreatList empty;
    return WalkMatchers(worker.Threats() != nullptr ? *worker.Threats() : empty);
}

}  // namespace

void CheckFileAgainstThreats(const std::string& path, CScanWorker& worker, WalkMatchers& matchers) {
    CheckAgainstItems(path, worker, CatFile, matchers.files);
}

void CheckFolderAgainstThreats(const std::string& path, CScanWorker& worker, WalkMatchers& matchers) {
    CheckAgainstItems(path, worker, CatFolder, matchers.folders);
}

void CheckFileAgainstThreats(const std::string& path, CScanWorker& worker) {
    WalkMatchers matchers = MatchersFor(worker);
    CheckFileAgainstThreats(path, worker, matchers);
}

void CheckFolderAgainstThreats(const std::string& path, CScanWorker& worker) {
    WalkMatchers matchers = MatchersFor(worker);
    CheckFolderAgainstThreats(path, worker, matchers);
}

void WalkTree(const std::string& pattern, CScanWorker& worker, WalkMatchers& matchers) {
    WalkDirectoryTree(pattern, worker, [&](const DirectoryEntry& entry) {
        if (entry.isDirectory) {
            CheckFolderAgainstThreats(entry.path, worker, matchers);
        } else {
            CheckFileAgainstThreats(entry.path, worker, matchers);
        }
    });
}

void WalkTree(const std::string& pattern, CScanWorker& worker) {
    WalkMatchers matchers = MatchersFor(worker);
    WalkTree(pattern, worker, matchers);
}

std::vector<std::string> DriveRoots(const std::string& driveList) {
    std::vector<std::string> roots;
    std::string rest = driveList;
    while (rest.size() >= 4 && !platform::EqualsNoCase(rest, "end")) {
        roots.push_back(rest.substr(0, 3));
        rest.erase(0, 4);
    }
    return roots;
}

void FolderScanRoutine(CScanWorker& worker) {
    // An empty target would list the current drive's root: no folder, no walk.
    if (!worker.Target().empty()) WalkTree(ListPattern(worker.Target()), worker);
    FinishWalk(worker, CatFolderScan);
}

void DriveScanRoutine(CScanWorker& worker) {
    WalkMatchers matchers = MatchersFor(worker);
    for (const std::string& root : DriveRoots(worker.Target())) {
        if (worker.ShouldStop()) return;
        WalkTree(root + "*.*", worker, matchers);
    }
    FinishWalk(worker, CatDriveScan);
}
