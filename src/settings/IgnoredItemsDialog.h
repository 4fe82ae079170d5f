#pragma once
// "Ignored Items...": the findings the user has taken out of every scan, one
// line each (category, then value), and a button that takes the selected
// lines off the list, so the next scan reports those items again. Run
// modally from the main window's system menu; it ends with IDCANCEL (the
// Close button, Esc) and can be dragged by any point.
//
//   CIgnoreList ignored(settings_.registryKey);
//   CIgnoredItemsDialog dialog(ignored);
//   dialog.DoModal(Handle());

#include <windows.h>

#include "controls/IconButton.h"
#include "controls/SkinDialog.h"

class CIgnoreList;

// The dialog's window text.
inline constexpr char kIgnoredItemsTitle[] = "Ignored Items";

class CIgnoredItemsDialog : public CSkinDialog {
public:
    // `list` must outlive the dialog; it is loaded afresh when the window
    // opens and written to when lines are taken off.
    explicit CIgnoredItemsDialog(CIgnoreList& list);

    // How many lines the list box shows: one per entry, its category, a TAB
    // and its value.
    int LineCount() const;

protected:
    BOOL OnInitDialog() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void OnTakeOff();
    void OnClose();
    // Fills the list box from the list.
    void FillLines();

    static const framework::MessageEntry<CIgnoredItemsDialog> kMessages[];

    CIgnoreList& list_;
    CIconButton takeOff_;
    CIconButton close_;
};
