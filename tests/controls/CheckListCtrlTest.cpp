// The results list: its operations, the check-box painter, clicks on cells
// and on the header, and the header check box that follows the rows.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <vector>

#include "controls/CheckListCtrl.h"
#include "framework/Dialog.h"
#include "resource.h"
#include "support/Pump.h"
#include "support/TestWindows.h"

using testing_support::Canvas;
using testing_support::HostWindow;

namespace {

// The results page's template with the list attached and set up the way the
// results page sets it up: four columns, the header check box on column 0.
class ListPage : public framework::CDialog {
public:
    ListPage() : CDialog(IDD_RESULTS_PAGE) {}
    CCheckListCtrl list;
    std::vector<std::pair<WPARAM, LPARAM>> clicks;   // WM_CHECKLIST_CHECKBOX_CLICKED received

    // Adds a row the way the results page does: checked, coloured.
    void AddRow(const char* name) {
        const int row = list.InsertRow(list.RowCount(), name, 0x3E5654, 0xFFFFFF);
        list.SetCellCheck(row, 0, 1);
        list.SetCellText(row, 1, "File", 0x3E5654, 0xFFFFFF);
    }

private:
    BOOL OnInitDialog() override {
        list.Attach(Handle(), IDC_RESULTS_LIST);
        ::SendMessageA(list.Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_TRACKSELECT);
        const char* titles[] = {"Spyware", "Category", "Value", "Status"};
        for (int i = 0; i < 4; ++i) {
            LVCOLUMNA column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
            column.fmt = LVCFMT_LEFT;
            column.cx = 100;
            column.pszText = const_cast<char*>(titles[i]);
            ::SendMessageA(list.Handle(), LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
        }
        images_.Reset(::ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 3, 3));
        HBITMAP checks = ::LoadBitmapA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_HEADER_CHECKS));
        ::ImageList_AddMasked(images_.Get(), checks, RGB(255, 0, 255));
        ::DeleteObject(checks);
        ::SendMessageA(list.Header().Handle(), HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_.Get()));
        for (int i = 0; i < 4; ++i) list.Header().SetHeaderCheck(i, i == 0 ? 1 : 0);
        return TRUE;
    }

    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (message != CheckListClickedMessage()) return false;
        clicks.emplace_back(wParam, lParam);
        result = 0;
        return true;
    }

    platform::UniqueImageList images_;
};

class CheckListTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testing_support::OpenIn(page, host)); }

    // Left click in the middle of a cell, as the user gives it.
    void ClickCell(int row, int column) {
        RECT cell{};
        ASSERT_TRUE(page.list.GetCellRect(row, column, cell));
        const LPARAM point = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
        ::SendMessageA(page.list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, point);
        ::SendMessageA(page.list.Handle(), WM_LBUTTONUP, 0, point);
    }

    void ClickHeader(int column) {
        RECT item{};
        ::SendMessageA(page.list.Header().Handle(), HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&item));
        const LPARAM point = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        ::SendMessageA(page.list.Header().Handle(), WM_LBUTTONDOWN, MK_LBUTTON, point);
        ::SendMessageA(page.list.Header().Handle(), WM_LBUTTONUP, 0, point);
        testing_support::PumpPending();
    }

    HostWindow host;
    ListPage page;
};

}  // namespace

