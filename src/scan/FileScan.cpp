#include "scan/FileScan.h"

#include <windows.h>
#include <shlwapi.h>

#include <atomic>
#include <span>
#include <string_view>

#include "platform/Text.h"
#include "scan/DirectoryWalk.h"
#include "scan/PathMatcher.h"
#include "scan/ScanWorker.h"

namespace {

std::atomic<FixedPathTest> g_fixedPathTest{nullptr};

bool FixedPathExists(const std::string& path) {
    if (const FixedPathTest test = g_fixedPathTest.load()) return test(path.c_str());
    return ::PathFileExistsA(path.c_str()) != FALSE;
}

// Looks up the items of one kind that have a path and queues those without.
// An item with a blank name (IsBlankName) names no file or folder, so it
// matches nothing: joined to a path it would name the path's folder itself,
// and as a search it would match every entry. It is neither tested nor queued.
template <class Item>
bool CheckFixedItems(CScanWorker& worker, ScanCategory category, std::span<Item> CThreatRecord::*items,
                     PendingSearches& pending) {
    for (CThreatRecord& record : worker.Threats()->Records()) {
        if (worker.ShouldStop()) return false;
        for (Item& item : record.*items) {
            if (worker.ShouldStop()) return false;
            std::string text;
            if (!item.path.empty()) {
                text.reserve(item.path.size() + 1 + item.name.size());
                text.append(item.path).append(1, '\\').append(item.name);
                if (!IsBlankName(item.name) && FixedPathExists(text)) {
                    record.status = ThreatStatus::Found;
                    item.found = 1;
                    if (!worker.Report(CScanEvent(EventFinding, category, std::string(record.name), text))) return false;
                } else {
                    item.found = 0;
                }
            } else {
                text = item.name;
                if (!IsBlankName(item.name)) {
                    pending.push_back(std::make_unique<CPendingSearch>(std::string(record.name), std::string(item.name)));
                }
            }
            if (!worker.Report(CScanEvent(EventProgress, category, std::string(record.name), text))) return false;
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

void SetFixedPathTestForTesting(FixedPathTest test) { g_fixedPathTest = test; }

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
