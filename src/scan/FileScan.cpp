#include "scan/FileScan.h"

#include <windows.h>
#include <shlwapi.h>

#include "platform/Text.h"
#include "scan/DirectoryWalk.h"
#include "scan/PathMatcher.h"
#include "scan/ScanWorker.h"

namespace {

// Looks up the items of one kind that have a path and queues those without.
// An item with a blank name (IsBlankName) names no file or folder, so it
// matches nothing: joined to a path it would name the path's folder itself,
// and as a search it would match every entry. It is neither tested nor queued.
template <class Item>
bool CheckFixedItems(CScanWorker& worker, ScanCategory category, std::vector<std::unique_ptr<Item>> CThreatRecord::*items,
                     PendingSearches& pending) {
    for (const auto& record : worker.Threats()->records) {
        if (worker.ShouldStop()) return false;
        for (const auto& item : (*record).*items) {
            if (worker.ShouldStop()) return false;
            std::string text;
            if (!item->path.empty()) {
                text = platform::Format("%s\\%s", item->path.c_str(), item->name.c_str());
                if (!IsBlankName(item->name) && ::PathFileExistsA(text.c_str())) {
                    record->status = "Found";
                    item->found = 1;
                    if (!worker.Report(CScanEvent(EventFinding, category, record->name, text))) return false;
                } else {
                    item->found = 0;
                }
            } else {
                text = item->name;
                if (!IsBlankName(item->name)) {
                    pending.push_back(std::make_unique<CPendingSearch>(record->name, item->name));
                }
            }
            if (!worker.Report(CScanEvent(EventProgress, category, record->name, text))) return false;
            worker.Pause();
        }
    }
    return !worker.ShouldStop();
}

// The pending searches' item names as patterns, in list order; a blank name matches nothing.
CPathMatcher PendingMatcher(const PendingSearches& pending) {
    CPathMatcher matcher;
    for (const auto& search : pending) {
        if (IsBlankName(search->itemName)) {
            matcher.AddNever();
        } else {
            matcher.Add(search->itemName);
        }
    }
    matcher.Build();
    return matcher;
}

}  // namespace

std::string SystemDriveRoot() {
    char folder[261];
    if (::GetWindowsDirectoryA(folder, sizeof(folder)) == 0) return "C:\\";
    return std::string(folder).substr(0, 3);
}

void SearchSystemDrive(const std::string& pattern, const PendingSearches& pendingFiles,
                       const PendingSearches& pendingFolders, CScanWorker& worker) {
    const CPathMatcher files = PendingMatcher(pendingFiles);
    const CPathMatcher folders = PendingMatcher(pendingFolders);
    WalkDirectoryTree(pattern, worker, [&](const DirectoryEntry& entry) {
        const ScanCategory category = entry.isDirectory ? CatFolder : CatFile;
        if (!worker.Report(CScanEvent(EventProgress, category, std::string(), entry.path))) return;
        const int match = (entry.isDirectory ? folders : files).FirstMatch(entry.path);
        if (match == CPathMatcher::kNone) return;
        const PendingSearches& pending = entry.isDirectory ? pendingFolders : pendingFiles;
        worker.Report(CScanEvent(EventFinding, category, pending[static_cast<std::size_t>(match)]->threatName, entry.path));
    });
}

void FileScanRoutine(CScanWorker& worker) {
    if (worker.Threats() == nullptr) return;
    PendingSearches pendingFiles;
    PendingSearches pendingFolders;
    if (!CheckFixedItems(worker, CatFile, &CThreatRecord::files, pendingFiles)) return;
    if (!worker.Report(CScanEvent(EventPhaseDone, CatFile))) return;
    if (!CheckFixedItems(worker, CatFolder, &CThreatRecord::folders, pendingFolders)) return;
    SearchSystemDrive(SystemDriveRoot() + "*.*", pendingFiles, pendingFolders, worker);
    if (worker.ShouldStop()) return;
    worker.ReportLast(CScanEvent(EventPhaseDone, CatFolder));
}
