#include "app/MainWindow.h"

#include <shlwapi.h>

#include "app/AboutBox.h"
#include "app/BrowseForFolder.h"
#include "app/SplashWindow.h"
#include "backup/Backup.h"
#include "backup/Restore.h"
#include "database/ThreatDatabase.h"
#include "framework/Product.h"
#include "framework/ProgramString.h"
#include "framework/Prompt.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "removal/ActionLog.h"
#include "removal/Removal.h"
#include "resource.h"
#include "results/ResultsPage.h"
#include "scan/ScanChain.h"
#include "scan/ScanMessages.h"
#include "scan/ScanThread.h"
#include "settings/IgnoredItemsDialog.h"
#include "settings/SettingsPage.h"
#include "update/UpdateDialog.h"

namespace {

// The system-menu commands of "&About Us...", "Restore from Backup..." and
// "Ignored Items...".
constexpr UINT kAboutCommand = 0x0010;
constexpr UINT kRestoreCommand = 0x0020;
constexpr UINT kIgnoredItemsCommand = 0x0030;
const char kRestoreLabel[] = "Restore from Backup...";
const char kIgnoredItemsLabel[] = "Ignored Items...";

const char kDatabaseQuestion[] =
    "Spyware database has been found corrupt or missing. Select \"YES\" to provide\na valid path for Spyware "
    "database in Options dialog or \"NO\" to download the database\nfile from the server.";
const char kDatabaseTooLarge[] =
    "The Spyware database file is larger than 64 MB, more than any valid database holds.\nIt was not loaded.";
const char kStopQuestion[] =
    "Scan is under progress. Proceeding your requested action will stop this process.\n\nDo you want to proceed?";
const char kScanRunning[] = "Scan is under progress. Click on Stop Scan button to proceed.";

// Every button: control id, tooltip, hot icon, normal icon.
struct ButtonSpec {
    int id;
    const char* tooltip;
    int hotIcon;
    int normalIcon;
};
constexpr ButtonSpec kButtons[] = {
    {IDC_SCAN_NOW, "Scan Now", IDI_SCAN_NOW_HOT, IDI_SCAN_NOW},
    {IDC_GET_UPDATE, "Get Update", IDI_GET_UPDATE_HOT, IDI_GET_UPDATE},
    {IDC_SCAN_FOLDER, "Scan Folder...", IDI_SCAN_FOLDER_HOT, IDI_SCAN_FOLDER},
    {IDC_DELETE, "Delete", IDI_DELETE_HOT, IDI_DELETE},
    {IDC_BACKUP, "Backup...", IDI_BACKUP_HOT, IDI_BACKUP},
    {IDC_SETTINGS, "Settings...", IDI_SETTINGS_HOT, IDI_SETTINGS},
    {IDC_EXIT, "Exit", IDI_EXIT_HOT, IDI_EXIT},
    {IDC_BACK, "Back", IDI_BACK_HOT, IDI_BACK},
    {IDC_STOP_SCAN, "Stop Scan", IDI_STOP_SCAN_HOT, IDI_STOP_SCAN},
    {IDC_UPDATE, "Update", IDI_UPDATE_HOT, IDI_UPDATE},
    {IDC_ABOUT, "About", IDI_ABOUT_HOT, IDI_ABOUT},
    {IDC_HELP_BUTTON, "Help", IDI_HELP_HOT, IDI_HELP},
    {IDC_MINIMIZE, "Minimize", IDI_MINIMIZE_HOT, IDI_MINIMIZE},
    {IDC_EXIT_APP, "Exit Application", IDI_EXIT_APP_HOT, IDI_EXIT_APP},
};

}  // namespace

