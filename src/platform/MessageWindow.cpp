#include "platform/MessageWindow.h"

#include <vector>

namespace platform {

namespace {

// How often a failed post is tried again.
constexpr UINT kRetryMs = 10;
// The timer of a window that retries the posts to it that failed on its own
// thread; an id far from the ones the program's windows use.
constexpr UINT_PTR kRetryTimer = 0x7E57;

struct PendingPost {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The posts of this thread waiting for room in the queue of one of its own windows.
thread_local std::vector<PendingPost> t_pending;

void CALLBACK RetryPosts(HWND window, UINT, UINT_PTR, DWORD) {
    // In the order they were made; one that fails again stops the round, so
    // that the messages to a window keep their order.
    std::size_t kept = 0;
    bool blocked = false;
    for (const PendingPost& post : t_pending) {
        if (!::IsWindow(post.window)) continue;
        if (post.window == window && !blocked && ::PostMessageA(post.window, post.message, post.wParam, post.lParam)) {
            continue;
        }
        if (post.window == window) blocked = true;
        t_pending[kept++] = post;
    }
    t_pending.resize(kept);
    if (!blocked) ::KillTimer(window, kRetryTimer);
}

}  // namespace

bool PostPersistently(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Behind a post still waiting for that window, to keep their order.
    for (const PendingPost& post : t_pending) {
        if (post.window == window && ::IsWindow(window)) {
            try {
                t_pending.push_back({window, message, wParam, lParam});
                return true;
            } catch (...) {
                break;
            }
        }
    }
    for (;;) {
        if (::PostMessageA(window, message, wParam, lParam)) return true;
        if (!::IsWindow(window)) return false;
        if (::GetWindowThreadProcessId(window, nullptr) != ::GetCurrentThreadId()) {
            ::Sleep(kRetryMs);
            continue;
        }
        try {
            t_pending.push_back({window, message, wParam, lParam});
        } catch (...) {
            ::Sleep(kRetryMs);  // no room to remember it: try again here
            continue;
        }
        if (::SetTimer(window, kRetryTimer, kRetryMs, &RetryPosts) != 0) return true;
        t_pending.pop_back();
        ::Sleep(kRetryMs);
    }
}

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
