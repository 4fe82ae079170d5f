#pragma once
// A report-view list whose cells are drawn by the control itself, so that each
// cell has its own text and background colour and an optional check box, with
// a flat header (CCheckHeaderCtrl) whose check box checks or clears a whole
// column. Attach it to a "SysListView32" control in report style; its parent
// must be a framework dialog, which reflects the list's notifications to it.
//
// Every row and column index is zero-based; every operation checks
// 0 <= row < row count and 0 <= column < column count first and otherwise
// does nothing and returns the value its comment gives.

#include <windows.h>

#include <string>
#include <vector>

#include "controls/CheckHeaderCtrl.h"
#include "framework/Control.h"
#include "framework/MessageTable.h"

// One cell's record; a row holds one per column that existed when it was inserted.
struct CCheckListCell {
    bool enabled = true;   // read on column 0 only: a disabled row is grey and ignores clicks
    bool bold = false;
    int image = -1;        // index into the list's small image list
    std::string tooltip;
    // Drop-down choice cells: kept for completeness, never created or drawn here.
    bool dropDown = false;
    bool dropDownPressed = false;
    std::vector<std::string>* choices = nullptr;
    int choiceHeight = 10;
    int initialChoice = 0;
    COLORREF textColor;
    COLORREF backColor;
    // Progress cells: kept for completeness, never created or drawn here.
    bool progress = false;
    int progressPercent = 0;
    std::string progressMessage;
    bool showProgressMessage = true;
    int check = -1;        // -1 no check box, 0 unchecked, 1 checked
    DWORD_PTR userData = 0;

    CCheckListCell();
};

// The message sent to the list's parent (or owner) after a click changed a
// check box: wParam = row, lParam = column. Registered once per process.
UINT CheckListClickedMessage();

class CCheckListCtrl : public framework::CControl {
public:
    CCheckListCtrl();
    ~CCheckListCtrl() override;

    // Inserts a row with `text` in column 0 and one record per current column
    // (column 0 gets the colours passed). The new row index, the list's
    // negative result, or -1 when row < 0 or the records can't be made.
    // When `cells` is given it receives the new row's records (null when it
    // has none), valid until the row is deleted.
    int InsertRow(int row, const std::string& text, COLORREF textColor, COLORREF backColor,
                  CCheckListCell** cells = nullptr);
    // Sets a cell's text without repainting it: the row shows it at the next
    // repaint of the list. For filling many rows at once; false when out of range.
    bool SetCellTextOnly(int row, int column, const char* text);
    // Sets a cell's text and redraws it; the list's result, 0 when out of range.
    int SetCellText(int row, int column, const std::string& text);
    // Sets the text (null leaves it) and both colours (-1 = the list's text or
    // background colour); 1 or the list's result, 0 when out of range.
    int SetCellText(int row, int column, const char* text, COLORREF textColor, COLORREF backColor);
    // Stores -1, 0 or 1, redraws, re-syncs the column's header box; 1, or 0
    // when out of range or the row has no records.
    int SetCellCheck(int row, int column, int state);
    // The state, -1 when out of range or the row has no records.
    int GetCellCheck(int row, int column) const;
    // Rows whose state in `column` is 1; 0 for a bad column.
    int CountChecked(int column) const;
    // Frees every row's records and deletes all rows.
    void DeleteAllRows();
    // Deletes one row with its cell records; the header box follows the rows
    // that remain. False for a row out of range.
    bool DeleteRow(int row);
    int ColumnCount() const;
    int RowCount() const;
    // The cell's bounds; column 0 ends where column 1 starts. False when out of range.
    bool GetCellRect(int row, int column, RECT& rect) const;
    // Invalidates the cell (erasing) and repaints at once.
    void RedrawCell(int row, int column);
    // A cell's record, null when out of range or the row has none.
    CCheckListCell* Cell(int row, int column) const;

    CCheckHeaderCtrl& Header() { return header_; }

    // Paints one cell into `dc` the way custom draw does (for the pixel tests).
    void PaintCell(HDC dc, int row, int column);

protected:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnAttached() override;
    void OnDestroying() override;

private:
    struct RowRecords {
        int count = 0;
        std::vector<CCheckListCell> cells;
    };

    // The system colours the painters use, read at construction and on every colour change.
    struct Colors {
        COLORREF face3d, highlight3d, shadow3d, buttonFace, buttonShadow, buttonText, grayText, highlight,
            highlightText, window, windowText;
    };

    LRESULT OnCustomDraw(NMHDR* header);
    LRESULT OnColumnClick(NMHDR* header);
    LRESULT OnDeleteItem(NMHDR* header);
    LRESULT OnLeftButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnPaint(WPARAM wParam, LPARAM lParam);
    LRESULT OnSysColorChange(WPARAM wParam, LPARAM lParam);
    LRESULT OnDestroy(WPARAM wParam, LPARAM lParam);

    RowRecords* Records(int row) const;
    // Sends a message straight to the list view's (or its header's) own window
    // procedure. Used for the list's own LVM_ and HDM_ messages on the paths
    // that run per row: the subclass chain costs far more than the message
    // itself, and none of this control's handlers wants these messages.
    LRESULT ListCall(UINT message, WPARAM wParam, LPARAM lParam) const;
    LRESULT HeaderCall(UINT message, WPARAM wParam, LPARAM lParam) const;
    bool InRange(int row, int column) const;
    void ResyncHeader(int column);
    void ReadColors();
    void FreeAllRecords();
    void PaintText(HDC dc, const RECT& rect, const std::string& text, const CCheckListCell* cell, int column,
                   COLORREF textColor);
    void PaintCheckBox(HDC dc, RECT rect, const std::string& text, const CCheckListCell& cell, bool enabled,
                       COLORREF textColor, COLORREF backColor);
    std::string CellText(int row, int column) const;

    static const framework::MessageEntry<CCheckListCtrl> kMessages[];

    CCheckHeaderCtrl header_;
    Colors colors_{};
    WNDPROC listProc_ = nullptr;    // the list view class's window procedure
    WNDPROC headerProc_ = nullptr;  // the header class's window procedure
};
