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

CThreatRecord* FirstThreatOfProcess(CThreatList& threats, const std::string& imagePath) {
    for (CThreatRecord& record : threats.Records()) {
        for (const CFileItem& item : record.files) {
            if (ProcessMatchesFileItem(imagePath, std::string(item.path), std::string(item.name))) return &record;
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
        threat->status = ThreatStatus::Found;
        if (!worker.Report(CScanEvent(EventFinding, CatProcess, std::string(threat->name), process.imagePath))) return;
    }
    if (worker.ShouldStop()) return;
    worker.ReportLast(CScanEvent(EventPhaseDone, CatProcess));
}
