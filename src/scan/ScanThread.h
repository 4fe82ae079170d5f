#pragma once
// The scan thread: receives the start requests of a scan (the UM_SCAN_*
// thread messages of the phase table, ScanPhases.h) and starts the phase's
// worker, one worker per row of the table. The owner (the main window) asks
// it directly whether a scan runs and stops it.

#include <windows.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "framework/MessageThread.h"
#include "scan/ScanChoices.h"
#include "scan/ScanPhases.h"
#include "scan/ScanWorker.h"

// What the scan thread reads from its owner. Nothing here is owned; all of it
// must outlive the scan thread's workers (see ShutdownWorkers).
struct ScanOwner {
    HWND window = nullptr;                  // receives UM_SCAN_FINISHED from StopScan
    CThreatList* threats = nullptr;
    const ScanChoices* choices = nullptr;   // read, never written, by the scan thread
    const std::string* lastFolder = nullptr;  // the folder UM_SCAN_FOLDER walks
    ScanEventTarget receiver;               // where the workers report
};

class CScanThread : public CMessageThread {
public:
    // How long ShutdownWorkers waits, in all, for the workers to end.
    static constexpr DWORD kShutdownWaitMs = 10000;

    CScanThread();
    // Ends the thread and every worker (see ShutdownWorkers). A worker that
    // does not end in time is left alive, never freed under its thread.
    ~CScanThread() override;

    // Every start request is ignored until the owner is set. Call it on the
    // owner's thread before posting the first request.
    void SetOwner(const ScanOwner& owner);

    // True when any worker runs, or a request posted through BeginScan or
    // RequestPhase has not been handled yet.
    bool IsScanning() const;

    // Posts the first request of a new scan (a phase's start message, such as
    // FirstPhase gives or UM_SCAN_FOLDER). The scan counts as running from here on.
    bool BeginScan(unsigned message);
    // Posts the request for the next phase of the running scan; a stop before
    // the scan thread gets to it cancels it. The scan counts as running meanwhile.
    bool RequestPhase(unsigned message);

    // Stops every worker whose thread still runs, without waiting for it,
    // cancels the requests not yet handled, then posts UM_SCAN_FINISHED to
    // the owner's window (also when nothing ran).
    void StopScan();

    // Stops every worker and waits (at most kShutdownWaitMs in all) for their
    // threads to end; refuses later starts; then posts a quit request to the
    // calling thread's own loop (PostQuitMessage). True when every worker
    // thread has ended; false means a worker still runs, so the caller must
    // not free the threat list (nor this object) before the process ends.
    bool ShutdownWorkers();

    // The worker of the phase that `startMessage` starts, for the owner's
    // inspection; it belongs to this object. Null for a message that starts
    // no phase, and after a worker that did not end in time was let go of.
    CScanWorker* Worker(unsigned startMessage) const;

private:
    // The one handler of every start request: starts the phase's worker,
    // unless the phase is not chosen; other messages are not handled.
    bool OnThreadMessage(const MSG& msg) override;
    void StartPhase(const PhaseSpec& phase, CScanWorker* worker);
    // What the phase's worker walks (its run's target), as the owner says.
    std::string TargetOf(const PhaseSpec& phase, const ScanOwner& owner) const;

    // A copy of the owner, or false when none is set.
    bool CurrentOwner(ScanOwner& owner) const;
    bool PostRequest(unsigned message, LPARAM kind);
    // Ends the workers; true when all have ended. Leaves those that have not.
    bool EndWorkers();

    // One worker per row of kPhases, in table order. Heap-held so that a
    // worker whose thread does not end in time can be left alive instead of
    // being freed under it (the pointer is then null). Made by the
    // constructor; let go of only by EndWorkers, on the owner's thread.
    std::array<std::unique_ptr<CScanWorker>, kPhaseCount> workers_;

    // Guarded by ownerLock_: written by SetOwner (owner's thread), copied by
    // the scan thread and StopScan.
    mutable std::mutex ownerLock_;
    ScanOwner owner_;
    bool hasOwner_ = false;

    // Requests posted through BeginScan and RequestPhase carry the stop count
    // at their posting in wParam (a plain post carries 0 and is always
    // handled); one posted before the last StopScan is dropped. Held while a
    // request is checked and its worker started, so a stop comes before or
    // after, never in between.
    mutable std::mutex requestLock_;
    WPARAM stops_ = 1;  // guarded by requestLock_
    // Requests posted and not yet handled; changed under requestLock_, read
    // without it by IsScanning.
    std::atomic<int> requestsInFlight_{0};
    // Set by the file phase of the current scan: its drive phase leaves the
    // system drive out. Scan thread only; a new scan (BeginScan) clears it.
    bool systemDriveSearched_ = false;
};

// Deletes every occurrence of the system drive's entry ("C:\ ") from a drive list.
void RemoveSystemDrive(std::string& driveList);
