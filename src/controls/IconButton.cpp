#include "controls/IconButton.h"

#include <commctrl.h>

namespace {

// Loads an icon group at its own size; its size is twice its hot spot.
bool LoadIconAndSize(int id, platform::UniqueIcon& icon, SIZE& size) {
    icon.Reset(static_cast<HICON>(
        ::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR)));
    ICONINFO info{};
    if (!icon || !::GetIconInfo(icon.Get(), &info)) return false;
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    size = {static_cast<LONG>(info.xHotspot * 2), static_cast<LONG>(info.yHotspot * 2)};
    return true;
}

bool PointInside(HWND window, LPARAM lParam) {
    RECT client{};
    ::GetClientRect(window, &client);
    const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    return ::PtInRect(&client, point) != FALSE;
}

}  // namespace

void MakeOwnerDrawn(HWND button) {
    const LONG style = ::GetWindowLongA(button, GWL_STYLE);
    ::SetWindowLongA(button, GWL_STYLE, (style & ~BS_TYPEMASK) | BS_OWNERDRAW);
    ::SetWindowPos(button, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    ::InvalidateRect(button, nullptr, TRUE);
}

// --- CIconButton ----------------------------------------------------------------------------

const framework::MessageEntry<CIconButton> CIconButton::kMessages[] = {
    {framework::Reflected(WM_DRAWITEM), &CIconButton::OnDrawItem},
    {framework::Reflected(WM_CTLCOLORBTN), &CIconButton::OnControlColor},
    {framework::Reflected(WM_ACTIVATE), &CIconButton::OnParentActivate},
    {WM_MOUSEMOVE, &CIconButton::OnMouseMove},
    {WM_MOUSELEAVE, &CIconButton::OnCancelHot},
    {WM_KILLFOCUS, &CIconButton::OnCancelHot},
    {WM_CANCELMODE, &CIconButton::OnCancelHot},
    {WM_ENABLE, &CIconButton::OnEnable},
    {WM_LBUTTONDBLCLK, &CIconButton::OnDoubleClick},
    {BM_SETSTYLE, &CIconButton::OnSetStyle},
    {WM_GETDLGCODE, &CIconButton::OnGetDlgCode},
    {WM_SYSCOLORCHANGE, &CIconButton::OnSysColorChange},
};

bool CIconButton::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    tooltip_.Relay(message, wParam, lParam);
    return framework::RouteMessage(this, kMessages, message, wParam, lParam, result);
}

void CIconButton::OnAttached() {
    const LONG style = ::GetWindowLongA(Handle(), GWL_STYLE);
    isDefault_ = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    MakeOwnerDrawn(Handle());
}

void CIconButton::OnDestroying() { tooltip_.Destroy(); }

int CIconButton::SetIcons(int hotIconId, int normalIconId) {
    normalIcon_.Reset();
    normalSize_ = {0, 0};
    bool ok = LoadIconAndSize(hotIconId, hotIcon_, hotSize_);
    if (ok && normalIconId != 0) ok = LoadIconAndSize(normalIconId, normalIcon_, normalSize_);
    if (!ok) {
        hotIcon_.Reset();
        normalIcon_.Reset();
        hotSize_ = normalSize_ = {0, 0};
    }
    if (Handle()) ::InvalidateRect(Handle(), nullptr, TRUE);
    return ok ? 0 : 1;
}

void CIconButton::SetTooltipText(const std::string& text, bool activate) {
    if (!Handle() || !tooltip_.Create(Handle())) return;
    tooltip_.SetMaxWidth(400);
    tooltip_.SetTool(1, text);
    tooltip_.Activate(activate);
}

HICON CIconButton::CurrentIcon(bool pressed) const {
    if (!pressed && !hot_ && normalIcon_) return normalIcon_.Get();
    return hotIcon_.Get();
}

void CIconButton::SaveParentBackground(HDC dc, int width, int height) {
    HWND parent = ::GetParent(Handle());
    if (!parent) return;
    RECT rect{};
    ::GetWindowRect(Handle(), &rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    platform::UniqueMemoryDc memory(::CreateCompatibleDC(dc));
    savedBackground_.Reset(::CreateCompatibleBitmap(dc, width, height));
    if (!memory || !savedBackground_) {
        savedBackground_.Reset();
        return;
    }
    // The parent paints its own background into the copy, shifted so that
    // the button's place lands on it: what is on the screen there (a window
    // passing over, the button's own earlier look) never gets into it.
    platform::SelectGuard select(memory.Get(), savedBackground_.Get());
    ::SetWindowOrgEx(memory.Get(), rect.left, rect.top, nullptr);
    ::SendMessageA(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory.Get()), 0);
    ::SetWindowOrgEx(memory.Get(), 0, 0, nullptr);
}

