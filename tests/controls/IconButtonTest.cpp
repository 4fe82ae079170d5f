// Icon buttons (icons, hover, press, default-button handling) and the flat
// check box, on the settings page's template.

#include <windows.h>

#include <gtest/gtest.h>

#include "controls/IconButton.h"
#include "controls/SkinDialog.h"
#include "resource.h"
#include "support/Pump.h"
#include "support/TestWindows.h"

using testing_support::Canvas;
using testing_support::HostWindow;
using testing_support::PumpUntil;

namespace {

class ButtonPage : public CSkinDialog {
public:
    ButtonPage() : CSkinDialog(IDD_SETTINGS_PAGE), option(0x405B58, 0x405B58) {}
    CIconButton apply;
    CIconButton cancel;
    CIconButton browse;
    CFlatCheckBox option;
    int applyClicks = 0;

private:
    BOOL OnInitDialog() override {
        SetBackgroundPicture(IDR_JPG_SETTINGS);
        apply.Attach(Handle(), IDC_APPLY);
        cancel.Attach(Handle(), IDC_CANCEL_CHANGES);
        browse.Attach(Handle(), IDC_BROWSE_DATABASE);
        option.Attach(Handle(), IDC_START_WITH_WINDOWS);
        apply.SetIcons(IDI_APPLY_HOT, IDI_APPLY);
        apply.SetTooltipText("Apply Settings");
        cancel.SetIcons(IDI_CANCEL_CHANGES_HOT, IDI_CANCEL_CHANGES);
        browse.SetIcons(IDI_BROWSE_HOT, 0);
        return TRUE;
    }
    void OnApply() { ++applyClicks; }
    static const framework::MessageEntry<ButtonPage> kMessages[];
    bool OnMessage(UINT m, WPARAM w, LPARAM l, LRESULT& r) override;
};

const framework::MessageEntry<ButtonPage> ButtonPage::kMessages[] = {
    {WM_COMMAND, IDC_APPLY, BN_CLICKED, &ButtonPage::OnApply},
};

bool ButtonPage::OnMessage(UINT m, WPARAM w, LPARAM l, LRESULT& r) {
    return framework::RouteMessage(this, kMessages, m, w, l, r) || CSkinDialog::OnMessage(m, w, l, r);
}

POINT CentreOf(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// Puts the real pointer on `window` and tells it so, as a mouse move does.
void MovePointerOnto(HWND window) {
    const POINT centre = CentreOf(window);
    testing_support::MovePointerTo(centre);
    POINT client = centre;
    ::ScreenToClient(window, &client);
    ::SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
}

class IconButtonTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testing_support::OpenIn(page, host)); }
    void TearDown() override { testing_support::ParkPointer(); }

    // Paints `button` through its parent's owner-draw request into a canvas.
    void PaintButton(CIconButton& button, Canvas& canvas, UINT state) {
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_BUTTON;
        item.CtlID = static_cast<UINT>(::GetDlgCtrlID(button.Handle()));
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = state;
        item.hwndItem = button.Handle();
        item.hDC = canvas.Dc();
        ::GetClientRect(button.Handle(), &item.rcItem);
        ::SendMessageA(page.Handle(), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    }

    HostWindow host;
    ButtonPage page;
};

}  // namespace

