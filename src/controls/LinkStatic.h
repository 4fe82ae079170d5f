#pragma once
// A static text turned into a web link: coloured text, underlined while the
// pointer is over it, a hand cursor, a tooltip with the target, and a click
// that opens the target in the browser (falling back to the program
// registered for ".htm" files) or explains why it could not. The parent
// needs to do nothing on a click; it must be a framework dialog, which
// reflects the click and the colour request to the control.

#include <windows.h>

#include <string>

#include "controls/ToolTip.h"
#include "framework/Control.h"
#include "framework/MessageTable.h"
#include "platform/Gdi.h"

class CLinkStatic : public framework::CControl {
public:
    // underlineMode: 1 = always, 0 = never, -1 = only while hovered (the mode
    // every attached link ends up with).
    CLinkStatic(COLORREF background, COLORREF linkColor, COLORREF visitedColor, COLORREF hoverColor,
                int underlineMode);

    // Stores the target; refits the control to its text and updates the tooltip.
    void SetURL(const std::string& target);
    const std::string& URL() const { return target_; }

    bool IsOver() const { return over_; }
    bool IsVisited() const { return visited_; }
    bool IsUnderlined() const;
    // The colour the text is drawn in now.
    COLORREF TextColor() const;
    const CToolTip& ToolTip() const { return tooltip_; }

    // Opens `target` with the shell, else with the ".htm" program's command
    // line (platform::OpenWebPage, shared with the rest of the program); the
    // platform's result code (> 32 means success).
    static int OpenLink(const std::string& target, int showCommand);
    // The message text for a failed OpenLink result.
    static std::string ErrorText(int code);

    static constexpr UINT_PTR kTimerId = 100;

protected:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnAttached() override;
    void OnDestroying() override;

private:
    void OnClicked();
    LRESULT OnControlColor(WPARAM wParam, LPARAM lParam);
    LRESULT OnEraseBackground(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnTimer(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam);
    LRESULT OnDestroy(WPARAM wParam, LPARAM lParam);

    void FitToText();
    void LoadLinkCursor();
    void UseFont(bool underlined);

    static const framework::MessageEntry<CLinkStatic> kMessages[];

    COLORREF background_;
    COLORREF linkColor_;
    COLORREF visitedColor_;
    COLORREF hoverColor_;
    int underlineMode_;
    bool over_ = false;
    bool visited_ = false;
    bool fitToText_ = true;
    bool underlined_ = false;
    std::string target_;
    platform::UniqueFont normalFont_;
    platform::UniqueFont underlinedFont_;
    platform::UniqueBrush backgroundBrush_;
    platform::UniqueIcon cursor_;
    CToolTip tooltip_;
};
