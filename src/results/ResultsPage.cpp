#include "results/ResultsPage.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>

#include "platform/Registry.h"
#include "platform/Text.h"
#include "resource.h"
#include "scan/ScanChain.h"
#include "scan/ScanEvent.h"
#include "scan/ScanMessages.h"
#include "settings/IgnoreList.h"

namespace {

// Accepted and ignored; nothing in the program sends it.
constexpr UINT kIgnoredMessage = WM_USER + 10;

// While findings stream in, the list is repainted at most this often: its
// scroll bars and paint cost far more than a row, so repainting after every
// row would set the pace of the whole scan.
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 200;

const char kIdleStatus[] = " Scanning...";
constexpr COLORREF kStatusLineColour = 0xC3D3D2;
const char kIdleProgress[] = ".....";
const char kIgnoreLabel[] = "Ignore in future scans";

}  // namespace

const framework::MessageEntry<CResultsPage> CResultsPage::kMessages[] = {
    {UM_SCAN_EVENT, &CResultsPage::OnScanEvent},
    {kIgnoredMessage, &CResultsPage::OnIgnored},
    {WM_TIMER, &CResultsPage::OnTimer},
    {WM_CONTEXTMENU, &CResultsPage::OnContextMenu},
    {WM_COMMAND, IDM_IGNORE_ROWS, 0, &CResultsPage::OnIgnoreCommand},
};

bool CResultsPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return framework::RouteMessage(this, kMessages, message, wParam, lParam, result) ||
           CDialog::OnMessage(message, wParam, lParam, result);
}

CResultsPage::CResultsPage(const ScanSequence& sequence)
    : CDialog(IDD_RESULTS_PAGE),
      sequence_(sequence),
      statusLine_(kStatusLineColour, 0x000000, 23),
      countLine_(0xC3D3D2, 0x000000, 20),
      progressLine_(0x3E5654, 0x69AAE6, 13) {}

BOOL CResultsPage::OnInitDialog() {
    statusLine_.Attach(Handle(), IDC_STATUS_LINE);
    countLine_.Attach(Handle(), IDC_COUNT_LINE);
    progressLine_.Attach(Handle(), IDC_PROGRESS_LINE);
    list_.Attach(Handle(), IDC_RESULTS_LIST);
    // The status line's characters stand on the line's own colour: a
    // coloured band behind them would look like selected text.
    statusLine_.SetBackColor(kStatusLineColour);
    statusLine_.SetForeColor(0x000000);

    SetupList();

    SetLine(IDC_COUNT_LINE, "  Adware Infections found:  0");
    SetLine(IDC_STATUS_LINE, kIdleStatus);
    SetLine(IDC_PROGRESS_LINE, kIdleProgress);

    receiver_.Open(Handle());
    receiver_.FollowPhases(sequence_);
    return TRUE;
}

