#include "scan/ScanTargetTree.h"

#include <cstring>

#include "platform/Text.h"
#include "resource.h"

const framework::MessageEntry<CScanTargetTree> CScanTargetTree::kMessages[] = {
    {WM_LBUTTONDOWN, &CScanTargetTree::OnLeftButtonDown},
};

bool CScanTargetTree::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return framework::RouteMessage(this, kMessages, message, wParam, lParam, result);
}

HTREEITEM CScanTargetTree::Insert(HTREEITEM parent, const std::string& text, int image, bool checked, LPARAM data) {
    TVINSERTSTRUCTA insert{};
    insert.hParent = parent ? parent : TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM;
    insert.item.lParam = data;
    insert.item.stateMask = TVIS_STATEIMAGEMASK;
    insert.item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
    insert.item.pszText = const_cast<char*>(text.c_str());
    insert.item.iImage = image;
    insert.item.iSelectedImage = image;
    return reinterpret_cast<HTREEITEM>(
        ::SendMessageA(Handle(), TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

void CScanTargetTree::FillTree() {
    // The check boxes are switched on again after creation, as the tree control
    // asks: that makes its state images now, not at the first paint, where
    // making them would reset every item's mark set below.
    const LONG style = ::GetWindowLongA(Handle(), GWL_STYLE);
    ::SetWindowLongA(Handle(), GWL_STYLE, style & ~TVS_CHECKBOXES);
    ::SetWindowLongA(Handle(), GWL_STYLE, style | TVS_CHECKBOXES);

    images_.Reset(::ImageList_Create(16, 16, ILC_COLOR32, 5, 5));
    if (images_) {
        platform::UniqueBitmap strip(static_cast<HBITMAP>(
            ::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_TREE_IMAGES), IMAGE_BITMAP, 0, 0,
                         LR_CREATEDIBSECTION)));
        if (strip) ::ImageList_AddMasked(images_.Get(), strip.Get(), RGB(0, 0, 0));
        ::SendMessageA(Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_.Get()));
    }
    ::SendMessageA(Handle(), TVM_SETBKCOLOR, 0, static_cast<LPARAM>(kBackground));

    rootItem = Insert(nullptr, "My Computer", kComputerImage);
    if (rootItem == nullptr) return;
    for (std::size_t i = 0; i < kPhaseCount; ++i) {
        const PhaseTick& tick = kPhases[i].tick;
        if (tick.label != nullptr) phaseItems_[i] = Insert(rootItem, tick.label, tick.image, tick.tickedAtStart);
    }
    ::SendMessageA(Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(rootItem));
    const HTREEITEM drivesItem = DrivesItem();
    if (drivesItem == nullptr) return;

    char roots[512];
    const DWORD length = ::GetLogicalDriveStringsA(sizeof(roots) - 1, roots);
    if (length != 0 && length < sizeof(roots)) {
        for (const char* root = roots; *root != '\0'; root += std::strlen(root) + 1) {
            if (::GetDriveTypeA(root) != DRIVE_FIXED) continue;
            std::string text = root;
            platform::ReplaceAll(text, "\\", " ");
            // The item keeps the root it stands for: "Drive C: Fixed Disk" holds "C:\".
            driveRoots_.push_back(root);
            Insert(drivesItem, "Drive " + text + "Fixed Disk", kDriveImage, false,
                   static_cast<LPARAM>(driveRoots_.size() - 1));
        }
    }
    ::SendMessageA(Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(drivesItem));
}

HTREEITEM CScanTargetTree::ItemOf(unsigned startMessage) const {
    const std::size_t index = PhaseIndex(startMessage);
    return index < kPhaseCount ? phaseItems_[index] : nullptr;
}

HTREEITEM CScanTargetTree::DrivesItem() const {
    for (std::size_t i = 0; i < kPhaseCount; ++i) {
        if (kPhases[i].target == PhaseTarget::ChosenDrives) return phaseItems_[i];
    }
    return nullptr;
}

