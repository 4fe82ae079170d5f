#include "app/SplashWindow.h"

#include "resource.h"

const framework::MessageEntry<CSplashWindow> CSplashWindow::kMessages[] = {
    {WM_TIMER, &CSplashWindow::OnTimer},
};

CSplashWindow::CSplashWindow(UINT showMilliseconds) : CSkinDialog(IDD_SPLASH), showMilliseconds_(showMilliseconds) {}

bool CSplashWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return framework::RouteMessage(this, kMessages, message, wParam, lParam, result) ||
           CSkinDialog::OnMessage(message, wParam, lParam, result);
}

BOOL CSplashWindow::OnInitDialog() {
    SetBackgroundPicture(IDR_JPG_SPLASH);   // without it the splash is plain; nothing to report
    EnableDragAnywhere(true);
    // Without its timer the splash would never close: then it is skipped.
    if (!::SetTimer(Handle(), kTimerId, showMilliseconds_, nullptr)) EndDialog(IDOK);
    return TRUE;
}

LRESULT CSplashWindow::OnTimer(WPARAM wParam, LPARAM) {
    if (wParam != kTimerId) {
        PassToDefault();
        return 0;
    }
    ::KillTimer(Handle(), kTimerId);
    EndDialog(IDOK);
    return 0;
}
