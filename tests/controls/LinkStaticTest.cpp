// The hyperlink: its text and size, hover underline, and opening a target
// through the shell or the ".htm" program's command line.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "support/TestWindows.h"
#include "controls/LinkStatic.h"
#include "framework/Dialog.h"
#include "platform/Registry.h"
#include "resource.h"
#include "support/Pump.h"
#include "support/Scratch.h"
#include "support/ScriptedPrompt.h"

using testing_support::HostWindow;
using testing_support::PumpUntil;

namespace {

constexpr COLORREF kLinkColor = 0x0686EF;

class AboutPage : public framework::CDialog {
public:
    AboutPage() : CDialog(IDD_ABOUTBOX), home(0xBBCDCC, kLinkColor, 0x00AA00, 0xAA0000, 1) {}
    CLinkStatic home;

private:
    BOOL OnInitDialog() override {
        home.Attach(Handle(), IDC_LINK_HOME);
        return FALSE;   // no focus: an active window is slow to destroy under Wine without a window manager
    }
};

// Points HKEY_CLASSES_ROOT\.htm at a file type of the test's own for one
// scope, and puts the previous association back afterwards.
class HtmAssociation {
public:
    static constexpr const char* kType = "VorlundTest.Page";

    // `command` null: the type has no open command.
    explicit HtmAssociation(const char* command) {
        hadPrevious_ = ReadDefault(".htm", previous_);
        WriteDefault(".htm", kType);
        if (command) WriteDefault(std::string(kType) + "\\shell\\open\\command", command);
    }
    ~HtmAssociation() {
        if (hadPrevious_) WriteDefault(".htm", previous_);
        else ::RegDeleteKeyA(HKEY_CLASSES_ROOT, ".htm");
        for (const char* key : {"\\shell\\open\\command", "\\shell\\open", "\\shell", ""}) {
            ::RegDeleteKeyA(HKEY_CLASSES_ROOT, (std::string(kType) + key).c_str());
        }
    }
    HtmAssociation(const HtmAssociation&) = delete;
    HtmAssociation& operator=(const HtmAssociation&) = delete;

private:
    static bool ReadDefault(const std::string& path, std::string& value) {
        HKEY key = nullptr;
        if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
        char buffer[512] = {};
        DWORD size = sizeof(buffer) - 1;
        const bool ok = ::RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) ==
                        ERROR_SUCCESS;
        ::RegCloseKey(key);
        value = buffer;
        return ok;
    }
    static void WriteDefault(const std::string& path, const std::string& value) {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                    nullptr),
                  ERROR_SUCCESS);
        ::RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>(value.size() + 1));
        ::RegCloseKey(key);
    }

    bool hadPrevious_ = false;
    std::string previous_;
};

// A target the shell can't open: a file that does not exist.
const char* const kMissingTarget = "c:\\vorlund-no-such-page.vtest";

}  // namespace

TEST(LinkFallback, CutsAtTheQuotedPlaceholderElseAtThePlainOneElseAppends) {
    struct Case { const char* commandLine; const char* expected; };
    const Case cases[] = {
        {"\"C:\\web\\browser.exe\" -page \"%1\"", "\"C:\\web\\browser.exe\" -page  site/a.htm"},
        {"browser.exe %1 -new", "browser.exe  site/a.htm"},
        {"browser.exe \"%1\" %1", "browser.exe  site/a.htm"},
        {"browser.exe -nohome", "browser.exe -nohome site/a.htm"},
        {"", " site/a.htm"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CLinkStatic::BuildFallbackCommand(c.commandLine, "site/a.htm"), c.expected) << c.commandLine;
    }
}

TEST(LinkFallback, ReadsTheHtmProgramFromTheClassesRoot) {
    {
        HtmAssociation association("\"C:\\web\\browser.exe\" \"%1\"");
        std::string command;
        ASSERT_TRUE(CLinkStatic::FallbackCommand("http://host/page.htm", command));
        EXPECT_EQ(command, "\"C:\\web\\browser.exe\"  http://host/page.htm");
    }
    HtmAssociation withoutCommand(nullptr);
    std::string command = "untouched";
    EXPECT_FALSE(CLinkStatic::FallbackCommand("http://host/page.htm", command));
    EXPECT_EQ(command, "untouched");
}

