#include "settings/IgnoredItemsDialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Gdi.h"
#include "resource.h"
#include "settings/IgnoreList.h"

const framework::MessageEntry<CIgnoredItemsDialog> CIgnoredItemsDialog::kMessages[] = {
    {WM_COMMAND, IDC_IGNORED_TAKE_OFF, BN_CLICKED, &CIgnoredItemsDialog::OnTakeOff},
    {WM_COMMAND, IDCANCEL, BN_CLICKED, &CIgnoredItemsDialog::OnClose},
};

CIgnoredItemsDialog::CIgnoredItemsDialog(CIgnoreList& list) : CSkinDialog(IDD_IGNORED_ITEMS), list_(list) {}

bool CIgnoredItemsDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return framework::RouteMessage(this, kMessages, message, wParam, lParam, result) ||
           CSkinDialog::OnMessage(message, wParam, lParam, result);
}

BOOL CIgnoredItemsDialog::OnInitDialog() {
    // The picture first: the buttons copy their background from it.
    SetBackgroundPicture(IDR_JPG_IGNORED);
    EnableDragAnywhere(true);
    // No caption bar, but a name for the task switcher and accessibility tools.
    ::SetWindowTextA(Handle(), kIgnoredItemsTitle);

    takeOff_.Attach(Handle(), IDC_IGNORED_TAKE_OFF);
    takeOff_.SetTooltipText("Scan for the selected items again");
    takeOff_.SetIcons(IDI_TAKE_OFF_HOT, IDI_TAKE_OFF);
    close_.Attach(Handle(), IDCANCEL);
    close_.SetTooltipText("Close");
    close_.SetIcons(IDI_CLOSE_HOT, IDI_CLOSE);

    // The category column: wide enough for "RegValue" in the template's font.
    const int tabStop = 40;
    ::SendMessageA(Item(IDC_IGNORED_LIST), LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
    list_.Load();
    FillLines();
    return TRUE;
}

int CIgnoredItemsDialog::LineCount() const {
    return static_cast<int>(::SendMessageA(Item(IDC_IGNORED_LIST), LB_GETCOUNT, 0, 0));
}

void CIgnoredItemsDialog::FillLines() {
    const HWND box = Item(IDC_IGNORED_LIST);
    ::SendMessageA(box, WM_SETREDRAW, FALSE, 0);
    ::SendMessageA(box, LB_RESETCONTENT, 0, 0);
    int widest = 0;
    {
        platform::WindowDc dc(box);
        platform::SelectGuard select(dc.Get(), reinterpret_cast<HFONT>(::SendMessageA(box, WM_GETFONT, 0, 0)));
        for (const IgnoredEntry& entry : list_.Entries()) {
            const std::string line = IgnoredEntryText(entry);
            ::SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
            const DWORD extent = ::GetTabbedTextExtentA(dc.Get(), line.c_str(), static_cast<int>(line.size()), 0, nullptr);
            widest = std::max(widest, static_cast<int>(LOWORD(extent)) + 80);
        }
    }
    // Long paths can be scrolled to sideways.
    ::SendMessageA(box, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest), 0);
    ::SendMessageA(box, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(box, nullptr, TRUE);
}

// Without a selection the button does nothing (it stays enabled: a disabled
// picture button would show as a blank face).
void CIgnoredItemsDialog::OnTakeOff() {
    const HWND box = Item(IDC_IGNORED_LIST);
    const LRESULT count = ::SendMessageA(box, LB_GETSELCOUNT, 0, 0);
    if (count <= 0) return;
    std::vector<int> selected(static_cast<std::size_t>(count));
    const LRESULT got = ::SendMessageA(box, LB_GETSELITEMS, static_cast<WPARAM>(count),
                                       reinterpret_cast<LPARAM>(selected.data()));
    if (got <= 0) return;
    selected.resize(static_cast<std::size_t>(got));
    std::vector<std::size_t> indices(selected.begin(), selected.end());
    list_.Remove(indices);
    FillLines();
}

void CIgnoredItemsDialog::OnClose() { EndDialog(IDCANCEL); }
