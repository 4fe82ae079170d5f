#include "scan/ScanWorker.h"

#include <process.h>

#include <new>

#include "scan/ScanMessages.h"

namespace {

// How long a start request waits for a previous run of the same worker that
// was stopped, or is sending its last event, before it gives up.
constexpr DWORD kPreviousRunWaitMs = 5000;

// How long the destructor waits for a thread that still runs.
constexpr DWORD kDestructorWaitMs = 5000;

}  // namespace

bool PostScanEvent(const ScanEventTarget& context, const CScanEvent& event, CScanWorker& worker) {
    if (context.window == nullptr || context.flowEvent == nullptr) return false;
    HANDLE waits[] = {worker.StopEvent(), context.flowEvent};
    if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return false;

    CScanEvent* copy = new (std::nothrow) CScanEvent(event);
    if (copy == nullptr) return true;  // this one is lost; the scan goes on

    std::lock_guard<std::mutex> lock(worker.gate_);
    if (worker.StopRequested()) {
        delete copy;
        return false;
    }
    ::ResetEvent(context.flowEvent);
    if (!::PostMessageA(context.window, UM_SCAN_EVENT, 0, reinterpret_cast<LPARAM>(copy))) {
        ::SetEvent(context.flowEvent);  // nothing in flight: never leave the gate closed
        delete copy;
        return false;
    }
    return true;  // the receiver owns the copy now
}

CScanWorker::CScanWorker(Routine routine)
    : routine_(routine), stopEvent_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

CScanWorker::~CScanWorker() { Shutdown(kDestructorWaitMs); }

bool CScanWorker::StopRequested() const { return ::WaitForSingleObject(stopEvent_.Get(), 0) == WAIT_OBJECT_0; }

void CScanWorker::Stop() {
    std::lock_guard<std::mutex> lock(gate_);
    stopped = 1;
    ::SetEvent(stopEvent_.Get());
}

bool CScanWorker::HasThread() const {
    std::lock_guard<std::mutex> lock(control_);
    return static_cast<bool>(threadHandle) && ::WaitForSingleObject(threadHandle.Get(), 0) == WAIT_TIMEOUT;
}

void CScanWorker::Start() {
    std::lock_guard<std::mutex> lock(control_);
    if (PreviousRunEndedLocked()) LaunchLocked();
}

void CScanWorker::Start(const RunSetup& setup) {
    std::lock_guard<std::mutex> lock(control_);
    if (!PreviousRunEndedLocked()) return;
    threats = setup.threats;
    reportContext = setup.receiver;
    report = &PostScanEvent;
    ApplyTarget(setup.target);
    LaunchLocked();
}

bool CScanWorker::PreviousRunEndedLocked() {
    if (closed_) return false;
    if (!threadHandle) return true;
    if (::WaitForSingleObject(threadHandle.Get(), 0) == WAIT_TIMEOUT) {
        if (stopped.load() == 0) return false;  // still working: a second request starts nothing
        // Stopped, or past its work and sending its last event: it ends on its own.
        if (::WaitForSingleObject(threadHandle.Get(), kPreviousRunWaitMs) != WAIT_OBJECT_0) return false;
    }
    threadHandle.Reset();
    return true;
}

void CScanWorker::LaunchLocked() {
    if (!stopEvent_) return;
    ::ResetEvent(stopEvent_.Get());
    stopped = 0;
    threadHandle.Reset(reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, &CScanWorker::ThreadProc, this, 0, nullptr)));
    if (!threadHandle) stopped = 1;
}

bool CScanWorker::Shutdown(DWORD timeoutMs) {
    Stop();
    std::lock_guard<std::mutex> lock(control_);
    closed_ = true;
    if (!threadHandle) return true;
    if (::WaitForSingleObject(threadHandle.Get(), timeoutMs) != WAIT_OBJECT_0) return false;
    threadHandle.Reset();
    return true;
}

void CScanWorker::Pause() const { ::WaitForSingleObject(stopEvent_.Get(), static_cast<DWORD>(scanPauseMs)); }

bool CScanWorker::Report(const CScanEvent& event) {
    if (report != nullptr && report(reportContext, event, *this)) return true;
    stopped = 1;  // stopped, or nobody left to report to: the run ends here
    return false;
}

unsigned __stdcall CScanWorker::ThreadProc(void* self) {
    auto* worker = static_cast<CScanWorker*>(self);
    try {
        worker->routine_(*worker);
    } catch (...) {
        // Out of memory inside a routine: the run ends without further events.
    }
    worker->stopped = 1;
    return 0;
}
