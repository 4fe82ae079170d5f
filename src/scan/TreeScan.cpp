#include "scan/TreeScan.h"

#include "platform/Text.h"
#include "scan/DirectoryWalk.h"
#include "scan/ScanWorker.h"

namespace {

template <class Item>
void CheckAgainstItems(const std::string& path, CScanWorker& worker, int32_t category,
                       std::vector<std::unique_ptr<Item>> CThreatRecord::*items) {
    if (!worker.Report(CScanEvent(EventProgress, category, std::string(), path))) return;
    if (worker.threats == nullptr) return;
    std::string candidate;
    for (const auto& record : worker.threats->records) {
        if (worker.ShouldStop()) return;
        for (const auto& item : (*record).*items) {
            if (worker.ShouldStop()) return;
            item->found = 0;
            candidate.assign(item->path).append(1, '\\').append(item->name);
            if (PathMatches(path, candidate)) {
                record->status = "Found";
                item->found = 1;
                worker.Report(CScanEvent(EventFinding, category, record->name, path));
                return;
            }
        }
    }
}

void FinishWalk(CScanWorker& worker, int32_t category) {
    if (worker.ShouldStop()) return;
    worker.FinishRun();
    worker.Report(CScanEvent(EventPhaseDone, category));
}

}  // namespace

void CheckFileAgainstThreats(const std::string& path, CScanWorker& worker) {
    CheckAgainstItems(path, worker, CatFile, &CThreatRecord::files);
}

void CheckFolderAgainstThreats(const std::string& path, CScanWorker& worker) {
    CheckAgainstItems(path, worker, CatFolder, &CThreatRecord::folders);
}

void WalkTree(const std::string& pattern, CScanWorker& worker) {
    WalkDirectoryTree(pattern, worker, [&](const DirectoryEntry& entry) {
        if (entry.isDirectory) {
            CheckFolderAgainstThreats(entry.path, worker);
        } else {
            CheckFileAgainstThreats(entry.path, worker);
        }
    });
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
    auto& pathWorker = static_cast<CPathScanWorker&>(worker);
    // An empty target would list the current drive's root: no folder, no walk.
    if (!pathWorker.target.empty()) WalkTree(ListPattern(pathWorker.target), worker);
    FinishWalk(worker, CatFolderScan);
}

void DriveScanRoutine(CScanWorker& worker) {
    auto& pathWorker = static_cast<CPathScanWorker&>(worker);
    for (const std::string& root : DriveRoots(pathWorker.target)) {
        if (worker.ShouldStop()) return;
        WalkTree(root + "*.*", worker);
    }
    FinishWalk(worker, CatDriveScan);
}
