#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <commctrl.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "database/ThreatDatabase.h"
#include "database/ThreatList.h"
#include "platform/MessageWindow.h"
#include "platform/Text.h"
#include "removal/Removal.h"
#include "resource.h"
#include "results/ResultsPage.h"
#include "scan/ScanEvent.h"
#include "scan/ScanMessages.h"
#include "scan/ScanThread.h"
#include "settings/IgnoreList.h"
#include "settings/SettingsStore.h"
#include "support/LastEventWait.h"
#include "support/Scratch.h"
#include "support/ScratchCookies.h"
#include "support/ScratchDrive.h"
#include "support/TestWindows.h"

namespace {

using testing_support::HostWindow;
using testing_support::PumpPending;
using testing_support::PumpUntil;
using testing_support::ScratchCookies;
using testing_support::ScratchDrive;
using testing_support::ScratchFolder;
using testing_support::ScratchRegistryKey;

constexpr char kKey[] = "Software\\VorlundResultsTest";

// A message-only window standing in for the main window: counts UM_SCAN_FINISHED.
class FinishedCounter {
public:
    FinishedCounter() : window_(platform::CreateMessageWindow("VorlundTestScanOwner", &FinishedCounter::Proc, this)) {}
    ~FinishedCounter() { ::DestroyWindow(window_); }
    FinishedCounter(const FinishedCounter&) = delete;
    FinishedCounter& operator=(const FinishedCounter&) = delete;

    HWND Get() const { return window_; }
    int count = 0;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = platform::MessageWindowContext<FinishedCounter>(window);
        if (self && message == UM_SCAN_FINISHED) ++self->count;
        return ::DefWindowProcA(window, message, wParam, lParam);
    }
    HWND window_ = nullptr;
};

// A real scan thread whose workers report into a real results page, shown in
// a host window, with a counter of UM_SCAN_FINISHED as the page's owner.
struct PageRig {
    explicit PageRig(const std::string& database) {
        ScratchFolder folder;
        std::string bytes = "<NA>" + database + "</NA>";
        ScrambleBytes(bytes);
        loaded = LoadThreatDatabase(folder.WriteFile("db", bytes), *list) >= 0;
        thread.Create();
        page = std::make_unique<CResultsPage>(ScanSequence{&thread, &choices, owner.Get()});
        opened = testing_support::OpenIn(*page, host);
        page->ResetResults();  // as the main window does before every scan
        thread.SetOwner({owner.Get(), list, &choices, &lastFolder, page->EventTarget()});
    }
    ~PageRig() {
        thread.StopScan();
        page->ScanStopped();
        thread.Quit();
        thread.Join(INFINITE);
        thread.ShutdownWorkers();
        MSG msg;
        // ShutdownWorkers asks this thread's loop to quit; the tests have none.
        ::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        page->DiscardPendingEvents();
    }

    // Posts the first request and waits for the end of the whole chain.
    bool Run(unsigned first) {
        ::PostThreadMessageA(thread.ThreadId(), first, 0, 0);
        const bool ended = PumpUntil([&] { return owner.count > 0 && !thread.IsScanning(); }, 30000);
        PumpPending();
        return ended;
    }

    // The barrier behind a stop: the page and its owner handle what is queued
    // for them, then the scan thread every request posted to it. True when no
    // phase was requested meanwhile: one would count as scanning from its
    // request on, and its worker until the page has taken its last event.
    bool NothingFollows() {
        if (!testing_support::PumpPostedSoFar()) return false;
        thread.Quit();
        if (!thread.Join(20000) || thread.IsScanning()) return false;
        return testing_support::PumpPostedSoFar();  // an end of scan posted meanwhile is counted
    }

    // Hands the page one event the way a worker does.
    void Post(int32_t kind, ScanCategory category, const std::string& threat = {}, const std::string& value = {}) {
        ::ResetEvent(page->EventTarget().flowEvent);
        ::PostMessageA(page->Handle(), UM_SCAN_EVENT, 0,
                       reinterpret_cast<LPARAM>(new CScanEvent(kind, category, threat, value)));
    }
    // Handles what is queued; true when the page let the next event come.
    bool Handled() {
        PumpPending();
        return ::WaitForSingleObject(page->EventTarget().flowEvent, 0) == WAIT_OBJECT_0;
    }
    // Handles the first event message queued for the page and nothing after
    // it (what a worker started by it reports comes later); true when the
    // page let the next event come.
    bool HandledAlone() {
        MSG msg;
        if (!::PeekMessageA(&msg, page->Handle(), UM_SCAN_EVENT, UM_SCAN_EVENT, PM_REMOVE)) return false;
        ::DispatchMessageA(&msg);
        return ::WaitForSingleObject(page->EventTarget().flowEvent, 0) == WAIT_OBJECT_0;
    }

