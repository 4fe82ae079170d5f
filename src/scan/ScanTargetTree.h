#pragma once
// The tree of scan targets on the main window: the user ticks the registry,
// the cookies, the memory item and the fixed drives; CollectChoices turns the
// ticks into the scan choices the scan thread and the results page read.
// Clicking an item's icon, label or check box checks or unchecks its whole
// branch and keeps the ancestors consistent; keyboard toggles stay the
// tree's own and change only the item itself.

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "framework/Control.h"
#include "framework/MessageTable.h"
#include "platform/Gdi.h"
#include "scan/ScanChoices.h"

class CScanTargetTree : public framework::CControl {
public:
    // Background colour of the tree: red 221, green 222, blue 206.
    static constexpr COLORREF kBackground = RGB(221, 222, 206);

    // Creates the image list and the items: My Computer with Scan Memory,
    // Scan Registry and Scan Cookies checked, Scan Drives with one unchecked
    // item per fixed drive. Call once, after attaching.
    void FillTree();
    // Sets `choices` from the current check marks.
    void CollectChoices();

    bool IsChecked(HTREEITEM item) const;
    std::string ItemText(HTREEITEM item) const;

    ScanChoices choices;
    HTREEITEM rootItem = nullptr;
    HTREEITEM registryItem = nullptr;
    HTREEITEM cookiesItem = nullptr;
    HTREEITEM drivesItem = nullptr;
    HTREEITEM memoryItem = nullptr;

private:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    LRESULT OnLeftButtonDown(WPARAM wParam, LPARAM lParam);

    HTREEITEM Insert(HTREEITEM parent, const std::string& text, int image, bool checked = false);
    void SetChecked(HTREEITEM item, bool checked);
    void SetBranch(HTREEITEM item, bool checked);
    bool AllDescendantsChecked(HTREEITEM item) const;
    // Checks the item's branch; each ancestor is checked once its whole branch is.
    void Check(HTREEITEM item);
    // Unchecks the item's branch and every ancestor.
    void Uncheck(HTREEITEM item);

    platform::UniqueImageList images_;

    static const framework::MessageEntry<CScanTargetTree> kMessages[];
};
