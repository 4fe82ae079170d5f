// The splash window: shown with its picture, dragged by any point, and gone
// with OK once its time is up.

#include <windows.h>

#include <gtest/gtest.h>

#include "app/SplashWindow.h"

namespace {

constexpr UINT_PTR kBackstopTimer = 1;
constexpr INT_PTR kTimedOut = 99;

// Notes what the running splash looked like when its timer fired; a splash
// that doesn't close by itself is ended by a backstop, so the test fails
// instead of waiting for ever.
class WatchedSplash : public CSplashWindow {
public:
    using CSplashWindow::CSplashWindow;
    bool visibleWhenTimeWasUp = false;
    LRESULT hitTest = HTNOWHERE;

protected:
    BOOL OnInitDialog() override {
        ::SetTimer(Handle(), kBackstopTimer, 10000, nullptr);
        return CSplashWindow::OnInitDialog();
    }
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (message == WM_TIMER && wParam == kBackstopTimer) {
            EndDialog(kTimedOut);
            return true;
        }
        if (message == WM_TIMER && wParam == kTimerId) {
            visibleWhenTimeWasUp = ::IsWindowVisible(Handle()) != FALSE;
            RECT rect{};
            ::GetWindowRect(Handle(), &rect);
            hitTest = ::SendMessageA(Handle(), WM_NCHITTEST, 0, MAKELPARAM(rect.left + 20, rect.bottom - 20));
        }
        return CSplashWindow::OnMessage(message, wParam, lParam, result);
    }
};

}  // namespace

TEST(SplashWindow, ShowsItsPictureAndClosesWithOkWhenItsTimeIsUp) {
    WatchedSplash splash(50);
    EXPECT_EQ(splash.DoModal(nullptr), IDOK);
    EXPECT_EQ(splash.Handle(), nullptr);
    EXPECT_TRUE(splash.visibleWhenTimeWasUp);
    EXPECT_EQ(splash.hitTest, HTCAPTION);
    EXPECT_EQ(splash.BackgroundSize().cx, 415);
    EXPECT_EQ(splash.BackgroundSize().cy, 215);
}
