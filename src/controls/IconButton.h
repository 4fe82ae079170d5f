#pragma once
// A flat push button without caption, frame or focus rectangle that shows one
// of two icons on a copy of its parent's background: the hot icon while the
// pointer is over it or while it is pressed, the normal icon otherwise. A
// tooltip names its command. Attach it to a push button of a dialog template;
// it becomes owner-drawn and notifies its parent as an ordinary button.

#include <windows.h>

#include <string>

#include "controls/ToolTip.h"
#include "framework/Control.h"
#include "framework/MessageTable.h"
#include "platform/Gdi.h"

class CIconButton : public framework::CControl {
public:
    // Loads both icons from the program's resources at their own size; normal
    // id 0 = no normal icon (the hot icon is always shown). 0, or 1 when an
    // icon's information can't be read (both icons are then released).
    int SetIcons(int hotIconId, int normalIconId);
    // Creates the tooltip on first use, sets its text and (de)activates it.
    void SetTooltipText(const std::string& text, bool activate = true);

    bool IsHot() const { return hot_; }
    bool IsDefault() const { return isDefault_; }
    // The icon that the next paint draws for the given pressed state.
    HICON CurrentIcon(bool pressed) const;
    SIZE HotIconSize() const { return hotSize_; }
    SIZE NormalIconSize() const { return normalSize_; }
    const CToolTip& ToolTip() const { return tooltip_; }

    static constexpr POINT kPressedOffset{1, 1};

protected:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnAttached() override;
    void OnDestroying() override;

private:
    LRESULT OnDrawItem(WPARAM wParam, LPARAM lParam);
    LRESULT OnControlColor(WPARAM wParam, LPARAM lParam);
    LRESULT OnParentActivate(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnCancelHot(WPARAM wParam, LPARAM lParam);
    LRESULT OnEnable(WPARAM wParam, LPARAM lParam);
    LRESULT OnDoubleClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetStyle(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetDlgCode(WPARAM wParam, LPARAM lParam);
    LRESULT OnSysColorChange(WPARAM wParam, LPARAM lParam);

    void CancelHot();
    void SaveParentBackground(HDC dc, int width, int height);

    static const framework::MessageEntry<CIconButton> kMessages[];

    platform::UniqueIcon hotIcon_;
    platform::UniqueIcon normalIcon_;
    SIZE hotSize_{0, 0};
    SIZE normalSize_{0, 0};
    bool isDefault_ = false;
    bool hot_ = false;
    platform::UniqueBitmap savedBackground_;
    CToolTip tooltip_;
};

// A flat 13 x 13 check box with a hover highlight and a thick check mark.
// The owner reads and sets the checked state; a click inside toggles it.
class CFlatCheckBox : public framework::CControl {
public:
    CFlatCheckBox(COLORREF frameColor, COLORREF checkColor) : frameColor_(frameColor), checkColor_(checkColor) {}

    int Checked() const { return checked_; }
    // Sets the state (0 or 1) and repaints.
    void SetChecked(int checked);

    bool IsPressed() const { return pressed_ != 0; }
    bool IsHover() const { return hover_ != 0; }

    // Paints the control into `dc` for the item rectangle `rect`.
    void Paint(HDC dc, const RECT& rect, bool disabled);

    static constexpr UINT_PTR kTimerId = 1;

protected:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnAttached() override;

private:
    LRESULT OnDrawItem(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnLeftButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnLeftButtonUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnTimer(WPARAM wParam, LPARAM lParam);
    LRESULT OnEraseBackground(WPARAM wParam, LPARAM lParam);

    void RepaintNow();

    static const framework::MessageEntry<CFlatCheckBox> kMessages[];

    COLORREF frameColor_;
    COLORREF checkColor_;
    int checked_ = 0;
    int shownChecked_ = 0;
    int pressed_ = 0;
    int hover_ = 0;
};

// Makes a template button owner-drawn, keeping its other styles.
void MakeOwnerDrawn(HWND button);