    // Every row as "name|category|value|status|checked|status colour".
    std::vector<std::string> Rows() const {
        std::vector<std::string> lines;
        for (const CRowSnapshot& row : page->CollectRows()) {
            const CCheckListCell* status = page->List().Cell(row.row, 3);
            char category[64] = "";  // the text the Category column shows
            ListView_GetItemText(page->List().Handle(), row.row, 1, category, sizeof(category));
            lines.push_back(row.name + "|" + category + "|" + row.value + "|" + row.status + "|" +
                            std::to_string(row.checked) + "|" +
                            (status ? platform::Format("%06X", static_cast<unsigned>(status->textColor)) : "none"));
        }
        return lines;
    }

    HostWindow host{560, 300};
    FinishedCounter owner;
    std::shared_ptr<CThreatList> list = std::make_shared<CThreatList>();
    ScanChoices choices;
    std::string lastFolder;
    CScanThread thread;
    std::unique_ptr<CResultsPage> page;
    bool loaded = false;
    bool opened = false;
};

const std::string kRed = "0000FF";
const std::string kRowColour = "3E5654";
const std::string kStatusColour = "007D00";

// One threat of each kind the scenarios plant: a registry key and value, a
// cookie, a file anywhere and a folder in the scratch tree.
std::string Database(const std::string& scratch) {
    return std::string("<SW NAME=\"Reg Pest\"><REGISTRY><KEYS>"
                       "<REGKEY MAIN=\"HKCU\" SUB=\"") + kKey + "\" VALUE=\"Present\"/>"
           "<REGKEY MAIN=\"HKCU\" SUB=\"" + kKey + "\" VALUE=\"Absent\"/>"
           "</KEYS><VALUES><REGVALUE MAIN=\"HKCU\" SUB=\"" + kKey + "\\Present\" VALUE=\"v\"/></VALUES></REGISTRY></SW>"
           "<SW NAME=\"Zq Cookie\"><COOKIES><COOKIE NAME=\"zqpestcookie\"/></COOKIES></SW>"
           "<SW NAME=\"File Pest\"><DIRECTORIES><DIR NAME=\"zqbad\" PATH=\"" + scratch + "\"/></DIRECTORIES>"
           "<FILES><FILE NAME=\"evil.dll\" PATH=\"\"/></FILES></SW>";
}

// The scenario on disk, in the registry and in the cookie folder.
struct Scenario {
    Scenario() {
        present.Write("v", "1");
        tree.WriteFile("zqbad\\evil.dll", "x");
        cookie = platform::ToLower(cookies.Write("zqtest@zqpestcookie[1].txt"));
    }
    ScratchRegistryKey base{kKey};
    ScratchRegistryKey present{std::string(kKey) + "\\Present"};
    ScratchFolder tree;
    ScratchCookies cookies;
    std::string cookie;
};

TEST(ResultsPageScan, ChainsTheChosenPhasesIntoCheckedRows) {
    Scenario scenario;
    ASSERT_FALSE(scenario.cookies.Folder().empty());
    ScratchDrive drive(scenario.tree.Path());
    ASSERT_TRUE(drive.Mapped());
    const std::string root = drive.Root();
    const std::string regKey = "Reg Pest|RegKey|HKCU\\" + std::string(kKey) + "\\Present|high risk|1|" + kRed;
    const std::string regValue = "Reg Pest|RegValue|HKCU\\" + std::string(kKey) + "\\Present\\v|high risk|1|" + kRed;
    const std::string cookie = "Zq Cookie|Cookie|" + scenario.cookie + "|moderate risk|1|" + kRowColour;
    const std::string driveFile = "File Pest|File|" + root + "zqbad\\evil.dll|high risk|1|" + kRed;
    const std::string folder = "File Pest|Folder|" + scenario.tree.Path() + "\\zqbad|high risk|1|" + kRed;
    const std::string folderFile = "File Pest|File|" + scenario.tree.Path() + "\\zqbad\\evil.dll|high risk|1|" + kRed;

    struct Case {
        const char* name;
        int32_t registry, cookies, drives;
        unsigned first;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"everything", 1, 1, 1, UM_SCAN_REGISTRY, {regKey, regValue, cookie, driveFile}},
        {"registry only", 1, 0, 0, UM_SCAN_REGISTRY, {regKey, regValue}},
        {"registry and drives", 1, 0, 1, UM_SCAN_REGISTRY, {regKey, regValue, driveFile}},
        {"cookies and drives", 0, 1, 1, UM_SCAN_COOKIES, {cookie, driveFile}},
        {"cookies only", 0, 1, 0, UM_SCAN_COOKIES, {cookie}},
        {"folder", 0, 0, 0, UM_SCAN_FOLDER, {folder, folderFile}},
    };
    for (const Case& c : cases) {
        PageRig rig(Database(scenario.tree.Path()));
        ASSERT_TRUE(rig.loaded && rig.opened);
        rig.choices.scanRegistry = c.registry;
        rig.choices.scanCookies = c.cookies;
        rig.choices.scanDrives = c.drives;
        rig.choices.driveList = c.drives ? root + " end" : "end";
        rig.lastFolder = scenario.tree.Path();
        ASSERT_TRUE(rig.Run(c.first)) << c.name;

        EXPECT_EQ(rig.Rows(), c.rows) << c.name;
        EXPECT_EQ(rig.page->FindingCount(), static_cast<int>(c.rows.size())) << c.name;
        EXPECT_EQ(rig.page->LineText(IDC_COUNT_LINE),
                  platform::Format("  Spyware Infections found:  %d", static_cast<int>(c.rows.size())))
            << c.name;
        EXPECT_EQ(rig.page->LineText(IDC_PROGRESS_LINE), "Scan Completed!") << c.name;
        EXPECT_EQ(rig.page->LineText(IDC_STATUS_LINE), " Scanning...") << c.name;
        EXPECT_EQ(rig.page->List().Header().GetHeaderCheck(0), 2) << c.name << ": every row checked";
        EXPECT_EQ(rig.owner.count, 1) << c.name << ": the end of the scan reported once";
    }
}

