// The About box: its picture, close button, links and separators; a link
// click opens that link's page; the close button ends the box with Cancel.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/AboutBox.h"
#include "app/WebPages.h"
#include "resource.h"
#include "support/HtmAssociation.h"
#include "support/ScopedEnvironment.h"
#include "support/TestWindows.h"

using testing_support::HostWindow;

namespace {

// Addresses the shell can't open (files that don't exist), so that a click
// reaches the ".htm" program, which the tests replace by a recorder.
WebPages MissingPages() {
    WebPages pages;
    pages.home = "c:\\vorlund-home.vtest";
    pages.support = "c:\\vorlund-support.vtest";
    pages.affiliates = "c:\\vorlund-affiliates.vtest";
    pages.comments = "c:\\vorlund-comments.vtest";
    pages.tellAFriend = "c:\\vorlund-tell.vtest";
    return pages;
}

struct LinkCase {
    int id;
    const char* text;
    const char* page;
};

const LinkCase kLinks[] = {
    {IDC_LINK_HOME, "Home", "c:\\vorlund-home.vtest"},
    {IDC_LINK_SUPPORT, "Support", "c:\\vorlund-support.vtest"},
    {IDC_LINK_AFFILIATES, "Affiliates", "c:\\vorlund-affiliates.vtest"},
    {IDC_LINK_COMMENTS, "Comments", "c:\\vorlund-comments.vtest"},
    {IDC_LINK_TELL_A_FRIEND, "Tell A Friend", "c:\\vorlund-tell.vtest"},
};

template <class Control>
Control* Attached(const framework::CDialog& dialog, int id) {
    return dynamic_cast<Control*>(framework::CControl::FromHandle(dialog.Item(id)));
}

std::string TextOf(HWND window) {
    char text[128] = {};
    ::GetWindowTextA(window, text, sizeof(text));
    return text;
}

// The box as the modeless tests open it: without taking the focus, which
// would activate it (an active window is slow to destroy under Wine without
// a window manager).
class UnfocusedAboutBox : public CAboutBox {
public:
    UnfocusedAboutBox() : CAboutBox(MissingPages()) {}

protected:
    BOOL OnInitDialog() override {
        CAboutBox::OnInitDialog();
        return FALSE;
    }
};

class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testing_support::OpenIn(box, host)); }
    void TearDown() override { testing_support::ParkPointer(); }
    HostWindow host;
    UnfocusedAboutBox box;
};

constexpr UINT_PTR kBackstopTimer = 1;
constexpr INT_PTR kTimedOut = 99;

// Presses its close button as soon as it runs; if that doesn't end it, a
// backstop does, so the test fails instead of waiting for ever.
class ClosedAboutBox : public CAboutBox {
public:
    ClosedAboutBox() : CAboutBox(MissingPages()) {}

protected:
    BOOL OnInitDialog() override {
        const BOOL result = CAboutBox::OnInitDialog();
        ::SetTimer(Handle(), kBackstopTimer, 10000, nullptr);
        ::PostMessageA(Item(IDCANCEL), BM_CLICK, 0, 0);
        return result;
    }
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (message == WM_TIMER && wParam == kBackstopTimer) {
            EndDialog(kTimedOut);
            return true;
        }
        return CAboutBox::OnMessage(message, wParam, lParam, result);
    }
};

}  // namespace

