#include "scan/FileScan.h"

#include <windows.h>
#include <shlwapi.h>

#include "platform/Text.h"
#include "scan/DirectoryWalk.h"
#include "scan/ScanWorker.h"

namespace {

// True for a name with nothing in it but blanks: such a name names no file or
// folder. (Joined to a path it would name the path's folder itself, and as a
// search it would match every entry.)
bool IsBlankName(const std::string& name) {
    return name.find_first_not_of(" \t") == std::string::npos;
}

// Looks up the items of one kind that have a path and queues those without.
// An item with a blank name matches nothing: it is neither tested nor queued.
template <class Item>
bool CheckFixedItems(CScanWorker& worker, int32_t category, std::vector<std::unique_ptr<Item>> CThreatRecord::*items,
                     PendingSearches& pending) {
    for (const auto& record : worker.threats->records) {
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

// The first pending search whose item name `path` matches, or null.
const CPendingSearch* FirstMatch(const std::string& path, const PendingSearches& pending) {
    for (const auto& search : pending) {
        if (PathMatches(path, search->itemName)) return search.get();
    }
    return nullptr;
}

}  // namespace

std::string SystemDriveRoot() {
    char folder[261];
    if (::GetWindowsDirectoryA(folder, sizeof(folder)) == 0) return "C:\\";
    return std::string(folder).substr(0, 3);
}

void SearchSystemDrive(const std::string& pattern, const PendingSearches& pendingFiles,
                       const PendingSearches& pendingFolders, CScanWorker& worker) {
    WalkDirectoryTree(pattern, worker, [&](const DirectoryEntry& entry) {
        const int32_t category = entry.isDirectory ? CatFolder : CatFile;
        if (!worker.Report(CScanEvent(EventProgress, category, std::string(), entry.path))) return;
        if (const CPendingSearch* match = FirstMatch(entry.path, entry.isDirectory ? pendingFolders : pendingFiles)) {
            worker.Report(CScanEvent(EventFinding, category, match->threatName, entry.path));
        }
    });
}

void FileScanRoutine(CScanWorker& worker) {
    if (worker.threats == nullptr) return;
    PendingSearches pendingFiles;
    PendingSearches pendingFolders;
    if (!CheckFixedItems(worker, CatFile, &CThreatRecord::files, pendingFiles)) return;
    if (!worker.Report(CScanEvent(EventPhaseDone, CatFile))) return;
    if (!CheckFixedItems(worker, CatFolder, &CThreatRecord::folders, pendingFolders)) return;
    SearchSystemDrive(SystemDriveRoot() + "*.*", pendingFiles, pendingFolders, worker);
    if (worker.ShouldStop()) return;
    worker.FinishRun();
    worker.Report(CScanEvent(EventPhaseDone, CatFolder));
}
