#include "controls/CheckListCtrl.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <new>

#include "platform/Gdi.h"

CCheckListCell::CCheckListCell()
    : textColor(::GetSysColor(COLOR_WINDOWTEXT)), backColor(::GetSysColor(COLOR_WINDOW)) {}

UINT CheckListClickedMessage() {
    static const UINT message = ::RegisterWindowMessageA("WM_CHECKLIST_CHECKBOX_CLICKED");
    return message;
}

namespace {
// Registered when the program starts, as the message's users expect.
const UINT kRegisteredAtStart = CheckListClickedMessage();
}  // namespace

const framework::MessageEntry<CCheckListCtrl> CCheckListCtrl::kMessages[] = {
    {framework::Reflected(WM_NOTIFY), 0, NM_CUSTOMDRAW, &CCheckListCtrl::OnCustomDraw},
    {framework::Reflected(WM_NOTIFY), 0, LVN_COLUMNCLICK, &CCheckListCtrl::OnColumnClick},
    {framework::Reflected(WM_NOTIFY), 0, LVN_DELETEITEM, &CCheckListCtrl::OnDeleteItem},
    {WM_LBUTTONDOWN, &CCheckListCtrl::OnLeftButtonDown},
    {WM_PAINT, &CCheckListCtrl::OnPaint},
    {WM_SYSCOLORCHANGE, &CCheckListCtrl::OnSysColorChange},
    {WM_DESTROY, &CCheckListCtrl::OnDestroy},
};

CCheckListCtrl::CCheckListCtrl() {
    (void)kRegisteredAtStart;
    ReadColors();
}

CCheckListCtrl::~CCheckListCtrl() {
    if (Handle()) FreeAllRecords();
}

bool CCheckListCtrl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return framework::RouteMessage(this, kMessages, message, wParam, lParam, result);
}

void CCheckListCtrl::OnAttached() {
    listProc_ = reinterpret_cast<WNDPROC>(::GetClassLongPtrA(Handle(), GCLP_WNDPROC));
    const HWND header = ListView_GetHeader(Handle());
    headerProc_ = header ? reinterpret_cast<WNDPROC>(::GetClassLongPtrA(header, GCLP_WNDPROC)) : nullptr;
    header_.AttachWindow(header);
}

LRESULT CCheckListCtrl::ListCall(UINT message, WPARAM wParam, LPARAM lParam) const {
    if (listProc_ == nullptr) return ::SendMessageA(Handle(), message, wParam, lParam);
    return ::CallWindowProcA(listProc_, Handle(), message, wParam, lParam);
}

LRESULT CCheckListCtrl::HeaderCall(UINT message, WPARAM wParam, LPARAM lParam) const {
    if (headerProc_ == nullptr || !header_.Handle()) return header_.Handle() ? ::SendMessageA(header_.Handle(), message, wParam, lParam) : 0;
    return ::CallWindowProcA(headerProc_, header_.Handle(), message, wParam, lParam);
}

void CCheckListCtrl::OnDestroying() { FreeAllRecords(); }

LRESULT CCheckListCtrl::OnDestroy(WPARAM, LPARAM) {
    FreeAllRecords();
    return Default();
}

void CCheckListCtrl::ReadColors() {
    colors_.face3d = ::GetSysColor(COLOR_BTNFACE);
    colors_.highlight3d = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    colors_.shadow3d = ::GetSysColor(COLOR_BTNSHADOW);
    colors_.buttonFace = ::GetSysColor(COLOR_BTNFACE);
    colors_.buttonShadow = ::GetSysColor(COLOR_BTNSHADOW);
    colors_.buttonText = ::GetSysColor(COLOR_BTNTEXT);
    colors_.grayText = ::GetSysColor(COLOR_GRAYTEXT);
    colors_.highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    colors_.highlightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    colors_.window = ::GetSysColor(COLOR_WINDOW);
    colors_.windowText = ::GetSysColor(COLOR_WINDOWTEXT);
}

