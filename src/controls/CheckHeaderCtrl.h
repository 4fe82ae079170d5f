#pragma once
// The flat, self-drawn header of CCheckListCtrl. A header item's image index
// doubles as the column's check box: 0 = no box (image 0 is never drawn),
// 1 = unchecked, 2 = checked. Painting is double-buffered.

#include <windows.h>

#include "framework/Control.h"
#include "framework/MessageTable.h"

class CCheckHeaderCtrl : public framework::CControl {
public:
    CCheckHeaderCtrl();

    // The column's header check state, -1 for a bad column.
    int GetHeaderCheck(int column) const;
    // Sets it; 0 for a bad column, else 1. Does not repaint.
    int SetHeaderCheck(int column, int state);
    int ItemCount() const;

    // Replaces the four header colours by the system's (after a colour change).
    void UseSystemColors();

    // Paints the whole header into `dc` (what WM_PAINT copies to the screen).
    void Paint(HDC dc, const RECT& clip);

    static constexpr int kSpacing = 6;

protected:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    LRESULT OnPaint(WPARAM wParam, LPARAM lParam);
    LRESULT OnEraseBackground(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetImageList(WPARAM wParam, LPARAM lParam);

    static const framework::MessageEntry<CCheckHeaderCtrl> kMessages[];

    COLORREF highlight_;
    COLORREF shadow_;
    COLORREF face_;
    COLORREF text_;
    int imageWidth_ = 0;
    int imageHeight_ = 0;
};
