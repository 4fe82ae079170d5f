#include "scan/ScanThread.h"

#include "platform/Text.h"
#include "scan/ScanMessages.h"

void RemoveSystemDrive(std::string& driveList) { platform::ReplaceAll(driveList, SystemDriveRoot() + " ", ""); }

CScanThread::CScanThread() {
    for (std::size_t i = 0; i < kPhaseCount; ++i) workers_[i] = std::make_unique<CScanWorker>(kPhases[i].routine);
}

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

bool CScanThread::CurrentOwner(ScanOwner& owner) const {
    std::lock_guard<std::mutex> lock(ownerLock_);
    if (!hasOwner_) return false;
    owner = owner_;
    return true;
}

CScanWorker* CScanThread::Worker(unsigned startMessage) const {
    const std::size_t index = PhaseIndex(startMessage);
    return index < kPhaseCount ? workers_[index].get() : nullptr;
}

namespace {

// lParam of a request posted by BeginScan: the first request of a scan.
constexpr LPARAM kFirstRequest = 1;

}  // namespace

bool CScanThread::IsScanning() const {
    if (requestsInFlight_.load() > 0) return true;
    for (const auto& worker : workers_) {
        if (worker && worker->IsRunning()) return true;
    }
    return false;
}

bool CScanThread::PostRequest(unsigned message, LPARAM kind) {
    std::lock_guard<std::mutex> lock(requestLock_);
    ++requestsInFlight_;
    if (::PostThreadMessageA(ThreadId(), message, stops_, kind)) return true;
    --requestsInFlight_;
    return false;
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
        for (const auto& worker : workers_) {
            if (worker) worker->Stop();
        }
    }
    ScanOwner owner;
    if (CurrentOwner(owner) && owner.window != nullptr) ::PostMessageA(owner.window, UM_SCAN_FINISHED, 0, 0);
}

namespace {

// Waits for one worker within what is left of the shared time; a worker that
// does not end is let go of (never freed under its running thread).
bool EndWorker(std::unique_ptr<CScanWorker>& worker, DWORD start, DWORD limitMs) {
    if (!worker) return true;
    const DWORD spent = ::GetTickCount() - start;
    if (worker->Shutdown(spent < limitMs ? limitMs - spent : 0)) return true;
    worker.release();
    return false;
}

}  // namespace

bool CScanThread::EndWorkers() {
    // Stop them all first, so they end side by side within one wait.
    for (const auto& worker : workers_) {
        if (worker) worker->Stop();
    }
    const DWORD start = ::GetTickCount();
    bool allEnded = true;
    for (auto& worker : workers_) allEnded = EndWorker(worker, start, kShutdownWaitMs) && allEnded;
    return allEnded;
}

bool CScanThread::ShutdownWorkers() {
    const bool allEnded = EndWorkers();
    ::PostQuitMessage(0);
    return allEnded;
}

bool CScanThread::OnThreadMessage(const MSG& msg) {
    const std::size_t index = PhaseIndex(msg.message);
    if (index == kPhaseCount) return false;
    std::lock_guard<std::mutex> lock(requestLock_);
    if (msg.wParam != 0 && msg.wParam != stops_) return true;  // posted before a stop: cancelled
    if (msg.lParam == kFirstRequest) systemDriveSearched_ = false;
    StartPhase(kPhases[index], workers_[index].get());
    // Counted out only now that its worker runs: the scan never looks idle in between.
    if (msg.wParam != 0 && requestsInFlight_.load() > 0) --requestsInFlight_;
    return true;
}

void CScanThread::StartPhase(const PhaseSpec& phase, CScanWorker* worker) {
    ScanOwner owner;
    if (!CurrentOwner(owner) || worker == nullptr) return;
    if (phase.chosen != nullptr && (owner.choices == nullptr || !IsChosen(phase, *owner.choices))) return;
    // A drive phase later in this scan leaves out the drive this phase searched.
    if (phase.searchesSystemDrive) systemDriveSearched_ = true;
    worker->Start({owner.threats, owner.receiver, TargetOf(phase, owner)});
}

std::string CScanThread::TargetOf(const PhaseSpec& phase, const ScanOwner& owner) const {
    switch (phase.target) {
        case PhaseTarget::None: return std::string();
        case PhaseTarget::ChosenDrives: {
            std::string drives = owner.choices != nullptr ? owner.choices->driveList : "end";
            if (systemDriveSearched_) RemoveSystemDrive(drives);
            return drives;
        }
        case PhaseTarget::LastFolder: return owner.lastFolder != nullptr ? *owner.lastFolder : std::string();
    }
    return std::string();
}
