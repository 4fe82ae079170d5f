// The wait that removal uses for the programs it ends: the window thread that
// waits goes on painting and answering sent messages, and the wait ends.

#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "platform/Processes.h"
#include "platform/UniqueHandle.h"

namespace {

constexpr UINT kPosted = WM_APP + 1;
constexpr UINT kSent = WM_APP + 2;

int g_paints = 0;
int g_posted = 0;
int g_sent = 0;

LRESULT CALLBACK CountingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            ::BeginPaint(window, &paint);
            ::EndPaint(window, &paint);
            ++g_paints;
            return 0;
        }
        case kPosted: ++g_posted; return 0;
        case kSent: ++g_sent; return 0;
        default: return ::DefWindowProcA(window, message, wParam, lParam);
    }
}

// A visible window of this thread that counts what reaches it.
class CountingWindow {
public:
    CountingWindow() {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &CountingWindowProc;
        windowClass.hInstance = ::GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "VorlundWaitTestWindow";
        ::RegisterClassA(&windowClass);
        window_ = ::CreateWindowExA(0, "VorlundWaitTestWindow", "wait", WS_POPUP, 60, 60, 200, 120, nullptr, nullptr,
                                    ::GetModuleHandleA(nullptr), nullptr);
        ::ShowWindow(window_, SW_SHOWNOACTIVATE);
        ::UpdateWindow(window_);
    }
    ~CountingWindow() { ::DestroyWindow(window_); }
    CountingWindow(const CountingWindow&) = delete;
    CountingWindow& operator=(const CountingWindow&) = delete;
    HWND Get() const { return window_; }

private:
    HWND window_ = nullptr;
};

}  // namespace

TEST(WaitKeepingWindowsPainted, PaintsWhileItWaitsAndEndsWithinItsTime) {
    CountingWindow window;
    ASSERT_NE(window.Get(), nullptr);
    platform::UniqueEvent never(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    g_paints = g_posted = 0;
    ::InvalidateRect(window.Get(), nullptr, TRUE);
    ::PostMessageA(window.Get(), kPosted, 0, 0);

    EXPECT_FALSE(platform::WaitKeepingWindowsPainted(never.Get(), 300));
    EXPECT_GE(g_paints, 1) << "the window was repainted during the wait";
    EXPECT_EQ(g_posted, 0) << "input and posted messages wait for the window's own loop";
    MSG message;
    EXPECT_TRUE(::PeekMessageA(&message, window.Get(), kPosted, kPosted, PM_REMOVE));

    g_paints = 0;
    ::InvalidateRect(window.Get(), nullptr, TRUE);
    EXPECT_FALSE(platform::WaitKeepingWindowsPainted(nullptr, 200)) << "a pause has nothing to be signalled";
    EXPECT_GE(g_paints, 1);
}

TEST(WaitKeepingWindowsPainted, AnswersMessagesSentToTheWaitingThread) {
    CountingWindow window;
    platform::UniqueEvent done(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    g_sent = 0;
    // The other side of the wait sends to the waiting thread's window first:
    // unanswered, it would never signal.
    std::thread sender([&] {
        ::SendMessageA(window.Get(), kSent, 0, 0);
        ::SetEvent(done.Get());
    });
    const bool signalled = platform::WaitKeepingWindowsPainted(done.Get(), 20000);
    sender.join();
    EXPECT_TRUE(signalled);
    EXPECT_EQ(g_sent, 1);
}