const framework::MessageEntry<CMainWindow> CMainWindow::kMessages[] = {
    {UM_SCAN_FINISHED, &CMainWindow::OnScanFinished},
    {UM_SETTINGS_CLOSED, &CMainWindow::OnSettingsClosed},
    {WM_SYSCOMMAND, &CMainWindow::OnSysCommand},
    {WM_PAINT, &CMainWindow::OnPaint},
    {WM_QUERYDRAGICON, &CMainWindow::OnQueryDragIcon},
    {WM_SYSCOLORCHANGE, &CMainWindow::OnSysColorChange},
    {WM_DESTROY, &CMainWindow::OnDestroy},
    {WM_COMMAND, IDC_SCAN_NOW, BN_CLICKED, &CMainWindow::OnScanNow},
    {WM_COMMAND, IDC_SCAN_FOLDER, BN_CLICKED, &CMainWindow::OnScanFolder},
    {WM_COMMAND, IDC_DELETE, BN_CLICKED, &CMainWindow::OnDelete},
    {WM_COMMAND, IDC_BACKUP, BN_CLICKED, &CMainWindow::OnBackup},
    {WM_COMMAND, IDC_SETTINGS, BN_CLICKED, &CMainWindow::OnSettings},
    {WM_COMMAND, IDC_EXIT, BN_CLICKED, &CMainWindow::OnExit},
    {WM_COMMAND, IDC_EXIT_APP, BN_CLICKED, &CMainWindow::OnExit},
    {WM_COMMAND, IDOK, BN_CLICKED, &CMainWindow::OnExit},
    {WM_COMMAND, IDCANCEL, BN_CLICKED, &CMainWindow::OnCancel},
    {WM_COMMAND, IDC_BACK, BN_CLICKED, &CMainWindow::OnBack},
    {WM_COMMAND, IDC_STOP_SCAN, BN_CLICKED, &CMainWindow::OnStopScan},
    {WM_COMMAND, IDC_GET_UPDATE, BN_CLICKED, &CMainWindow::OnGetUpdate},
    {WM_COMMAND, IDC_UPDATE, BN_CLICKED, &CMainWindow::OnGetUpdate},
    {WM_COMMAND, IDC_HELP_BUTTON, BN_CLICKED, &CMainWindow::OnHelp},
    {WM_COMMAND, IDC_ABOUT, BN_CLICKED, &CMainWindow::OnAbout},
    {WM_COMMAND, IDC_MINIMIZE, BN_CLICKED, &CMainWindow::OnMinimize},
};

bool CMainWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return framework::RouteMessage(this, kMessages, message, wParam, lParam, result) ||
           CSkinDialog::OnMessage(message, wParam, lParam, result);
}

CMainWindow::CMainWindow()
    : CSkinDialog(IDD_MAIN),
      settings_(kProductName, kDefaultDatabaseName),
      ignored_(settings_.registryKey),
      threats_(std::make_shared<CThreatList>()),
      pages_(VendorWebPages()) {}

CMainWindow::~CMainWindow() = default;

std::string CMainWindow::BuildTitle() const { return kProductName; }

bool CMainWindow::IsScanning() const { return scanThread_ && scanThread_->IsScanning(); }

int CMainWindow::Ask(const std::string& text, UINT flags) {
    return framework::Prompt().MessageBox(Handle(), text, BuildTitle(), flags | kMessageBoxFlags);
}

// ---- start-up -------------------------------------------------------------------------

BOOL CMainWindow::OnInitDialog() {
    tree_.Attach(Handle(), IDC_TARGET_TREE);
    for (int i = 0; i < kButtonCount; ++i) buttons_[i].Attach(Handle(), kButtons[i].id);

    const std::string about = LoadProgramString(IDS_ABOUTBOX);
    if (!about.empty()) {
        if (HMENU menu = ::GetSystemMenu(Handle(), FALSE)) {
            ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuA(menu, MF_STRING, kAboutCommand, about.c_str());
            ::AppendMenuA(menu, MF_STRING, kRestoreCommand, kRestoreLabel);
            ::AppendMenuA(menu, MF_STRING, kIgnoredItemsCommand, kIgnoredItemsLabel);
        }
    }

    const HINSTANCE instance = ::GetModuleHandleA(nullptr);
    icon_.Reset(static_cast<HICON>(::LoadImageA(instance, MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON, 0, 0,
                                                LR_DEFAULTSIZE)));
    smallIcon_.Reset(static_cast<HICON>(::LoadImageA(instance, MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON,
                                                     ::GetSystemMetrics(SM_CXSMICON),
                                                     ::GetSystemMetrics(SM_CYSMICON), 0)));
    ::SendMessageA(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_.Get()));
    ::SendMessageA(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.Get()));

    CSplashWindow splash;
    splash.DoModal(Handle());

    ::SetWindowTextA(Handle(), BuildTitle().c_str());
    SetBackgroundPicture(IDR_JPG_MAIN);
    EnableDragAnywhere(true);

    ::SendMessageA(tree_.Handle(), TVM_SETBKCOLOR, 0, static_cast<LPARAM>(0xFFFFFF));
    ::SendMessageA(tree_.Handle(), TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(0x7A3503));
    SetupButtons();
    tree_.FillTree();

    CreatePages();
    SetResultsMode(false);
    ApplyRoundedRegion();

    ScanOwner owner;
    owner.window = Handle();
    owner.threats = threats_;
    owner.choices = &tree_.choices;
    owner.lastFolder = &lastFolder_;
    owner.receiver = resultsPage_->EventTarget();
    scanThread_->SetOwner(owner);

    if (!EnsureThreatDatabase()) {
        ShowSettingsPage(true);
    } else if (settings_.scanOnStart) {
        SetResultsMode(true);
        tree_.CollectChoices();
        scanThread_->BeginScan(FirstPhase(tree_.choices));
    }

    const LONG exStyle = ::GetWindowLongA(Handle(), GWL_EXSTYLE);
    ::SetWindowLongA(Handle(), GWL_EXSTYLE, exStyle | WS_EX_TOPMOST);
    CenterOnScreen();
    return TRUE;
}