LRESULT CCheckListCtrl::OnSysColorChange(WPARAM, LPARAM) {
    ReadColors();
    header_.UseSystemColors();
    if (header_.Handle()) ::InvalidateRect(header_.Handle(), nullptr, FALSE);
    return Default();
}

// --- rows and records ---------------------------------------------------------------

int CCheckListCtrl::RowCount() const {
    return Handle() ? static_cast<int>(ListCall(LVM_GETITEMCOUNT, 0, 0)) : 0;
}

int CCheckListCtrl::ColumnCount() const { return static_cast<int>(HeaderCall(HDM_GETITEMCOUNT, 0, 0)); }

bool CCheckListCtrl::InRange(int row, int column) const {
    return row >= 0 && row < RowCount() && column >= 0 && column < ColumnCount();
}

CCheckListCtrl::RowRecords* CCheckListCtrl::Records(int row) const {
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!ListCall(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
    return reinterpret_cast<RowRecords*>(item.lParam);
}

CCheckListCell* CCheckListCtrl::Cell(int row, int column) const {
    if (!InRange(row, column)) return nullptr;
    RowRecords* records = Records(row);
    if (!records || column >= records->count) return nullptr;
    return &records->cells[static_cast<size_t>(column)];
}

int CCheckListCtrl::InsertRow(int row, const std::string& text, COLORREF textColor, COLORREF backColor,
                              CCheckListCell** cells) {
    if (cells) *cells = nullptr;
    if (row < 0 || !Handle()) return -1;
    // The records go in with the row, in one insertion.
    std::unique_ptr<RowRecords> records(new (std::nothrow) RowRecords);
    const int columns = ColumnCount();
    if (records) {
        try {
            records->cells.resize(static_cast<size_t>(columns));
            records->count = columns;
        } catch (...) {
            records.reset();
        }
    }
    if (records && columns > 0) {
        records->cells[0].textColor = textColor;
        records->cells[0].backColor = backColor;
    }
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = row;
    item.pszText = const_cast<char*>(text.c_str());
    item.lParam = reinterpret_cast<LPARAM>(records.get());
    const int index = static_cast<int>(ListCall(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    if (index < 0) return index;
    if (!records) return -1;  // the row stays, without records
    if (cells) *cells = records->cells.data();
    records.release();  // owned by the row now
    return index;
}

bool CCheckListCtrl::SetCellTextOnly(int row, int column, const char* text) {
    if (!text || row < 0 || column < 0) return false;
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text);
    return ListCall(LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)) != 0;
}

int CCheckListCtrl::SetCellText(int row, int column, const std::string& text) {
    if (!InRange(row, column)) return 0;
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text.c_str());
    const int result =
        static_cast<int>(::SendMessageA(Handle(), LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item)));
    RedrawCell(row, column);
    return result;
}

int CCheckListCtrl::SetCellText(int row, int column, const char* text, COLORREF textColor, COLORREF backColor) {
    if (!InRange(row, column)) return 0;
    int result = 1;
    if (text) {
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = const_cast<char*>(text);
        result = static_cast<int>(::SendMessageA(Handle(), LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item)));
    }
    if (textColor == static_cast<COLORREF>(-1))
        textColor = static_cast<COLORREF>(::SendMessageA(Handle(), LVM_GETTEXTCOLOR, 0, 0));
    if (backColor == static_cast<COLORREF>(-1))
        backColor = static_cast<COLORREF>(::SendMessageA(Handle(), LVM_GETBKCOLOR, 0, 0));
    if (CCheckListCell* cell = Cell(row, column)) {
        cell->textColor = textColor;
        cell->backColor = backColor;
    }
    RedrawCell(row, column);
    return result;
}

int CCheckListCtrl::SetCellCheck(int row, int column, int state) {
    CCheckListCell* cell = Cell(row, column);
    if (!cell) return 0;
    cell->check = state;
    RedrawCell(row, column);
    ResyncHeader(column);
    return 1;
}