void CResultsPage::SetupList() {
    const HWND list = list_.Handle();
    listFont_.Reset(platform::MakeFont("Arial", 12, FW_NORMAL));
    ::SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(listFont_.Get()), TRUE);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_TRACKSELECT | LVS_EX_INFOTIP);
    ListView_SetBkColor(list, kCellBackground);

    // The columns share the list's width less room for the vertical scroll
    // bar, so that a list long enough to scroll gets no horizontal one.
    RECT bounds{};
    ::GetWindowRect(list, &bounds);
    const int w = (bounds.right - bounds.left) - 2 - ::GetSystemMetrics(SM_CXVSCROLL);
    const int widths[3] = {15 * w / 64, 12 * w / 64, 20 * w / 64};
    struct Column {
        const char* title;
        int format;
        int width;
    } const columns[] = {
        {"Spyware", LVCFMT_LEFT, widths[0]},
        {"Category", LVCFMT_CENTER, widths[1]},
        {"Value", LVCFMT_LEFT, widths[2]},
        {"Status", LVCFMT_CENTER, w - (widths[0] + widths[1] + widths[2]) - 2},
    };
    for (int i = 0; i < 4; ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
        column.pszText = const_cast<char*>(columns[i].title);
        column.fmt = columns[i].format;
        column.cx = columns[i].width;
        ::SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }

    // The header's images double as its check boxes: 1 = the unchecked box on column 0.
    headerImages_.Reset(::ImageList_LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_HEADER_CHECKS), 16,
                                               3, RGB(255, 0, 255), IMAGE_BITMAP, LR_CREATEDIBSECTION));
    const HWND header = ListView_GetHeader(list);
    Header_SetImageList(header, headerImages_.Get());
    for (int i = 0; i < 4; ++i) {
        HDITEMA item{};
        item.mask = HDI_FORMAT | HDI_IMAGE;
        ::SendMessageA(header, HDM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        item.fmt |= HDF_IMAGE;
        item.iImage = i == 0 ? 1 : 0;
        ::SendMessageA(header, HDM_SETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    for (int i = 0; i < 4; ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_FMT;
        column.fmt = columns[i].format;
        ::SendMessageA(list, LVM_SETCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
}

void CResultsPage::SetLine(int id, const std::string& text) { ::SetDlgItemTextA(Handle(), id, text.c_str()); }

std::string CResultsPage::LineText(int id) const {
    char text[1024] = "";
    ::GetDlgItemTextA(Handle(), id, text, sizeof(text));
    return text;
}

void CResultsPage::ShowCount() {
    SetLine(IDC_COUNT_LINE, platform::Format("  Spyware Infections found:  %d", findings_));
}

void CResultsPage::ResetResults() {
    findings_ = 0;
    ignoredFindings_ = 0;
    progressChanged_ = false;
    countChanged_ = false;
    SetLine(IDC_COUNT_LINE, "  Spyware Infections found:  0");
    SetLine(IDC_STATUS_LINE, kIdleStatus);
    SetLine(IDC_PROGRESS_LINE, kIdleProgress);
    list_.DeleteAllRows();
    rowOrigins_.clear();
    ResumeListPainting();
}

void CResultsPage::SuspendListPainting() {
    if (listSuspended_ || !::SetTimer(Handle(), kRefreshTimer, kRefreshMs, nullptr)) return;
    ::SendMessageA(list_.Handle(), WM_SETREDRAW, FALSE, 0);
    listSuspended_ = true;
}

void CResultsPage::ResumeListPainting() {
    if (!listSuspended_) return;
    ::KillTimer(Handle(), kRefreshTimer);
    listSuspended_ = false;
    ::SendMessageA(list_.Handle(), WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list_.Handle(), nullptr, TRUE);
}

LRESULT CResultsPage::OnTimer(WPARAM wParam, LPARAM) {
    if (wParam == kRefreshTimer) ResumeListPainting();
    return 0;
}

LRESULT CResultsPage::OnIgnored(WPARAM, LPARAM) { return 0; }

LRESULT CResultsPage::OnScanEvent(WPARAM, LPARAM lParam) {
    receiver_.Receive(lParam, batch_);
    HandleEvents(batch_);
    batch_.clear();
    receiver_.Release();
    return 0;
}

void CResultsPage::HandleEvents(const std::vector<CScanEvent>& events) {
    for (const CScanEvent& event : events) HandleEvent(event);
    ShowPendingLines();
}

void CResultsPage::ShowPendingLines() {
    if (countChanged_) ShowCount();
    if (progressChanged_) SetLine(IDC_PROGRESS_LINE, progressText_);
    countChanged_ = false;
    progressChanged_ = false;
}

void CResultsPage::HandleEvent(const CScanEvent& event) {
    switch (event.kind) {
        case EventProgress:
            progressText_ = event.displayValue;
            progressChanged_ = true;
            break;
        case EventFinding:
            AddFinding(event);
            break;
        case EventPhaseDone:
            if (stopping_) break;
            ShowPendingLines();
            EndPhase(event);
            break;
        default:
            break;
    }
}

void CResultsPage::ScanStopped() {
    stopping_ = true;
    receiver_.TakeAfterStop(batch_);
    HandleEvents(batch_);
    batch_.clear();
    stopping_ = false;
    ResumeListPainting();
    ShowIgnoredCount();
    receiver_.Release();
}

void CResultsPage::AddFinding(const CScanEvent& event) {
    const RowCategory* category = FindRowCategory(event.category);
    if (category != nullptr && ignored_ != nullptr && ignored_->Contains(category->column, event.displayValue)) {
        ++ignoredFindings_;
        progressText_ = event.displayValue;
        progressChanged_ = true;
        return;
    }
    if (category != nullptr) {
        // Painting waits for the refresh timer: the row shows complete, with
        // the rows that came shortly after it, in one repaint.
        SuspendListPainting();
        // The row goes in after the last one, also when a finding without a
        // row has raised the counter beyond the row count.
        CCheckListCell* cells = nullptr;
        const int row = list_.InsertRow(findings_, event.threatName, kRowText, kCellBackground, &cells);
        if (row >= 0) {
            rowOrigins_.insert(rowOrigins_.begin() + std::min<std::size_t>(row, rowOrigins_.size()),
                               RowOrigin{event.category, PlaceOf(event)});
        }
        if (row >= 0 && cells != nullptr) {
            FillNewCell(row, 1, cells, category->column, kRowText);
            FillNewCell(row, 2, cells, event.displayValue.c_str(), kRowText);
            FillNewCell(row, 3, cells, category->risk, category->highRisk ? kHighRisk : kRowText);
            CheckNewRow(row, cells[0]);
        }
    }
    ++findings_;
    countChanged_ = true;
    progressText_ = event.displayValue;
    progressChanged_ = true;
}

void CResultsPage::FillCell(int row, int column, const char* text, COLORREF textColor) {
    // Written without the control's immediate per-cell repaint: the row is
    // painted once, complete, at the next repaint of the list.
    if (text) ListView_SetItemText(list_.Handle(), row, column, const_cast<char*>(text));
    if (CCheckListCell* cell = list_.Cell(row, column)) {
        cell->textColor = textColor;
        cell->backColor = kCellBackground;
    }
}

void CResultsPage::FillNewCell(int row, int column, CCheckListCell* cells, const char* text, COLORREF textColor) {
    // A row just inserted has one record per column of the list.
    list_.SetCellTextOnly(row, column, text);
    cells[column].textColor = textColor;
    cells[column].backColor = kCellBackground;
}

void CResultsPage::CheckNewRow(int row, CCheckListCell& first) {
    first.check = 1;
    // The header box shows checked while every row is: a checked row added
    // to a list that was all checked (or empty) keeps it so, and one added
    // below an unchecked row leaves it unchecked. No recount of all rows.
    if (row != 0) return;
    CCheckHeaderCtrl& header = list_.Header();
    const int state = header.GetHeaderCheck(0);
    if (state == 1 && list_.RowCount() == 1) {
        header.SetHeaderCheck(0, 2);
        ::InvalidateRect(header.Handle(), nullptr, FALSE);
    }
}

void CResultsPage::EndPhase(const CScanEvent& event) {
    ResumeListPainting();
    SetLine(IDC_PROGRESS_LINE, PhaseEndText(event.category));
    // The receiver follows the sequence; the page only tells whether this
    // phase end is the scan's last one.
    if (sequence_.choices != nullptr && NextPhase(event.category, *sequence_.choices).nextMessage == UM_SCAN_FINISHED) {
        ShowIgnoredCount();
    }
    ShowCount();
}

void CResultsPage::ShowIgnoredCount() {
    if (ignoredFindings_ > 0) {
        SetLine(IDC_STATUS_LINE, platform::Format(" Ignored findings not shown: %d", ignoredFindings_));
    }
}

LRESULT CResultsPage::OnContextMenu(WPARAM wParam, LPARAM lParam) {
    if (reinterpret_cast<HWND>(wParam) != list_.Handle()) return 0;
    POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    const int focused = ListView_GetNextItem(list_.Handle(), -1, LVNI_SELECTED | LVNI_FOCUSED);
    if (lParam == -1) {
        // From the keyboard: the menu opens at the focused row (or the list's corner).
        RECT row{};
        at = POINT{0, 0};
        if (focused >= 0 && ListView_GetItemRect(list_.Handle(), focused, &row, LVIR_LABEL)) {
            at = POINT{row.left, row.bottom};
        }
        ::ClientToScreen(list_.Handle(), &at);
    }
    const UINT state = ListView_GetSelectedCount(list_.Handle()) > 0 ? MF_ENABLED : MF_GRAYED;
    platform::UniqueMenu menu(::CreatePopupMenu());
    if (!menu) return 0;
    ::AppendMenuA(menu.Get(), MF_STRING | state, IDM_IGNORE_ROWS, kIgnoreLabel);
    // The command comes back as WM_COMMAND to this page.
    ::TrackPopupMenu(menu.Get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, Handle(), nullptr);
    return 0;
}

void CResultsPage::IgnoreSelectedRows() {
    if (!ignoreHandler_ || ignored_ == nullptr) return;
    std::vector<int> selected;
    for (int row = ListView_GetNextItem(list_.Handle(), -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(list_.Handle(), row, LVNI_SELECTED)) {
        selected.push_back(row);
    }
    if (selected.empty()) return;
    const std::vector<CRowSnapshot> all = CollectRows();
    std::vector<CRowSnapshot> rows;
    for (int row : selected) rows.push_back(all[static_cast<std::size_t>(row)]);
    ignoreHandler_(rows);
    // Rows leave from the bottom up, so the indices above stay right.
    int removed = 0;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (!ignored_->Contains(RowCategoryText(row->category), row->value) || !list_.DeleteRow(row->row)) continue;
        if (static_cast<std::size_t>(row->row) < rowOrigins_.size()) {
            rowOrigins_.erase(rowOrigins_.begin() + row->row);
        }
        ++removed;
    }
    findings_ = std::max(0, findings_ - removed);
    ShowCount();
}

CResultsPage::RegistryPlace CResultsPage::PlaceOf(const CScanEvent& event) {
    // The scan tested key regSub\regName, or value regName of key regSub.
    if (event.category == CatRegKey) {
        return {event.regMain, platform::JoinKeyPath(event.regSub, event.regName), std::string()};
    }
    if (event.category == CatRegValue) return {event.regMain, platform::JoinKeyPath(event.regSub, {}), event.regName};
    return {};
}

namespace {

// The whole text of a cell, however long (the list keeps it whole).
std::string WholeCellText(HWND list, int row, int column) {
    std::string text(1024, '\0');
    for (;;) {
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = text.data();
        item.cchTextMax = static_cast<int>(text.size());
        const auto copied =
            static_cast<std::size_t>(::SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item)));
        // A text that filled the buffer may have been cut: read it again with more room.
        if (copied + 1 < text.size() || text.size() >= (1u << 24)) {
            text.resize(std::min(copied, text.size()));
            return text;
        }
        text.assign(text.size() * 2, '\0');
    }
}

}  // namespace

std::vector<CRowSnapshot> CResultsPage::CollectRows() const {
    std::vector<CRowSnapshot> rows;
    const int count = list_.RowCount();
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        CRowSnapshot row;
        row.name = WholeCellText(list_.Handle(), i, 0);
        row.value = WholeCellText(list_.Handle(), i, 2);
        row.status = WholeCellText(list_.Handle(), i, 3);
        row.row = i;
        row.checked = list_.GetCellCheck(i, 0);
        if (static_cast<std::size_t>(i) < rowOrigins_.size()) {
            const RowOrigin& origin = rowOrigins_[static_cast<std::size_t>(i)];
            row.category = origin.category;
            const RegistryPlace& place = origin.place;
            row.regRoot = place.root;
            row.regKey = place.key;
            row.regValueName = place.valueName;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void CResultsPage::UpdateRowStatus(const CRowSnapshot& snapshot) {
    if (snapshot.row < 0 || snapshot.row >= list_.RowCount()) return;
    // Only a changed mark goes through the control, which then re-syncs the
    // header box by counting all rows; removal writes every row in turn.
    if (list_.GetCellCheck(snapshot.row, 0) != snapshot.checked) list_.SetCellCheck(snapshot.row, 0, snapshot.checked);
    FillCell(snapshot.row, 3, snapshot.status.c_str(), kStatusColor);
    RECT cell{};
    if (list_.GetCellRect(snapshot.row, 3, cell)) ::InvalidateRect(list_.Handle(), &cell, FALSE);
}