void CMainWindow::SetupButtons() {
    for (int i = 0; i < kButtonCount; ++i) {
        buttons_[i].SetTooltipText(kButtons[i].tooltip);
        buttons_[i].SetIcons(kButtons[i].hotIcon, kButtons[i].normalIcon);
    }
}

void CMainWindow::CreatePages() {
    // The page frame holds the pages at the size of their pictures.
    const HWND frame = Item(IDC_PAGE_FRAME);
    ::MoveWindow(frame, 190, 100, 604 - 190, 355 - 100, TRUE);

    // The scan thread runs from here on: the results page's receiver asks it
    // for each next phase of a scan, as the choices the tree collected say.
    scanThread_ = std::make_unique<CScanThread>();
    scanThread_->Create();

    resultsPage_ = std::make_unique<CResultsPage>(ScanSequence{scanThread_.get(), &tree_.choices, Handle()});
    resultsPage_->Create(frame);
    resultsPage_->SetIgnoreList(&ignored_);
    resultsPage_->SetIgnoreHandler([this](const std::vector<CRowSnapshot>& rows) { IgnoreRows(rows); });
    ::ShowWindow(resultsPage_->Handle(), SW_HIDE);
    ShowItem(IDC_STOP_SCAN, false);
    ShowItem(IDC_BACK, false);
    settingsPage_ = std::make_unique<CSettingsPage>(settings_, Handle());
    settingsPage_->Create(frame);
    ::ShowWindow(settingsPage_->Handle(), SW_HIDE);
    returnToResults_ = false;
}

