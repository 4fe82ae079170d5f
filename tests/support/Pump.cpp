#include "support/Pump.h"

namespace testing_support {

void PumpPending() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    while (!done()) {
        if (::GetTickCount() - start > timeoutMs) return false;
        PumpPending();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs, DWORD pollMs) {
    const DWORD start = ::GetTickCount();
    while (!done()) {
        if (::GetTickCount() - start > timeoutMs) return false;
        ::Sleep(pollMs);
    }
    return true;
}

bool PumpPostedSoFar(DWORD timeoutMs) {
    // A thread message of the tests' own, told apart from an earlier marker by its number.
    static const UINT marker = ::RegisterWindowMessageA("VorlundTestPostedMarker");
    static LPARAM lastNumber = 0;
    const LPARAM number = ++lastNumber;
    if (!::PostThreadMessageA(::GetCurrentThreadId(), marker, 0, number)) return false;
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.hwnd == nullptr && msg.message == marker) {
                if (msg.lParam == number) return true;
                continue;  // a marker of an earlier call that timed out
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        if (::GetTickCount() - start > timeoutMs) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

}  // namespace testing_support
