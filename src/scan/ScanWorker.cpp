#include "scan/ScanWorker.h"

#include <process.h>

#include "framework/WorkFolder.h"

namespace {

// How long a start request waits for a thread that has left its last run.
constexpr DWORD kEndingThreadWaitMs = 5000;

// How long the destructor waits for a thread that still runs.
constexpr DWORD kDestructorWaitMs = 5000;

// A worker waiting for its last event to be taken looks again this often.
constexpr DWORD kTakenPollMs = 50;

// True in the states in which a run is on the worker's thread.
bool RunOnThread(WorkerState state) {
    switch (state) {
        case WorkerState::Running:
        case WorkerState::Finishing:
        case WorkerState::Stopping:
        case WorkerState::Restarting: return true;
        case WorkerState::Idle:
        case WorkerState::Closed: return false;
    }
    return false;
}

}  // namespace

bool PostScanEvent(const ScanEventTarget& context, const CScanEvent& event, CScanWorker& worker) {
    CScanHandOver* handOver = context.handOver;
    if (handOver == nullptr) return false;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(worker.gate_);
            if (worker.StopRequested()) return false;
            uint64_t sequence = 0;
            switch (handOver->TryPut(event, sequence)) {
                case CScanHandOver::PutResult::Queued:
                    worker.lastSequence_ = sequence;
                    return true;
                case CScanHandOver::PutResult::Closed:
                    return false;
                case CScanHandOver::PutResult::Full:
                    break;
            }
        }
        // Full: wait until the receiver has taken the queue, or the stop; now
        // and then the put is tried again, which posts a wake-up that failed.
        HANDLE waits[] = {worker.StopEvent(), handOver->RoomEvent()};
        const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, CScanHandOver::kRetryMs);
        if (woke != WAIT_OBJECT_0 + 1 && woke != WAIT_TIMEOUT) return false;
    }
}

CScanWorker::CScanWorker(Routine routine)
    : routine_(routine), stopEvent_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

CScanWorker::~CScanWorker() { Shutdown(kDestructorWaitMs); }

bool CScanWorker::RunOverLocked() const {
    // The last event taken: the run is over, whether or not the thread has returned yet.
    return finalSequence_ != 0 && finalHandOver_ != nullptr && finalHandOver_->Taken(finalSequence_);
}

bool CScanWorker::IsRunning() const {
    std::lock_guard<std::mutex> lock(control_);
    switch (state_) {
        case WorkerState::Running:
        case WorkerState::Finishing:
        case WorkerState::Restarting: return !RunOverLocked();
        case WorkerState::Idle:
        case WorkerState::Stopping:
        case WorkerState::Closed: return false;
    }
    return false;
}

WorkerState CScanWorker::State() const {
    std::lock_guard<std::mutex> lock(control_);
    return state_;
}

void CScanWorker::Stop() {
    std::lock_guard<std::mutex> control(control_);
    std::lock_guard<std::mutex> gate(gate_);
    // A kept start is dropped with the run it waited for, and so is its list.
    if (RunOnThread(state_)) state_ = WorkerState::Stopping;
    keptSetup_ = RunSetup();
    cancelled_ = true;
    ::SetEvent(stopEvent_.Get());
}

bool CScanWorker::HasThread() const {
    std::lock_guard<std::mutex> lock(control_);
    return static_cast<bool>(threadHandle_) && ::WaitForSingleObject(threadHandle_.Get(), 0) == WAIT_TIMEOUT;
}

void CScanWorker::Start(const RunSetup& setup) {
    std::lock_guard<std::mutex> lock(control_);
    StartLocked(setup);
}

void CScanWorker::SetUpDirectCalls(const RunSetup& setup, ScanReport report) {
    std::lock_guard<std::mutex> lock(control_);
    if (threadHandle_) return;
    ApplyLocked(setup);
    report_ = report;
    cancelled_ = false;
}

void CScanWorker::ApplyLocked(const RunSetup& setup) {
    threats_ = setup.threats;
    reportContext_ = setup.receiver;
    report_ = &PostScanEvent;
    target_ = setup.target;
}

