#pragma once
// The receiving end of scan events: a window of the receiver's thread that
// handles UM_SCAN_EVENT, and the flow event it owns. For every UM_SCAN_EVENT
// the receiver takes the event (Take), handles it and then calls Release,
// also for a null event; before its window goes it stops the scan and calls
// DiscardPending, so that no event is left undeleted.

#include <windows.h>

#include <memory>

#include "platform/UniqueHandle.h"
#include "scan/ScanWorker.h"

// The name under which every receiver creates its flow event; system-wide,
// so two processes that scan at the same time share one gate.
inline constexpr const char* kFlowEventName = "SENDTHREADMESSAGE";

class CScanEventReceiver {
public:
    CScanEventReceiver() = default;
    // Opens the gate, so a worker that still waits on it is never stuck.
    ~CScanEventReceiver();
    CScanEventReceiver(const CScanEventReceiver&) = delete;
    CScanEventReceiver& operator=(const CScanEventReceiver&) = delete;

    // Creates the flow event (manual reset, signalled) for `window`; false
    // when the event can't be created.
    bool Open(HWND window);

    // What the workers report to.
    ScanEventTarget Target() const { return {window_, flow_.Get()}; }

    // Takes over the event that a UM_SCAN_EVENT carries (null stays null).
    static std::unique_ptr<CScanEvent> Take(LPARAM lParam) {
        return std::unique_ptr<CScanEvent>(reinterpret_cast<CScanEvent*>(lParam));
    }

    // Lets the next event come; call once an event has been handled.
    void Release() const;

    // Deletes every UM_SCAN_EVENT still queued for the window and opens the
    // gate. Call on the window's thread.
    void DiscardPending() const;

private:
    HWND window_ = nullptr;
    platform::UniqueEvent flow_;
};