void CMainWindow::CenterOnScreen() {
    RECT window{}, work{};
    ::GetWindowRect(Handle(), &window);
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const int x = work.left + ((work.right - work.left) - (window.right - window.left)) / 2;
    const int y = work.top + ((work.bottom - work.top) - (window.bottom - window.top)) / 2;
    ::SetWindowPos(Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMainWindow::ApplyRoundedRegion() {
    RECT window{};
    ::GetWindowRect(Handle(), &window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    // The window owns the region once it is set.
    HRGN region = ::CreateRoundRectRgn(2, 2, width - 1, height - 2, 20, 20);
    if (region && !::SetWindowRgn(Handle(), region, TRUE)) ::DeleteObject(region);
}

bool CMainWindow::LoadDatabase() {
    // Into a new list: the one in use may still be held by a scan run that
    // was stopped but whose thread has not returned yet.
    auto fresh = std::make_shared<CThreatList>();
    LoadOutcome outcome;
    const bool loaded = LoadThreatDatabase(settings_.databasePath, *fresh, &outcome) != -1 && outcome.parsed &&
                        fresh->Count() > 0;
    if (outcome.tooLarge) Ask(kDatabaseTooLarge, MB_OK | MB_ICONEXCLAMATION);
    if (!loaded) {
        // The previous list stays, but no scan uses it.
        loadedDatabasePath_.clear();
        return false;
    }
    threats_ = std::move(fresh);
    if (scanThread_) scanThread_->SetThreatList(threats_);
    loadedDatabasePath_ = settings_.databasePath;
    loadedDatabaseStamp_ = outcome.stamp;
    return true;
}

bool CMainWindow::LoadedDatabaseIsCurrent() const {
    if (loadedDatabasePath_.empty() || loadedDatabasePath_ != settings_.databasePath) return false;
    platform::FileStamp stamp;
    return platform::ReadFileStamp(settings_.databasePath, stamp) && stamp == loadedDatabaseStamp_;
}

bool CMainWindow::EnsureThreatDatabase() {
    for (;;) {
        if (LoadDatabase()) return true;
        if (Ask(kDatabaseQuestion, MB_YESNO | MB_ICONEXCLAMATION) == IDYES) return false;
        CUpdateDialog update(settings_.databasePath);
        if (update.DoModal(Handle()) == IDOK) UseUpdatedDatabase(update.targetPath);
    }
}

void CMainWindow::UseUpdatedDatabase(const std::string& path) {
    settings_.databasePath = path;
    loadedDatabasePath_.clear();  // the next scan loads the new file
    // The settings page, if it shows, names the new file; its Apply keeps it.
    if (settingsPage_) settingsPage_->DatabasePathChanged();
}

// ---- modes ------------------------------------------------------------------------------

void CMainWindow::ShowItem(int id, bool show) { ::ShowWindow(Item(id), show ? SW_SHOW : SW_HIDE); }

void CMainWindow::SetResultsMode(bool on) {
    resultsMode_ = on;
    // Entering results mode by any other way than leaving the settings page
    // makes a remembered return to the results of before meaningless.
    if (on) returnToResults_ = false;
    ShowItem(IDC_SCAN_NOW, !on);
    ShowItem(IDC_GET_UPDATE, !on);
    ShowItem(IDC_STOP_SCAN, on);
    ShowItem(IDC_BACK, on);
    ShowItem(IDC_PAGE_FRAME, on);
    ::ShowWindow(resultsPage_->Handle(), on ? SW_SHOW : SW_HIDE);
    ::ShowWindow(settingsPage_->Handle(), on ? SW_HIDE : SW_SHOW);
    // Every scan starts here: it leaves out what the list holds now.
    if (on) ignored_.Load();
    resultsPage_->ResetResults();
}

void CMainWindow::StopScan() {
    scanThread_->StopScan();
    // What the workers posted before the stop is still queued: shown, not chained.
    resultsPage_->ScanStopped();
}

bool CMainWindow::ConfirmStopScan() {
    if (!IsScanning()) return true;
    if (Ask(kStopQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    // The scan may have ended while the question was open: its end has been
    // handled, and a stop now would end it a second time.
    if (IsScanning()) StopScan();
    return true;
}

void CMainWindow::ShowSettingsPage(bool show) {
    settingsPage_->ReloadFromStore();
    const bool scanning = IsScanning();
    if (scanning && !ConfirmStopScan()) return;
    if (resultsMode_) {
        // Leaving the page returns to the results, unless a scan was stopped for it.
        returnToResults_ = !scanning;
        SetResultsMode(false);
    }
    ShowItem(IDC_SCAN_NOW, !show);
    ShowItem(IDC_GET_UPDATE, !show);
    ::ShowWindow(settingsPage_->Handle(), show ? SW_SHOW : SW_HIDE);
    ShowItem(IDC_PAGE_FRAME, show || resultsMode_);
    ::ShowWindow(resultsPage_->Handle(), (resultsMode_ || !show) ? SW_SHOW : SW_HIDE);
}

// ---- messages ---------------------------------------------------------------------------

LRESULT CMainWindow::OnScanFinished(WPARAM, LPARAM) {
    // Inside a removal, backup or restore (their message boxes and dialogs
    // pump messages) the end of the scan waits until that command is done.
    if (exclusiveCommandRunning_) {
        scanFinishedWaiting_ = true;
        return 0;
    }
    FinishScan();
    return 0;
}

void CMainWindow::FinishScan() {
    platform::RegWriteString(HKEY_CURRENT_USER, settings_.registryKey, "lastscanresult",
                             platform::Format("%d", resultsPage_->RowCount()));
    if (settings_.removeAfterScan) RunExclusive(&CMainWindow::RunRemoval);
}

LRESULT CMainWindow::OnSettingsClosed(WPARAM, LPARAM) {
    ShowSettingsPage(false);
    if (returnToResults_) {
        returnToResults_ = false;
        SetResultsMode(true);
    }
    return 0;
}

LRESULT CMainWindow::OnSysCommand(WPARAM wParam, LPARAM) {
    if ((wParam & 0xFFF0) == kAboutCommand) {
        OnAbout();
        return 0;
    }
    if ((wParam & 0xFFF0) == kRestoreCommand) {
        OnRestore();
        return 0;
    }
    if ((wParam & 0xFFF0) == kIgnoredItemsCommand) {
        OnIgnoredItems();
        return 0;
    }
    PassToDefault();
    return 0;
}

LRESULT CMainWindow::OnPaint(WPARAM, LPARAM) {
    if (!::IsIconic(Handle())) {
        PassToDefault();
        return 0;
    }
    PAINTSTRUCT paint;
    const HDC dc = ::BeginPaint(Handle(), &paint);
    ::SendMessageA(Handle(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client{};
    ::GetClientRect(Handle(), &client);
    const int x = (client.right - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    ::DrawIcon(dc, x, y, icon_.Get());
    ::EndPaint(Handle(), &paint);
    return 0;
}

LRESULT CMainWindow::OnQueryDragIcon(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(icon_.Get()); }

LRESULT CMainWindow::OnSysColorChange(WPARAM wParam, LPARAM lParam) {
    // The window's own children have it already; the pages sit inside the
    // page frame, a plain static that passes nothing on, so they get it here
    // and hand it to their own controls.
    const HWND pages[] = {resultsPage_ ? resultsPage_->Handle() : nullptr,
                          settingsPage_ ? settingsPage_->Handle() : nullptr};
    for (const HWND page : pages) {
        if (page) ::SendMessageA(page, WM_SYSCOLORCHANGE, wParam, lParam);
    }
    PassToDefault();
    return 0;
}

// Orderly end: no worker may still read the threat list when it is freed,
// and no scan event may be left undeleted.
LRESULT CMainWindow::OnDestroy(WPARAM, LPARAM) {
    bool workersEnded = true;
    if (scanThread_) {
        if (scanThread_->IsScanning()) StopScan();
        scanThread_->Quit();
        workersEnded = scanThread_->ShutdownWorkers();
        scanThread_->Join(INFINITE);
    }
    if (resultsPage_) resultsPage_->DiscardPendingEvents();
    if (workersEnded) {
        scanThread_.reset();
    } else {
        // A worker still runs: leave it its thread object until the process
        // ends (its run holds its own share of the list).
        static_cast<void>(scanThread_.release());
    }
    threats_.reset();
    if (resultsPage_) resultsPage_->Destroy();
    if (settingsPage_) settingsPage_->Destroy();
    PassToDefault();
    return 0;
}

void CMainWindow::OnDestroyed() {}

// ---- commands -----------------------------------------------------------------------------

bool CMainWindow::DatabaseReadyForScan() {
    // The list is never reloaded under a running scan: the workers read it.
    // The scan commands answer a running scan themselves.
    if (IsScanning()) return true;
    if (!::PathFileExistsA(settings_.databasePath.c_str())) {
        // The start-up question; whatever it leads to, this click scans nothing.
        if (!EnsureThreatDatabase()) ShowSettingsPage(true);
        return false;
    }
    // Loaded from this path, and the file there has not been replaced since.
    if (LoadedDatabaseIsCurrent() || EnsureThreatDatabase()) return true;
    ShowSettingsPage(true);
    return false;
}

void CMainWindow::OnScanNow() {
    // A second click while the first one's scan runs would rewrite the scan
    // choices under it and empty its results: the running scan goes on.
    if (IsScanning()) return;
    if (!DatabaseReadyForScan()) return;
    SetResultsMode(true);
    tree_.CollectChoices();
    // The same chain as the scan at start-up: processes, files, then the rest as ticked.
    if (scanThread_) scanThread_->BeginScan(FirstPhase(tree_.choices));
}

void CMainWindow::OnScanFolder() {
    if (!DatabaseReadyForScan()) return;
    if (IsScanning()) {
        Ask(kScanRunning, MB_OK | MB_ICONQUESTION);
        return;
    }
    lastFolder_ = BrowseForFolder("Select a folder to scan:", lastFolder_, Handle());
    if (lastFolder_.empty() || !::PathFileExistsA(lastFolder_.c_str())) return;
    SetResultsMode(true);
    if (scanThread_) scanThread_->BeginScan(UM_SCAN_FOLDER);
}

void CMainWindow::OnDelete() { RunExclusive(&CMainWindow::RunRemoval); }

void CMainWindow::OnBackup() { RunExclusive(&CMainWindow::RunBackup); }

void CMainWindow::RunRemoval() { RemoveCheckedItems(*this, settings_); }

void CMainWindow::RunBackup() { BackupCheckedItems(*this, settings_); }

void CMainWindow::RunRestore() {
    if (IsScanning()) {
        Ask(kScanRunning, MB_OK | MB_ICONQUESTION);
        return;
    }
    RestoreFromBackup(Handle(), settings_);
}

void CMainWindow::RunExclusive(void (CMainWindow::*command)()) {
    if (exclusiveCommandRunning_) return;
    exclusiveCommandRunning_ = true;
    (this->*command)();
    exclusiveCommandRunning_ = false;
    // Not after the window has gone (Exit while a message box was open).
    if (scanFinishedWaiting_ && Handle() != nullptr) {
        scanFinishedWaiting_ = false;
        FinishScan();
    }
}

void CMainWindow::OnSettings() { ShowSettingsPage(true); }

void CMainWindow::OnExit() { EndDialog(IDOK); }

void CMainWindow::OnCancel() { EndDialog(IDCANCEL); }

void CMainWindow::OnBack() {
    if (!ConfirmStopScan()) return;
    SetResultsMode(false);
}

void CMainWindow::OnStopScan() {
    if (IsScanning()) ConfirmStopScan();
}

void CMainWindow::OnGetUpdate() {
    CUpdateDialog update(settings_.databasePath);
    if (update.DoModal(Handle()) == IDOK) UseUpdatedDatabase(update.targetPath);
}

void CMainWindow::OnHelp() { platform::OpenWebPage(pages_.support); }

void CMainWindow::OnAbout() {
    CAboutBox about(pages_);
    about.DoModal(Handle());
}

void CMainWindow::OnRestore() { RunExclusive(&CMainWindow::RunRestore); }

void CMainWindow::OnIgnoredItems() {
    if (IsScanning()) {
        Ask(kScanRunning, MB_OK | MB_ICONQUESTION);
        return;
    }
    CIgnoredItemsDialog dialog(ignored_);
    dialog.DoModal(Handle());
}

void CMainWindow::IgnoreRows(const std::vector<CRowSnapshot>& rows) {
    if (IsScanning() || exclusiveCommandRunning_) {
        Ask(kScanRunning, MB_OK | MB_ICONQUESTION);
        return;
    }
    for (const CRowSnapshot& row : rows) {
        const RowCategory* category = FindRowCategory(row.category);
        if (category == nullptr || ignored_.Add({{category->column, row.value}}).empty()) continue;
        AppendActionLog(settings_, ActionLogRecord(category->record, "IGNORED", row.value));
    }
}

void CMainWindow::OnMinimize() { ::ShowWindow(Handle(), SW_MINIMIZE); }

// ---- removal and backup host ------------------------------------------------------------------

int CMainWindow::RowCount() const { return resultsPage_ ? resultsPage_->RowCount() : 0; }

std::vector<CRowSnapshot> CMainWindow::CollectRows() const { return resultsPage_->CollectRows(); }

void CMainWindow::UpdateRowStatus(const CRowSnapshot& snapshot) { resultsPage_->UpdateRowStatus(snapshot); }

void CMainWindow::ShowMessage(const std::string& text) {
    framework::Prompt().MessageBox(Handle(), text, kProductName, MB_OK | MB_ICONEXCLAMATION);
}

bool CMainWindow::AskArchivePath(std::string& path) {
    framework::FileDialogRequest request;
    request.owner = Handle();
    request.filter = kArchiveFilter;
    return framework::Prompt().SaveFile(request, path);
}
