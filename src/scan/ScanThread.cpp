#include "scan/ScanThread.h"

#include <utility>

#include "platform/MessageWindow.h"
#include "platform/Text.h"
#include "scan/CookieScan.h"
#include "scan/FileScan.h"
#include "scan/ProcessScan.h"
#include "scan/RegistryScan.h"
#include "scan/ScanMessages.h"
#include "scan/TreeScan.h"

const ThreadMessageEntry<CScanThread> CScanThread::kMessages[] = {
    {UM_SCAN_COOKIES, &CScanThread::OnScanCookies},
    {UM_SCAN_FILES, &CScanThread::OnScanFiles},
    {UM_SCAN_REGISTRY, &CScanThread::OnScanRegistry},
    {UM_SCAN_DRIVES, &CScanThread::OnScanDrives},
    {UM_SCAN_FOLDER, &CScanThread::OnScanFolder},
    {UM_SCAN_MEMORY, &CScanThread::OnScanMemory},
};

void RemoveSystemDrive(std::string& driveList) { platform::ReplaceAll(driveList, SystemDriveRoot() + " ", ""); }

CScanThread::CScanThread()
    : registryWorker(std::make_unique<CScanWorker>(&RegistryScanRoutine)),
      cookieWorker(std::make_unique<CScanWorker>(&CookieScanRoutine)),
      fileWorker(std::make_unique<CScanWorker>(&FileScanRoutine)),
      folderWorker(std::make_unique<CPathScanWorker>(&FolderScanRoutine)),
      driveWorker(std::make_unique<CPathScanWorker>(&DriveScanRoutine)),
      memoryWorker(std::make_unique<CScanWorker>(&MemoryScanRoutine)) {}

CScanThread::~CScanThread() {
    // The handlers use the workers: the thread ends first. Its handlers wait
    // only briefly (a start waits at most a few seconds for a previous run).
    Quit();
    Join(INFINITE);
    EndWorkers();
}

void CScanThread::SetOwner(const ScanOwner& owner) {
    std::lock_guard<std::mutex> lock(ownerLock_);
    owner_ = owner;
    hasOwner_ = true;
}

void CScanThread::SetThreatList(std::shared_ptr<CThreatList> threats) {
    std::shared_ptr<CThreatList> previous;
    std::lock_guard<std::mutex> lock(ownerLock_);
    previous = std::exchange(owner_.threats, std::move(threats));
}

bool CScanThread::CurrentOwner(ScanOwner& owner) const {
    std::lock_guard<std::mutex> lock(ownerLock_);
    if (!hasOwner_) return false;
    owner = owner_;
    return true;
}

std::array<CScanWorker*, 6> CScanThread::WorkersInOrder() const {
    return {registryWorker.get(), cookieWorker.get(), fileWorker.get(),
            folderWorker.get(),   driveWorker.get(),  memoryWorker.get()};
}

namespace {

// lParam of a request posted by BeginScan: the first request of a scan.
constexpr LPARAM kFirstRequest = 1;

bool IsStartRequest(UINT message) {
    return message == UM_SCAN_COOKIES || message == UM_SCAN_FILES || message == UM_SCAN_REGISTRY ||
           message == UM_SCAN_DRIVES || message == UM_SCAN_FOLDER || message == UM_SCAN_MEMORY;
}

}  // namespace

bool CScanThread::IsScanning() const {
    if (requestsInFlight_.load() > 0) return true;
    for (const CScanWorker* worker : WorkersInOrder()) {
        if (worker != nullptr && worker->IsRunning()) return true;
    }
    return false;
}

bool CScanThread::PostRequest(unsigned message, LPARAM kind) {
    WPARAM stamp = 0;
    {
        std::lock_guard<std::mutex> lock(requestLock_);
        ++requestsInFlight_;
        stamp = stops_;
    }
    // A request that can't be posted (the thread's queue is full) is posted
    // again until it is taken, the scan is stopped or the thread has ended:
    // a lost request would be a phase that never starts and a scan that
    // never ends. The retries run without the lock, which the thread takes
    // to handle the requests that fill its queue. A request posted after a
    // stop carries the stop count from before it and is dropped.
    for (;;) {
        if (::PostThreadMessageA(ThreadId(), message, stamp, kind)) return true;
        {
            std::lock_guard<std::mutex> lock(requestLock_);
            if (stamp != stops_) return false;  // stopped meanwhile: nothing is counted any more
            if (!IsAlive()) {
                --requestsInFlight_;
                return false;
            }
        }
        ::Sleep(kRequestRetryMs);
    }
}

bool CScanThread::BeginScan(unsigned message) { return PostRequest(message, kFirstRequest); }

bool CScanThread::RequestPhase(unsigned message) { return PostRequest(message, 0); }

