#include "controls/ToolTip.h"

#include <commctrl.h>

namespace {

TOOLINFOA MakeTool(HWND control, UINT id) {
    TOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;   // understood by every common-controls version
    tool.hwnd = control;
    tool.uId = id;
    return tool;
}

}  // namespace

bool CToolTip::Create(HWND control) {
    if (window_) return true;
    if (!control) return false;
    window_ = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, control, nullptr,
                                ::GetModuleHandleA(nullptr), nullptr);
    control_ = control;
    return window_ != nullptr;
}

void CToolTip::Destroy() {
    if (window_ && ::IsWindow(window_)) ::DestroyWindow(window_);
    window_ = nullptr;
    control_ = nullptr;
}

bool CToolTip::HasTool(UINT id) const {
    if (!window_) return false;
    TOOLINFOA tool = MakeTool(control_, id);
    return ::SendMessageA(window_, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&tool)) != 0;
}

void CToolTip::SetTool(UINT id, const std::string& text) {
    if (!window_) return;
    TOOLINFOA tool = MakeTool(control_, id);
    tool.lpszText = const_cast<char*>(text.c_str());
    if (HasTool(id)) {
        ::SendMessageA(window_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
        return;
    }
    ::GetClientRect(control_, &tool.rect);
    ::SendMessageA(window_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

std::string CToolTip::Text(UINT id) const {
    if (!HasTool(id)) return {};
    char buffer[1024] = {};
    TOOLINFOA tool = MakeTool(control_, id);
    tool.lpszText = buffer;
    ::SendMessageA(window_, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    return buffer;
}

void CToolTip::Activate(bool active) {
    if (window_) ::SendMessageA(window_, TTM_ACTIVATE, active ? TRUE : FALSE, 0);
}

void CToolTip::SetMaxWidth(int pixels) {
    if (window_) ::SendMessageA(window_, TTM_SETMAXTIPWIDTH, 0, pixels);
}

void CToolTip::Relay(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window_ || message < WM_MOUSEFIRST || message > WM_MOUSELAST) return;
    MSG msg{};
    msg.hwnd = control_;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = ::GetMessageTime();
    const DWORD position = ::GetMessagePos();
    msg.pt = {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    ::SendMessageA(window_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}
