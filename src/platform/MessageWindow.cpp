#include "platform/MessageWindow.h"

namespace platform {

HWND CreateMessageWindow(const char* className, WNDPROC procedure, void* context) {
    const HINSTANCE instance = ::GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className;
    ::RegisterClassA(&windowClass);
    const HWND window =
        ::CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (window) ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(context));
    return window;
}

}  // namespace platform
