#include "framework/MessageThread.h"

#include <process.h>

CMessageThread::~CMessageThread() {
    if (thread_) {
        Quit();
        Join(INFINITE);
    }
}

bool CMessageThread::Create() {
    if (thread_) return false;
    ready_.Reset(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!ready_) return false;
    started_ = false;
    unsigned id = 0;
    thread_.Reset(reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, &CMessageThread::ThreadProc, this, 0, &id)));
    if (!thread_) return false;
    threadId_ = id;
    // The thread signals `ready_` once its queue exists, or ends when
    // InitInstance refuses; whichever comes first.
    HANDLE waits[] = {ready_.Get(), thread_.Get()};
    const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    ready_.Reset();
    if (woke != WAIT_OBJECT_0 || !started_) {
        Join(INFINITE);
        return false;
    }
    return true;
}

bool CMessageThread::IsAlive() const { return thread_ && ::WaitForSingleObject(thread_.Get(), 0) == WAIT_TIMEOUT; }

bool CMessageThread::Quit() const { return threadId_ != 0 && ::PostThreadMessageA(threadId_, WM_QUIT, 0, 0); }

bool CMessageThread::Join(DWORD timeoutMs) {
    if (!thread_) return true;
    if (::WaitForSingleObject(thread_.Get(), timeoutMs) != WAIT_OBJECT_0) return false;
    thread_.Reset();
    threadId_ = 0;
    return true;
}

unsigned __stdcall CMessageThread::ThreadProc(void* self) {
    return static_cast<unsigned>(static_cast<CMessageThread*>(self)->Run());
}

int CMessageThread::Run() {
    MSG msg;
    // The first call that reads the queue creates it.
    ::PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    if (!InitInstance()) {
        ::SetEvent(ready_.Get());
        return ExitInstance();
    }
    started_ = true;
    ::SetEvent(ready_.Get());
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.hwnd == nullptr) {
            OnThreadMessage(msg);
        } else {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    return ExitInstance();
}
