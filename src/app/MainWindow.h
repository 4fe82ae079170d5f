#pragma once
// The program's one window: the scan target tree on the left, the command
// buttons, and the page frame that shows the results page or the settings
// page. It owns the settings, the threat list, the scan thread and both
// pages, and switches between start mode (Scan Now and Get Update in the
// middle) and results mode (the results page, with Stop Scan and Back).

#include <windows.h>

#include <memory>
#include <string>

#include "app/WebPages.h"
#include "controls/IconButton.h"
#include "controls/SkinDialog.h"
#include "database/ThreatList.h"
#include "platform/FileStamp.h"
#include "platform/Gdi.h"
#include "results/RowSnapshot.h"
#include "scan/ScanTargetTree.h"
#include "settings/IgnoreList.h"
#include "settings/SettingsStore.h"

class CScanThread;
class CResultsPage;
class CSettingsPage;

class CMainWindow : public CSkinDialog, private IResultsHost {
public:
    // Reads the settings (the store is constructed with the window).
    CMainWindow();
    // Saves the settings (the store's destruction).
    ~CMainWindow() override;

    void SetResultsMode(bool on);
    void ShowSettingsPage(bool show);
    // The scan-in-progress guard: true when the caller may go on (no scan
    // runs, or the user agreed to stop it).
    bool ConfirmStopScan();
    std::string BuildTitle() const;
    // Loads the threat database, asking the user until it loads (true) or
    // the user chose to fix the path on the settings page (false). A file
    // that does not parse, or names no threat, is not a database.
    bool EnsureThreatDatabase();

    // For the commands and for inspection.
    CSettingsStore& Settings() { return settings_; }
    // The list that scans start with from now on (scans that run hold their own).
    std::shared_ptr<CThreatList> Threats() const { return threats_; }
    CResultsPage& Results() { return *resultsPage_; }
    bool InResultsMode() const override { return resultsMode_; }
    bool IsScanning() const;

    // The style flags every message box of the main window carries.
    static constexpr UINT kMessageBoxFlags = MB_SETFOREGROUND | MB_TOPMOST;

private:
    BOOL OnInitDialog() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnDestroyed() override;

    // Window messages.
    LRESULT OnScanFinished(WPARAM, LPARAM);
    LRESULT OnSettingsClosed(WPARAM, LPARAM);
    LRESULT OnSysCommand(WPARAM, LPARAM);
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnQueryDragIcon(WPARAM, LPARAM);
    LRESULT OnSysColorChange(WPARAM, LPARAM);
    LRESULT OnDestroy(WPARAM, LPARAM);

    // Commands.
    void OnScanNow();
    void OnScanFolder();
    void OnDelete();
    void OnBackup();
    void OnSettings();
    void OnExit();
    void OnCancel();
    void OnBack();
    void OnStopScan();
    void OnGetUpdate();
    void OnHelp();
    void OnAbout();
    void OnRestore();
    void OnIgnoredItems();
    // The results page's "Ignore in future scans": puts the rows on the
    // ignore list (refused while a scan, a removal or a backup runs) and logs
    // each one that was added.
    void IgnoreRows(const std::vector<CRowSnapshot>& rows);
    void OnMinimize();

    // Removal, backup and restore never run inside each other: runs
    // `command` unless one of them (with its dialogs and message boxes) is
    // already running, then handles a scan end that arrived meanwhile.
    void RunExclusive(void (CMainWindow::*command)());
    void RunRemoval();
    void RunBackup();
    void RunRestore();
    // What the end of a scan does: the row count into the registry, then
    // the removal when the settings ask for it.
    void FinishScan();

    // The database check of the scan commands: true when a scan may go on
    // with the list in memory. A list that was never loaded, or whose file
    // was replaced or renamed since, is loaded first (never under a running
    // scan: the workers read it).
    bool DatabaseReadyForScan();
    // Loads the file at databasePath into a new list, which replaces the one
    // in use only when it gave at least one threat; true then. A file larger
    // than the loader takes is refused with a message.
    bool LoadDatabase();
    // Whether the file at databasePath is still the one the list was loaded from.
    bool LoadedDatabaseIsCurrent() const;
    // An update ended with OK: its file is the database from now on.
    void UseUpdatedDatabase(const std::string& path);
    // Stops the running scan; its queued events are shown but end nothing.
    void StopScan();
    void ApplyRoundedRegion();
    void CenterOnScreen();
    void SetupButtons();
    void CreatePages();
    void ShowItem(int id, bool show);
    int Ask(const std::string& text, UINT flags);

    // IResultsHost, for removal and backup.
    int RowCount() const override;
    std::vector<CRowSnapshot> CollectRows() const override;
    void UpdateRowStatus(const CRowSnapshot& snapshot) override;
    void ShowMessage(const std::string& text) override;
    bool AskArchivePath(std::string& path) override;

    CSettingsStore settings_;
    // What scans leave out; read again before every scan and by its dialog.
    CIgnoreList ignored_;
    // Shared with the scan runs that use it: a reload replaces it here and in
    // the scan thread, and the old list lives on until the last run holding
    // it has ended (a worker stuck in a system call after Stop included).
    std::shared_ptr<CThreatList> threats_;
    // The file the list in memory was loaded from; empty when the list holds
    // nothing a scan may use (never loaded, the last load failed, or an
    // update has installed a file since).
    std::string loadedDatabasePath_;
    // That file as it was when it was read, to see when it has been replaced.
    platform::FileStamp loadedDatabaseStamp_;
    std::unique_ptr<CScanThread> scanThread_;
    std::unique_ptr<CResultsPage> resultsPage_;
    std::unique_ptr<CSettingsPage> settingsPage_;
    bool resultsMode_ = false;
    bool returnToResults_ = false;
    // True while a removal, a backup or a restore runs (see RunExclusive).
    bool exclusiveCommandRunning_ = false;
    // A scan end that arrived while it ran, handled once it is done.
    bool scanFinishedWaiting_ = false;
    std::string lastFolder_;
    WebPages pages_;
    platform::UniqueIcon icon_;
    platform::UniqueIcon smallIcon_;

    CScanTargetTree tree_;
    static constexpr int kButtonCount = 14;
    CIconButton buttons_[kButtonCount];

    static const framework::MessageEntry<CMainWindow> kMessages[];
};