TEST(ResultsPageScan, ResetEmptiesThePageForTheNextScan) {
    Scenario scenario;
    PageRig rig(Database(scenario.tree.Path()));
    ASSERT_TRUE(rig.loaded && rig.opened);
    rig.choices.scanRegistry = 1;
    ASSERT_TRUE(rig.Run(UM_SCAN_REGISTRY));
    ASSERT_EQ(rig.page->RowCount(), 2);

    rig.page->ResetResults();
    EXPECT_EQ(rig.page->RowCount(), 0);
    EXPECT_EQ(rig.page->FindingCount(), 0);
    EXPECT_EQ(rig.page->LineText(IDC_COUNT_LINE), "  Spyware Infections found:  0");
    EXPECT_EQ(rig.page->LineText(IDC_STATUS_LINE), " Scanning...");
    EXPECT_EQ(rig.page->LineText(IDC_PROGRESS_LINE), ".....");

    // The next scan starts again at row 0.
    rig.owner.count = 0;
    ASSERT_TRUE(rig.Run(UM_SCAN_REGISTRY));
    EXPECT_EQ(rig.page->RowCount(), 2);
    EXPECT_EQ(rig.page->LineText(IDC_COUNT_LINE), "  Spyware Infections found:  2");
}

// No text of the page looks selected: the status line's characters stand on
// the line's own colour.
TEST(ResultsPageLooks, StatusLineShowsNoHighlight) {
    PageRig rig("<SW NAME=\"x\"/>");
    ASSERT_TRUE(rig.opened);
    const HWND status = ::GetDlgItem(rig.page->Handle(), IDC_STATUS_LINE);
    RECT client{};
    ::GetClientRect(status, &client);
    testing_support::Canvas canvas(client.right, client.bottom);
    ::SendMessageA(status, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT | PRF_ERASEBKGND);
    const int middle = client.bottom / 2;
    EXPECT_EQ(canvas.At(2, middle), 0xC3D3D2u);  // behind the leading blank
    EXPECT_EQ(canvas.At(client.right - 2, middle), 0xC3D3D2u);
}

TEST(ResultsPageScan, StoppedScanDoesNotChainOnFromAQueuedPhaseEnd) {
    PageRig rig("<SW NAME=\"Zq Cookie\"><COOKIES><COOKIE NAME=\"zqpestcookie\"/></COOKIES></SW>");
    ASSERT_TRUE(rig.loaded && rig.opened);
    rig.choices.scanCookies = 1;
    // The end of the registry pass was posted just before the user stopped the scan.
    rig.Post(EventFinding, CatRegKey, "Late", "HKCU\\late");
    rig.Post(EventPhaseDone, CatRegValue);
    rig.thread.StopScan();
    rig.page->ScanStopped();

    EXPECT_TRUE(::WaitForSingleObject(rig.page->EventTarget().flowEvent, 0) == WAIT_OBJECT_0);
    EXPECT_EQ(rig.page->RowCount(), 1) << "a finding of before the stop is kept";
    EXPECT_TRUE(rig.NothingFollows()) << "no cookie phase";
    EXPECT_EQ(rig.owner.count, 1) << "no second end of scan: only the one from StopScan";
}

