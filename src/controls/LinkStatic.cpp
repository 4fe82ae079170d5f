#include "controls/LinkStatic.h"

#include <shellapi.h>

#include "framework/Product.h"
#include "framework/Prompt.h"
#include "platform/Shell.h"
#include "platform/Text.h"

const framework::MessageEntry<CLinkStatic> CLinkStatic::kMessages[] = {
    {framework::Reflected(WM_COMMAND), 0, STN_CLICKED, &CLinkStatic::OnClicked},
    {framework::Reflected(WM_CTLCOLORSTATIC), &CLinkStatic::OnControlColor},
    {WM_ERASEBKGND, &CLinkStatic::OnEraseBackground},
    {WM_MOUSEMOVE, &CLinkStatic::OnMouseMove},
    {WM_TIMER, &CLinkStatic::OnTimer},
    {WM_SETCURSOR, &CLinkStatic::OnSetCursor},
    {WM_DESTROY, &CLinkStatic::OnDestroy},
};

CLinkStatic::CLinkStatic(COLORREF background, COLORREF linkColor, COLORREF visitedColor, COLORREF hoverColor,
                         int underlineMode)
    : background_(background),
      linkColor_(linkColor),
      visitedColor_(visitedColor),
      hoverColor_(hoverColor),
      underlineMode_(underlineMode),
      backgroundBrush_(::CreateSolidBrush(background)) {}

bool CLinkStatic::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    tooltip_.Relay(message, wParam, lParam);
    return framework::RouteMessage(this, kMessages, message, wParam, lParam, result);
}

void CLinkStatic::OnAttached() {
    HWND window = Handle();
    ::SetWindowLongA(window, GWL_STYLE, ::GetWindowLongA(window, GWL_STYLE) | SS_NOTIFY);

    char text[512] = {};
    ::GetWindowTextA(window, text, sizeof(text));
    if (target_.empty()) target_ = text;
    if (text[0] == '\0') ::SetWindowTextA(window, target_.c_str());

    auto font = reinterpret_cast<HFONT>(::SendMessageA(window, WM_GETFONT, 0, 0));
    normalFont_.Reset(platform::CopyFont(font, 0, false));
    underlinedFont_.Reset(platform::CopyFont(font, 0, true));

    FitToText();
    LoadLinkCursor();
    underlineMode_ = -1;
    underlined_ = true;   // forces the plain font in
    UseFont(false);
    if (tooltip_.Create(window)) tooltip_.SetTool(1, target_);
}

void CLinkStatic::OnDestroying() { tooltip_.Destroy(); }

void CLinkStatic::SetURL(const std::string& target) {
    target_ = target;
    if (!Handle()) return;
    FitToText();
    tooltip_.SetTool(1, target_);
}

bool CLinkStatic::IsUnderlined() const { return underlined_; }

COLORREF CLinkStatic::TextColor() const {
    if (over_) return hoverColor_;
    return visited_ ? visitedColor_ : linkColor_;
}

