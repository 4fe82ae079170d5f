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

// Posts `message` to `window` and, when the post fails while the window
// exists (its queue is full), posts it again until it is taken or the window
// is gone, so that a message nothing else would bring again is never lost.
// From another thread than the window's, the retries follow short waits; on
// the window's own thread, which alone can empty the queue, they come from a
// timer of the window while the thread goes on with its messages, and the
// call returns at once. False only when the window is gone.
bool PostPersistently(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The context given to CreateMessageWindow, typed.
template <class T>
T* MessageWindowContext(HWND window) {
    return reinterpret_cast<T*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
}

}  // namespace platform
