#pragma once
// A single-line edit with its own background and text colour, a bold font, a
// two-colour 1-pixel frame in its non-client border and a tooltip. Attach it
// to an edit with a 2-pixel border (WS_EX_CLIENTEDGE) of a framework dialog,
// which reflects the colour request to it.

#include <windows.h>

#include <string>

#include "controls/ToolTip.h"
#include "framework/Control.h"
#include "framework/MessageTable.h"
#include "platform/Gdi.h"

class CColorEdit : public framework::CControl {
public:
    CColorEdit(COLORREF outerFrame, COLORREF innerFrame, COLORREF background, COLORREF text, const char* face,
               int height, bool italic = false, bool underline = false, bool strikeOut = false);

    // Nothing before the control exists. A text adds the tool (whole control,
    // id 0) the first time, else replaces its text, and activates the
    // tooltip; null clears the text and deactivates it.
    void SetTooltipText(const char* text);

    HFONT Font() const { return font_.Get(); }
    const CToolTip& ToolTip() const { return tooltip_; }

protected:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnDestroying() override;

private:
    LRESULT OnControlColor(WPARAM wParam, LPARAM lParam);
    LRESULT OnPaint(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcPaint(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetFocus(WPARAM wParam, LPARAM lParam);

    static const framework::MessageEntry<CColorEdit> kMessages[];

    COLORREF outerFrame_;
    COLORREF innerFrame_;
    COLORREF background_;
    COLORREF text_;
    platform::UniqueBrush brush_;
    platform::UniqueFont font_;
    bool fontApplied_ = false;
    CToolTip tooltip_;
};

// A static text with its own background brush, text colours and bold font.
// The brush fills the control; the text background colour is what shows
// behind the characters.
class CColorLabel : public framework::CControl {
public:
    CColorLabel(COLORREF background, COLORREF text, int height);
    CColorLabel(COLORREF background, COLORREF text, const char* face, int height, bool italic = false,
                bool underline = false, bool strikeOut = false);

    // Colours of the characters from the next repaint on; the brush stays.
    void SetBackColor(COLORREF color) { textBackground_ = color; }
    void SetForeColor(COLORREF color) { text_ = color; }

    HFONT Font() const { return font_.Get(); }

protected:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    LRESULT OnControlColor(WPARAM wParam, LPARAM lParam);

    static const framework::MessageEntry<CColorLabel> kMessages[];

    platform::UniqueBrush brush_;
    COLORREF textBackground_;
    COLORREF text_;
    platform::UniqueFont font_;
    bool fontApplied_ = false;
};