void CLinkStatic::UseFont(bool underlined) {
    if (underlined == underlined_) return;
    underlined_ = underlined;
    HFONT font = underlined ? underlinedFont_.Get() : normalFont_.Get();
    if (font) ::SendMessageA(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void CLinkStatic::FitToText() {
    HWND window = Handle();
    if (!fitToText_ || !window) return;
    char text[512] = {};
    ::GetWindowTextA(window, text, sizeof(text));
    RECT measured{0, 0, 0, 0};
    {
        platform::WindowDc dc(window);
        platform::SelectGuard select(dc.Get(), underlinedFont_.Get());
        ::DrawTextA(dc.Get(), text, -1, &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    }
    RECT outer{};
    RECT client{};
    ::GetWindowRect(window, &outer);
    ::GetClientRect(window, &client);
    HWND parent = ::GetParent(window);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&outer), 2);
    const LONG width = measured.right + ((outer.right - outer.left) - client.right);
    const LONG height = measured.bottom + ((outer.bottom - outer.top) - client.bottom);

    const LONG style = ::GetWindowLongA(window, GWL_STYLE);
    LONG top = outer.top;
    if (style & SS_CENTERIMAGE) top = outer.top + ((outer.bottom - outer.top) - height) / 2;
    LONG left = outer.left;
    const LONG alignment = style & SS_TYPEMASK;
    if (alignment == SS_CENTER) left = outer.left + ((outer.right - outer.left) - width) / 2;
    else if (alignment == SS_RIGHT) left = outer.right - width;
    ::SetWindowPos(window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CLinkStatic::LoadLinkCursor() {
    if (cursor_) return;
    char folder[MAX_PATH] = {};
    const UINT length = ::GetWindowsDirectoryA(folder, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        const std::string path = std::string(folder) + "\\winhlp32.exe";
        // Loaded only to read a resource: none of its code runs.
        if (HMODULE module = ::LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
            if (HCURSOR hand = ::LoadCursorA(module, MAKEINTRESOURCEA(106))) cursor_.Reset(::CopyIcon(hand));
            ::FreeLibrary(module);
        }
    }
    // Systems without that help program still have the system's hand.
    if (!cursor_) {
        if (HCURSOR hand = ::LoadCursorA(nullptr, IDC_HAND)) cursor_.Reset(::CopyIcon(hand));
    }
}

LRESULT CLinkStatic::OnSetCursor(WPARAM, LPARAM) {
    if (!cursor_) return Default();
    ::SetCursor(cursor_.Get());
    return TRUE;
}

LRESULT CLinkStatic::OnControlColor(WPARAM wParam, LPARAM) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    ::SetTextColor(dc, TextColor());
    ::SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(::GetStockObject(HOLLOW_BRUSH));
}

LRESULT CLinkStatic::OnEraseBackground(WPARAM wParam, LPARAM) {
    RECT client{};
    ::GetClientRect(Handle(), &client);
    platform::FillSolid(reinterpret_cast<HDC>(wParam), client, background_);
    return TRUE;
}

LRESULT CLinkStatic::OnMouseMove(WPARAM, LPARAM) {
    if (!over_) {
        over_ = true;
        if (underlineMode_ == -1) UseFont(true);
        ::InvalidateRect(Handle(), nullptr, TRUE);
        ::SetTimer(Handle(), kTimerId, 100, nullptr);
    }
    return Default();
}

LRESULT CLinkStatic::OnTimer(WPARAM wParam, LPARAM) {
    if (wParam != kTimerId) return Default();
    POINT point{};
    ::GetCursorPos(&point);
    ::ScreenToClient(Handle(), &point);
    RECT client{};
    ::GetClientRect(Handle(), &client);
    if (!::PtInRect(&client, point)) {
        over_ = false;
        ::KillTimer(Handle(), kTimerId);
        if (underlineMode_ != 1) UseFont(false);
        // The underline may reach below the text: repaint a little more.
        RECT area{};
        ::GetWindowRect(Handle(), &area);
        area.bottom += 10;
        HWND parent = ::GetParent(Handle());
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
        ::InvalidateRect(parent, &area, TRUE);
        ::InvalidateRect(Handle(), nullptr, TRUE);
    }
    return 0;
}

LRESULT CLinkStatic::OnDestroy(WPARAM, LPARAM) {
    ::KillTimer(Handle(), kTimerId);
    return Default();
}

void CLinkStatic::OnClicked() {
    over_ = false;
    const int result = OpenLink(target_, SW_SHOW);
    visited_ = result > 32;
    ::InvalidateRect(Handle(), nullptr, TRUE);
    if (visited_) return;
    ::MessageBeep(MB_ICONEXCLAMATION);
    framework::Prompt().MessageBox(::GetParent(Handle()), "Unable to open hyperlink:\n\n" + ErrorText(result),
                                   kProductName, MB_OK | MB_ICONEXCLAMATION);
}

int CLinkStatic::OpenLink(const std::string& target, int showCommand) {
    return platform::OpenWebPage(target, showCommand);
}

std::string CLinkStatic::ErrorText(int code) {
    switch (code) {
    case 0: return "The operating system is out\nof memory or resources.";
    case SE_ERR_FNF: return "The specified file was not found.";
    case SE_ERR_PNF: return "The specified path was not found.";
    case SE_ERR_ACCESSDENIED: return "The operating system denied\naccess to the specified file.";
    case SE_ERR_OOM: return "There was not enough memory to complete the operation.";
    case ERROR_BAD_FORMAT: return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
    case SE_ERR_SHARE: return "A sharing violation occurred. ";
    case SE_ERR_ASSOCINCOMPLETE: return "The filename association is\nincomplete or invalid.";
    case SE_ERR_DDETIMEOUT: return "The DDE transaction could not\nbe completed because the request timed out.";
    case SE_ERR_DDEFAIL: return "The DDE transaction failed.";
    case SE_ERR_DDEBUSY:
        return "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
    case SE_ERR_NOASSOC: return "There is no application associated\nwith the given filename extension.";
    case SE_ERR_DLLNOTFOUND: return "The specified dynamic-link library was not found.";
    default: return platform::Format("Unknown Error (%d) occurred.", code);
    }
}
