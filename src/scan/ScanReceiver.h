#pragma once
// The receiving end of scan events: a window of the receiver's thread that
// handles UM_SCAN_EVENT, and the hand-over queue it owns (ScanHandOver.h).
//
// A UM_SCAN_EVENT brings either one heap CScanEvent in lParam, handed over
// directly, or (lParam 0) a wake-up: the events waiting in the queue. For
// every UM_SCAN_EVENT the receiver calls Receive, handles the events in
// order and then calls Release. Before its window goes it stops the scan and
// calls DiscardPending, so that no event is left undeleted.

#include <windows.h>

#include <memory>
#include <vector>

#include "scan/ScanHandOver.h"
#include "scan/ScanWorker.h"

class CScanEventReceiver {
public:
    CScanEventReceiver() = default;
    // Closes the queue, so a worker that still waits on it is never stuck.
    ~CScanEventReceiver() = default;
    CScanEventReceiver(const CScanEventReceiver&) = delete;
    CScanEventReceiver& operator=(const CScanEventReceiver&) = delete;

    // Makes the queue for `window`; false when it can't be made. `capacity`:
    // how many events may wait before the workers wait.
    bool Open(HWND window, std::size_t capacity = CScanHandOver::kDefaultCapacity);

    // What the workers report to.
    ScanEventTarget Target() const { return {window_, handOver_.RoomEvent(), &handOver_}; }

    // Takes over the event that a UM_SCAN_EVENT carries directly (null stays null).
    static std::unique_ptr<CScanEvent> Take(LPARAM lParam) {
        return std::unique_ptr<CScanEvent>(reinterpret_cast<CScanEvent*>(lParam));
    }

    // The events a UM_SCAN_EVENT brings, in order, into `events` (emptied
    // first): the one in lParam, or every queued one when lParam is 0.
    void Receive(LPARAM lParam, std::vector<CScanEvent>& events);
    // Every queued event, into `events` (emptied first).
    void TakeQueued(std::vector<CScanEvent>& events) const { handOver_.TakeAll(events); }

    // Lets the next event come; call once the events received have been handled.
    void Release() const { handOver_.OpenRoom(); }

    // Deletes every UM_SCAN_EVENT still queued for the window and every event
    // waiting in the queue, and opens the gate. Call on the window's thread.
    void DiscardPending() const;

private:
    HWND window_ = nullptr;
    // Shared with the workers and locked inside: usable through a const receiver.
    mutable CScanHandOver handOver_;
};