LRESULT CIconButton::OnDrawItem(WPARAM, LPARAM lParam) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    const bool pressed = (item->itemState & ODS_SELECTED) != 0;
    const bool disabled = (item->itemState & ODS_DISABLED) != 0;
    HDC dc = item->hDC;
    ::SetBkMode(dc, TRANSPARENT);
    const RECT& rect = item->rcItem;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;

    if (!savedBackground_) SaveParentBackground(dc, width, height);
    if (savedBackground_) {
        platform::UniqueMemoryDc memory(::CreateCompatibleDC(dc));
        platform::SelectGuard select(memory.Get(), savedBackground_.Get());
        ::BitBlt(dc, rect.left, rect.top, width, height, memory.Get(), 0, 0, SRCCOPY);
    }

    HICON icon = CurrentIcon(pressed);
    if (!icon) return TRUE;
    const SIZE size = icon == normalIcon_.Get() ? normalSize_ : hotSize_;
    int x = rect.left + (width - size.cx) / 2;
    int y = rect.top + (height - size.cy) / 2;
    if (pressed) {
        x += kPressedOffset.x;
        y += kPressedOffset.y;
    }
    ::DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, x, y, size.cx, size.cy,
                 DST_ICON | (disabled ? DSS_DISABLED : DSS_NORMAL));
    return TRUE;
}

LRESULT CIconButton::OnControlColor(WPARAM, LPARAM) {
    return reinterpret_cast<LRESULT>(::GetStockObject(HOLLOW_BRUSH));
}

LRESULT CIconButton::OnParentActivate(WPARAM wParam, LPARAM) {
    if (LOWORD(wParam) == WA_INACTIVE) CancelHot();
    return 0;
}

LRESULT CIconButton::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ::ClientToScreen(Handle(), &point);
    if (::WindowFromPoint(point) != Handle()) {
        CancelHot();
    } else if (!(wParam & MK_LBUTTON) || hot_) {
        if (!hot_) {
            hot_ = true;
            ::InvalidateRect(Handle(), nullptr, FALSE);
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, Handle(), 0};
            ::TrackMouseEvent(&track);
        }
    }
    return Default();
}

LRESULT CIconButton::OnCancelHot(WPARAM, LPARAM) {
    CancelHot();
    return Default();
}

void CIconButton::CancelHot() {
    if (!hot_) return;
    hot_ = false;
    // The leave report asked for when the button became hot is no longer
    // wanted; leaving it armed would hold the thread's one tracked window.
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE | TME_CANCEL, Handle(), 0};
    ::TrackMouseEvent(&track);
    ::InvalidateRect(Handle(), nullptr, FALSE);
}

LRESULT CIconButton::OnEnable(WPARAM wParam, LPARAM) {
    if (!wParam) {
        if (::GetFocus() == Handle()) {
            HWND parent = ::GetParent(Handle());
            HWND next = parent ? ::GetNextDlgTabItem(parent, Handle(), FALSE) : nullptr;
            ::SetFocus(next && next != Handle() ? next : parent);
        }
        CancelHot();
    }
    return Default();
}

LRESULT CIconButton::OnDoubleClick(WPARAM wParam, LPARAM lParam) { return Default(WM_LBUTTONDOWN, wParam, lParam); }