void CScanTargetTree::CollectChoices() {
    choices = ScanChoices();
    // A phase with a tick runs when its item is ticked; the drive phase when
    // a drive below its item is (see below).
    for (std::size_t i = 0; i < kPhaseCount; ++i) {
        const PhaseSpec& phase = kPhases[i];
        if (phase.chosen == nullptr || phase.target == PhaseTarget::ChosenDrives) continue;
        choices.*phase.chosen = IsChecked(phaseItems_[i]) ? 1 : 0;
    }
    const HTREEITEM drivesItem = DrivesItem();
    if (drivesItem == nullptr) return;
    for (HTREEITEM drive = TreeView_GetChild(Handle(), drivesItem); drive != nullptr;
         drive = TreeView_GetNextSibling(Handle(), drive)) {
        if (!IsChecked(drive)) continue;
        // The drive's root and one blank, put in front of the list.
        choices.driveList = DriveRootOf(drive) + " " + choices.driveList;
        choices.scanDrives = 1;
    }
}

bool CScanTargetTree::IsChecked(HTREEITEM item) const {
    return item != nullptr && TreeView_GetCheckState(Handle(), item) == 1;
}

std::string CScanTargetTree::DriveRootOf(HTREEITEM item) const {
    TVITEMA data{};
    data.mask = TVIF_PARAM;
    data.hItem = item;
    if (!::SendMessageA(Handle(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data))) return std::string();
    const auto index = static_cast<std::size_t>(data.lParam);
    return index < driveRoots_.size() ? driveRoots_[index] : std::string();
}

std::string CScanTargetTree::ItemText(HTREEITEM item) const {
    char text[260] = "";
    TVITEMA data{};
    data.mask = TVIF_TEXT;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = sizeof(text);
    ::SendMessageA(Handle(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
    return text;
}

void CScanTargetTree::SetChecked(HTREEITEM item, bool checked) {
    if (item != nullptr) TreeView_SetCheckState(Handle(), item, checked ? TRUE : FALSE);
}

void CScanTargetTree::SetBranch(HTREEITEM item, bool checked) {
    SetChecked(item, checked);
    for (HTREEITEM child = TreeView_GetChild(Handle(), item); child != nullptr;
         child = TreeView_GetNextSibling(Handle(), child)) {
        SetBranch(child, checked);
    }
}

bool CScanTargetTree::AllDescendantsChecked(HTREEITEM item) const {
    for (HTREEITEM child = TreeView_GetChild(Handle(), item); child != nullptr;
         child = TreeView_GetNextSibling(Handle(), child)) {
        if (!IsChecked(child) || !AllDescendantsChecked(child)) return false;
    }
    return true;
}

void CScanTargetTree::Check(HTREEITEM item) {
    SetBranch(item, true);
    for (HTREEITEM parent = TreeView_GetParent(Handle(), item); parent != nullptr;
         parent = TreeView_GetParent(Handle(), parent)) {
        if (AllDescendantsChecked(parent)) SetChecked(parent, true);
    }
}

void CScanTargetTree::Uncheck(HTREEITEM item) {
    SetBranch(item, false);
    for (HTREEITEM parent = TreeView_GetParent(Handle(), item); parent != nullptr;
         parent = TreeView_GetParent(Handle(), parent)) {
        SetChecked(parent, false);
    }
}

LRESULT CScanTargetTree::OnLeftButtonDown(WPARAM, LPARAM lParam) {
    TVHITTESTINFO hit{};
    hit.pt.x = static_cast<short>(LOWORD(lParam));
    hit.pt.y = static_cast<short>(HIWORD(lParam));
    const HTREEITEM item = TreeView_HitTest(Handle(), &hit);
    if (item != nullptr && !(hit.flags & TVHT_ONITEMBUTTON)) {
        const bool wasChecked = IsChecked(item);
        if (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) {
            if (wasChecked) {
                Uncheck(item);
            } else {
                Check(item);
            }
        }
        // On the check box the tree's own handling toggles the item's mark.
        if (hit.flags & TVHT_ONITEMSTATEICON) SetChecked(item, wasChecked);
    }
    return Default();
}