TEST(ResultsPageScan, APhaseEndHandedOverBeforeAStopChainsNothing) {
    ScratchRegistryKey base{kKey};
    ScratchRegistryKey present{std::string(kKey) + "\\Present"};
    present.Write("v", "1");
    PageRig rig("<SW NAME=\"Reg Pest\"><REGISTRY><KEYS><REGKEY MAIN=\"HKCU\" SUB=\"" + std::string(kKey) +
                "\" VALUE=\"Present\"/></KEYS></REGISTRY></SW>"
                "<SW NAME=\"Zq Cookie\"><COOKIES><COOKIE NAME=\"zqpestcookie\"/></COOKIES></SW>");
    ASSERT_TRUE(rig.loaded && rig.opened);
    rig.choices.scanRegistry = 1;
    rig.choices.scanCookies = 1;
    const testing_support::LastEventWait lastEvent(rig.page->EventTarget());
    ASSERT_TRUE(rig.thread.BeginScan(UM_SCAN_REGISTRY));
    // Not pumped: the registry pass hands over everything, its last phase end
    // included, and then waits for the page, still counted as scanning.
    ASSERT_TRUE(lastEvent.Reached(*rig.thread.Worker(UM_SCAN_REGISTRY), false));
    EXPECT_TRUE(rig.thread.IsScanning());
    rig.thread.StopScan();
    rig.page->ScanStopped();

    EXPECT_EQ(rig.page->RowCount(), 1) << "the finding handed over before the stop is shown";
    EXPECT_TRUE(rig.NothingFollows()) << "no cookie phase";
    EXPECT_EQ(rig.owner.count, 1) << "no second end of scan: only the one from StopScan";
}

TEST(ResultsPageEvents, HandlesEachKindAndLetsTheNextEventCome) {
    PageRig rig("");
    ASSERT_TRUE(rig.loaded && rig.opened);
    const auto lines = [&] {
        return rig.page->LineText(IDC_STATUS_LINE) + "|" + rig.page->LineText(IDC_COUNT_LINE) + "|" +
               rig.page->LineText(IDC_PROGRESS_LINE);
    };

    rig.Post(EventProgress, CatFile, "", "C:\\some\\file.txt");
    ASSERT_TRUE(rig.Handled());
    EXPECT_EQ(lines(), " Scanning...|  Spyware Infections found:  0|C:\\some\\file.txt");
    EXPECT_EQ(rig.page->RowCount(), 0);

    // A finding without a category text counts but gets no row; the next
    // finding still fills a whole row.
    rig.Post(EventFinding, CatDriveScan, "Odd", "X:\\odd");
    ASSERT_TRUE(rig.Handled());
    rig.Post(EventFinding, CatProcess, "Proc", "proc.exe");
    ASSERT_TRUE(rig.Handled());
    EXPECT_EQ(rig.page->FindingCount(), 2);
    EXPECT_EQ(rig.Rows(), std::vector<std::string>{"Proc|Process|proc.exe|high risk|1|" + kRed});
    EXPECT_EQ(lines(), " Scanning...|  Spyware Infections found:  2|proc.exe");

    // A null event and the private message that nothing sends change nothing.
    ::ResetEvent(rig.page->EventTarget().flowEvent);
    ::PostMessageA(rig.page->Handle(), UM_SCAN_EVENT, 0, 0);
    EXPECT_TRUE(rig.Handled());
    EXPECT_EQ(::SendMessageA(rig.page->Handle(), WM_USER + 10, 7, 9), 0);
    EXPECT_EQ(lines(), " Scanning...|  Spyware Infections found:  2|proc.exe");

    // Phase ends that leave the same worker going on.
    struct Case {
        ScanCategory category;
        const char* status;
    };
    const Case cases[] = {
        {CatRegKey, "RegKey Scan Completed!"},
        {CatFile, "File Scan Completed!"},
    };
    for (const Case& c : cases) {
        rig.Post(EventPhaseDone, c.category);
        ASSERT_TRUE(rig.Handled());
        EXPECT_EQ(rig.page->LineText(IDC_PROGRESS_LINE), c.status);
    }
    EXPECT_FALSE(rig.thread.IsScanning());
    EXPECT_EQ(rig.owner.count, 0);

    // The end of the memory phase starts the file phase (whose own events,
    // with an empty list, follow at once).
    rig.Post(EventPhaseDone, CatProcess);
    ASSERT_TRUE(rig.HandledAlone());
    EXPECT_EQ(rig.page->LineText(IDC_PROGRESS_LINE), "Process Scan Completed!");
    EXPECT_TRUE(PumpUntil([&] { return rig.thread.Worker(UM_SCAN_FILES)->IsRunning(); }, 5000));
    EXPECT_EQ(rig.owner.count, 0);
}