void CScanWorker::StartLocked(const RunSetup& setup) {
    if (state_ == WorkerState::Closed || !stopEvent_) return;
    if (RunOnThread(state_)) {
        // A run is on its thread. Still working: a second request starts nothing.
        if (state_ == WorkerState::Running && !cancelled_.load()) return;
        // Stopped, cut short (nobody took its report), or handing over its
        // last event: the thread runs this next.
        state_ = WorkerState::Restarting;
        keptSetup_ = setup;
        finalSequence_ = 0;  // counts as running until the kept run is over
        return;
    }
    if (threadHandle_) {
        // Past its last run and returning: it needs nothing more from this object.
        ::WaitForSingleObject(threadHandle_.Get(), kEndingThreadWaitMs);
        threadHandle_.Reset();
    }
    ApplyLocked(setup);
    BeginRunLocked();
    threadHandle_.Reset(
        reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, &CScanWorker::ThreadProc, this, 0, nullptr)));
    if (!threadHandle_) state_ = WorkerState::Idle;
}

void CScanWorker::BeginRunLocked() {
    ::ResetEvent(stopEvent_.Get());
    cancelled_ = false;
    finalSequence_ = 0;
    finalHandOver_ = nullptr;
    lastSequence_ = 0;
    state_ = WorkerState::Running;
}

bool CScanWorker::NextRunLocked() {
    if (state_ == WorkerState::Restarting) {
        ApplyLocked(keptSetup_);
        keptSetup_ = RunSetup();
        BeginRunLocked();
        return true;
    }
    // Past its last run: Idle until the next start, unless closed meanwhile.
    if (state_ != WorkerState::Closed) state_ = WorkerState::Idle;
    threats_.reset();
    return false;
}

bool CScanWorker::Shutdown(DWORD timeoutMs) {
    Stop();
    HANDLE thread = nullptr;
    {
        std::lock_guard<std::mutex> lock(control_);
        state_ = WorkerState::Closed;
        if (!threadHandle_) return true;
        thread = threadHandle_.Get();
    }
    // Waited for without the lock: the thread takes it once more on its way out.
    if (::WaitForSingleObject(thread, timeoutMs) != WAIT_OBJECT_0) return false;
    std::lock_guard<std::mutex> lock(control_);
    threadHandle_.Reset();
    return true;
}

void CScanWorker::Pause() const { ::WaitForSingleObject(stopEvent_.Get(), kPauseMs); }

bool CScanWorker::Report(const CScanEvent& event) {
    // The program's own copies of findings are no findings of their own.
    if (event.kind == EventFinding && IsInProgramWorkFolder(event.displayValue)) return true;
    if (report_ != nullptr && report_(reportContext_, event, *this)) return true;
    cancelled_ = true;  // stopped, or nobody left to report to: the run ends here
    return false;
}

bool CScanWorker::ReportLast(const CScanEvent& event) {
    {
        std::lock_guard<std::mutex> lock(control_);
        if (state_ == WorkerState::Running) state_ = WorkerState::Finishing;
    }
    lastSequence_ = 0;
    if (!Report(event)) return false;
    CScanHandOver* handOver = reportContext_.handOver;
    if (lastSequence_ == 0 || handOver == nullptr) return true;  // handed over otherwise, at once
    {
        std::lock_guard<std::mutex> lock(control_);
        finalHandOver_ = handOver;
        if (state_ != WorkerState::Restarting) finalSequence_ = lastSequence_;
    }
    // The run lasts until the receiver has taken this event. Its wake-up is
    // posted again while the post fails and the window is there: the end
    // of a phase is never lost.
    while (!handOver->Taken(lastSequence_) && !StopRequested()) {
        if (!handOver->Wake()) break;
        handOver->AwaitTake();
        if (handOver->Taken(lastSequence_)) break;
        HANDLE waits[] = {stopEvent_.Get(), handOver->TakenEvent()};
        ::WaitForMultipleObjects(2, waits, FALSE, kTakenPollMs);
    }
    return true;
}

unsigned __stdcall CScanWorker::ThreadProc(void* self) {
    auto* worker = static_cast<CScanWorker*>(self);
    for (;;) {
        try {
            worker->routine_(*worker);
        } catch (...) {
            // Out of memory inside a routine: the run ends without further events.
        }
        // The run is over: its list is let go of (and freed, outside the
        // lock, when this was the last holder).
        std::shared_ptr<CThreatList> finished;
        bool again = false;
        {
            std::lock_guard<std::mutex> lock(worker->control_);
            finished = worker->threats_;
            again = worker->NextRunLocked();
        }
        finished.reset();
        if (!again) return 0;
    }
}