void CScanThread::StopScan() {
    {
        std::lock_guard<std::mutex> lock(requestLock_);
        ++stops_;
        requestsInFlight_ = 0;
        // Every worker whose thread still runs, including one that is handing
        // over its last event or has a start kept for it.
        for (CScanWorker* worker : WorkersInOrder()) {
            if (worker != nullptr) worker->Stop();
        }
    }
    ScanOwner owner;
    if (CurrentOwner(owner) && owner.window != nullptr) {
        platform::PostPersistently(owner.window, UM_SCAN_FINISHED, 0, 0);
    }
}

namespace {

// Waits for one worker within what is left of the shared time; a worker that
// does not end is let go of (never freed under its running thread).
template <class Worker>
bool EndWorker(std::unique_ptr<Worker>& worker, DWORD start, DWORD limitMs) {
    if (!worker) return true;
    const DWORD spent = ::GetTickCount() - start;
    if (worker->Shutdown(spent < limitMs ? limitMs - spent : 0)) return true;
    worker.release();
    return false;
}

}  // namespace

bool CScanThread::EndWorkers() {
    // Stop them all first, so they end side by side within one wait.
    for (CScanWorker* worker : WorkersInOrder()) {
        if (worker != nullptr) worker->Stop();
    }
    const DWORD start = ::GetTickCount();
    bool allEnded = EndWorker(registryWorker, start, kShutdownWaitMs);
    allEnded = EndWorker(cookieWorker, start, kShutdownWaitMs) && allEnded;
    allEnded = EndWorker(fileWorker, start, kShutdownWaitMs) && allEnded;
    allEnded = EndWorker(folderWorker, start, kShutdownWaitMs) && allEnded;
    allEnded = EndWorker(driveWorker, start, kShutdownWaitMs) && allEnded;
    allEnded = EndWorker(memoryWorker, start, kShutdownWaitMs) && allEnded;
    return allEnded;
}

bool CScanThread::ShutdownWorkers() {
    const bool allEnded = EndWorkers();
    ::PostQuitMessage(0);
    return allEnded;
}

bool CScanThread::OnThreadMessage(const MSG& msg) {
    if (!IsStartRequest(msg.message)) return DispatchThreadMessage(*this, kMessages, msg);
    std::lock_guard<std::mutex> lock(requestLock_);
    if (msg.wParam != 0 && msg.wParam != stops_) return true;  // posted before a stop: cancelled
    if (msg.lParam == kFirstRequest) systemDriveSearched_ = false;
    DispatchThreadMessage(*this, kMessages, msg);
    // Counted out only now that its worker runs: the scan never looks idle in between.
    if (msg.wParam != 0 && requestsInFlight_.load() > 0) --requestsInFlight_;
    return true;
}

void CScanThread::OnScanCookies(WPARAM, LPARAM) {
    ScanOwner owner;
    if (!CurrentOwner(owner) || owner.choices == nullptr || !owner.choices->scanCookies || !cookieWorker) return;
    cookieWorker->Start({owner.threats, owner.receiver, {}});
}

void CScanThread::OnScanFiles(WPARAM, LPARAM) {
    ScanOwner owner;
    if (!CurrentOwner(owner) || !fileWorker) return;
    // A drive phase later in this scan leaves out the drive the file phase searched.
    systemDriveSearched_ = true;
    fileWorker->Start({owner.threats, owner.receiver, {}});
}

void CScanThread::OnScanRegistry(WPARAM, LPARAM) {
    ScanOwner owner;
    if (!CurrentOwner(owner) || owner.choices == nullptr || !owner.choices->scanRegistry || !registryWorker) return;
    registryWorker->Start({owner.threats, owner.receiver, {}});
}

void CScanThread::OnScanDrives(WPARAM, LPARAM) {
    ScanOwner owner;
    if (!CurrentOwner(owner) || owner.choices == nullptr || !owner.choices->scanDrives || !driveWorker) return;
    std::string drives = owner.choices->driveList;
    if (systemDriveSearched_) RemoveSystemDrive(drives);
    driveWorker->Start({owner.threats, owner.receiver, drives});
}

void CScanThread::OnScanFolder(WPARAM, LPARAM) {
    ScanOwner owner;
    if (!CurrentOwner(owner) || !folderWorker) return;
    folderWorker->Start({owner.threats, owner.receiver, owner.lastFolder != nullptr ? *owner.lastFolder : ""});
}

// ---- the memory phase ----------------------------------------------------------------------

void CScanThread::OnScanMemory(WPARAM, LPARAM) {
    ScanOwner owner;
    if (!CurrentOwner(owner) || owner.choices == nullptr || !owner.choices->scanMemory || !memoryWorker) return;
    memoryWorker->Start({owner.threats, owner.receiver, {}});
}
