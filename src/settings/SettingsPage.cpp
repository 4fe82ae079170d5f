#include "settings/SettingsPage.h"

#include <commdlg.h>

#include <iterator>
#include <vector>

#include "framework/Product.h"
#include "framework/Prompt.h"
#include "resource.h"
#include "settings/SettingsStore.h"

namespace {

// Colours of the page's controls (0x00BBGGRR).
constexpr COLORREF kCheckColor = 0x405B58;
constexpr COLORREF kEditOuterFrame = 0xCEDEDD;
constexpr COLORREF kEditInnerFrame = 0x405B58;
constexpr COLORREF kEditBackground = 0xFFFFFF;
constexpr COLORREF kEditText = 0x3E5654;

// The option check boxes in the order of CSettingsPage::options_.
constexpr int kOptionIds[4] = {IDC_START_WITH_WINDOWS, IDC_SCAN_ON_START, IDC_REMOVE_AFTER_SCAN, IDC_KEEP_LOG};

}  // namespace

const framework::MessageEntry<CSettingsPage> CSettingsPage::kMessages[] = {
    {WM_COMMAND, IDC_BROWSE_DATABASE, BN_CLICKED, &CSettingsPage::OnBrowse},
    {WM_COMMAND, IDC_APPLY, BN_CLICKED, &CSettingsPage::OnApply},
    {WM_COMMAND, IDC_CANCEL_CHANGES, BN_CLICKED, &CSettingsPage::OnLeave},
    {WM_COMMAND, IDC_BACK_PREVIOUS, BN_CLICKED, &CSettingsPage::OnLeave},
    {WM_COMMAND, IDCANCEL, BN_CLICKED, &CSettingsPage::OnLeave},
};

CSettingsPage::CSettingsPage(CSettingsStore& store, HWND owner)
    : CSkinDialog(IDD_SETTINGS_PAGE),
      store_(store),
      owner_(owner),
      options_{{kCheckColor, kCheckColor}, {kCheckColor, kCheckColor}, {kCheckColor, kCheckColor},
               {kCheckColor, kCheckColor}},
      pathEdit_(kEditOuterFrame, kEditInnerFrame, kEditBackground, kEditText, "Arial", 13) {}

bool CSettingsPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return framework::RouteMessage(this, kMessages, message, wParam, lParam, result) ||
           CSkinDialog::OnMessage(message, wParam, lParam, result);
}

BOOL CSettingsPage::OnInitDialog() {
    SetBackgroundPicture(IDR_JPG_SETTINGS);
    for (std::size_t i = 0; i < std::size(options_); ++i) options_[i].Attach(Handle(), kOptionIds[i]);
    pathEdit_.Attach(Handle(), IDC_DATABASE_PATH);

    const struct {
        CIconButton& button;
        int id;
        const char* tip;
        int hotIcon;
        int normalIcon;
    } buttons[] = {
        {browse_, IDC_BROWSE_DATABASE, "Browse for Database file...", IDI_BROWSE_HOT, 0},
        {apply_, IDC_APPLY, "Apply Settings", IDI_APPLY_HOT, IDI_APPLY},
        {cancel_, IDC_CANCEL_CHANGES, "Cancel Changes", IDI_CANCEL_CHANGES_HOT, IDI_CANCEL_CHANGES},
        {back_, IDC_BACK_PREVIOUS, "Back to previous screen", IDI_BACK_PREVIOUS_HOT, IDI_BACK_PREVIOUS},
    };
    for (const auto& b : buttons) {
        b.button.Attach(Handle(), b.id);
        b.button.SetIcons(b.hotIcon, b.normalIcon);
        b.button.SetTooltipText(b.tip, true);
    }
    pathEdit_.SetTooltipText((std::string(kProductName) + " Spyware Database file").c_str());

    ReloadFromStore();
    return TRUE;
}

void CSettingsPage::ReloadFromStore() {
    const bool flags[4] = {store_.startWithWindows, store_.scanOnStart, store_.removeAfterScan, store_.keepLog};
    for (std::size_t i = 0; i < std::size(options_); ++i) options_[i].SetChecked(flags[i] ? 1 : 0);
    path_ = store_.databasePath;
    PushPath();
}

void CSettingsPage::DatabasePathChanged() {
    path_ = store_.databasePath;
    PushPath();
}

int CSettingsPage::OptionChecked(int controlId) const {
    for (std::size_t i = 0; i < std::size(options_); ++i) {
        if (kOptionIds[i] == controlId) return options_[i].Checked();
    }
    return 0;
}

std::string CSettingsPage::PathText() const {
    const HWND edit = Item(IDC_DATABASE_PATH);
    if (!edit) return path_;
    std::vector<char> text(static_cast<std::size_t>(::GetWindowTextLengthA(edit)) + 1, '\0');
    const int length = ::GetWindowTextA(edit, text.data(), static_cast<int>(text.size()));
    return std::string(text.data(), static_cast<std::size_t>(length > 0 ? length : 0));
}

void CSettingsPage::PullPath() { path_ = PathText(); }

void CSettingsPage::PushPath() {
    if (Handle()) ::SetDlgItemTextA(Handle(), IDC_DATABASE_PATH, path_.c_str());
}

void CSettingsPage::PostClosed() const {
    const HWND owner = owner_ ? owner_ : ::GetAncestor(Handle(), GA_ROOT);
    ::PostMessageA(owner, UM_SETTINGS_CLOSED, 0, 0);
}

void CSettingsPage::OnBrowse() {
    PullPath();
    framework::FileDialogRequest request;
    request.owner = Handle();
    request.filter = kBrowseFilter;
    request.initialFile = path_;
    request.flags = OFN_FILEMUSTEXIST;
    std::string chosen;
    if (!framework::Prompt().OpenFile(request, chosen)) return;
    path_ = chosen;
    PushPath();
}

void CSettingsPage::OnApply() {
    PullPath();
    store_.startWithWindows = options_[0].Checked() != 0;
    store_.scanOnStart = options_[1].Checked() != 0;
    store_.removeAfterScan = options_[2].Checked() != 0;
    store_.keepLog = options_[3].Checked() != 0;
    store_.databasePath = path_;
    store_.SaveSettings();
    PostClosed();
}

void CSettingsPage::OnLeave() { PostClosed(); }
