#pragma once
// A thread with a message queue of its own and no windows. Other threads talk
// to it by posting thread messages to ThreadId(); each derived class answers
// them through its own static table of handlers (see ThreadMessageEntry).

#include <windows.h>

#include <cstddef>

#include "platform/UniqueHandle.h"

// One row of a derived class's table: a thread message and the member that handles it.
template <class Owner>
struct ThreadMessageEntry {
    UINT message;
    void (Owner::*handler)(WPARAM wParam, LPARAM lParam);
};

// Runs the handler that `table` lists for `message` on `owner`; false when the
// table has no row for it.
template <class Owner, std::size_t N>
bool DispatchThreadMessage(Owner& owner, const ThreadMessageEntry<Owner> (&table)[N], const MSG& msg) {
    for (const ThreadMessageEntry<Owner>& entry : table) {
        if (entry.message == msg.message) {
            (owner.*entry.handler)(msg.wParam, msg.lParam);
            return true;
        }
    }
    return false;
}

class CMessageThread {
public:
    CMessageThread() = default;
    // Ends the thread (Quit, then waits for it) if it still runs. A derived
    // class whose handlers touch its own members must call Join in its own
    // destructor, before those members go.
    virtual ~CMessageThread();
    CMessageThread(const CMessageThread&) = delete;
    CMessageThread& operator=(const CMessageThread&) = delete;

    // Starts the thread and returns once its message queue exists, so a
    // message posted to ThreadId() right afterwards is not lost. False when
    // the thread could not be created or InitInstance refused.
    bool Create();

    DWORD ThreadId() const { return threadId_; }
    bool IsAlive() const;

    // Posts WM_QUIT to the thread; its loop ends after the message before it.
    bool Quit() const;

    // Waits up to `timeoutMs` for the thread to end and releases its handle;
    // true when it has ended (or never ran).
    bool Join(DWORD timeoutMs);

protected:
    // Runs on the new thread before its loop; false ends the thread at once.
    virtual bool InitInstance() { return true; }
    // Runs on the thread after its loop; the result is the thread's exit code.
    virtual int ExitInstance() { return 0; }
    // One thread message (hwnd null); false when the class does not handle it.
    virtual bool OnThreadMessage(const MSG& msg) = 0;

private:
    static unsigned __stdcall ThreadProc(void* self);
    int Run();

    platform::UniqueHandleObject thread_;
    platform::UniqueEvent ready_;
    DWORD threadId_ = 0;
    bool started_ = false;
};
