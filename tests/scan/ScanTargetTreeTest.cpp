#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <vector>

#include "framework/Dialog.h"
#include "resource.h"
#include "scan/ScanTargetTree.h"
#include "support/Scratch.h"
#include "support/ScratchDrive.h"
#include "support/TestWindows.h"

using testing_support::HostWindow;
using testing_support::PumpPending;

namespace {

// The main window's template holds the tree; nothing else of it is used here.
class TreeHost : public framework::CDialog {
public:
    TreeHost() : CDialog(IDD_MAIN) {}
    CScanTargetTree tree;

private:
    BOOL OnInitDialog() override {
        tree.Attach(Handle(), IDC_TARGET_TREE);
        tree.FillTree();
        return TRUE;
    }
};

struct TreeFixture {
    HostWindow host{900, 600};
    TreeHost dialog;
    TreeFixture() { testing_support::OpenIn(dialog, host); }
    CScanTargetTree& Tree() { return dialog.tree; }

    std::vector<HTREEITEM> Drives() {
        std::vector<HTREEITEM> drives;
        for (HTREEITEM d = TreeView_GetChild(Tree().Handle(), Tree().ItemOf(UM_SCAN_DRIVES)); d; d = TreeView_GetNextSibling(Tree().Handle(), d)) {
            drives.push_back(d);
        }
        return drives;
    }
    std::vector<HTREEITEM> AllItems() {
        std::vector<HTREEITEM> all{Tree().rootItem, Tree().ItemOf(UM_SCAN_MEMORY), Tree().ItemOf(UM_SCAN_REGISTRY), Tree().ItemOf(UM_SCAN_COOKIES),
                                   Tree().ItemOf(UM_SCAN_DRIVES)};
        for (HTREEITEM d : Drives()) all.push_back(d);
        return all;
    }
    std::vector<bool> Marks() {
        std::vector<bool> marks;
        for (HTREEITEM item : AllItems()) marks.push_back(Tree().IsChecked(item));
        return marks;
    }

    // A point on `item` whose hit test has `part`, scanning its row from the left.
    POINT PointOn(HTREEITEM item, UINT part) {
        RECT label{};
        TreeView_GetItemRect(Tree().Handle(), item, &label, TRUE);
        const int y = (label.top + label.bottom) / 2;
        for (int x = 0; x < label.right; ++x) {
            TVHITTESTINFO hit{};
            hit.pt = {x, y};
            if (TreeView_HitTest(Tree().Handle(), &hit) == item && (hit.flags & part)) return hit.pt;
        }
        ADD_FAILURE() << "no such part on the item";
        return {label.left, y};
    }