TEST_F(CheckListTest, OperationsCheckTheirRangeFirst) {
    CCheckListCtrl& list = page.list;
    EXPECT_EQ(list.ColumnCount(), 4);
    EXPECT_EQ(list.InsertRow(-1, "x", 0, 0), -1);
    EXPECT_EQ(list.InsertRow(0, "first", 0x3E5654, 0xFFFFFF), 0);
    EXPECT_EQ(list.InsertRow(5, "appended", 0x3E5654, 0xFFFFFF), 1);   // the list puts it at the end

    struct Case { int row; int column; bool inRange; };
    const Case cases[] = {{0, 0, true}, {1, 3, true}, {-1, 0, false}, {2, 0, false}, {0, -1, false}, {0, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        RECT rect{};
        EXPECT_EQ(list.GetCellRect(c.row, c.column, rect), c.inRange);
        EXPECT_EQ(list.SetCellCheck(c.row, c.column, 1), c.inRange ? 1 : 0);
        EXPECT_EQ(list.GetCellCheck(c.row, c.column), c.inRange ? 1 : -1);
        EXPECT_EQ(list.SetCellText(c.row, c.column, "text", 0x0000FF, 0xFFFFFF), c.inRange ? 1 : 0);
        EXPECT_EQ(list.SetCellText(c.row, c.column, nullptr, 0x0000FF, 0xFFFFFF), c.inRange ? 1 : 0);
    }
    EXPECT_EQ(list.CountChecked(0), 1);
    EXPECT_EQ(list.CountChecked(3), 1);
    EXPECT_EQ(list.CountChecked(-1), 0);
    EXPECT_EQ(list.CountChecked(4), 0);
    EXPECT_EQ(list.Header().GetHeaderCheck(4), -1);
    EXPECT_EQ(list.Header().SetHeaderCheck(-1, 1), 0);
}

TEST_F(CheckListTest, NewRowsGetTheirColoursAndDefaults) {
    CCheckListCtrl& list = page.list;
    ASSERT_EQ(list.InsertRow(0, "row", 0x3E5654, 0xFFFFFF), 0);
    const CCheckListCell* first = list.Cell(0, 0);
    const CCheckListCell* other = list.Cell(0, 2);
    ASSERT_TRUE(first && other);
    EXPECT_EQ(first->textColor, 0x3E5654u);
    EXPECT_EQ(other->textColor, ::GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(other->check, -1);
    EXPECT_EQ(other->image, -1);
    EXPECT_TRUE(other->enabled);
    // -1 stands for the list's own colours
    ::SendMessageA(list.Handle(), LVM_SETTEXTCOLOR, 0, 0x123456);
    ::SendMessageA(list.Handle(), LVM_SETBKCOLOR, 0, 0x654321);
    ASSERT_EQ(list.SetCellText(0, 2, "v", static_cast<COLORREF>(-1), static_cast<COLORREF>(-1)), 1);
    EXPECT_EQ(other->textColor, 0x123456u);
    EXPECT_EQ(other->backColor, 0x654321u);
    list.DeleteAllRows();
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(list.GetCellCheck(0, 0), -1);
}

// The box sits 9 pixels in (or centred without text), as high as the cell
// less one pixel, with a mark of seven 3-pixel strokes.
TEST_F(CheckListTest, CheckBoxPainterDrawsToThePixel) {
    CCheckListCtrl& list = page.list;
    list.InsertRow(0, "with text", 0x3E5654, 0xFFFFFF);
    list.InsertRow(1, "", 0x3E5654, 0xFFFFFF);
    list.SetCellCheck(0, 0, 1);
    list.SetCellCheck(1, 0, 1);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    const COLORREF window = ::GetSysColor(COLOR_WINDOW);

    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row == 0 ? "text" : "empty text");
        RECT cell{};
        ASSERT_TRUE(list.GetCellRect(row, 0, cell));
        Canvas canvas(cell.right + 10, cell.bottom + 10);
        list.PaintCell(canvas.Dc(), row, 0);
        const int side = (cell.bottom - 1) - cell.top;
        const int left = row == 0 ? cell.left + 9 : cell.left + (cell.right - cell.left) / 2 - side / 2 - 1;
        // one pixel left of the box is the cell's background; the box's
        // first column is window colour, the sunken edge starts one further in
        EXPECT_EQ(canvas.At(left - 1, cell.top + side / 2), 0xFFFFFFu);
        EXPECT_EQ(canvas.At(left, cell.top + side / 2), window);
        EXPECT_EQ(canvas.At(left + 1, cell.top + side / 2), shadow);
        EXPECT_EQ(canvas.At(left + 3, cell.top), shadow);
        // the mark
        int x = left + 1 + 9;
        int y = cell.top + 3;
        for (int stroke = 0; stroke < 7; ++stroke) {
            SCOPED_TRACE(testing::Message() << "stroke " << stroke);
            for (int dy = 0; dy < 3; ++dy) EXPECT_EQ(canvas.At(x, y + dy), RGB(0, 0, 0));
            EXPECT_NE(canvas.At(x, y + 3), RGB(0, 0, 0));
            if (stroke == 0) {
                EXPECT_NE(canvas.At(x, y - 1), RGB(0, 0, 0));
            }
            --x;
            y += stroke < 4 ? 1 : -1;
        }
    }
}