// True when the screen shows a red pixel inside the row's status cell.
bool ShowsRedRisk(CCheckListCtrl& list, int row) {
    RECT cell{};
    if (!list.GetCellRect(row, 3, cell)) return false;
    ::MapWindowPoints(list.Handle(), nullptr, reinterpret_cast<POINT*>(&cell), 2);
    const HDC screen = ::GetDC(nullptr);
    bool red = false;
    for (int y = cell.top; y < cell.bottom && !red; ++y) {
        for (int x = cell.left; x < cell.right && !red; ++x) {
            const COLORREF pixel = ::GetPixel(screen, x, y);
            red = GetRValue(pixel) > 200 && GetGValue(pixel) < 90 && GetBValue(pixel) < 90;
        }
    }
    ::ReleaseDC(nullptr, screen);
    return red;
}

TEST(ResultsPageRows, RowsShowWhileFindingsStreamIn) {
    PageRig rig("");
    ASSERT_TRUE(rig.loaded && rig.opened);
    for (int i = 0; i < 3; ++i) {
        rig.Post(EventFinding, CatFile, "A", "C:\\a" + std::to_string(i) + ".exe");
        ASSERT_TRUE(rig.Handled());
    }
    // No phase has ended: the list shows its rows by itself, soon.
    EXPECT_TRUE(PumpUntil([&] { return ShowsRedRisk(rig.page->List(), 2); }, 3000));
}

TEST(ResultsPageRows, StatusWrittenBackIsReadBackAndOutOfRangeIsIgnored) {
    PageRig rig("");
    ASSERT_TRUE(rig.loaded && rig.opened);
    rig.Post(EventFinding, CatFile, "A", "C:\\a.exe");
    ASSERT_TRUE(rig.Handled());
    rig.Post(EventFinding, CatCookie, "B", "c:\\cookies\\b.txt");
    ASSERT_TRUE(rig.Handled());

    std::vector<CRowSnapshot> rows = rig.page->CollectRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].row, 1);
    rows[0].status = "Removed";
    rows[1].status = "Not removed";
    rows[1].checked = 0;
    for (const CRowSnapshot& row : rows) rig.page->UpdateRowStatus(row);
    const std::vector<std::string> expected = {
        "A|File|C:\\a.exe|Removed|1|" + kStatusColour,
        "B|Cookie|c:\\cookies\\b.txt|Not removed|0|" + kStatusColour,
    };
    EXPECT_EQ(rig.Rows(), expected);
    EXPECT_EQ(rig.page->List().Header().GetHeaderCheck(0), 1) << "one row unchecked";

    for (int index : {2, -1, 1000}) {
        CRowSnapshot outside = rows[0];
        outside.row = index;
        outside.status = "Never";
        outside.checked = 0;
        rig.page->UpdateRowStatus(outside);
        EXPECT_EQ(rig.Rows(), expected) << index;
    }
}

// Removal and backup read the rows back: every cell whole, and for registry
// rows the root, key and value name the finding was made at, whatever the
// shown text says.
TEST(ResultsPageRows, RowsGiveBackWholeTextsAndWhereRegistryFindingsWereMade) {
    PageRig rig("");
    ASSERT_TRUE(rig.loaded && rig.opened);
    // A key deep enough that its shown text passes 1,023 bytes, with a
    // backslash as the 1,023rd byte: cut there, it would name the parent.
    std::string parent = std::string(kKey) + "\\Long";
    const std::string prefix = "HKCU\\";
    while (1022 - (prefix.size() + parent.size()) - 1 > 200) parent += "\\" + std::string(200, 'd');
    parent += "\\" + std::string(1022 - (prefix.size() + parent.size()) - 1, 'e');
    const std::string shown = prefix + parent + "\\leaf";
    ASSERT_EQ(shown[1022], '\\');
    const std::string longName(1500, 'v');

    const auto post = [&](ScanCategory category, std::string display, std::string main, std::string sub, std::string name) {
        ::ResetEvent(rig.page->EventTarget().flowEvent);
        ::PostMessageA(rig.page->Handle(), UM_SCAN_EVENT, 0,
                       reinterpret_cast<LPARAM>(new CScanEvent(EventFinding, category, "Pest", std::move(display),
                                                               std::move(main), std::move(sub), std::move(name))));
        return rig.Handled();
    };
    ASSERT_TRUE(post(CatRegKey, shown, "HKEY_CURRENT_USER", parent, "leaf"));
    ASSERT_TRUE(post(CatRegValue, "HKLM\\Software\\Pest\\a\\b", "HKEY_LOCAL_MACHINE", "Software\\Pest", "a\\b"));
    ASSERT_TRUE(post(CatFile, "C:\\" + longName, "", "", ""));

    std::vector<CRowSnapshot> rows = rig.page->CollectRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].value, shown);
    EXPECT_EQ(rows[0].regRoot, "HKEY_CURRENT_USER");
    EXPECT_EQ(rows[0].regKey, parent + "\\leaf");
    EXPECT_EQ(rows[0].regValueName, "");
    EXPECT_EQ(rows[1].regRoot, "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(rows[1].regKey, "Software\\Pest");
    EXPECT_EQ(rows[1].regValueName, "a\\b");
    EXPECT_EQ(rows[2].value, "C:\\" + longName);
    EXPECT_EQ(rows[2].regRoot + rows[2].regKey + rows[2].regValueName, "");

    // After a reset the records start again with the rows.
    rig.page->ResetResults();
    ASSERT_TRUE(post(CatRegValue, "x", "HKEY_USERS", ".DEFAULT\\k", "n"));
    rows = rig.page->CollectRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].regRoot, "HKEY_USERS");
    EXPECT_EQ(rows[0].regKey, ".DEFAULT\\k");
}

