// The main window in this process, on a scratch database: what reaches the
// controls inside its page frame.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>

#include "app/MainWindow.h"
#include "database/ThreatDatabase.h"
#include "framework/Prompt.h"
#include "resource.h"
#include "results/ResultsPage.h"
#include "scan/FileScan.h"
#include "support/Pump.h"
#include "support/Scratch.h"
#include "support/ScriptedPrompt.h"
#include "support/TestWindows.h"

namespace {

using testing_support::Canvas;
using testing_support::PumpUntil;
using testing_support::ScratchFolder;
using testing_support::ScratchRegistryKey;
using testing_support::ScriptedPrompt;

// A database of one threat named `threat`, scrambled, with a file item at a
// path of `folder` that does not exist.
std::string DatabaseOf(const std::string& threat, const ScratchFolder& folder) {
    std::string doc = "<NA><SW NAME=\"" + threat + "\"><FILES><FILE NAME=\"vorlund-rig.dll\" PATH=\"" +
                      folder / "absent" + "\"/></FILES></SW></NA>";
    ScrambleBytes(doc);
    return doc;
}

// The program's settings for one test: a database that loads, no scan at start.
struct MainWindowRig {
    MainWindowRig() { created = window.Create(nullptr); }
    ~MainWindowRig() { window.Destroy(); }

