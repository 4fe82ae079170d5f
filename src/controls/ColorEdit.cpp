#include "controls/ColorEdit.h"

// --- CColorEdit ------------------------------------------------------------------------------

const framework::MessageEntry<CColorEdit> CColorEdit::kMessages[] = {
    {framework::Reflected(WM_CTLCOLOREDIT), &CColorEdit::OnControlColor},
    {framework::Reflected(WM_CTLCOLORSTATIC), &CColorEdit::OnControlColor},
    {WM_PAINT, &CColorEdit::OnPaint},
    {WM_NCPAINT, &CColorEdit::OnNcPaint},
    {WM_SETFOCUS, &CColorEdit::OnSetFocus},
};

CColorEdit::CColorEdit(COLORREF outerFrame, COLORREF innerFrame, COLORREF background, COLORREF text,
                       const char* face, int height, bool italic, bool underline, bool strikeOut)
    : outerFrame_(outerFrame),
      innerFrame_(innerFrame),
      background_(background),
      text_(text),
      brush_(::CreateSolidBrush(background)),
      font_(platform::MakeFont(face, height, FW_BOLD, italic, underline, strikeOut)) {}

bool CColorEdit::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_MOUSEMOVE) tooltip_.Relay(message, wParam, lParam);
    return framework::RouteMessage(this, kMessages, message, wParam, lParam, result);
}

void CColorEdit::OnDestroying() { tooltip_.Destroy(); }

void CColorEdit::SetTooltipText(const char* text) {
    if (!Handle()) return;
    if (!text) {
        if (tooltip_.HasTool(0)) tooltip_.SetTool(0, "");
        tooltip_.Activate(false);
        return;
    }
    if (!tooltip_.Create(Handle())) return;
    tooltip_.SetTool(0, text);
    tooltip_.Activate(true);
}

LRESULT CColorEdit::OnControlColor(WPARAM wParam, LPARAM) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    ::SetBkColor(dc, background_);
    ::SetTextColor(dc, text_);
    return reinterpret_cast<LRESULT>(brush_.Get());
}

LRESULT CColorEdit::OnPaint(WPARAM, LPARAM) {
    if (!fontApplied_) {
        fontApplied_ = true;
        ::SendMessageA(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), TRUE);
        ::InvalidateRect(Handle(), nullptr, TRUE);
    }
    return Default();
}

LRESULT CColorEdit::OnNcPaint(WPARAM, LPARAM) {
    HDC dc = ::GetWindowDC(Handle());
    if (!dc) return 0;
    RECT window{};
    ::GetWindowRect(Handle(), &window);
    ::OffsetRect(&window, -window.left, -window.top);
    RECT client{};
    ::GetClientRect(Handle(), &client);
    POINT origin{0, 0};
    ::ClientToScreen(Handle(), &origin);
    RECT screen{};
    ::GetWindowRect(Handle(), &screen);
    ::OffsetRect(&client, origin.x - screen.left, origin.y - screen.top);
    ::ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);

    ::FillRect(dc, &window, ::GetSysColorBrush(COLOR_BTNFACE));
    platform::UniqueBrush outer(::CreateSolidBrush(outerFrame_));
    platform::UniqueBrush inner(::CreateSolidBrush(innerFrame_));
    ::FrameRect(dc, &window, outer.Get());
    ::InflateRect(&window, -1, -1);
    ::FrameRect(dc, &window, inner.Get());
    ::ReleaseDC(Handle(), dc);
    return 0;
}

LRESULT CColorEdit::OnSetFocus(WPARAM, LPARAM) {
    const LRESULT result = Default();
    ::SendMessageA(Handle(), EM_SETSEL, 0, 0);
    return result;
}

// --- CColorLabel -----------------------------------------------------------------------------

const framework::MessageEntry<CColorLabel> CColorLabel::kMessages[] = {
    {framework::Reflected(WM_CTLCOLORSTATIC), &CColorLabel::OnControlColor},
};

CColorLabel::CColorLabel(COLORREF background, COLORREF text, int height)
    : CColorLabel(background, text, "Arial", height) {}

CColorLabel::CColorLabel(COLORREF background, COLORREF text, const char* face, int height, bool italic,
                         bool underline, bool strikeOut)
    : brush_(::CreateSolidBrush(background)),
      textBackground_(background),
      text_(text),
      font_(platform::MakeFont(face ? face : "Arial", height, FW_BOLD, italic, underline, strikeOut)) {}

bool CColorLabel::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return framework::RouteMessage(this, kMessages, message, wParam, lParam, result);
}

LRESULT CColorLabel::OnControlColor(WPARAM wParam, LPARAM) {
    if (!fontApplied_) {
        fontApplied_ = true;
        ::SendMessageA(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), TRUE);
        ::InvalidateRect(Handle(), nullptr, TRUE);
    }
    HDC dc = reinterpret_cast<HDC>(wParam);
    ::SetBkColor(dc, textBackground_);
    ::SetTextColor(dc, text_);
    return reinterpret_cast<LRESULT>(brush_.Get());
}