TEST(LinkFallback, StartsTheHtmProgramWhenTheShellCannotOpen) {
    testing_support::ScratchFolder scratch;
    const std::string record = scratch / "command.txt";
    ::SetEnvironmentVariableA("VORLUND_RECORD_FILE", record.c_str());
    const std::string helper = platform::GetModuleFolder(false) + "\\record_command_line.exe";
    HtmAssociation association(("\"" + helper + "\" -page \"%1\"").c_str());

    EXPECT_GT(CLinkStatic::OpenLink(kMissingTarget, SW_SHOW), 32);
    ASSERT_TRUE(PumpUntil([&] { return !testing_support::ReadFileBytes(record).empty(); }));
    const std::string line = testing_support::ReadFileBytes(record);
    EXPECT_NE(line.find(std::string("-page  ") + kMissingTarget), std::string::npos) << line;
    ::SetEnvironmentVariableA("VORLUND_RECORD_FILE", nullptr);
}

TEST(LinkFallback, WithoutAnHtmProgramReportsTheShellsCode) {
    HtmAssociation withoutCommand(nullptr);
    const auto shell = static_cast<int>(
        reinterpret_cast<INT_PTR>(::ShellExecuteA(nullptr, "open", kMissingTarget, nullptr, nullptr, SW_SHOW)));
    ASSERT_LE(shell, 32);
    EXPECT_EQ(CLinkStatic::OpenLink(kMissingTarget, SW_SHOW), shell);
}

TEST(LinkMessages, NameEveryShellFailure) {
    EXPECT_EQ(CLinkStatic::ErrorText(2), "The specified file was not found.");
    EXPECT_EQ(CLinkStatic::ErrorText(31), "There is no application associated\nwith the given filename extension.");
    EXPECT_EQ(CLinkStatic::ErrorText(26), "A sharing violation occurred. ");
    EXPECT_EQ(CLinkStatic::ErrorText(77), "Unknown Error (77) occurred.");
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testing_support::OpenIn(page, host)); }
    void TearDown() override { testing_support::ParkPointer(); }
    HostWindow host;
    AboutPage page;
};

TEST_F(LinkTest, TakesItsTargetFromItsTextAndFitsTheText) {
    CLinkStatic& home = page.home;
    EXPECT_EQ(home.URL(), "Home");
    EXPECT_EQ(home.ToolTip().Text(1), "Home");
    EXPECT_TRUE(::GetWindowLongA(home.Handle(), GWL_STYLE) & SS_NOTIFY);
    RECT before{};
    ::GetWindowRect(home.Handle(), &before);
    home.SetURL("http://www.vorlund.example/a-much-longer-address");
    EXPECT_EQ(home.ToolTip().Text(1), "http://www.vorlund.example/a-much-longer-address");

    // a link whose template text is empty shows its target
    HWND empty = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 5, 5, page.Handle(), nullptr,
                                   nullptr, nullptr);
    CLinkStatic link(0xBBCDCC, kLinkColor, kLinkColor, kLinkColor, -1);
    link.SetURL("http://www.vorlund.example/");
    ASSERT_TRUE(link.AttachWindow(empty));
    char text[128] = {};
    ::GetWindowTextA(empty, text, sizeof(text));
    EXPECT_STREQ(text, "http://www.vorlund.example/");
    RECT fitted{};
    ::GetClientRect(empty, &fitted);
    EXPECT_GT(fitted.right, 5);
}

TEST_F(LinkTest, UnderlinesWhileThePointerIsOverIt) {
    CLinkStatic& home = page.home;
    EXPECT_FALSE(home.IsUnderlined());   // attaching sets "only while hovered"
    EXPECT_EQ(home.TextColor(), kLinkColor);
    RECT rect{};
    ::GetWindowRect(home.Handle(), &rect);
    testing_support::MovePointerTo({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    ::SendMessageA(home.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_TRUE(home.IsOver());
    EXPECT_TRUE(home.IsUnderlined());
    EXPECT_EQ(home.TextColor(), 0xAA0000u);
    // no mouse message comes when the pointer leaves: the timer notices
    ::SetCursorPos(1200, 1000);
    EXPECT_TRUE(PumpUntil([&] { return !home.IsUnderlined(); }));
    EXPECT_FALSE(home.IsOver());
}

TEST_F(LinkTest, AFailedClickExplainsAndStaysUnvisited) {
    HtmAssociation withoutCommand(nullptr);
    testing_support::ScriptedPrompt prompt;
    framework::ScopedPrompt scope(prompt);
    page.home.SetURL(kMissingTarget);
    ::SendMessageA(page.Handle(), WM_COMMAND, MAKEWPARAM(IDC_LINK_HOME, STN_CLICKED),
                   reinterpret_cast<LPARAM>(page.home.Handle()));
    ASSERT_EQ(prompt.Log().size(), 1u);
    EXPECT_EQ(prompt.Log()[0].text, "Unable to open hyperlink:\n\nThe specified file was not found.");
    EXPECT_TRUE(prompt.Log()[0].flags & MB_ICONEXCLAMATION);
    EXPECT_FALSE(page.home.IsVisited());
    EXPECT_EQ(page.home.TextColor(), kLinkColor);
}
