#pragma once
// The scan thread: receives the start requests of a scan (UM_SCAN_* thread
// messages) and starts the matching worker. The owner (the main window) asks
// it directly whether a scan runs and stops it.

#include <windows.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>

#include "framework/MessageThread.h"
#include "scan/ScanChoices.h"
#include "scan/ScanWorker.h"

// What the scan thread reads from its owner. Nothing here is owned; all of it
// must outlive the scan thread's workers (see ShutdownWorkers).
struct ScanOwner {
    HWND window = nullptr;                  // receives UM_SCAN_FINISHED from StopScan
    CThreatList* threats = nullptr;
    ScanChoices* choices = nullptr;         // the UM_SCAN_FILES handler edits driveList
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

    // True when any worker runs (registry, cookie, file, folder, drive, memory).
    bool IsScanning() const;

    // Stops every running worker without waiting for it, then posts
    // UM_SCAN_FINISHED to the owner's window (also when nothing ran).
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
};

// Deletes every occurrence of the system drive's entry ("C:\ ") from a drive list.
void RemoveSystemDrive(std::string& driveList);
