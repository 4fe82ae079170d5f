#pragma once
// The tree of scan targets on the main window: one item below My Computer for
// each phase the phase table (ScanPhases.h) gives a tick (memory, registry,
// cookies, drives), and below the drives one item per fixed drive;
// CollectChoices turns the ticks into the scan choices that the scan thread
// and the phase chaining read.
// Clicking an item's icon, label or check box checks or unchecks its whole
// branch and keeps the ancestors consistent; keyboard toggles stay the
// tree's own and change only the item itself.

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "framework/Control.h"
#include "framework/MessageTable.h"
#include "platform/Gdi.h"
#include "scan/ScanChoices.h"
#include "scan/ScanPhases.h"

class CScanTargetTree : public framework::CControl {
public:
    // Background colour of the tree: red 221, green 222, blue 206.
    static constexpr COLORREF kBackground = RGB(221, 222, 206);

    // Creates the image list and the items: My Computer with the phases'
    // ticks in table order (Scan Memory, Scan Registry and Scan Cookies
    // checked), and below the drive phase's (Scan Drives) one unchecked item
    // per fixed drive. Call once, after attaching.
    void FillTree();
    // Sets `choices` from the current check marks.
    void CollectChoices();

    bool IsChecked(HTREEITEM item) const;
    std::string ItemText(HTREEITEM item) const;

    // The item that ticks the phase `startMessage` starts; null for a phase
    // without one (or before FillTree).
    HTREEITEM ItemOf(unsigned startMessage) const;

    ScanChoices choices;
    HTREEITEM rootItem = nullptr;

private:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    LRESULT OnLeftButtonDown(WPARAM wParam, LPARAM lParam);

    // `data` is the item's data: for a drive item, its index in driveRoots_.
    HTREEITEM Insert(HTREEITEM parent, const std::string& text, int image, bool checked = false, LPARAM data = 0);
    // The root ("C:\") a drive item stands for; "" for any other item.
    std::string DriveRootOf(HTREEITEM item) const;
    void SetChecked(HTREEITEM item, bool checked);
    void SetBranch(HTREEITEM item, bool checked);
    bool AllDescendantsChecked(HTREEITEM item) const;
    // Checks the item's branch; each ancestor is checked once its whole branch is.
    void Check(HTREEITEM item);
    // Unchecks the item's branch and every ancestor.
    void Uncheck(HTREEITEM item);

    // The drive phase's item, which holds the drive items.
    HTREEITEM DrivesItem() const;

    platform::UniqueImageList images_;
    // Per row of kPhases: its tick's item, or null.
    HTREEITEM phaseItems_[kPhaseCount] = {};
    // The roots of the drive items, in the order FillTree inserted them.
    std::vector<std::string> driveRoots_;

    static const framework::MessageEntry<CScanTargetTree> kMessages[];
};
