// The ignore list through the whole program: what the list holds is left out
// of every scan and of the removal after it; a row ignored from the results
// is left out from then on, until it is taken off the list again.

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "database/ThreatDatabase.h"
#include "e2e/ProgramDriver.h"
#include "platform/Text.h"
#include "resource.h"
#include "settings/IgnoredItemsDialog.h"
#include "support/Scratch.h"

using testing_support::ScratchFolder;
using testing_support::ScratchRegistryKey;
using namespace e2e;

namespace {

const std::string kIgnoredKey = std::string(kSettingsKey) + "\\Ignored";
const std::string kPestKeyText = std::string("HKEY_CURRENT_USER\\") + kPestKey;

// A database naming files ignored.dll and removed.dll of `folder` and the key kPestKey.
std::string IgnoreDatabase(const ScratchFolder& folder) {
    std::string doc = "<NA><SW NAME=\"E2E Ignore Pest\"><FILES>"
                      "<FILE NAME=\"ignored.dll\" PATH=\"" + folder.Path() + "\"/>"
                      "<FILE NAME=\"removed.dll\" PATH=\"" + folder.Path() + "\"/>"
                      "</FILES><REGISTRY><KEYS><REGKEY MAIN=\"HKEY_CURRENT_USER\" SUB=\"Software\" "
                      "VALUE=\"Vorlund E2E Pest\"/></KEYS></REGISTRY></SW></NA>";
    ScrambleBytes(doc);
    return doc;
}

bool Exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

TEST(ProgramIgnoreList, ItemsOnTheListSurviveAStartUpScanThatRemovesTheRest) {
    ScratchFolder scratch;
    ProgramSettings settings;
    ScratchRegistryKey pestKey(kPestKey);
    pestKey.Write("x", "1");
    const std::string ignored = scratch.WriteFile("ignored.dll", "keep");
    const std::string removed = scratch.WriteFile("removed.dll", "pest");
    ScratchRegistryKey list(kIgnoredKey);
    list.Write("1", ("File\t" + ignored).c_str());
    list.Write("2", "not an entry");
    list.Write("3", ("regkey\t" + platform::ToLower(kPestKeyText)).c_str());  // case does not matter
    settings.Set("db", scratch.WriteFile("ignore.db", IgnoreDatabase(scratch)));
    settings.Set("log", scratch / "log");
    settings.Set("ssa", "true");
    settings.Set("rsa", "true");
    settings.Set("cloes", "true");

    RunningProgram program;
    ASSERT_NE(program.Main(), nullptr);
    std::string count;
    ASSERT_TRUE(WaitFor([&] { return settings.Get("lastscanresult", count); }, 60000));
    EXPECT_EQ(count, "1") << "only removed.dll has a row";
    EXPECT_EQ(program.AnswerMessageBox(IDOK), "All selected items have been removed from your system successfully.");
    EXPECT_FALSE(Exists(removed));
    EXPECT_TRUE(Exists(ignored));
    EXPECT_TRUE(testing_support::KeyPresent(HKEY_CURRENT_USER, kPestKey));
    EXPECT_EQ(DescendantText(program.Main(), IDC_STATUS_LINE), " Ignored findings not shown: 2");
    const std::string log = testing_support::AllLogBytes(scratch / "log");
    EXPECT_NE(log.find(removed), std::string::npos);
    EXPECT_EQ(log.find(ignored), std::string::npos) << log;
}

TEST(ProgramIgnoreList, ARowIgnoredFromTheResultsStaysOutUntilTakenOffTheList) {
    ScratchFolder scratch;
    ProgramSettings settings;
    const std::string pest = scratch.WriteFile("ignored.dll", "pest");
    settings.Set("db", scratch.WriteFile("ignore.db", IgnoreDatabase(scratch)));
    settings.Set("log", scratch / "log");
    settings.Set("cloes", "true");
    ScratchRegistryKey list(kIgnoredKey);

    RunningProgram program;
    ASSERT_NE(program.Main(), nullptr);
    ASSERT_EQ(ScanNowCount(program, settings), "1");

    // The first row selected from the keyboard, then the context menu's command.
    const HWND rows = VisibleDescendant(program.Main(), IDC_RESULTS_LIST);
    ASSERT_NE(rows, nullptr);
    ::PostMessageA(rows, WM_KEYDOWN, VK_HOME, 0);
    ASSERT_TRUE(WaitFor([&] { return ::SendMessageA(rows, LVM_GETSELECTEDCOUNT, 0, 0) == 1; }, 10000));
    ::PostMessageA(::GetParent(rows), WM_COMMAND, MAKEWPARAM(IDM_IGNORE_ROWS, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return ::SendMessageA(rows, LVM_GETITEMCOUNT, 0, 0) == 0; }, 10000));
    std::string entry;
    ASSERT_TRUE(list.Read("1", entry));
    EXPECT_EQ(entry, "File\t" + pest);
    EXPECT_NE(testing_support::AllLogBytes(scratch / "log").find("[TYPE:FILE]\r\n[ACTION:IGNORED]\r\n[VALUE:" + pest +
                                                                 "]\r\n"),
              std::string::npos);

    EXPECT_EQ(ScanNowCount(program, settings), "0") << "the next scan leaves it out";

    // "Ignored Items..." in the system menu: take it off the list.
    ::PostMessageA(program.Main(), WM_SYSCOMMAND, 0x0030, 0);
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dialog = program.FindDialog(kIgnoredItemsTitle, nullptr)) != nullptr; }, 10000));
    const HWND lines = ::GetDlgItem(dialog, IDC_IGNORED_LIST);
    ASSERT_EQ(::SendMessageA(lines, LB_GETCOUNT, 0, 0), 1);
    ::SendMessageA(lines, LB_SETSEL, TRUE, -1);
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_IGNORED_TAKE_OFF, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDC_IGNORED_TAKE_OFF)));
    ASSERT_TRUE(WaitFor([&] { return ::SendMessageA(lines, LB_GETCOUNT, 0, 0) == 0; }, 10000));
    EXPECT_FALSE(list.Read("1", entry));
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(dialog); }, 10000));

    EXPECT_EQ(ScanNowCount(program, settings), "1") << "found again";
}