int CCheckListCtrl::GetCellCheck(int row, int column) const {
    const CCheckListCell* cell = Cell(row, column);
    return cell ? cell->check : -1;
}

int CCheckListCtrl::CountChecked(int column) const {
    if (column < 0 || column >= ColumnCount()) return 0;
    int checked = 0;
    const int rows = RowCount();
    for (int row = 0; row < rows; ++row) {
        if (GetCellCheck(row, column) == 1) ++checked;
    }
    return checked;
}

void CCheckListCtrl::FreeAllRecords() {
    if (!Handle()) return;
    const int rows = RowCount();
    for (int row = 0; row < rows; ++row) {
        RowRecords* records = Records(row);
        if (!records) continue;
        LVITEMA data{};
        data.mask = LVIF_PARAM;
        data.iItem = row;
        data.lParam = 0;
        ::SendMessageA(Handle(), LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&data));
        delete records;
    }
}

void CCheckListCtrl::DeleteAllRows() {
    if (!Handle()) return;
    FreeAllRecords();
    ::SendMessageA(Handle(), LVM_DELETEALLITEMS, 0, 0);
}

bool CCheckListCtrl::DeleteRow(int row) {
    if (!Handle() || row < 0 || row >= RowCount()) return false;
    // The records go with the row: LVN_DELETEITEM (OnDeleteItem) frees them.
    if (!::SendMessageA(Handle(), LVM_DELETEITEM, static_cast<WPARAM>(row), 0)) return false;
    ResyncHeader(0);
    return true;
}

LRESULT CCheckListCtrl::OnDeleteItem(NMHDR* header) {
    // A row deleted by other means than DeleteAllRows: its records go with it.
    auto* view = reinterpret_cast<NMLISTVIEW*>(header);
    if (header->hwndFrom == Handle()) delete reinterpret_cast<RowRecords*>(view->lParam);
    return 0;
}

bool CCheckListCtrl::GetCellRect(int row, int column, RECT& rect) const {
    if (!InRange(row, column)) return false;
    RECT bounds{};
    bounds.top = column;
    bounds.left = LVIR_BOUNDS;
    if (!::SendMessageA(Handle(), LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&bounds))) return false;
    if (column == 0 && ColumnCount() >= 2) {
        RECT next{};
        next.top = 1;
        next.left = LVIR_BOUNDS;
        if (::SendMessageA(Handle(), LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&next))) {
            bounds.right = next.left;
        }
    }
    rect = bounds;
    return true;
}

void CCheckListCtrl::RedrawCell(int row, int column) {
    RECT rect{};
    if (!GetCellRect(row, column, rect)) return;
    ::InvalidateRect(Handle(), &rect, TRUE);
    ::UpdateWindow(Handle());
}

std::string CCheckListCtrl::CellText(int row, int column) const {
    char buffer[1024] = {};
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = sizeof(buffer);
    ::SendMessageA(Handle(), LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return buffer;
}

void CCheckListCtrl::ResyncHeader(int column) {
    const int state = header_.GetHeaderCheck(column);
    if (state <= 0) return;
    header_.SetHeaderCheck(column, CountChecked(column) == RowCount() ? 2 : 1);
}

// --- painting ---------------------------------------------------------------------------

LRESULT CCheckListCtrl::OnCustomDraw(NMHDR* header) {
    if (header->hwndFrom != Handle()) return CDRF_DODEFAULT;
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
    case CDDS_ITEMPREPAINT:
        return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        PaintCell(draw->nmcd.hdc, static_cast<int>(draw->nmcd.dwItemSpec), draw->iSubItem);
        return CDRF_SKIPDEFAULT;
    default:
        return CDRF_DODEFAULT;
    }
}