// Removes the checked rows of `page` through the page itself, without a log.
void RemoveThroughPage(CResultsPage& page) {
    struct PageHost : IResultsHost {
        explicit PageHost(CResultsPage& shown) : page(shown) {}
        bool InResultsMode() const override { return true; }
        int RowCount() const override { return page.RowCount(); }
        std::vector<CRowSnapshot> CollectRows() const override { return page.CollectRows(); }
        void UpdateRowStatus(const CRowSnapshot& row) override { page.UpdateRowStatus(row); }
        void ShowMessage(const std::string&) override {}
        bool AskArchivePath(std::string&) override { return false; }
        CResultsPage& page;
    } host(page);
    ScratchRegistryKey settingsKey("SOFTWARE\\Vorlund Results Removal Test");
    CSettingsStore settings("Vorlund Results Removal Test", "pests03-22-04.db");
    settings.keepLog = false;
    settings.startWithWindows = false;
    RemoveCheckedItems(host, settings);
}

// The whole road from a finding with a long shown text to its removal: only
// the key the scan found goes, never the parent that the text cut after
// 1,023 bytes would name. (The root named in the database is a long text
// that is no root's name, so the shown text is long while the key's own
// path stays short.)
TEST(ResultsPageRows, ALongFindingRemovesThatKeyOnly) {
    const std::string tail = std::string("\\") + kKey;
    const std::string main(1022 - tail.size(), 'H');
    ASSERT_EQ((main + tail + "\\Leaf")[1022], '\\');
    ScratchRegistryKey base(kKey);
    ScratchRegistryKey leaf(std::string(kKey) + "\\Leaf");
    leaf.Write("x", "pest");
    ScratchRegistryKey sibling(std::string(kKey) + "\\Sibling");
    sibling.Write("x", "keep");
    ASSERT_TRUE(leaf.Exists() && sibling.Exists());

    PageRig rig("<SW NAME=\"Long\"><REGISTRY><KEYS><REGKEY MAIN=\"" + main + "\" SUB=\"" + kKey +
                "\" VALUE=\"Leaf\"/></KEYS></REGISTRY></SW>");
    ASSERT_TRUE(rig.loaded && rig.opened);
    rig.choices.scanRegistry = 1;
    ASSERT_TRUE(rig.Run(UM_SCAN_REGISTRY));
    ASSERT_EQ(rig.page->RowCount(), 1);
    ASSERT_EQ(rig.page->CollectRows()[0].value, main + tail + "\\Leaf");

    RemoveThroughPage(*rig.page);
    EXPECT_EQ(rig.page->CollectRows()[0].status, "Deleted");
    EXPECT_FALSE(leaf.Exists());
    EXPECT_TRUE(sibling.Exists());
}