TEST_F(IconButtonTest, LoadsBothIconsAtTheirOwnSize) {
    EXPECT_EQ(page.apply.HotIconSize().cx, 78);
    EXPECT_EQ(page.apply.HotIconSize().cy, 24);
    EXPECT_EQ(page.apply.NormalIconSize().cx, 78);
    EXPECT_EQ(page.apply.ToolTip().Text(1), "Apply Settings");
    EXPECT_EQ(page.apply.SetIcons(9999, IDI_APPLY), 1);
    EXPECT_EQ(page.apply.CurrentIcon(false), nullptr);
    EXPECT_EQ(page.apply.SetIcons(IDI_APPLY_HOT, IDI_APPLY), 0);
    EXPECT_EQ(::GetWindowLongA(page.apply.Handle(), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
}

TEST_F(IconButtonTest, ShowsTheHotIconWhilePointedAtOrPressed) {
    CIconButton& apply = page.apply;
    HICON normal = apply.CurrentIcon(false);
    HICON hot = apply.CurrentIcon(true);
    ASSERT_NE(normal, hot);
    // without a normal icon the hot one is always shown
    EXPECT_EQ(page.browse.CurrentIcon(false), page.browse.CurrentIcon(true));

    MovePointerOnto(apply.Handle());
    EXPECT_TRUE(apply.IsHot());
    EXPECT_EQ(apply.CurrentIcon(false), hot);
    ::SendMessageA(apply.Handle(), WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(apply.IsHot());
    EXPECT_EQ(apply.CurrentIcon(false), normal);

    // deactivating the window, cancel mode and disabling end the hot state too
    const UINT cancels[] = {WM_ACTIVATE, WM_CANCELMODE, WM_ENABLE};
    for (UINT message : cancels) {
        MovePointerOnto(apply.Handle());
        ASSERT_TRUE(apply.IsHot());
        if (message == WM_ACTIVATE) ::SendMessageA(page.Handle(), WM_ACTIVATE, WA_INACTIVE, 0);
        else if (message == WM_ENABLE) ::EnableWindow(apply.Handle(), FALSE);
        else ::SendMessageA(apply.Handle(), message, 0, 0);
        EXPECT_FALSE(apply.IsHot()) << message;
        ::EnableWindow(apply.Handle(), TRUE);
    }
}

TEST_F(IconButtonTest, MovingToTheNextButtonCoolsTheFirst) {
    MovePointerOnto(page.apply.Handle());
    ASSERT_TRUE(page.apply.IsHot());
    MovePointerOnto(page.cancel.Handle());
    EXPECT_TRUE(page.cancel.IsHot());
    EXPECT_TRUE(PumpUntil([&] { return !page.apply.IsHot(); }));
}

TEST_F(IconButtonTest, PressedIconMovesOnePixelRightAndDown) {
    MovePointerOnto(page.apply.Handle());   // hot, not pressed: the same icon as pressed
    RECT client{};
    ::GetClientRect(page.apply.Handle(), &client);
    Canvas up(client.right, client.bottom);
    Canvas down(client.right, client.bottom);
    PaintButton(page.apply, up, 0);
    PaintButton(page.apply, down, ODS_SELECTED);
    int compared = 0;
    for (int y = 4; y < client.bottom - 4; ++y) {
        for (int x = 4; x < client.right - 4; ++x) {
            ASSERT_EQ(down.At(x + 1, y + 1), up.At(x, y)) << x << "," << y;
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
    // the icon is drawn on the page's own picture, not on a grey button face
    EXPECT_NE(up.At(0, 0), ::GetSysColor(COLOR_BTNFACE));
}

TEST_F(IconButtonTest, KeepsOwnerDrawnAsTheDefaultButton) {
    ::SendMessageA(page.apply.Handle(), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_TRUE(page.apply.IsDefault());
    EXPECT_EQ(::GetWindowLongA(page.apply.Handle(), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_TRUE(::SendMessageA(page.apply.Handle(), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
    ::SendMessageA(page.apply.Handle(), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    EXPECT_FALSE(page.apply.IsDefault());
    EXPECT_TRUE(::SendMessageA(page.apply.Handle(), WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON);
}

TEST_F(IconButtonTest, ClickReachesTheParentsTable) {
    ::SendMessageA(page.apply.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageA(page.apply.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(page.applyClicks, 1);
}

TEST_F(IconButtonTest, FlatCheckBoxPressedAndReleasedOutsideKeepsItsState) {
    CFlatCheckBox& option = page.option;
    testing_support::ParkPointer();   // the pointer is elsewhere when the timer looks
    ::SendMessageA(option.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    EXPECT_TRUE(option.IsPressed());
    ::SendMessageA(option.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(200, 200));
    EXPECT_EQ(option.Checked(), 0);
    EXPECT_TRUE(PumpUntil([&] { return !option.IsPressed(); }));
    EXPECT_EQ(option.Checked(), 0);

    // released inside it toggles, both ways
    for (int expected : {1, 0}) {
        ::SendMessageA(option.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        ::SendMessageA(option.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        EXPECT_EQ(option.Checked(), expected);
        EXPECT_FALSE(option.IsPressed());
    }
}

TEST_F(IconButtonTest, FlatCheckBoxDrawsItsBoxAndMark) {
    CFlatCheckBox& option = page.option;
    struct Case { int height; int top; int bottom; };
    const Case cases[] = {{10, 0, 9}, {13, 0, 12}, {20, 3, 15}};   // lower than 14: as high as the control
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        Canvas canvas(20, c.height, RGB(9, 9, 9));
        option.SetChecked(0);
        option.Paint(canvas.Dc(), {0, 0, 20, c.height}, false);
        EXPECT_EQ(canvas.At(0, c.top), 0x405B58u);
        EXPECT_EQ(canvas.At(12, c.bottom), 0x405B58u);
        EXPECT_EQ(canvas.At(6, c.top + 4), RGB(255, 255, 255));
        if (c.top > 0) {
            EXPECT_EQ(canvas.At(0, c.top - 1), RGB(9, 9, 9));
        }
    }
    // The mark: inside the box shrunk twice (2..11), m = 4; the middle polyline
    // passes (l+3, b-3) = (5, 8). Shown only when checked and enabled.
    struct MarkCase {
        int checked;
        bool disabled;
        COLORREF atMark;
    };
    const MarkCase marks[] = {
        {1, false, 0x405B58u},
        {0, false, RGB(255, 255, 255)},
        {1, true, RGB(255, 255, 255)},
        {0, true, RGB(255, 255, 255)},
    };
    for (const MarkCase& c : marks) {
        SCOPED_TRACE(::testing::Message() << "checked " << c.checked << ", disabled " << c.disabled);
        Canvas canvas(13, 13, RGB(9, 9, 9));
        option.SetChecked(c.checked);
        option.Paint(canvas.Dc(), {0, 0, 13, 13}, c.disabled);
        EXPECT_EQ(canvas.At(5, 8), c.atMark);
        EXPECT_EQ(canvas.At(0, 0), 0x405B58u);  // the box is drawn in every state
    }
}
