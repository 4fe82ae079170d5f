#include "framework/BackgroundWork.h"

#include <process.h>

#include "platform/UniqueHandle.h"

namespace {

unsigned __stdcall RunWork(void* work) {
    try {
        (*static_cast<const std::function<void()>*>(work))();
    } catch (...) {
        // Out of memory inside the work: it ends here, the window goes on.
    }
    return 0;
}

// Handles every waiting message; false once a quit message came (its code in `quitCode`).
bool HandleWaitingMessages(int& quitCode) {
    MSG message;
    bool quit = false;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quit = true;
            quitCode = static_cast<int>(message.wParam);
            continue;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
    return !quit;
}

}  // namespace

void RunWhileResponsive(HWND owner, const std::function<void()>& work) {
    platform::UniqueHandleObject thread(reinterpret_cast<HANDLE>(
        ::_beginthreadex(nullptr, 0, &RunWork, const_cast<std::function<void()>*>(&work), 0, nullptr)));
    if (!thread) {
        work();
        return;
    }
    const bool disable = owner != nullptr && ::IsWindowEnabled(owner);
    if (disable) ::EnableWindow(owner, FALSE);
    bool quit = false;
    int quitCode = 0;
    for (;;) {
        if (!HandleWaitingMessages(quitCode)) quit = true;
        const HANDLE waits[] = {thread.Get()};
        if (::MsgWaitForMultipleObjects(1, waits, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0) break;
    }
    if (disable && ::IsWindow(owner)) ::EnableWindow(owner, TRUE);
    if (quit) ::PostQuitMessage(quitCode);
}