// Databases write key paths with stray backslashes (an empty SUB, a SUB
// ending in one); the key the scan found that way is the one removed.
TEST(ResultsPageRows, KeysNamedWithStrayBackslashesAreRemovedWhereFound) {
    ScratchRegistryKey base(kKey);
    ScratchRegistryKey classKey("VorlundResultsTestClass", HKEY_CLASSES_ROOT);
    classKey.Write("x", "pest");
    ScratchRegistryKey doubled(std::string(kKey) + "\\Doubled");
    doubled.Write("x", "pest");
    doubled.Write("v", "pest");

    PageRig rig(std::string("<SW NAME=\"Stray\"><REGISTRY><KEYS>"
                            "<REGKEY MAIN=\"HKCR\" SUB=\"\" VALUE=\"VorlundResultsTestClass\"/>"
                            "<REGKEY MAIN=\"HKEY_CURRENT_USER\" SUB=\"") + kKey + "\\\" VALUE=\"Doubled\"/>"
                "</KEYS><VALUES><REGVALUE MAIN=\"HKEY_CURRENT_USER\" SUB=\"" + kKey + "\\Doubled\\\" VALUE=\"v\"/>"
                "</VALUES></REGISTRY></SW>");
    ASSERT_TRUE(rig.loaded && rig.opened);
    rig.choices.scanRegistry = 1;
    ASSERT_TRUE(rig.Run(UM_SCAN_REGISTRY));
    ASSERT_EQ(rig.page->RowCount(), 3) << ::testing::PrintToString(rig.Rows());
    const std::vector<CRowSnapshot> found = rig.page->CollectRows();
    EXPECT_EQ(found[0].regKey, "VorlundResultsTestClass");
    EXPECT_EQ(found[1].regKey, std::string(kKey) + "\\Doubled");
    EXPECT_EQ(found[2].regKey, std::string(kKey) + "\\Doubled");

    const auto checkDoubledKey = [&](int checked) {
        CRowSnapshot row = found[1];
        row.checked = checked;
        rig.page->UpdateRowStatus(row);
    };
    // The value first, so that its key is still there to lose it.
    checkDoubledKey(0);
    RemoveThroughPage(*rig.page);
    EXPECT_EQ(rig.page->CollectRows()[2].status, "Deleted");
    EXPECT_FALSE(testing_support::ValuePresent(HKEY_CURRENT_USER, doubled.Path(), "v"));
    checkDoubledKey(1);
    RemoveThroughPage(*rig.page);
    const std::vector<CRowSnapshot> rows = rig.page->CollectRows();
    EXPECT_EQ(rows[0].status, "Deleted");
    EXPECT_EQ(rows[1].status, "Deleted");
    EXPECT_FALSE(classKey.Exists());
    EXPECT_FALSE(doubled.Exists());
    EXPECT_TRUE(base.Exists());
}

}  // namespace

// ---- the ignore list ------------------------------------------------------------------------

