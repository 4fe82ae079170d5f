#pragma once
// The scan thread: receives the start requests of a scan (UM_SCAN_* thread
// messages) and starts the matching worker. The owner (the main window) asks
// it directly whether a scan runs and stops it.

#include <windows.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "framework/MessageThread.h"
#include "scan/ScanChoices.h"
#include "scan/ScanWorker.h"

// What the scan thread reads from its owner. Apart from the threat list, which
// each run holds for itself, nothing here is owned; all of it must outlive
// the scan thread's workers (see ShutdownWorkers).
struct ScanOwner {
    HWND window = nullptr;                  // receives UM_SCAN_FINISHED from StopScan
    std::shared_ptr<CThreatList> threats;   // the list the next run starts with
    const ScanChoices* choices = nullptr;   // read, never written, by the scan thread
    const std::string* lastFolder = nullptr;  // the folder UM_SCAN_FOLDER walks
    ScanEventTarget receiver;               // where the workers report
};

class CScanThread : public CMessageThread {
public:
    // How long ShutdownWorkers waits, in all, for the workers to end.
    static constexpr DWORD kShutdownWaitMs = 10000;
    // How often a start request that could not be posted is tried again.
    static constexpr DWORD kRequestRetryMs = 10;

    CScanThread();
    // Ends the thread and every worker (see ShutdownWorkers). A worker that
    // does not end in time is left alive, never freed under its thread.
    ~CScanThread() override;

    // Every start request is ignored until the owner is set. Call it on the
    // owner's thread before posting the first request.
    void SetOwner(const ScanOwner& owner);
    // The list that runs started from now on use; a run that has started
    // keeps the one it started with.
    void SetThreatList(std::shared_ptr<CThreatList> threats);

    // True when any worker runs (registry, cookie, file, folder, drive, memory),
    // or a request posted through BeginScan or RequestPhase has not been handled yet.
    bool IsScanning() const;

    // Posts the first request of a new scan (UM_SCAN_REGISTRY, UM_SCAN_COOKIES,
    // UM_SCAN_FILES or UM_SCAN_FOLDER). The scan counts as running from here on.
    bool BeginScan(unsigned message);
    // Posts the request for the next phase of the running scan; a stop before
    // the scan thread gets to it cancels it. The scan counts as running meanwhile.
    // A request that can't be posted is posted again until it is taken (see
    // PostRequest); false when the scan was stopped or the thread has ended first.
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

    // The workers, for the owner's inspection; they belong to this object.
    CScanWorker& RegistryWorker() { return *registryWorker; }
    CScanWorker& CookieWorker() { return *cookieWorker; }
    CScanWorker& FileWorker() { return *fileWorker; }
    CPathScanWorker& FolderWorker() { return *folderWorker; }
    CPathScanWorker& DriveWorker() { return *driveWorker; }
    CScanWorker& MemoryWorker() { return *memoryWorker; }

private:
    bool OnThreadMessage(const MSG& msg) override;
    void OnScanCookies(WPARAM, LPARAM);
    void OnScanFiles(WPARAM, LPARAM);
    void OnScanRegistry(WPARAM, LPARAM);
    void OnScanDrives(WPARAM, LPARAM);
    void OnScanFolder(WPARAM, LPARAM);
    void OnScanMemory(WPARAM, LPARAM);

    // A copy of the owner, or false when none is set.
    bool CurrentOwner(ScanOwner& owner) const;
    bool PostRequest(unsigned message, LPARAM kind);
    // Ends the workers; true when all have ended. Leaves those that have not.
    bool EndWorkers();
    // Registry, cookie, file, folder, drive, memory worker; null for one let go of.
    std::array<CScanWorker*, 6> WorkersInOrder() const;

    static const ThreadMessageEntry<CScanThread> kMessages[];

    // Heap-held so that a worker whose thread does not end in time can be
    // left alive instead of being freed under it.
    std::unique_ptr<CScanWorker> registryWorker;
    std::unique_ptr<CScanWorker> cookieWorker;
    std::unique_ptr<CScanWorker> fileWorker;
    std::unique_ptr<CPathScanWorker> folderWorker;
    std::unique_ptr<CPathScanWorker> driveWorker;
    std::unique_ptr<CScanWorker> memoryWorker;

    mutable std::mutex ownerLock_;
    ScanOwner owner_;
    bool hasOwner_ = false;

    // Requests posted through BeginScan and RequestPhase carry the stop count
    // at their posting in wParam (a plain post carries 0 and is always
    // handled); one posted before the last StopScan is dropped. Held while a
    // request is checked and its worker started, so a stop comes before or
    // after, never in between.
    mutable std::mutex requestLock_;
    WPARAM stops_ = 1;
    std::atomic<int> requestsInFlight_{0};
    // Set by the file phase of the current scan: its drive phase leaves the
    // system drive out. Scan thread only; a new scan (BeginScan) clears it.
    bool systemDriveSearched_ = false;
};

// Deletes every occurrence of the system drive's entry ("C:\ ") from a drive list.
void RemoveSystemDrive(std::string& driveList);
