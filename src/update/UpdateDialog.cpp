#include "update/UpdateDialog.h"

#include "framework/Prompt.h"
#include "platform/Registry.h"
#include "resource.h"
#include "update/DatabaseUpdate.h"

namespace {

constexpr COLORREF kMessageBackground = 0xC3D3D2;
constexpr COLORREF kMessageText = 0x000000;
constexpr int kMessageFontHeight = 20;

// Handles the paint requests of this thread's windows and nothing else: no
// input, timer or command reaches a window while the update is between its
// steps. Under Wine this also hands what was drawn to the display, which a
// blocked thread would otherwise keep back.
void PaintPending() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) ::DispatchMessageA(&msg);
}

// Keeps the last status up for `ms` milliseconds, the window drawn but not
// taking input.
void PauseDrawn(int ms) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        PaintPending();
        const DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= static_cast<DWORD>(ms)) return;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(ms) - elapsed, QS_PAINT);
    }
}

}  // namespace

const framework::MessageEntry<CUpdateDialog> CUpdateDialog::kMessages[] = {
    {WM_TIMER, &CUpdateDialog::OnTimer},
};

CUpdateDialog::CUpdateDialog(std::string currentDatabasePath)
    : CUpdateDialog(std::move(currentDatabasePath), UpdatePageAddress(), platform::GetModuleFolder(false)) {}

CUpdateDialog::CUpdateDialog(std::string currentDatabasePath, std::string pageAddress, std::string programFolder)
    : CSkinDialog(IDD_UPDATE),
      currentDatabasePath_(std::move(currentDatabasePath)),
      pageAddress_(std::move(pageAddress)),
      programFolder_(std::move(programFolder)),
      message_(kMessageBackground, kMessageText, kMessageFontHeight) {}

bool CUpdateDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return framework::RouteMessage(this, kMessages, message, wParam, lParam, result) ||
           CSkinDialog::OnMessage(message, wParam, lParam, result);
}

BOOL CUpdateDialog::OnInitDialog() {
    EnableDragAnywhere(true);
    message_.Attach(Handle(), IDC_UPDATE_MESSAGE);
    targetPath.clear();
    ::SetDlgItemTextA(Handle(), IDC_UPDATE_MESSAGE, kUpdateCheckingText);
    ::SetTimer(Handle(), kStartTimer, kStartDelayMs, nullptr);
    return TRUE;
}

void CUpdateDialog::ShowStatus(const std::string& text) {
    ::SetDlgItemTextA(Handle(), IDC_UPDATE_MESSAGE, text.c_str());
    ::UpdateWindow(message_.Handle());
    PaintPending();
}

LRESULT CUpdateDialog::OnTimer(WPARAM wParam, LPARAM) {
    if (wParam != kStartTimer) {
        PassToDefault();
        return 0;
    }
    ::KillTimer(Handle(), kStartTimer);

    UpdateCallbacks callbacks;
    callbacks.showStatus = [this](const std::string& text) { ShowStatus(text); };
    callbacks.pause = &PauseDrawn;
    callbacks.askYesNo = [](const std::string& text, const std::string& caption, unsigned style) {
        return framework::Prompt().MessageBox(nullptr, text, caption, style) == IDYES;
    };
    CDatabaseUpdate update(currentDatabasePath_, programFolder_, std::move(callbacks));
    const bool installed = update.Run(pageAddress_);
    if (installed) targetPath = update.targetPath;
    EndDialog(installed ? IDOK : IDCANCEL);
    return 0;
}
