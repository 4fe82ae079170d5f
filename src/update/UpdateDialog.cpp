#include "update/UpdateDialog.h"

#include <process.h>

#include "framework/Prompt.h"
#include "platform/Registry.h"
#include "resource.h"
#include "update/DatabaseUpdate.h"

namespace {

constexpr COLORREF kMessageBackground = 0xC3D3D2;
constexpr COLORREF kMessageText = 0x000000;
constexpr int kMessageFontHeight = 20;

}  // namespace

const framework::MessageEntry<CUpdateDialog> CUpdateDialog::kMessages[] = {
    {WM_TIMER, &CUpdateDialog::OnTimer},
    {UM_UPDATE_STATUS, &CUpdateDialog::OnWorkerStatus},
    {UM_UPDATE_QUESTION, &CUpdateDialog::OnWorkerQuestion},
    {UM_UPDATE_DONE, &CUpdateDialog::OnWorkerDone},
};

CUpdateDialog::CUpdateDialog(std::string currentDatabasePath)
    : CUpdateDialog(std::move(currentDatabasePath), UpdatePageAddress(), platform::GetModuleFolder(false)) {}

CUpdateDialog::CUpdateDialog(std::string currentDatabasePath, std::string pageAddress, std::string programFolder)
    : CSkinDialog(IDD_UPDATE),
      currentDatabasePath_(std::move(currentDatabasePath)),
      pageAddress_(std::move(pageAddress)),
      programFolder_(std::move(programFolder)),
      message_(kMessageBackground, kMessageText, kMessageFontHeight) {}

CUpdateDialog::~CUpdateDialog() {
    // Only when the window went away under a running update: its messages to
    // the window now fail at once, and its network waits are bounded.
    if (worker_) ::WaitForSingleObject(worker_.Get(), INFINITE);
}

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
}

bool CUpdateDialog::RunUpdate(HWND window, std::string& installedPath) const {
    UpdateCallbacks callbacks;
    callbacks.showStatus = [window](const std::string& text) {
        ::SendMessageA(window, UM_UPDATE_STATUS, 0, reinterpret_cast<LPARAM>(text.c_str()));
    };
    callbacks.pause = [](int ms) { ::Sleep(static_cast<DWORD>(ms)); };
    callbacks.askYesNo = [window](const std::string& text, const std::string& caption, unsigned style) {
        Question question{text, caption, style};
        return ::SendMessageA(window, UM_UPDATE_QUESTION, 0, reinterpret_cast<LPARAM>(&question)) == IDYES;
    };
    CDatabaseUpdate update(currentDatabasePath_, programFolder_, std::move(callbacks));
    update.networkTimeoutMs = networkTimeoutMs;
    const bool installed = update.Run(pageAddress_);
    if (installed) installedPath = update.targetPath;
    return installed;
}

unsigned __stdcall CUpdateDialog::WorkerProc(void* parameter) {
    auto* self = static_cast<CUpdateDialog*>(parameter);
    const HWND window = self->Handle();
    const bool installed = self->RunUpdate(window, self->workerTarget_);
    ::PostMessageA(window, UM_UPDATE_DONE, installed ? 1 : 0, 0);
    return 0;
}

LRESULT CUpdateDialog::OnTimer(WPARAM wParam, LPARAM) {
    if (wParam != kStartTimer) {
        PassToDefault();
        return 0;
    }
    ::KillTimer(Handle(), kStartTimer);
    if (worker_) return 0;

    workerTarget_.clear();
    worker_.Reset(reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, &CUpdateDialog::WorkerProc, this, 0, nullptr)));
    if (!worker_) {
        // No thread to be had: the update runs here, its waits still bounded.
        std::string installedPath;
        const bool installed = RunUpdate(Handle(), installedPath);
        if (installed) targetPath = installedPath;
        EndDialog(installed ? IDOK : IDCANCEL);
    }
    return 0;
}

LRESULT CUpdateDialog::OnWorkerStatus(WPARAM, LPARAM lParam) {
    ShowStatus(reinterpret_cast<const char*>(lParam));
    return 0;
}

LRESULT CUpdateDialog::OnWorkerQuestion(WPARAM, LPARAM lParam) {
    const auto* question = reinterpret_cast<const Question*>(lParam);
    return framework::Prompt().MessageBox(nullptr, question->text, question->caption, question->style);
}

LRESULT CUpdateDialog::OnWorkerDone(WPARAM wParam, LPARAM) {
    if (!worker_) return 0;
    ::WaitForSingleObject(worker_.Get(), INFINITE);  // it has posted this as its last act
    worker_.Reset();
    const bool installed = wParam != 0;
    if (installed) targetPath = workerTarget_;
    EndDialog(installed ? IDOK : IDCANCEL);
    return 0;
}
