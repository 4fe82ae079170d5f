// The hyperlink: its text and size, hover underline, and opening a target
// through the shell or the ".htm" program's command line.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "controls/LinkStatic.h"
#include "framework/Dialog.h"
#include "resource.h"
#include "support/HtmAssociation.h"
#include "support/Pump.h"
#include "support/ScriptedPrompt.h"
#include "support/TestWindows.h"

using testing_support::HostWindow;
using testing_support::HtmAssociation;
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

// A target the shell can't open: a file that does not exist.
const char* const kMissingTarget = "c:\\vorlund-no-such-page.vtest";

}  // namespace

TEST(LinkFallback, StartsTheHtmProgramWhenTheShellCannotOpen) {
    testing_support::RecordingBrowser browser;
    EXPECT_GT(CLinkStatic::OpenLink(kMissingTarget, SW_SHOW), 32);
    const std::string line = browser.WaitForCommandLine();
    EXPECT_NE(line.find(std::string("-page  ") + kMissingTarget), std::string::npos) << line;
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
