// The picture-backed dialog base: decoding the program's JPG pictures, tiling
// the background, replacing it, and dragging by any point.

#include <windows.h>
#include <ocidl.h>

#include <gtest/gtest.h>

#include "controls/SkinDialog.h"
#include "resource.h"
#include "support/Pump.h"
#include "support/TestWindows.h"

using testing_support::Canvas;
using testing_support::HostWindow;

namespace {

// The settings page's template: a child dialog with a background.
class SkinPage : public CSkinDialog {
public:
    SkinPage() : CSkinDialog(IDD_SETTINGS_PAGE) {}
    using CSkinDialog::EnableDragAnywhere;
};

// A bitmap of `width` x `height` in `fill`, with a marker pixel at (0, 0).
HBITMAP MakeTile(int width, int height, COLORREF fill, COLORREF marker) {
    HDC screen = ::GetDC(nullptr);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    HDC dc = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    platform::FillSolid(dc, all, fill);
    ::SetPixel(dc, 0, 0, marker);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return bitmap;
}

}  // namespace

TEST(ResourcePicture, EveryBackgroundDecodesAtItsSize) {
    struct Case { int id; LONG width; LONG height; };
    const Case cases[] = {{IDR_JPG_MAIN, 680, 400}, {IDR_JPG_SPLASH, 415, 215}, {IDR_JPG_SETTINGS, 414, 255},
                          {IDR_JPG_ABOUT, 414, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        IPicture* picture = nullptr;
        ASSERT_EQ(LoadResourcePicture(RT_JPG_NAME, c.id, &picture), S_OK);
        ASSERT_NE(picture, nullptr);
        picture->Release();
        platform::UniqueBitmap bitmap(LoadResourceBitmap(c.id));
        ASSERT_TRUE(bitmap);
        BITMAP info{};
        ASSERT_NE(::GetObjectA(bitmap.Get(), sizeof(info), &info), 0);
        EXPECT_EQ(info.bmWidth, c.width);
        EXPECT_EQ(info.bmHeight, c.height);
    }
}

TEST(ResourcePicture, MissingOrBadRequestsFail) {
    IPicture* picture = reinterpret_cast<IPicture*>(1);
    EXPECT_EQ(LoadResourcePicture(RT_JPG_NAME, 0, &picture), E_INVALIDARG);
    EXPECT_EQ(LoadResourcePicture(RT_JPG_NAME, IDR_JPG_MAIN, nullptr), E_INVALIDARG);
    EXPECT_EQ(LoadResourcePicture(RT_JPG_NAME, 9999, &picture), E_FAIL);
    EXPECT_EQ(picture, nullptr);
    // a resource that is no JPEG: the program icon's bytes under another type
    EXPECT_EQ(LoadResourcePicture(MAKEINTRESOURCEA(3), 1, &picture), E_FAIL);
    EXPECT_EQ(LoadResourceBitmap(9999), nullptr);
}

TEST(SkinBackground, TilesFromTheTopLeftAndClipsAtTheEdges) {
    HostWindow host;
    SkinPage page;
    ASSERT_TRUE(page.Create(host.Get()));
    ::SetWindowPos(page.Handle(), nullptr, 0, 0, 25, 17, SWP_NOZORDER | SWP_NOACTIVATE);
    const COLORREF fill = RGB(0, 0, 200);
    const COLORREF marker = RGB(250, 0, 0);
    ASSERT_EQ(page.SetBackgroundBitmap(MakeTile(10, 7, fill, marker)), 0);
    EXPECT_EQ(page.BackgroundSize().cx, 10);
    EXPECT_EQ(page.BackgroundSize().cy, 7);

    Canvas canvas(25, 17);
    ::SendMessageA(page.Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.Dc()), 0);
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 25; ++x) {
            const bool tileCorner = x % 10 == 0 && y % 7 == 0;
            ASSERT_EQ(canvas.At(x, y), tileCorner ? marker : fill) << x << "," << y;
        }
    }
}

TEST(SkinBackground, ReplacingFreesAndNullRestoresThePlainDialog) {
    HostWindow host;
    SkinPage page;
    ASSERT_TRUE(page.Create(host.Get()));
    HBITMAP first = MakeTile(4, 4, RGB(0, 200, 0), RGB(0, 200, 0));
    ASSERT_EQ(page.SetBackgroundBitmap(first), 0);
    ASSERT_EQ(page.SetBackgroundBitmap(MakeTile(4, 4, RGB(0, 0, 200), RGB(0, 0, 200))), 0);
    BITMAP info{};
    EXPECT_EQ(::GetObjectA(first, sizeof(info), &info), 0) << "the replaced bitmap is released";

    EXPECT_EQ(page.SetBackgroundBitmap(nullptr), 0);
    Canvas canvas(8, 8);
    ::SendMessageA(page.Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.Dc()), 0);
    EXPECT_EQ(canvas.At(5, 5), ::GetSysColor(COLOR_BTNFACE));

    // a handle whose size can't be read is refused and released
    HBITMAP gone = MakeTile(2, 2, 0, 0);
    ::DeleteObject(gone);
    EXPECT_EQ(page.SetBackgroundBitmap(gone), 1);
    EXPECT_EQ(page.BackgroundBitmap(), nullptr);
}

TEST(SkinBackground, ResizingRepaintsTheWholeWindow) {
    HostWindow host;
    SkinPage page;
    ASSERT_TRUE(testing_support::OpenIn(page, host));
    page.SetBackgroundPicture(IDR_JPG_SETTINGS);
    testing_support::PumpPending();
    ASSERT_TRUE(::GetUpdateRect(page.Handle(), nullptr, FALSE) == FALSE);
    ::SetWindowPos(page.Handle(), nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    RECT dirty{};
    ASSERT_TRUE(::GetUpdateRect(page.Handle(), &dirty, FALSE));
    RECT client{};
    ::GetClientRect(page.Handle(), &client);
    EXPECT_TRUE(::EqualRect(&dirty, &client));
}

TEST(SkinBackground, DragAnywhereAnswersCaptionEverywhere) {
    HostWindow host;
    SkinPage page;
    ASSERT_TRUE(testing_support::OpenIn(page, host));
    RECT window{};
    ::GetWindowRect(page.Handle(), &window);
    const LPARAM inside = MAKELPARAM(window.left + 3, window.top + 3);
    EXPECT_EQ(::SendMessageA(page.Handle(), WM_NCHITTEST, 0, inside), HTCLIENT);
    page.EnableDragAnywhere(true);
    EXPECT_EQ(::SendMessageA(page.Handle(), WM_NCHITTEST, 0, inside), HTCAPTION);
}
