// The colour edit (frame, caret on focus, tooltip) and the colour label
// (brush and text background), on the settings and results pages' templates.

#include <windows.h>

#include <gtest/gtest.h>

#include "controls/ColorEdit.h"
#include "framework/Dialog.h"
#include "resource.h"
#include "support/Pump.h"
#include "support/TestWindows.h"

using testing_support::Canvas;
using testing_support::HostWindow;

namespace {

class EditPage : public framework::CDialog {
public:
    EditPage()
        : CDialog(IDD_SETTINGS_PAGE),
          path(0xCEDEDD, 0x405B58, 0xFFFFFF, 0x3E5654, "Arial", 13) {}
    CColorEdit path;

private:
    BOOL OnInitDialog() override {
        path.Attach(Handle(), IDC_DATABASE_PATH);
        return FALSE;
    }
};

class LabelPage : public framework::CDialog {
public:
    LabelPage() : CDialog(IDD_RESULTS_PAGE), status(0xC3D3D2, 0x000000, 23) {}
    CColorLabel status;

private:
    BOOL OnInitDialog() override {
        status.Attach(Handle(), IDC_STATUS_LINE);
        status.SetBackColor(0xF9B19F);
        status.SetForeColor(0x000000);
        ::SetDlgItemTextA(Handle(), IDC_STATUS_LINE, " Scanning...");
        return FALSE;
    }
};

}  // namespace

TEST(ColorEdit, TooltipBeforeTheControlExistsDoesNothing) {
    CColorEdit edit(0xCEDEDD, 0x405B58, 0xFFFFFF, 0x3E5654, "Arial", 13);
    edit.SetTooltipText("Vorlund v3.2 Spyware Database file");
    EXPECT_FALSE(edit.ToolTip().Exists());
}

TEST(ColorEdit, TooltipIsSetReplacedAndCleared) {
    HostWindow host;
    EditPage page;
    ASSERT_TRUE(page.Create(host.Get()));
    page.path.SetTooltipText("first");
    ASSERT_TRUE(page.path.ToolTip().Exists());
    EXPECT_EQ(page.path.ToolTip().Text(0), "first");
    page.path.SetTooltipText("Vorlund v3.2 Spyware Database file");
    EXPECT_EQ(page.path.ToolTip().Text(0), "Vorlund v3.2 Spyware Database file");
    page.path.SetTooltipText(nullptr);
    EXPECT_EQ(page.path.ToolTip().Text(0), "");
}

TEST(ColorEdit, FocusPutsTheCaretAtTheStartWithNothingSelected) {
    HostWindow host;
    EditPage page;
    ASSERT_TRUE(testing_support::OpenIn(page, host));
    HWND edit = page.path.Handle();
    ::SetWindowTextA(edit, "C:\\Program Files\\Vorlund\\pests03-22-04.db");
    ::SendMessageA(edit, EM_SETSEL, 5, 12);
    // the dialog manager's way of tabbing into a control
    ::SendMessageA(page.Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
    ASSERT_EQ(::GetFocus(), edit);
    DWORD start = 99, end = 99;
    ::SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 0u);
}

TEST(ColorEdit, DrawsItsTwoColourFrameAndBoldFontAndColours) {
    HostWindow host;
    EditPage page;
    ASSERT_TRUE(testing_support::OpenIn(page, host));
    HWND edit = page.path.Handle();
    ::SetWindowTextA(edit, "path");
    ::RedrawWindow(edit, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    testing_support::PumpPending();

    HDC window = ::GetWindowDC(edit);
    EXPECT_EQ(::GetPixel(window, 0, 0), 0xCEDEDDu);
    EXPECT_EQ(::GetPixel(window, 1, 1), 0x405B58u);
    EXPECT_EQ(::GetPixel(window, 5, 1), 0x405B58u);
    ::ReleaseDC(edit, window);

    auto font = reinterpret_cast<HFONT>(::SendMessageA(edit, WM_GETFONT, 0, 0));
    EXPECT_EQ(font, page.path.Font());
    LOGFONTA description{};
    ::GetObjectA(font, sizeof(description), &description);
    EXPECT_EQ(description.lfWeight, FW_BOLD);
    EXPECT_EQ(description.lfHeight, 13);

    Canvas canvas(4, 4);
    const LRESULT brush = ::SendMessageA(page.Handle(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(canvas.Dc()),
                                         reinterpret_cast<LPARAM>(edit));
    EXPECT_NE(brush, 0);
    EXPECT_EQ(::GetTextColor(canvas.Dc()), 0x3E5654u);
    EXPECT_EQ(::GetBkColor(canvas.Dc()), 0xFFFFFFu);
}

// The status line shows its characters on 0xF9B19F while the rest stays 0xC3D3D2.
TEST(ColorLabel, TextBackgroundDiffersFromTheBrush) {
    HostWindow host;
    LabelPage page;
    ASSERT_TRUE(testing_support::OpenIn(page, host));
    HWND label = page.status.Handle();
    RECT client{};
    ::GetClientRect(label, &client);
    Canvas canvas(client.right, client.bottom);
    ::SendMessageA(label, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT | PRF_ERASEBKGND);
    const int middle = client.bottom / 2;
    EXPECT_EQ(canvas.At(2, middle), 0xF9B19Fu);                  // behind the leading blank
    EXPECT_EQ(canvas.At(client.right - 2, middle), 0xC3D3D2u);   // past the text
    EXPECT_EQ(canvas.At(client.right - 2, 1), 0xC3D3D2u);

    auto font = reinterpret_cast<HFONT>(::SendMessageA(label, WM_GETFONT, 0, 0));
    EXPECT_EQ(font, page.status.Font());
}
