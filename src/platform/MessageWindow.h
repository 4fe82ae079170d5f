#pragma once
// Message-only windows: a receiver of posted and sent messages that shows
// nothing, for the parts of the program (and its tools) that need a window
// handle only to be told things.

#include <windows.h>

namespace platform {

// Registers `className` with `procedure` (once; a second registration fails
// harmlessly) and creates a message-only window of it, with `context` as its
// user data (GWLP_USERDATA) before any message is handled by `procedure`
// beyond creation. Null when the window can't be created.
HWND CreateMessageWindow(const char* className, WNDPROC procedure, void* context = nullptr);

// The context given to CreateMessageWindow, typed.
template <class T>
T* MessageWindowContext(HWND window) {
    return reinterpret_cast<T*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
}

}  // namespace platform
