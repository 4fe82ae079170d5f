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
//
// Each run holds the threat list it was started with (shared ownership): a
// list replaced by a reload meanwhile stays alive until every run that holds
// it has ended, also one whose thread is still stuck in a system call long
// after Stop, and it is freed by whoever lets go of it last. The worker lets
// go of its list as soon as a run's routine has returned.
//
// Threads: the owner's threads (the scan thread that starts workers, the
// window thread that asks and stops) call the members under "any thread";
// the routine, on the worker's own thread, calls those under "the routine".
// Each field below says which lock guards it or which thread alone uses it.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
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

// Where a worker is in its life (see the top of this file).
enum class WorkerState {
    Idle,        // no run: never started, or its thread has left its last run (it may still be returning)
    Running,     // a run is on the worker's thread
    Finishing,   // the routine has handed over its last event and waits for the receiver to take it
    Stopping,    // Stop came during a run whose routine has not returned yet
    Restarting,  // a start came while the run was stopping or finishing: the thread runs it next
    Closed,      // Shutdown was called: nothing starts any more (a thread may still be ending)
};

class CScanWorker {
public:
    using Routine = void (*)(CScanWorker& worker);

    // What a run reads. It is applied only when a run begins, so a running
    // worker's fields never change under it.
    struct RunSetup {
        std::shared_ptr<CThreatList> threats;  // held by the run
        ScanEventTarget receiver;
        std::string target;  // what a path phase walks: a folder, or a drive list of "X:\ " entries ending in "end"
    };

    explicit CScanWorker(Routine routine);
    // Ends the thread if one is left (Shutdown with a bounded wait).
    virtual ~CScanWorker();
    CScanWorker(const CScanWorker&) = delete;
    CScanWorker& operator=(const CScanWorker&) = delete;

    // --- any thread ----------------------------------------------------------
    void Stop();
    // True from the start of a run until its routine has returned or its
    // last event has been taken by the receiver, and while a start is kept.
    bool IsRunning() const;
    // Where the worker is in its life, read under its lock: for owners and
    // tests that wait for a state instead of sleeping.
    WorkerState State() const;
    // Takes `setup` and starts a run. While the worker's thread still works
    // the request starts nothing; while an earlier thread is ending it is
    // kept for that thread (see the top of this file); after Shutdown
    // nothing starts any more.
    void Start(const RunSetup& setup);

    // Stops the worker and waits up to `timeoutMs` for its thread to end. True
    // when no thread is left; false when one still runs (the worker and what it
    // reads must then be left alive until the process ends). Refuses later starts.
    bool Shutdown(DWORD timeoutMs);

    // True while a thread of this worker exists (running, stopping or ending).
    bool HasThread() const;

    // For tests and tools that call parts of a routine on their own thread:
    // gives the worker `setup` and `report` as a run would, without a thread
    // and without changing its state. Only while no thread of it exists.
    void SetUpDirectCalls(const RunSetup& setup, ScanReport report = &PostScanEvent);

    // --- the routine, on the worker's own thread (or the caller of direct calls) ---
    // True once the worker is not to go on: Stop was called for this run.
    bool ShouldStop() const { return cancelled_.load(); }
    // Passes `event` to the report callback; false when the routine must end
    // now. A finding in the program's work folder (WorkFolder.h) is passed over.
    bool Report(const CScanEvent& event);
    // Reports the routine's last event and returns once the receiver has
    // taken it (or the worker was stopped); the routine then returns.
    bool ReportLast(const CScanEvent& event);
    // The pause after an examined item; cut short by Stop.
    void Pause() const;
    HANDLE StopEvent() const { return stopEvent_.Get(); }
    // Whether Stop was called for the current run (as opposed to a run that ended).
    bool StopRequested() const { return cancelled_.load(); }
    // The run's threat list (held by the run) and target, as its start gave them.
    CThreatList* Threats() const { return threats_.get(); }
    const std::string& Target() const { return target_; }

private:
    friend bool PostScanEvent(const ScanEventTarget&, const CScanEvent&, CScanWorker&);
    static unsigned __stdcall ThreadProc(void* self);
    void ApplyLocked(const RunSetup& setup);
    // With control_ held: starts `setup` now, keeps it for the ending thread,
    // or does nothing (a run goes on, or starts are refused).
    void StartLocked(const RunSetup& setup);
    void BeginRunLocked();
    // With control_ held, on the worker's thread after its routine: true when
    // a kept start request is to run next.
    bool NextRunLocked();
    // With control_ held: the run is over once its last event was taken.
    bool RunOverLocked() const;

    // How long a worker pauses after an examined item.
    static constexpr DWORD kPauseMs = 50;

    // Set once by the constructor, read by the routine's thread.
    const Routine routine_;
    // Made by the constructor; signalled by Stop, reset when a run begins
    // (under control_). Waited on by the routine's thread.
    const platform::UniqueEvent stopEvent_;

    // Held by Start, Stop, Shutdown, State, IsRunning and the thread between
    // runs. Taken before gate_ and before the hand-over's own lock.
    mutable std::mutex control_;
    // Guarded by control_.
    WorkerState state_ = WorkerState::Idle;
    platform::UniqueHandleObject threadHandle_;  // the thread of the last run
    RunSetup keptSetup_;                         // the start kept while Restarting
    // Number of the routine's last event once appended (0 before): the run
    // counts as over once the receiver has taken it from finalHandOver_.
    uint64_t finalSequence_ = 0;
    CScanHandOver* finalHandOver_ = nullptr;

    // Held by Stop and by PostScanEvent between its last stop test and the
    // append, so nothing is handed over after Stop returns.
    std::mutex gate_;
    // Set by Stop for the current run, cleared when a run begins; read
    // without a lock by the routine. A kept start does not clear it for the
    // run that is ending, only for its own.
    std::atomic<bool> cancelled_{false};

    // What the run reads. Written under control_ only while no routine runs
    // (when a run begins, and the list let go of when it has ended), read by
    // the routine's thread without a lock.
    std::shared_ptr<CThreatList> threats_;
    std::string target_;
    ScanReport report_ = &PostScanEvent;
    ScanEventTarget reportContext_;
    // The routine's thread only: number of the last event PostScanEvent appended.
    uint64_t lastSequence_ = 0;
};
