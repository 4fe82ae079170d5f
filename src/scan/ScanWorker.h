#pragma once
// The scan workers: each runs one kind of scan on a thread of its own and
// reports what it does as CScanEvents to the receiver of scan events.
//
// Stopping is cooperative. A routine tests ShouldStop() before every item and
// every directory entry and returns when it is set; Stop() never waits for the
// thread, wakes it from a pause or from a report that waits for the receiver,
// and from the moment it returns no further event of this worker is posted.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "database/ThreatList.h"
#include "platform/UniqueHandle.h"
#include "scan/ScanEvent.h"

// Where a worker's events go: the receiving window, which handles
// UM_SCAN_EVENT, and the flow event it owns (see ScanReceiver.h). Neither is
// owned here; both must outlive every scan that reports to them.
struct ScanEventTarget {
    HWND window = nullptr;
    HANDLE flowEvent = nullptr;
};

class CScanWorker;

// The report callback: hands one event to the receiver. False when the event
// was not delivered because the worker was stopped or the receiver is gone;
// the routine then ends without reporting more.
using ScanReport = bool (*)(const ScanEventTarget& context, const CScanEvent& event, CScanWorker& worker);

// Waits until the flow event is signalled (or the worker is stopped), resets
// it and posts a heap copy of `event` to the receiver's window as the lParam
// of UM_SCAN_EVENT; the receiver deletes it and signals the flow event again.
// The gate is never left closed: when the post fails the copy is deleted and
// the flow event set again.
bool PostScanEvent(const ScanEventTarget& context, const CScanEvent& event, CScanWorker& worker);

class CScanWorker {
public:
    using Routine = void (*)(CScanWorker& worker);

    // What a run reads. Start applies it only when it starts a new thread, so a
    // running worker's fields never change under it.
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
    virtual bool IsRunning() const { return stopped.load() != 1; }
    // Starts a run with the current fields.
    virtual void Start();
    // Takes `setup` and starts a run. While the worker's thread still works
    // (stopped 0) the request only clears `stopped`; a thread that is stopping
    // or sending its last event is waited for briefly first; after Shutdown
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
    bool ShouldStop() const { return stopped.load() != 0; }
    // Passes `event` to `report`; false when the routine must end now.
    bool Report(const CScanEvent& event);
    // The pause after an examined item; cut short by Stop.
    void Pause() const;
    // Marks the run as over (stopped 1) before or after the routine's last event.
    void FinishRun() { stopped = 1; }
    HANDLE StopEvent() const { return stopEvent_.Get(); }
    // Whether Stop was called for the current run (as opposed to a run that ended).
    bool StopRequested() const;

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
    // With control_ held: true when no earlier thread is left (waiting briefly
    // for one that is ending), false when a run goes on or starts are refused.
    bool PreviousRunEndedLocked();
    void LaunchLocked();

    Routine routine_;
    platform::UniqueHandleObject threadHandle;
    platform::UniqueEvent stopEvent_;
    // Held by Stop and by PostScanEvent between its last stop test and the
    // post, so nothing is posted after Stop returns.
    std::mutex gate_;
    // Held by Start and Shutdown: they alone create and close the thread handle.
    mutable std::mutex control_;
    bool closed_ = false;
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
