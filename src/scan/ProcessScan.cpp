#include "scan/ProcessScan.h"

#include "database/ThreatList.h"
#include "platform/Processes.h"
#include "platform/Text.h"
#include "scan/PathMatcher.h"
#include "scan/ScanWorker.h"

bool ProcessMatchesFileItem(const std::string& imagePath, const std::string& itemPath, const std::string& itemName) {
    if (IsBlankName(itemName)) return false;
    if (!itemPath.empty()) return platform::EqualsNoCase(imagePath, itemPath + "\\" + itemName);
    return platform::EqualsNoCase(platform::BareName(imagePath), itemName);
}

CThreatRecord* FirstThreatOfProcess(const CThreatList& threats, const std::string& imagePath) {
    for (const auto& record : threats.records) {
        for (const auto& item : record->files) {
            if (ProcessMatchesFileItem(imagePath, item->path, item->name)) return record.get();
        }
    }
    return nullptr;
}

void MemoryScanRoutine(CScanWorker& worker) {
    if (worker.Threats() == nullptr) return;
    for (const platform::RunningProcess& process : platform::RunningProcesses()) {
        if (worker.ShouldStop()) return;
        if (process.imagePath.empty()) continue;  // a process that may not be asked is passed over
        if (!worker.Report(CScanEvent(EventProgress, CatProcess, std::string(), process.imagePath))) return;
        CThreatRecord* threat = FirstThreatOfProcess(*worker.Threats(), process.imagePath);
        if (threat == nullptr) continue;
        threat->status = "Found";
        if (!worker.Report(CScanEvent(EventFinding, CatProcess, threat->name, process.imagePath))) return;
    }
    if (worker.ShouldStop()) return;
    worker.ReportLast(CScanEvent(EventPhaseDone, CatProcess));
}