LRESULT CIconButton::OnSetStyle(WPARAM wParam, LPARAM lParam) {
    isDefault_ = (wParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    return Default(BM_SETSTYLE, (wParam & ~static_cast<WPARAM>(BS_TYPEMASK)) | BS_OWNERDRAW, lParam);
}

LRESULT CIconButton::OnGetDlgCode(WPARAM, LPARAM) {
    return Default() | (isDefault_ ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

LRESULT CIconButton::OnSysColorChange(WPARAM, LPARAM) {
    savedBackground_.Reset();
    return Default();
}

// --- CFlatCheckBox --------------------------------------------------------------------------

const framework::MessageEntry<CFlatCheckBox> CFlatCheckBox::kMessages[] = {
    {framework::Reflected(WM_DRAWITEM), &CFlatCheckBox::OnDrawItem},
    {WM_MOUSEMOVE, &CFlatCheckBox::OnMouseMove},
    {WM_LBUTTONDOWN, &CFlatCheckBox::OnLeftButtonDown},
    {WM_LBUTTONDBLCLK, &CFlatCheckBox::OnLeftButtonDown},
    {WM_LBUTTONUP, &CFlatCheckBox::OnLeftButtonUp},
    {WM_TIMER, &CFlatCheckBox::OnTimer},
    {WM_ERASEBKGND, &CFlatCheckBox::OnEraseBackground},
};

bool CFlatCheckBox::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return framework::RouteMessage(this, kMessages, message, wParam, lParam, result);
}

void CFlatCheckBox::OnAttached() { MakeOwnerDrawn(Handle()); }

void CFlatCheckBox::SetChecked(int checked) {
    checked_ = checked;
    if (Handle()) ::InvalidateRect(Handle(), nullptr, FALSE);
}

void CFlatCheckBox::RepaintNow() {
    ::RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

LRESULT CFlatCheckBox::OnDrawItem(WPARAM, LPARAM lParam) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    Paint(item->hDC, item->rcItem, (item->itemState & ODS_DISABLED) != 0);
    return TRUE;
}

void CFlatCheckBox::Paint(HDC dc, const RECT& rect, bool disabled) {
    // 1. the box, centred vertically when the control is tall enough
    RECT box{rect.left, rect.top, rect.left + 13, rect.bottom};
    if (rect.bottom - rect.top >= 14) {
        box.top = (rect.bottom - rect.top - 13) / 2;
        box.bottom = box.top + 13;
    }
    // 2. frame
    platform::UniqueBrush frame(::CreateSolidBrush(frameColor_));
    ::FrameRect(dc, &box, frame.Get());
    ::InflateRect(&box, -1, -1);
    // 3. inside: white, with an orange glow while hovered
    platform::FillSolid(dc, box, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    if (hover_) {
        platform::UniqueBrush outer(::CreateSolidBrush(0x79CBFF));
        platform::UniqueBrush inner(::CreateSolidBrush(0x7ACCFF));
        RECT glow = box;
        ::FrameRect(dc, &glow, outer.Get());
        ::InflateRect(&glow, -1, -1);
        ::FrameRect(dc, &glow, inner.Get());
        ::SetPixel(dc, glow.left, glow.top, 0xB9DCFF);
        ::SetPixel(dc, glow.left + 1, glow.top, 0x9EE1FE);
        ::SetPixel(dc, glow.left, glow.top + 1, 0x9EE1FE);
        ::SetPixel(dc, glow.left + 1, glow.top + 1, RGB(255, 255, 255));
    }
    ::InflateRect(&box, -1, -1);

    // 4. text
    char text[256] = {};
    ::GetWindowTextA(Handle(), text, sizeof(text));
    if (text[0] != '\0') {
        if (disabled) {
            ::DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(text), 0, rect.left + 15, box.top, 0, 0,
                         DST_TEXT | DSS_DISABLED);
        } else {
            RECT textRect{rect.left + 14, rect.top, rect.right, rect.bottom};
            platform::DcColorsGuard colours(dc);
            ::SetBkMode(dc, TRANSPARENT);
            ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
            ::DrawTextA(dc, text, -1, &textRect, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
        }
    }

    // 5. the mark: three parallel polylines (follows the shown state while held down)
    const bool marked = pressed_ ? shownChecked_ != 0 : checked_ != 0;
    if (disabled || !marked) return;
    platform::UniquePen pen(::CreatePen(PS_SOLID, 1, checkColor_));
    platform::SelectGuard selectPen(dc, pen.Get());
    const LONG l = box.left, t = box.top, r = box.right, b = box.bottom;
    const LONG m = (b - t) / 2;
    const POINT lines[3][3] = {
        {{l + 1, t + m + 1}, {l + 3, b - 2}, {r - 1, t + 2}},
        {{l + 1, t + m}, {l + 3, b - 3}, {r - 1, t + 1}},
        {{l + 1, t + m - 1}, {l + 3, b - 4}, {r - 1, t}},
    };
    for (const auto& line : lines) ::Polyline(dc, line, 3);
}

LRESULT CFlatCheckBox::OnMouseMove(WPARAM, LPARAM) {
    if (!hover_) {
        hover_ = 1;
        RepaintNow();
        ::SetTimer(Handle(), kTimerId, 100, nullptr);
    }
    return Default();
}

LRESULT CFlatCheckBox::OnLeftButtonDown(WPARAM wParam, LPARAM lParam) {
    pressed_ = 1;
    shownChecked_ = checked_;
    RepaintNow();
    ::SetTimer(Handle(), kTimerId, 10, nullptr);
    return Default(WM_LBUTTONDOWN, wParam, lParam);   // a double click counts as a press
}

LRESULT CFlatCheckBox::OnLeftButtonUp(WPARAM, LPARAM lParam) {
    if (PointInside(Handle(), lParam)) {
        checked_ = checked_ == 1 ? 0 : 1;
        shownChecked_ = checked_;
        pressed_ = 0;
        hover_ = 0;
        ::SetTimer(Handle(), kTimerId, 100, nullptr);
        RepaintNow();
    }
    return Default();
}

LRESULT CFlatCheckBox::OnTimer(WPARAM wParam, LPARAM) {
    if (wParam != kTimerId) return Default();
    const DWORD position = ::GetMessagePos();
    const POINT point{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    RECT window{};
    ::GetWindowRect(Handle(), &window);
    if (!::PtInRect(&window, point)) {
        ::KillTimer(Handle(), kTimerId);
        pressed_ = 0;
        hover_ = 0;
        RepaintNow();
    }
    return 0;
}

LRESULT CFlatCheckBox::OnEraseBackground(WPARAM, LPARAM) { return TRUE; }