TEST_F(CheckListTest, UncheckedAndDisabledRowsDrawNoBlackMark) {
    CCheckListCtrl& list = page.list;
    list.InsertRow(0, "off", 0x3E5654, 0xFFFFFF);
    list.InsertRow(1, "disabled", 0x3E5654, 0xFFFFFF);
    list.SetCellCheck(0, 0, 0);
    list.SetCellCheck(1, 0, 1);
    list.Cell(1, 0)->enabled = false;
    for (int row = 0; row < 2; ++row) {
        RECT cell{};
        ASSERT_TRUE(list.GetCellRect(row, 0, cell));
        Canvas canvas(cell.right + 10, cell.bottom + 10);
        list.PaintCell(canvas.Dc(), row, 0);
        const COLORREF expected = row == 0 ? ::GetSysColor(COLOR_WINDOW) : ::GetSysColor(COLOR_GRAYTEXT);
        EXPECT_EQ(canvas.At(cell.left + 10 + 9, cell.top + 4), expected) << "row " << row;
    }
}

TEST_F(CheckListTest, HeaderBoxFollowsTheRows) {
    CCheckListCtrl& list = page.list;
    for (const char* name : {"a", "b", "c"}) page.AddRow(name);
    EXPECT_EQ(list.Header().GetHeaderCheck(0), 2);   // right after a scan every row is checked

    list.SetCellCheck(1, 0, 0);
    EXPECT_EQ(list.Header().GetHeaderCheck(0), 1);
    list.SetCellCheck(1, 0, 1);
    EXPECT_EQ(list.Header().GetHeaderCheck(0), 2);

    ClickCell(2, 0);   // unchecks row 2, anywhere in the cell
    EXPECT_EQ(list.GetCellCheck(2, 0), 0);
    EXPECT_EQ(list.Header().GetHeaderCheck(0), 1);
    ASSERT_EQ(page.clicks.size(), 1u);
    EXPECT_EQ(page.clicks[0], std::make_pair(WPARAM{2}, LPARAM{0}));

    ClickCell(2, 0);
    EXPECT_EQ(list.GetCellCheck(2, 0), 1);
    EXPECT_EQ(list.Header().GetHeaderCheck(0), 2);

    ClickCell(1, 1);   // a cell without a check box changes nothing
    EXPECT_EQ(list.CountChecked(0), 3);
    EXPECT_EQ(page.clicks.size(), 2u);
}

TEST_F(CheckListTest, DisabledRowIgnoresClicks) {
    page.AddRow("a");
    page.list.Cell(0, 0)->enabled = false;
    ClickCell(0, 0);
    EXPECT_EQ(page.list.GetCellCheck(0, 0), 1);
    EXPECT_TRUE(page.clicks.empty());
}