void CCheckListCtrl::PaintCell(HDC dc, int row, int column) {
    RECT rect{};
    if (!GetCellRect(row, column, rect)) return;
    const CCheckListCell* cell = Cell(row, column);
    const CCheckListCell* first = Cell(row, 0);
    const bool enabled = !first || first->enabled;

    // 1. the cell's own colours (grey text for a disabled row; defaults without records)
    COLORREF text = cell ? cell->textColor : colors_.windowText;
    COLORREF back = cell ? cell->backColor : colors_.window;
    if (!enabled) text = colors_.grayText;

    // 2. a selected row
    const DWORD extended = static_cast<DWORD>(::SendMessageA(Handle(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    const bool selected = ::SendMessageA(Handle(), LVM_GETITEMSTATE, row, LVIS_SELECTED) & LVIS_SELECTED;
    if (selected && ((extended & LVS_EX_FULLROWSELECT) || column == 0)) {
        if (::GetFocus() == Handle()) {
            text = colors_.highlightText;
            back = colors_.highlight;
        } else if (::GetWindowLongA(Handle(), GWL_STYLE) & LVS_SHOWSELALWAYS) {
            text = colors_.windowText;
            back = colors_.buttonFace;
        }
    }

    const std::string content = CellText(row, column);
    platform::DcColorsGuard colours(dc);
    if (cell && cell->check != -1) {
        PaintCheckBox(dc, rect, content, *cell, enabled, text, back);
        return;
    }
    // image painter, then plain text
    platform::FillSolid(dc, rect, back);
    RECT textRect = rect;
    auto images = reinterpret_cast<HIMAGELIST>(::SendMessageA(Handle(), LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    if (images && cell && cell->image != -1) {
        RECT imageRect = rect;
        imageRect.left += CCheckHeaderCtrl::kSpacing;
        int width = 0, height = 0;
        ::ImageList_GetIconSize(images, &width, &height);
        const int y = imageRect.top + ((imageRect.bottom - imageRect.top) - height) / 2;
        const int visibleWidth = std::max(0, std::min(width, static_cast<int>(imageRect.right - imageRect.left)));
        const int visibleHeight = std::min(height, static_cast<int>(imageRect.bottom - imageRect.top));
        const COLORREF previous = ::ImageList_SetBkColor(images, back);
        ::ImageList_DrawEx(images, cell->image, dc, imageRect.left, std::max(y, static_cast<int>(imageRect.top)),
                           visibleWidth, visibleHeight, CLR_DEFAULT, CLR_DEFAULT, ILD_NORMAL);
        ::ImageList_SetBkColor(images, previous);
        textRect.left = imageRect.left + width + CCheckHeaderCtrl::kSpacing;
    }
    PaintText(dc, textRect, content, cell, column, text);
}

void CCheckListCtrl::PaintText(HDC dc, const RECT& rect, const std::string& text, const CCheckListCell* cell,
                               int column, COLORREF textColor) {
    if (text.empty() || rect.right <= rect.left) return;
    HDITEMA item{};
    item.mask = HDI_FORMAT;
    ::SendMessageA(header_.Handle(), HDM_GETITEMA, column, reinterpret_cast<LPARAM>(&item));
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    if (item.fmt & HDF_CENTER) format |= DT_CENTER;
    else if (item.fmt & HDF_RIGHT) format |= DT_RIGHT;
    else format |= DT_LEFT;

    platform::UniqueFont bold;
    if (cell && cell->bold) bold.Reset(platform::CopyFont(static_cast<HFONT>(::GetCurrentObject(dc, OBJ_FONT)), FW_BOLD, false));
    platform::SelectGuard selectFont(dc, bold.Get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, textColor);
    RECT r = rect;
    ::DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

void CCheckListCtrl::PaintCheckBox(HDC dc, RECT rect, const std::string& text, const CCheckListCell& cell,
                                   bool enabled, COLORREF textColor, COLORREF backColor) {
    // 1. the cell
    platform::FillSolid(dc, rect, backColor);
    // 2. a square as high as the cell less one pixel, 9 pixels in (lined up
    // with the header's box), or centred when the cell has no text
    RECT box{};
    box.top = rect.top;
    box.bottom = rect.bottom - 1;
    const LONG side = box.bottom - box.top;
    box.left = text.empty() ? rect.left + (rect.right - rect.left) / 2 - side / 2 - 1 : rect.left + 9;
    box.right = box.left + side;
    // 3. white inside, sunken edge
    platform::FillSolid(dc, box, colors_.window);
    box.left += 1;
    ::DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
    // 4. the mark: seven vertical strokes of three pixels
    if (cell.check == 1) {
        platform::UniquePen pen(::CreatePen(PS_SOLID, 1, enabled ? RGB(0, 0, 0) : colors_.grayText));
        platform::SelectGuard selectPen(dc, pen.Get());
        int x = box.left + 9;
        int y = box.top + 3;
        for (int stroke = 0; stroke < 7; ++stroke) {
            ::MoveToEx(dc, x, y, nullptr);
            ::LineTo(dc, x, y + 3);
            --x;
            y += stroke < 4 ? 1 : -1;
        }
    }
    // 5. the text beside the box
    if (!text.empty()) {
        RECT r{box.right + 4, rect.top, rect.right, rect.bottom};
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, textColor);
        ::DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r,
                    DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    }
}

LRESULT CCheckListCtrl::OnPaint(WPARAM, LPARAM) {
    const LRESULT result = Default();
    if (RowCount() == 0) {
        RECT first{};
        RECT client{};
        ::GetClientRect(Handle(), &client);
        if (header_.Handle()) ::SendMessageA(header_.Handle(), HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
        RECT fill = client;
        fill.top = first.bottom + 10;
        if (fill.top < fill.bottom) {
            platform::WindowDc dc(Handle());
            platform::FillSolid(dc.Get(), fill, ::GetSysColor(COLOR_WINDOW));
        }
    }
    return result;
}

// --- mouse ---------------------------------------------------------------------------------

LRESULT CCheckListCtrl::OnLeftButtonDown(WPARAM, LPARAM lParam) {
    const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    const int rows = RowCount();
    int row = -1;
    for (int i = 0; i < rows && row < 0; ++i) {
        RECT bounds{};
        bounds.left = LVIR_BOUNDS;
        if (::SendMessageA(Handle(), LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&bounds)) &&
            ::PtInRect(&bounds, point)) {
            row = i;
        }
    }
    if (row < 0) return Default();
    const CCheckListCell* first = Cell(row, 0);
    if (!Records(row) || !first || !first->enabled) return 0;

    const int columns = ColumnCount();
    for (int column = 0; column < columns; ++column) {
        RECT cellRect{};
        if (!GetCellRect(row, column, cellRect) || !::PtInRect(&cellRect, point)) continue;
        CCheckListCell* cell = Cell(row, column);
        if (cell && cell->check >= 0) {
            cell->check = cell->check == 0 ? 1 : 0;
            RedrawCell(row, column);
            HWND target = ::GetParent(Handle());
            if (!target) target = ::GetWindow(Handle(), GW_OWNER);
            const HWND self = Handle();
            ::SendMessageA(target, CheckListClickedMessage(), static_cast<WPARAM>(row), static_cast<LPARAM>(column));
            if (!::IsWindow(self)) return 0;
            ResyncHeader(column);
        }
        break;
    }
    return Default();
}

LRESULT CCheckListCtrl::OnColumnClick(NMHDR* header) {
    if (header->hwndFrom != Handle()) return 0;
    const int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
    const int state = header_.GetHeaderCheck(column);
    if (state <= 0) return 0;
    header_.SetHeaderCheck(column, state == 1 ? 2 : 1);
    ::RedrawWindow(header_.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const int rows = RowCount();
    for (int row = 0; row < rows; ++row) {
        CCheckListCell* cell = Cell(row, column);
        if (!cell || cell->check == -1) continue;
        cell->check = state == 1 ? 1 : 0;
        RedrawCell(row, column);
    }
    return 0;
}