namespace {

constexpr char kIgnoreSettings[] = "Software\\VorlundResultsTest\\Settings";

// The text and state of the first item of the popup menu that shows, read
// from a timer while the menu's own loop runs, which then closes it.
struct OpenMenu {
    static inline std::string text;
    static inline UINT state = 0;
    static inline bool seen = false;
    static void CALLBACK Look(HWND, UINT, UINT_PTR timer, DWORD) {
        const HWND window = ::FindWindowA("#32768", nullptr);
        if (window == nullptr || !::IsWindowVisible(window)) return;
        const auto menu = reinterpret_cast<HMENU>(::SendMessageA(window, MN_GETHMENU, 0, 0));
        char buffer[128] = "";
        ::GetMenuStringA(menu, 0, buffer, sizeof(buffer), MF_BYPOSITION);
        text = buffer;
        state = ::GetMenuState(menu, 0, MF_BYPOSITION);
        seen = true;
        ::KillTimer(nullptr, timer);
        ::EndMenu();
    }
};

void SelectRows(CCheckListCtrl& list, std::initializer_list<int> rows) {
    ListView_SetItemState(list.Handle(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (int row : rows) ListView_SetItemState(list.Handle(), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

}  // namespace

TEST(ResultsPageIgnore, FindingsOnTheListGetNoRowAndTheStatusLineCountsThem) {
    ScratchRegistryKey settings(kIgnoreSettings);
    ScratchRegistryKey listKey(std::string(kIgnoreSettings) + "\\Ignored");
    listKey.Write("1", "File\tC:\\Tool\\ignored.dll");
    listKey.Write("2", "broken entry");
    CIgnoreList ignored(kIgnoreSettings);
    ignored.Load();
    PageRig rig("");
    ASSERT_TRUE(rig.loaded && rig.opened);
    rig.page->SetIgnoreList(&ignored);

    rig.Post(EventFinding, CatFile, "Pest", "c:\\tool\\IGNORED.DLL");  // the entry, in other case
    ASSERT_TRUE(rig.Handled());
    rig.Post(EventFinding, CatFolder, "Pest", "C:\\Tool\\ignored.dll");  // same text, other category
    ASSERT_TRUE(rig.Handled());
    rig.Post(EventFinding, CatFile, "Pest", "C:\\Tool\\ignored.dll.bak");
    ASSERT_TRUE(rig.Handled());
    EXPECT_EQ(rig.Rows(), (std::vector<std::string>{"Pest|Folder|C:\\Tool\\ignored.dll|high risk|1|" + kRed,
                                                    "Pest|File|C:\\Tool\\ignored.dll.bak|high risk|1|" + kRed}));
    EXPECT_EQ(rig.page->FindingCount(), 2);
    EXPECT_EQ(rig.page->IgnoredCount(), 1);
    EXPECT_EQ(rig.page->LineText(IDC_STATUS_LINE), " Scanning...");

    // The last phase ends the scan (nothing more is chosen): the count shows.
    rig.Post(EventPhaseDone, CatRegValue);
    ASSERT_TRUE(rig.Handled());
    ASSERT_TRUE(PumpUntil([&] { return rig.owner.count == 1; }, 5000));
    EXPECT_EQ(rig.page->LineText(IDC_STATUS_LINE), " Ignored findings not shown: 1");
    EXPECT_EQ(rig.page->LineText(IDC_COUNT_LINE), "  Spyware Infections found:  2");

    // The next scan starts from nothing.
    rig.page->ResetResults();
    EXPECT_EQ(rig.page->IgnoredCount(), 0);
    EXPECT_EQ(rig.page->LineText(IDC_STATUS_LINE), " Scanning...");
}

TEST(ResultsPageIgnore, SelectedRowsLeaveThePageOnlyOnceTheListHoldsThem) {
    ScratchRegistryKey settings(kIgnoreSettings);
    CIgnoreList ignored(kIgnoreSettings);
    ignored.Load();
    PageRig rig("");
    ASSERT_TRUE(rig.loaded && rig.opened);
    rig.page->SetIgnoreList(&ignored);
    for (const char* value : {"C:\\a.dll", "C:\\b.dll", "C:\\c.dll"}) {
        rig.Post(EventFinding, CatFile, "Pest", value);
        ASSERT_TRUE(rig.Handled());
    }

    // A handler that refuses (a scan runs, say) leaves every row in place.
    std::vector<std::string> offered;
    rig.page->SetIgnoreHandler([&](const std::vector<CRowSnapshot>& rows) {
        for (const CRowSnapshot& row : rows) offered.push_back(RowCategoryText(row.category) + ("|" + row.value));
    });
    SelectRows(rig.page->List(), {0, 2});
    ::SendMessageA(rig.page->Handle(), WM_COMMAND, MAKEWPARAM(IDM_IGNORE_ROWS, 0), 0);
    EXPECT_EQ(offered, (std::vector<std::string>{"File|C:\\a.dll", "File|C:\\c.dll"}));
    EXPECT_EQ(rig.page->RowCount(), 3);

    // One that puts them on the list: both go, the count follows.
    rig.page->SetIgnoreHandler([&](const std::vector<CRowSnapshot>& rows) {
        std::vector<IgnoredEntry> entries;
        for (const CRowSnapshot& row : rows) entries.push_back({RowCategoryText(row.category), row.value});
        ignored.Add(entries);
    });
    ::SendMessageA(rig.page->Handle(), WM_COMMAND, MAKEWPARAM(IDM_IGNORE_ROWS, 0), 0);
    EXPECT_EQ(rig.Rows(), std::vector<std::string>{"Pest|File|C:\\b.dll|high risk|1|" + kRed});
    EXPECT_EQ(rig.page->LineText(IDC_COUNT_LINE), "  Spyware Infections found:  1");
    CIgnoreList reread(kIgnoreSettings);
    reread.Load();
    ASSERT_EQ(reread.Entries().size(), 2u);
    EXPECT_TRUE(reread.Contains("File", "C:\\a.dll") && reread.Contains("File", "C:\\c.dll"));
}

TEST(ResultsPageIgnore, TheListsContextMenuOffersIgnoringForASelection) {
    ScratchRegistryKey settings(kIgnoreSettings);
    CIgnoreList ignored(kIgnoreSettings);
    PageRig rig("");
    ASSERT_TRUE(rig.loaded && rig.opened);
    rig.page->SetIgnoreList(&ignored);
    rig.Post(EventFinding, CatFile, "Pest", "C:\\a.dll");
    ASSERT_TRUE(rig.Handled());

    const struct {
        bool selected;
        bool enabled;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        if (c.selected) {
            SelectRows(rig.page->List(), {0});
        } else {
            SelectRows(rig.page->List(), {});
        }
        OpenMenu::seen = false;
        ::SetTimer(nullptr, 0, 100, &OpenMenu::Look);
        // The context-menu key: the list hands WM_CONTEXTMENU to its parent.
        ::SendMessageA(rig.page->List().Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(rig.page->List().Handle()),
                       static_cast<LPARAM>(-1));
        ASSERT_TRUE(OpenMenu::seen) << "a menu opened";
        EXPECT_EQ(OpenMenu::text, "Ignore in future scans");
        EXPECT_EQ((OpenMenu::state & MF_GRAYED) == 0, c.enabled);
    }
}
