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
        // Full: wait until the receiver has taken the queue, or the stop.
        HANDLE waits[] = {worker.StopEvent(), handOver->RoomEvent()};
        if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return false;
    }
}

CScanWorker::CScanWorker(Routine routine)
    : routine_(routine), stopEvent_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

CScanWorker::~CScanWorker() { Shutdown(kDestructorWaitMs); }

bool CScanWorker::IsRunning() const {
    if (stopped.load() == 1) return false;
    const uint64_t final = finalSequence_.load();
    // The last event taken: the run is over, whether or not the thread has returned yet.
    return final == 0 || finalHandOver_ == nullptr || !finalHandOver_->Taken(final);
}

void CScanWorker::Stop() {
    std::lock_guard<std::mutex> control(control_);
    std::lock_guard<std::mutex> gate(gate_);
    keptStart_ = false;
    cancelled_ = true;
    stopped = 1;
    ::SetEvent(stopEvent_.Get());
}

bool CScanWorker::HasThread() const {
    std::lock_guard<std::mutex> lock(control_);
    return static_cast<bool>(threadHandle) && ::WaitForSingleObject(threadHandle.Get(), 0) == WAIT_TIMEOUT;
}

void CScanWorker::Start() {
    std::lock_guard<std::mutex> lock(control_);
    StartLocked(nullptr);
}

void CScanWorker::Start(const RunSetup& setup) {
    std::lock_guard<std::mutex> lock(control_);
    StartLocked(&setup);
}

void CScanWorker::ApplyLocked(const RunSetup& setup) {
    threats = setup.threats;
    reportContext = setup.receiver;
    report = &PostScanEvent;
    ApplyTarget(setup.target);
}

void CScanWorker::StartLocked(const RunSetup* setup) {
    if (closed_ || !stopEvent_) return;
    if (threadHandle && !threadEnding_) {
        // A run is on its thread. Still working: a second request starts nothing.
        if (stopped.load() == 0 && !cancelled_.load() && !finishing_) return;
        // Stopped, or handing over its last event: the thread runs this next.
        keptStart_ = true;
        keptHasSetup_ = setup != nullptr;
        if (setup != nullptr) keptSetup_ = *setup;
        finalSequence_ = 0;  // counts as running until the kept run is over
        stopped = 0;
        return;
    }
    if (threadHandle) {
        // Past its last run and returning: it needs nothing more from this object.
        ::WaitForSingleObject(threadHandle.Get(), kEndingThreadWaitMs);
        threadHandle.Reset();
    }
    if (setup != nullptr) ApplyLocked(*setup);
    BeginRunLocked();
    threadEnding_ = false;
    threadHandle.Reset(reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, &CScanWorker::ThreadProc, this, 0, nullptr)));
    if (!threadHandle) stopped = 1;
}

void CScanWorker::BeginRunLocked() {
    ::ResetEvent(stopEvent_.Get());
    cancelled_ = false;
    finishing_ = false;
    finalSequence_ = 0;
    finalHandOver_ = nullptr;
    lastSequence_ = 0;
    stopped = 0;
}

bool CScanWorker::NextRunLocked() {
    if (keptStart_ && !closed_ && stopped.load() == 0) {
        keptStart_ = false;
        if (keptHasSetup_) ApplyLocked(keptSetup_);
        BeginRunLocked();
        return true;
    }
    keptStart_ = false;
    finishing_ = false;
    stopped = 1;
    threadEnding_ = true;
    return false;
}

bool CScanWorker::Shutdown(DWORD timeoutMs) {
    Stop();
    HANDLE thread = nullptr;
    {
        std::lock_guard<std::mutex> lock(control_);
        closed_ = true;
        if (!threadHandle) return true;
        thread = threadHandle.Get();
    }
    // Waited for without the lock: the thread takes it once more on its way out.
    if (::WaitForSingleObject(thread, timeoutMs) != WAIT_OBJECT_0) return false;
    std::lock_guard<std::mutex> lock(control_);
    threadHandle.Reset();
    return true;
}

void CScanWorker::Pause() const { ::WaitForSingleObject(stopEvent_.Get(), static_cast<DWORD>(scanPauseMs)); }

bool CScanWorker::Report(const CScanEvent& event) {
    // The program's own copies of findings are no findings of their own.
    if (event.kind == EventFinding && IsInProgramWorkFolder(event.displayValue)) return true;
    if (report != nullptr && report(reportContext, event, *this)) return true;
    cancelled_ = true;  // stopped, or nobody left to report to: the run ends here
    return false;
}

bool CScanWorker::ReportLast(const CScanEvent& event) {
    {
        std::lock_guard<std::mutex> lock(control_);
        finishing_ = true;
    }
    lastSequence_ = 0;
    if (!Report(event)) return false;
    CScanHandOver* handOver = reportContext.handOver;
    if (lastSequence_ == 0 || handOver == nullptr) return true;  // handed over otherwise, at once
    {
        std::lock_guard<std::mutex> lock(control_);
        finalHandOver_ = handOver;
        if (!keptStart_) finalSequence_ = lastSequence_;
    }
    // The run lasts until the receiver has taken this event.
    while (!handOver->Taken(lastSequence_) && !StopRequested()) {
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
        std::lock_guard<std::mutex> lock(worker->control_);
        if (!worker->NextRunLocked()) return 0;
    }
}