TEST_F(AboutBoxTest, HasItsPictureCloseButtonLinksAndSeparators) {
    EXPECT_EQ(box.BackgroundSize().cx, 414);
    EXPECT_EQ(box.BackgroundSize().cy, 255);

    const CIconButton* close = Attached<CIconButton>(box, IDCANCEL);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->ToolTip().Text(1), "Close");
    EXPECT_GT(close->HotIconSize().cx, 0);
    EXPECT_GT(close->NormalIconSize().cx, 0);

    for (const LinkCase& c : kLinks) {
        const CLinkStatic* link = Attached<CLinkStatic>(box, c.id);
        ASSERT_NE(link, nullptr) << c.text;
        EXPECT_EQ(TextOf(link->Handle()), c.text);
        EXPECT_EQ(link->URL(), c.page) << c.text;
        EXPECT_EQ(link->ToolTip().Text(1), c.page) << c.text;
        EXPECT_EQ(link->TextColor(), 0x0686EFu) << c.text;
    }
    for (int id : {IDC_SEPARATOR_1, IDC_SEPARATOR_2, IDC_SEPARATOR_3, IDC_SEPARATOR_4, IDC_SEPARATOR_5}) {
        ASSERT_NE(Attached<CColorLabel>(box, id), nullptr) << id;
        EXPECT_EQ(TextOf(box.Item(id)), "|");
    }

    // dragged by any point of its own surface
    RECT rect{};
    ::GetWindowRect(box.Handle(), &rect);
    EXPECT_EQ(::SendMessageA(box.Handle(), WM_NCHITTEST, 0, MAKELPARAM(rect.left + 30, rect.top + 30)), HTCAPTION);
}

TEST_F(AboutBoxTest, LinksAndBarsAlternateEvenlySpacedAcrossTheMiddle) {
    const int row[] = {IDC_LINK_HOME,     IDC_SEPARATOR_1, IDC_LINK_SUPPORT, IDC_SEPARATOR_2,
                       IDC_LINK_AFFILIATES, IDC_SEPARATOR_4, IDC_LINK_COMMENTS, IDC_SEPARATOR_5,
                       IDC_LINK_TELL_A_FRIEND};
    EXPECT_FALSE(::IsWindowVisible(box.Item(IDC_SEPARATOR_3))) << "the bar of the empty slot";
    RECT client{};
    ::GetClientRect(box.Handle(), &client);
    RECT previous{};
    int left = 0;
    int gap = -1;
    for (int id : row) {
        HWND item = box.Item(id);
        EXPECT_TRUE(::IsWindowVisible(item)) << id;
        RECT rect{};
        ::GetWindowRect(item, &rect);
        ::MapWindowPoints(nullptr, box.Handle(), reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_GT(rect.right, rect.left) << id;
        if (id == IDC_LINK_HOME) {
            left = rect.left;
        } else {
            const int between = static_cast<int>(rect.left - previous.right);
            if (gap < 0) gap = between;
            EXPECT_EQ(between, gap) << id;
        }
        previous = rect;
    }
    EXPECT_GT(gap, 0);
    EXPECT_LE(std::abs((client.right - previous.right) - left), 1) << "centred";
}

TEST_F(AboutBoxTest, ALinkClickOpensThatLinksPage) {
    testing_support::RecordingBrowser browser;
    for (const LinkCase& c : kLinks) {
        HWND link = box.Item(c.id);
        ::SendMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        ::SendMessageA(link, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        const std::string line = browser.WaitForCommandLine();
        EXPECT_NE(line.find(std::string("-page  ") + c.page), std::string::npos) << c.text << ": " << line;
        EXPECT_TRUE(Attached<CLinkStatic>(box, c.id)->IsVisited()) << c.text;
    }
}

TEST(AboutBoxRun, TheCloseButtonEndsItWithCancel) {
    ClosedAboutBox box;
    EXPECT_EQ(box.DoModal(nullptr), IDCANCEL);
    EXPECT_EQ(box.Handle(), nullptr);
}

TEST(VendorWebPages, AreTheSitesRootAndItsFixedPages) {
    WebPages pages;
    {
        testing_support::ScopedEnvironment site("VORLUND_SITE", "http://127.0.0.1:8123/");
        pages = VendorWebPages();
    }
    EXPECT_EQ(pages.home, "http://127.0.0.1:8123");
    EXPECT_EQ(pages.support, "http://127.0.0.1:8123/support.htm");
    EXPECT_EQ(pages.affiliates, "http://127.0.0.1:8123/affiliates.htm");
    EXPECT_EQ(pages.comments, "http://127.0.0.1:8123/comments.htm");
    EXPECT_EQ(pages.tellAFriend, "http://127.0.0.1:8123/tellafriend.htm");
}
