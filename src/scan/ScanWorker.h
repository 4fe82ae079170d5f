#pragma once
// The scan workers: each runs one kind of scan on a thread of its own and
// reports what it does as CScanEvents to the receiver of scan events.
//
// Stopping is cooperative. A routine tests ShouldStop() before every item and
// every directory entry and returns when it is set; Stop() never waits for the
// thread, wakes it from a pause or from a report that waits for room in the
// hand-over, and from the moment it returns no further event of this worker
// is handed over.
//
// A worker counts as running (IsRunning) from its start until its routine has
// returned, and a routine's last event (ReportLast) counts as part of its
// work: the worker stays running until the receiver has taken that event.
// A start request that comes while an earlier thread of the worker is still
// ending (stopped, possibly stuck in a system call, or handing over its last
// event) is kept and run by that thread as soon as its routine returns; the
// worker counts as running meanwhile, and Stop cancels the kept request.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "database/ThreatList.h"
#include "platform/UniqueHandle.h"
#include "scan/ScanEvent.h"
#include "scan/ScanHandOver.h"

// Where a worker's events go: the receiving window, which handles
// UM_SCAN_EVENT, its hand-over queue and the queue's room event (the flow
// event). None is owned here; all must outlive every scan that reports to them.
struct ScanEventTarget {
    HWND window = nullptr;
    HANDLE flowEvent = nullptr;
    CScanHandOver* handOver = nullptr;
};

class CScanWorker;

// The report callback: hands one event to the receiver. False when the event
// was not delivered because the worker was stopped or the receiver is gone;
// the routine then ends without reporting more.
using ScanReport = bool (*)(const ScanEventTarget& context, const CScanEvent& event, CScanWorker& worker);

// Appends a copy of `event` to the receiver's hand-over queue, waiting while
// the queue is full (or until the worker is stopped).
bool PostScanEvent(const ScanEventTarget& context, const CScanEvent& event, CScanWorker& worker);

class CScanWorker {
public:
    using Routine = void (*)(CScanWorker& worker);

    // What a run reads. It is applied only when a run begins, so a running
    // worker's fields never change under it.
    struct RunSetup {
        CThreatList* threats = nullptr;
        ScanEventTarget receiver;
        std::string target;  // path workers only
    };

    explicit CScanWorker(Routine routine);
    // Ends the thread if one is left (Shutdown with a bounded wait).
    virtual ~CScanWorker();
    CScanWorker(const CScanWorker&) = delete;
    CScanWorker& operator=(const CScanWorker&) = delete;

    virtual void Stop();
    // True from the start of a run until its routine has returned or its
    // last event has been taken by the receiver, and while a start is kept.
    virtual bool IsRunning() const;
    // Starts a run with the current fields.
    virtual void Start();
    // Takes `setup` and starts a run. While the worker's thread still works
    // the request only clears `stopped`; while an earlier thread is ending it
    // is kept for that thread (see the top of this file); after Shutdown
    // nothing starts any more.
    void Start(const RunSetup& setup);

    // Stops the worker and waits up to `timeoutMs` for its thread to end. True
    // when no thread is left; false when one still runs (the worker and what it
    // reads must then be left alive until the process ends). Refuses later starts.
    bool Shutdown(DWORD timeoutMs);

    // True while a thread of this worker exists (running, stopping or ending).
    bool HasThread() const;

    // --- for the routines, on the worker's own thread ---
    // True once the worker is not (or no longer) to go on.
    bool ShouldStop() const { return stopped.load() != 0 || cancelled_.load(); }
    // Passes `event` to `report`; false when the routine must end now. A
    // finding in the program's work folder (WorkFolder.h) is passed over.
    bool Report(const CScanEvent& event);
    // Reports the routine's last event and returns once the receiver has
    // taken it (or the worker was stopped); the routine then returns.
    bool ReportLast(const CScanEvent& event);
    // The pause after an examined item; cut short by Stop.
    void Pause() const;
    HANDLE StopEvent() const { return stopEvent_.Get(); }
    // Whether Stop was called for the current run (as opposed to a run that ended).
    bool StopRequested() const { return cancelled_.load(); }

    // 1 = not running or stop requested, 0 = running.
    std::atomic<unsigned char> stopped{1};
    CThreatList* threats = nullptr;  // not owned
    int32_t scanPauseMs = 50;
    ScanReport report = &PostScanEvent;
    ScanEventTarget reportContext;   // not owned

private:
    friend bool PostScanEvent(const ScanEventTarget&, const CScanEvent&, CScanWorker&);
    static unsigned __stdcall ThreadProc(void* self);
    virtual void ApplyTarget(const std::string&) {}
    void ApplyLocked(const RunSetup& setup);
    // With control_ held: starts `setup` now, keeps it for the ending thread,
    // or does nothing (a run goes on, or starts are refused).
    void StartLocked(const RunSetup* setup);
    void BeginRunLocked();
    // With control_ held, on the worker's thread after its routine: true when
    // a kept start request is to run next.
    bool NextRunLocked();

    Routine routine_;
    platform::UniqueHandleObject threadHandle;
    platform::UniqueEvent stopEvent_;
    // Set by Stop for the current run; a kept start does not clear it for the
    // run that is ending, only for its own.
    std::atomic<bool> cancelled_{false};
    // Held by Stop and by PostScanEvent between its last stop test and the
    // append, so nothing is handed over after Stop returns.
    std::mutex gate_;
    // Held by Start, Stop, Shutdown and the thread between runs.
    mutable std::mutex control_;
    bool closed_ = false;
    bool threadEnding_ = false;  // the thread has left its last run and returns
    bool finishing_ = false;     // the routine is handing over its last event
    bool keptStart_ = false;
    bool keptHasSetup_ = false;
    RunSetup keptSetup_;
    uint64_t lastSequence_ = 0;  // number of the last event appended by PostScanEvent
    // Number of the routine's last event once appended (0 before): the run
    // counts as over once the receiver has taken it.
    std::atomic<uint64_t> finalSequence_{0};
    CScanHandOver* finalHandOver_ = nullptr;  // where it was appended
};

// A worker that walks paths: a folder (`target` is the folder) or drives
// (`target` is a drive list of "X:\ " entries ending in "end").
class CPathScanWorker : public CScanWorker {
public:
    explicit CPathScanWorker(Routine routine) : CScanWorker(routine) {}
    std::string target;

private:
    void ApplyTarget(const std::string& newTarget) override { target = newTarget; }
};