TEST_F(CheckListTest, HeaderClickChecksOrClearsTheColumn) {
    CCheckListCtrl& list = page.list;
    for (const char* name : {"a", "b", "c"}) page.AddRow(name);
    list.SetCellCheck(0, 0, 0);
    ASSERT_EQ(list.Header().GetHeaderCheck(0), 1);

    ClickHeader(0);   // shows unchecked: checks every row
    EXPECT_EQ(list.Header().GetHeaderCheck(0), 2);
    EXPECT_EQ(list.CountChecked(0), 3);

    ClickHeader(0);   // shows checked: clears every row
    EXPECT_EQ(list.Header().GetHeaderCheck(0), 1);
    EXPECT_EQ(list.CountChecked(0), 0);
    EXPECT_EQ(list.GetCellCheck(0, 1), -1);   // cells without a box keep none
    EXPECT_TRUE(page.clicks.empty());

    ClickHeader(1);   // a column without a header box: nothing happens
    EXPECT_EQ(list.Header().GetHeaderCheck(1), 0);
    EXPECT_EQ(list.CountChecked(0), 0);
}

TEST_F(CheckListTest, HeaderPaintsItsCheckBoxOnTheFaceColour) {
    page.AddRow("a");
    HWND header = page.list.Header().Handle();
    RECT item{};
    ::SendMessageA(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    Canvas canvas(item.right + 20, item.bottom + 2);
    page.list.Header().Paint(canvas.Dc(), item);
    const int imageTop = item.top + ((item.bottom - item.top) - 16) / 2;
    EXPECT_EQ(canvas.At(item.left + 3, item.top + 3), 0xC3D3D2u);                 // face, flat
    EXPECT_EQ(canvas.At(item.left + 6 + 1, imageTop + 1), 0xC3D3D2u);             // magenta masked out
    EXPECT_EQ(canvas.At(item.left + 6 + 12, imageTop + 6), RGB(32, 32, 32));   // the mark of image 2
}

// A selected row shows selection colours only while the list has the focus,
// or in button face with show-selection-always; otherwise its own colours.
TEST_F(CheckListTest, UnfocusedSelectionKeepsCellColoursUnlessAlwaysShown) {
    CCheckListCtrl& list = page.list;
    page.AddRow("a");
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    ::SendMessageA(list.Handle(), LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    RECT cell{};
    ASSERT_TRUE(list.GetCellRect(0, 1, cell));
    {
        ::SetFocus(list.Handle());
        Canvas canvas(cell.right + 2, cell.bottom + 2);
        list.PaintCell(canvas.Dc(), 0, 1);   // full-row select: every cell is highlighted
        EXPECT_EQ(canvas.At(cell.right - 2, cell.top + 1), ::GetSysColor(COLOR_HIGHLIGHT));
    }
    ::SetFocus(nullptr);

    struct Case { bool alwaysShown; COLORREF background; };
    const Case cases[] = {{false, 0xFFFFFF}, {true, ::GetSysColor(COLOR_BTNFACE)}};
    for (const Case& c : cases) {
        const LONG style = ::GetWindowLongA(list.Handle(), GWL_STYLE);
        ::SetWindowLongA(list.Handle(), GWL_STYLE,
                         c.alwaysShown ? style | LVS_SHOWSELALWAYS : style & ~LVS_SHOWSELALWAYS);
        Canvas canvas(cell.right + 2, cell.bottom + 2);
        list.PaintCell(canvas.Dc(), 0, 1);
        EXPECT_EQ(canvas.At(cell.right - 2, cell.top + 1), c.background) << c.alwaysShown;
    }
}

// After a system colour change the header takes the system's colours.
TEST_F(CheckListTest, ColourChangeGivesTheHeaderSystemColours) {
    HWND header = page.list.Header().Handle();
    RECT item{};
    ::SendMessageA(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    Canvas before(item.right, item.bottom);
    page.list.Header().Paint(before.Dc(), item);
    EXPECT_EQ(before.At(item.left + 3, item.top + 3), 0xC3D3D2u);

    ::SendMessageA(page.Handle(), WM_SYSCOLORCHANGE, 0, 0);   // the dialog passes it on
    Canvas after(item.right, item.bottom);
    page.list.Header().Paint(after.Dc(), item);
    EXPECT_EQ(after.At(item.left + 3, item.top + 3), ::GetSysColor(COLOR_BTNFACE));
}
