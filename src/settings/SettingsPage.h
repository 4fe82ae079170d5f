#pragma once
// The page on which the user changes the settings: the four options and the
// threat database path, with a browse button. It edits copies of the
// settings; only "Apply Settings" writes them into the store and the
// registry. Every way of leaving the page (Apply, Cancel, Back, IDCANCEL) posts
// UM_SETTINGS_CLOSED (below) to the owner, which hides the page
// and calls ReloadFromStore, so unapplied edits are dropped.
//
// The main window creates it once, in its dialog initialisation, as a hidden
// child at the top-left corner of its page frame:
//
//   settingsPage_ = std::make_unique<CSettingsPage>(settings_, Handle());
//   settingsPage_->Create(Item(IDC_PAGE_FRAME));
//
// and calls ReloadFromStore every time it shows or hides the page.

#include <windows.h>

#include <string>

#include "controls/ColorEdit.h"
#include "controls/IconButton.h"
#include "controls/SkinDialog.h"

class CSettingsStore;

// Posted by the page to its owner when the page was left by Apply, Cancel,
// Back or the cancel command; the owner hides it. wParam and lParam are 0.
// WM_USER + 13, fixed: the scan's messages (scan/ScanMessages.h) keep clear
// of it.
inline constexpr unsigned UM_SETTINGS_CLOSED = 0x040D;

class CSettingsPage : public CSkinDialog {
public:
    // `store` must outlive the page. `owner` receives UM_SETTINGS_CLOSED; when
    // it is null the message goes to the page's top-level window.
    CSettingsPage(CSettingsStore& store, HWND owner);

    // Create(parentFrame), inherited, makes the window: hidden, as its
    // template says, at the top-left corner of `parentFrame`.

    // Shows the stored state: the four flags and databasePath go into the
    // check boxes and the path field.
    void ReloadFromStore();

    // The store's database path changed behind the page (an update put a
    // new database elsewhere): the path field shows it, so that Apply keeps
    // it; the other edits on the page stay as they are.
    void DatabasePathChanged();

    // What the page shows now (including edits not yet applied).
    int OptionChecked(int controlId) const;
    std::string PathText() const;

    // Filter of the browse dialog: one entry, labelled as all files, showing
    // the database files.
    static constexpr const char* kBrowseFilter = "All Files(*.*)|*.db||";

protected:
    BOOL OnInitDialog() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void OnBrowse();
    void OnApply();
    void OnLeave();

    // The path field's text into path_, and back.
    void PullPath();
    void PushPath();
    void PostClosed() const;

    static const framework::MessageEntry<CSettingsPage> kMessages[];

    CSettingsStore& store_;
    HWND owner_;
    CFlatCheckBox options_[4];  // 1021 to 1024: startWithWindows, scanOnStart, removeAfterScan, keepLog
    CColorEdit pathEdit_;
    std::string path_;
    CIconButton back_;
    CIconButton cancel_;
    CIconButton apply_;
    CIconButton browse_;
};
