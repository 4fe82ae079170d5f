#pragma once
// The hand-over of scan events from the workers to the receiver: a bounded
// queue shared by the workers (any thread) and the receiver (its window's
// thread). A worker appends events one at a time; the receiver takes every
// queued event at once when its window gets UM_SCAN_EVENT with lParam 0,
// which the queue posts whenever events wait and no such wake-up is pending.
//
// Events arrive complete and in the order they were appended. When the queue
// is full, appending waits until the receiver has taken the queue (so a slow
// receiver slows the workers instead of losing events or growing memory).
//
// Workers wait on the room event, which is signalled while there is room; it
// is the receiver's "flow event", private to this queue, so two programs that
// scan at the same time never wait for each other.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/UniqueHandle.h"
#include "scan/ScanEvent.h"

class CScanHandOver {
public:
    // Room for this many events before appending waits.
    static constexpr std::size_t kDefaultCapacity = 512;
    // Progress events wake the receiver once this many wait, or once this
    // long has passed since the last wake-up; any other event wakes it at once.
    static constexpr std::size_t kWakeBatch = 128;
    static constexpr DWORD kWakeDelayMs = 10;
    // How long a worker waits for room before it tries to wake the receiver again.
    static constexpr DWORD kRetryMs = 50;

    CScanHandOver() = default;
    // Closes the queue (see Close).
    ~CScanHandOver();
    CScanHandOver(const CScanHandOver&) = delete;
    CScanHandOver& operator=(const CScanHandOver&) = delete;

    // Creates the room and taken events for the receiving `window`; false when
    // they can't be made. `capacity` is at least 1.
    bool Open(HWND window, std::size_t capacity = kDefaultCapacity);

    HWND Window() const { return window_; }
    // Signalled while appending can go on without waiting (manual reset).
    HANDLE RoomEvent() const { return room_.Get(); }
    // Signalled after each take (manual reset; waiters reset it, see AwaitTaken).
    HANDLE TakenEvent() const { return taken_.Get(); }

    // --- workers -------------------------------------------------------------
    enum class PutResult { Queued, Full, Closed };
    // Appends a copy of `event` and, when no wake-up is pending, posts one to
    // the window. Full (the room event reset) when the queue holds its
    // capacity; Closed when the receiver or its window is gone. On Queued,
    // `sequence` is the event's number (counting from 1). A wake-up whose
    // post fails while the window exists (its queue is full) is posted again
    // by the next TryPut or Wake.
    PutResult TryPut(const CScanEvent& event, uint64_t& sequence);
    // Posts the wake-up again when events wait and none is pending (an
    // earlier post failed); false when the receiver or its window is gone.
    bool Wake();
    // True once the receiver has taken every event up to number `sequence`.
    bool Taken(uint64_t sequence) const;
    // Resets the taken event and asks the next take to signal it; call before
    // testing Taken and waiting on TakenEvent.
    void AwaitTake();

    // --- the receiver, on its window's thread ----------------------------------
    // Moves every queued event into `events` (emptied first) and lets the
    // workers go on.
    void TakeAll(std::vector<CScanEvent>& events);
    // Signals the room event: a receiver that handled an event handed to it
    // directly lets the next one come.
    void OpenRoom();
    // Drops what is queued and refuses everything from now on; waiting
    // workers are let go.
    void Close();

private:
    // With lock_ held: posts a wake-up; false when the post failed.
    bool PostWakeLocked();

    mutable std::mutex lock_;
    HWND window_ = nullptr;
    std::size_t capacity_ = kDefaultCapacity;
    std::vector<CScanEvent> queue_;
    uint64_t appended_ = 0;  // events ever appended
    uint64_t takenCount_ = 0;  // events ever taken
    bool wakePending_ = false;
    DWORD lastWake_ = 0;
    bool roomClosed_ = false;    // the room event was reset by a full queue
    bool awaitingTake_ = false;  // a worker waits for the taken event
    bool closed_ = false;
    platform::UniqueEvent room_;
    platform::UniqueEvent taken_;
};