    void Click(int id) { ::SendMessageA(window.Handle(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // Stop Scan, answered with Yes.
    void StopScan() {
        prompt.AnswerMessage(IDYES);
        Click(IDC_STOP_SCAN);
    }
    std::string FirstThreat() const {
        const std::shared_ptr<CThreatList> list = window.Threats();
        return list->Count() > 0 ? std::string(list->Records()[0].name) : std::string();
    }

    // Written before the window reads them, as it is made.
    bool WriteSettings() const {
        settings.Write("db", scratch.WriteFile("rig.db", DatabaseOf("Rig Pest", scratch)).c_str());
        settings.Write("ssa", "false");
        settings.Write("ras", "false");
        return true;
    }

    ScratchFolder scratch;
    ScratchRegistryKey settings{"SOFTWARE\\Vorlund v3.2"};
    bool settingsWritten = WriteSettings();
    ScriptedPrompt prompt;
    framework::ScopedPrompt promptScope{prompt};
    CMainWindow window;
    bool created = false;
};

// Holds the file worker inside its first existence test, as a call to a
// drive that does not answer would, until released; later tests answer at once.
struct StuckCall {
    static StuckCall* current;
    HANDLE entered = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    LONG calls = 0;
    // The list the stuck worker's run started with, and whether it was
    // still alive when the call returned to the worker.
    std::weak_ptr<CThreatList> list;
    bool listAliveOnReturn = false;

    StuckCall() {
        current = this;
        SetFixedPathTestForTesting(&Exists);
    }
    ~StuckCall() {
        ::SetEvent(release);
        SetFixedPathTestForTesting(nullptr);
        current = nullptr;
        ::CloseHandle(entered);
        ::CloseHandle(release);
    }
    static bool Exists(const char*) {
        StuckCall* self = current;
        if (self == nullptr || ::InterlockedIncrement(&self->calls) != 1) return false;
        ::SetEvent(self->entered);
        ::WaitForSingleObject(self->release, 60000);
        self->listAliveOnReturn = !self->list.expired();
        return true;  // "found": the worker writes to its list right away
    }
};
StuckCall* StuckCall::current = nullptr;

}  // namespace

// The system tells top-level windows of a colour change; the results list
// sits in a page inside the page frame and must hear of it too.
TEST(MainWindow, SystemColourChangeReachesTheResultsList) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.created);
    CCheckHeaderCtrl& header = rig.window.Results().List().Header();
    RECT item{};
    ::SendMessageA(header.Handle(), HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    const auto paintedColour = [&] {
        Canvas canvas(item.right, item.bottom);
        header.Paint(canvas.Dc(), item);
        return canvas.At(item.left + 3, item.top + 3);
    };
    ASSERT_EQ(paintedColour(), 0xC3D3D2u);  // the header's own colours until then

    ::SendMessageA(rig.window.Handle(), WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(paintedColour(), ::GetSysColor(COLOR_BTNFACE));
}

// The system menu ends with "About Us..." (0x0010), "Restore from Backup..."
// (0x0020) and "Ignored Items..." (0x0030).
TEST(MainWindow, SystemMenuOffersAboutRestoreAndIgnoredItems) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.created);
    const HMENU menu = ::GetSystemMenu(rig.window.Handle(), FALSE);
    ASSERT_NE(menu, nullptr);
    const int count = ::GetMenuItemCount(menu);
    ASSERT_GE(count, 3);
    const struct {
        int fromEnd;
        UINT id;
        const char* text;
    } items[] = {{3, 0x0010u, nullptr}, {2, 0x0020u, "Restore from Backup..."}, {1, 0x0030u, "Ignored Items..."}};
    for (const auto& item : items) {
        EXPECT_EQ(::GetMenuItemID(menu, count - item.fromEnd), item.id);
        if (item.text == nullptr) continue;
        char text[64] = "";
        ::GetMenuStringA(menu, count - item.fromEnd, text, sizeof(text), MF_BYPOSITION);
        EXPECT_STREQ(text, item.text);
    }
}

// A stopped scan whose worker is still inside a slow file-system call counts
// as over; a new database applied and Scan Now then load a new list. The
// stuck worker's run still holds the list it started with: the list is
// alive when the call returns and the worker writes its finding to it, and
// it is freed once the worker has let go of it.
TEST(MainWindowThreatList, AWorkerStuckPastStopKeepsItsListThroughAReload) {
    StuckCall stuck;
    MainWindowRig rig;
    ASSERT_TRUE(rig.created);
    ASSERT_EQ(rig.FirstThreat(), "Rig Pest");
    std::weak_ptr<CThreatList> first = rig.window.Threats();
    stuck.list = first;

    rig.Click(IDC_SCAN_NOW);
    ASSERT_TRUE(PumpUntil([&] { return ::WaitForSingleObject(stuck.entered, 0) == WAIT_OBJECT_0; }, 60000));
    rig.StopScan();
    EXPECT_FALSE(rig.window.IsScanning()) << "a stopped worker counts as not scanning, stuck or not";

    rig.window.Settings().databasePath = rig.scratch.WriteFile("other.db", DatabaseOf("Other Pest", rig.scratch));
    rig.Click(IDC_SCAN_NOW);
    EXPECT_EQ(rig.FirstThreat(), "Other Pest") << "the new path was loaded";
    EXPECT_FALSE(first.expired()) << "the stuck run still holds its list";

    ::SetEvent(stuck.release);
    EXPECT_TRUE(PumpUntil([&] { return first.expired(); }, 30000)) << "freed once the worker let go of it";
    EXPECT_TRUE(stuck.listAliveOnReturn);
    rig.StopScan();
}

// A database replaced at its path is loaded again before the next scan,
// whether it changed size, write time or only the file behind the name.
TEST(MainWindowThreatList, ADatabaseReplacedAtItsPathIsReloadedBeforeTheNextScan) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.created);
    const std::string path = rig.window.Settings().databasePath;
    ASSERT_EQ(rig.FirstThreat(), "Rig Pest");

    const std::shared_ptr<CThreatList> loaded = rig.window.Threats();
    rig.Click(IDC_SCAN_NOW);
    EXPECT_EQ(rig.window.Threats(), loaded) << "an unchanged file is not loaded again";
    rig.StopScan();

    // Each replacement keeps the file's size and, but for the first, its write time.
    const auto writeTime = [](const std::string& file) {
        FILETIME time{};
        HANDLE handle = ::CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ::GetFileTime(handle, nullptr, nullptr, &time);
        ::CloseHandle(handle);
        return time;
    };
    const auto setWriteTime = [](const std::string& file, FILETIME time) {
        HANDLE handle = ::CreateFileA(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      0, nullptr);
        ::SetFileTime(handle, nullptr, nullptr, &time);
        ::CloseHandle(handle);
    };
    struct Case {
        const char* threat;
        const char* how;
    };
    const Case cases[] = {
        {"Longer Name Pest", "rewritten with another size"},
        {"Same Size Pest A", "rewritten with the same size"},
        {"Same Size Pest B", "renamed over it with the same size and write time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const FILETIME before = writeTime(path);
        const std::string bytes = DatabaseOf(c.threat, rig.scratch);
        if (std::string(c.how).find("renamed") != std::string::npos) {
            const std::string other = rig.scratch.WriteFile("renamed.db", bytes);
            setWriteTime(other, before);
            ASSERT_TRUE(::MoveFileExA(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
        } else {
            rig.scratch.WriteFile("rig.db", bytes);
            if (std::string(c.how).find("same size") != std::string::npos) {
                FILETIME later = before;
                later.dwLowDateTime += 10000000;  // a second on
                if (later.dwLowDateTime < before.dwLowDateTime) ++later.dwHighDateTime;
                setWriteTime(path, later);
            }
        }
        rig.Click(IDC_SCAN_NOW);
        EXPECT_EQ(rig.FirstThreat(), c.threat);
        rig.StopScan();
    }
}

// A database file larger than any real one is refused before it is read,
// with a message that says so, and then the usual question.
TEST(MainWindowThreatList, AnOversizedDatabaseIsRefusedWithAMessage) {
    ScratchFolder scratch;
    const std::string path = scratch / "huge.db";
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    size.QuadPart = static_cast<LONGLONG>(kLargestDatabaseBytes) + 1;
    ::SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
    ::SetEndOfFile(file);
    ::CloseHandle(file);

    ScratchRegistryKey settings{"SOFTWARE\\Vorlund v3.2"};
    settings.Write("db", path.c_str());
    settings.Write("ssa", "false");
    ScriptedPrompt prompt;
    framework::ScopedPrompt scope(prompt);
    prompt.AnswerMessage(IDOK);
    prompt.AnswerMessage(IDYES);  // to the settings page
    CMainWindow window;
    ASSERT_TRUE(window.Create(nullptr));
    window.Destroy();
    ASSERT_EQ(prompt.Log().size(), 2u);
    EXPECT_NE(prompt.Log()[0].text.find("larger than 64 MB"), std::string::npos) << prompt.Log()[0].text;
    EXPECT_NE(prompt.Log()[1].text.find("corrupt or missing"), std::string::npos) << prompt.Log()[1].text;
}