    void Click(HTREEITEM item, UINT part) {
        const POINT p = PointOn(item, part);
        const LPARAM at = MAKELPARAM(p.x, p.y);
        ::PostMessageA(Tree().Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::PostMessageA(Tree().Handle(), WM_LBUTTONUP, 0, at);
        PumpPending();
    }
};

}  // namespace

TEST(ScanTargetTree, StartsWithMemoryRegistryAndCookiesTicked) {
    TreeFixture f;
    CScanTargetTree& tree = f.Tree();
    EXPECT_EQ(tree.ItemText(tree.rootItem), "My Computer");
    EXPECT_EQ(TreeView_GetChild(tree.Handle(), tree.rootItem), tree.ItemOf(UM_SCAN_MEMORY));
    EXPECT_EQ(TreeView_GetNextSibling(tree.Handle(), tree.ItemOf(UM_SCAN_MEMORY)), tree.ItemOf(UM_SCAN_REGISTRY));
    EXPECT_EQ(tree.ItemText(tree.ItemOf(UM_SCAN_COOKIES)), "Scan Cookies");
    EXPECT_EQ(tree.ItemText(tree.ItemOf(UM_SCAN_DRIVES)), "Scan Drives");
    EXPECT_EQ(TreeView_GetBkColor(tree.Handle()), CScanTargetTree::kBackground);

    // One item per fixed drive, in the platform's order.
    char roots[512];
    ::GetLogicalDriveStringsA(sizeof(roots), roots);
    std::vector<std::string> expected;
    for (const char* r = roots; *r; r += strlen(r) + 1) {
        if (::GetDriveTypeA(r) == DRIVE_FIXED) expected.push_back(std::string("Drive ") + r[0] + ": Fixed Disk");
    }
    std::vector<std::string> shown;
    for (HTREEITEM d : f.Drives()) shown.push_back(tree.ItemText(d));
    EXPECT_EQ(shown, expected);

    std::vector<bool> marks = f.Marks();
    EXPECT_FALSE(marks[0]);
    EXPECT_TRUE(marks[1] && marks[2] && marks[3]);
    for (std::size_t i = 4; i < marks.size(); ++i) EXPECT_FALSE(marks[i]) << i;

    tree.CollectChoices();
    EXPECT_EQ(tree.choices.scanRegistry, 1);
    EXPECT_EQ(tree.choices.scanCookies, 1);
    EXPECT_EQ(tree.choices.scanMemory, 1);
    EXPECT_EQ(tree.choices.scanDrives, 0);
    EXPECT_EQ(tree.choices.driveList, "end");
}

TEST(ScanTargetTree, ClickingLabelsChecksAndUnchecksWholeBranches) {
    TreeFixture f;
    CScanTargetTree& tree = f.Tree();
    f.Click(tree.rootItem, TVHT_ONITEMLABEL);
    for (bool mark : f.Marks()) EXPECT_TRUE(mark);
    f.Click(tree.rootItem, TVHT_ONITEMLABEL);
    for (bool mark : f.Marks()) EXPECT_FALSE(mark);

    f.Click(tree.rootItem, TVHT_ONITEMICON);  // the icon acts like the label
    f.Click(tree.ItemOf(UM_SCAN_REGISTRY), TVHT_ONITEMLABEL);
    EXPECT_FALSE(tree.IsChecked(tree.ItemOf(UM_SCAN_REGISTRY)));
    EXPECT_FALSE(tree.IsChecked(tree.rootItem));
    EXPECT_TRUE(tree.IsChecked(tree.ItemOf(UM_SCAN_COOKIES)));
    f.Click(tree.ItemOf(UM_SCAN_REGISTRY), TVHT_ONITEMLABEL);
    EXPECT_TRUE(tree.IsChecked(tree.rootItem));  // everything else was still ticked

    f.Click(tree.ItemOf(UM_SCAN_DRIVES), TVHT_ONITEMLABEL);  // unticks the drives and My Computer
    f.Click(tree.ItemOf(UM_SCAN_COOKIES), TVHT_ONITEMLABEL);
    f.Click(tree.ItemOf(UM_SCAN_DRIVES), TVHT_ONITEMLABEL);
    EXPECT_FALSE(tree.IsChecked(tree.rootItem));  // Scan Cookies is still unticked
    for (HTREEITEM d : f.Drives()) EXPECT_TRUE(tree.IsChecked(d));
}

TEST(ScanTargetTree, CheckBoxClicksEndWithTheNewStateOnTheWholeBranch) {
    TreeFixture f;
    CScanTargetTree& tree = f.Tree();
    f.Click(tree.ItemOf(UM_SCAN_DRIVES), TVHT_ONITEMSTATEICON);
    EXPECT_TRUE(tree.IsChecked(tree.ItemOf(UM_SCAN_DRIVES)));
    for (HTREEITEM d : f.Drives()) EXPECT_TRUE(tree.IsChecked(d));
    EXPECT_TRUE(tree.IsChecked(tree.rootItem));

    f.Click(tree.ItemOf(UM_SCAN_MEMORY), TVHT_ONITEMSTATEICON);
    EXPECT_FALSE(tree.IsChecked(tree.ItemOf(UM_SCAN_MEMORY)));
    EXPECT_FALSE(tree.IsChecked(tree.rootItem));
    EXPECT_TRUE(tree.IsChecked(tree.ItemOf(UM_SCAN_DRIVES)));
}

TEST(ScanTargetTree, ExpandButtonsAndKeyboardTogglesChangeOnlyWhatTheyTouch) {
    TreeFixture f;
    CScanTargetTree& tree = f.Tree();
    const std::vector<bool> before = f.Marks();
    f.Click(tree.ItemOf(UM_SCAN_DRIVES), TVHT_ONITEMBUTTON);
    f.Click(tree.ItemOf(UM_SCAN_DRIVES), TVHT_ONITEMBUTTON);
    EXPECT_EQ(f.Marks(), before);

    TreeView_SelectItem(tree.Handle(), tree.ItemOf(UM_SCAN_DRIVES));
    ::SendMessageA(tree.Handle(), WM_KEYDOWN, VK_SPACE, 0);
    ::SendMessageA(tree.Handle(), WM_KEYUP, VK_SPACE, 0);
    PumpPending();
    EXPECT_TRUE(tree.IsChecked(tree.ItemOf(UM_SCAN_DRIVES)));
    for (HTREEITEM d : f.Drives()) EXPECT_FALSE(tree.IsChecked(d));
    EXPECT_FALSE(tree.IsChecked(tree.rootItem));
}

TEST(ScanTargetTree, CheckedDrivesMakeTheDriveListNewestFirst) {
    testing_support::ScratchFolder first, second;
    testing_support::ScratchDrive x(first.Path()), y(second.Path());
    ASSERT_TRUE(x.Mapped() && y.Mapped());
    TreeFixture f;
    CScanTargetTree& tree = f.Tree();
    const std::vector<HTREEITEM> drives = f.Drives();
    ASSERT_GE(drives.size(), 2u);
    f.Click(drives[0], TVHT_ONITEMLABEL);
    f.Click(drives[1], TVHT_ONITEMLABEL);
    tree.CollectChoices();
    std::string a = tree.ItemText(drives[0]).substr(6, 2), b = tree.ItemText(drives[1]).substr(6, 2);
    EXPECT_EQ(tree.choices.driveList, b + "\\ " + a + "\\ end");
    EXPECT_EQ(tree.choices.scanDrives, 1);
}
