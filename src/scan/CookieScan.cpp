#include "scan/CookieScan.h"

#include <windows.h>
#include <shlobj.h>

#include "platform/Text.h"
#include "scan/DirectoryWalk.h"
#include "scan/ScanWorker.h"

bool CookieFolder(std::string& folder) {
    char path[MAX_PATH] = {};
    if (!::SHGetSpecialFolderPathA(nullptr, path, CSIDL_COOKIES, FALSE) || path[0] == 0) return false;
    folder = path;
    return true;
}

std::vector<std::string> ListCookieFiles(const std::string& folder, const CScanWorker& worker) {
    std::vector<std::string> files;
    // Without a folder the listing would be of the current drive's root,
    // whose files are no cookies and must never be reported.
    if (folder.empty()) return files;
    ListDirectory(ListPattern(folder), worker, [&](const DirectoryEntry& entry) {
        if (!entry.isDirectory) files.push_back(entry.path);
    });
    return files;
}

std::string CookieSearchText(const std::string& name) {
    std::string text = platform::ToLower(name);
    platform::ReplaceAll(text, " ", "");
    return text;
}

void CookieScanRoutine(CScanWorker& worker) {
    if (worker.Threats() == nullptr) return;
    std::string folder;
    if (!CookieFolder(folder)) folder.clear();
    const std::vector<std::string> files = ListCookieFiles(folder, worker);
    for (const std::string& file : files) {
        if (worker.ShouldStop()) return;
        const std::string lowered = platform::ToLower(file);
        for (const auto& record : worker.Threats()->records) {
            if (worker.ShouldStop()) return;
            for (const auto& item : record->cookies) item->found = 0;
            for (const auto& item : record->cookies) {
                if (worker.ShouldStop()) return;
                const std::string needle = CookieSearchText(item->name);
                if (!worker.Report(CScanEvent(EventProgress, CatCookie, record->name, lowered))) return;
                // An empty search text (an unnamed threat) would match every cookie: it matches none.
                if (item->found == 0 && !needle.empty() && platform::FindText(lowered, needle) != platform::npos) {
                    record->status = "Found";
                    item->found = 1;
                    if (!worker.Report(CScanEvent(EventFinding, CatCookie, record->name, lowered))) return;
                }
            }
        }
        worker.Pause();
    }
    if (worker.ShouldStop()) return;
    worker.ReportLast(CScanEvent(EventPhaseDone, CatCookie));
}
