#include "scan/ScanHandOver.h"

#include <utility>

#include "scan/ScanMessages.h"

CScanHandOver::~CScanHandOver() { Close(); }

bool CScanHandOver::Open(HWND window, std::size_t capacity) {
    std::lock_guard<std::mutex> lock(lock_);
    window_ = window;
    capacity_ = capacity == 0 ? 1 : capacity;
    queue_.reserve(capacity_);
    closed_ = false;
    room_.Reset(::CreateEventA(nullptr, TRUE, TRUE, nullptr));
    taken_.Reset(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    return room_ && taken_;
}

bool CScanHandOver::PostWakeLocked() {
    if (!::PostMessageA(window_, UM_SCAN_EVENT, 0, 0)) return false;
    wakePending_ = true;
    lastWake_ = ::GetTickCount();
    return true;
}

CScanHandOver::PutResult CScanHandOver::TryPut(const CScanEvent& event, uint64_t& sequence) {
    std::lock_guard<std::mutex> lock(lock_);
    if (closed_ || window_ == nullptr) return PutResult::Closed;
    if (queue_.size() >= capacity_) {
        if (!roomClosed_) ::ResetEvent(room_.Get());
        roomClosed_ = true;
        if (!wakePending_ && !PostWakeLocked() && !::IsWindow(window_)) return PutResult::Closed;
        return PutResult::Full;
    }
    queue_.push_back(event);
    // A wake-up costs a trip through the system; progress alone may wait for
    // company a little, anything else is handed over at once.
    const DWORD now = ::GetTickCount();
    const bool urgent = event.kind != EventProgress || queue_.size() >= kWakeBatch || now - lastWake_ >= kWakeDelayMs;
    if (!wakePending_ && urgent && !PostWakeLocked() && !::IsWindow(window_)) {
        queue_.pop_back();  // the window is gone: nobody will take it
        return PutResult::Closed;
    }
    // A failed post of a window that still exists (its queue is full) is
    // tried again by the next put or by Wake: the event waits in the queue.
    sequence = ++appended_;
    return PutResult::Queued;
}

bool CScanHandOver::Wake() {
    std::lock_guard<std::mutex> lock(lock_);
    if (closed_ || window_ == nullptr) return false;
    if (wakePending_ || queue_.empty()) return true;
    return PostWakeLocked() || ::IsWindow(window_);
}

bool CScanHandOver::Taken(uint64_t sequence) const {
    std::lock_guard<std::mutex> lock(lock_);
    return closed_ || takenCount_ >= sequence;
}

void CScanHandOver::TakeAll(std::vector<CScanEvent>& events) {
    events.clear();
    std::lock_guard<std::mutex> lock(lock_);
    // The emptied vector keeps its storage and serves as the next queue.
    events.swap(queue_);
    takenCount_ = appended_;
    wakePending_ = false;
    // Each signal is a trip through the system: only when someone waits for it.
    if (roomClosed_ && room_) ::SetEvent(room_.Get());
    roomClosed_ = false;
    if (awaitingTake_ && taken_) ::SetEvent(taken_.Get());
    awaitingTake_ = false;
}

void CScanHandOver::AwaitTake() {
    std::lock_guard<std::mutex> lock(lock_);
    awaitingTake_ = true;
    if (taken_) ::ResetEvent(taken_.Get());
}

void CScanHandOver::OpenRoom() {
    std::lock_guard<std::mutex> lock(lock_);
    if (room_ && (roomClosed_ || queue_.size() < capacity_)) ::SetEvent(room_.Get());
    roomClosed_ = false;
}

void CScanHandOver::Close() {
    std::lock_guard<std::mutex> lock(lock_);
    closed_ = true;
    queue_.clear();
    takenCount_ = appended_;
    if (room_) ::SetEvent(room_.Get());
    if (taken_) ::SetEvent(taken_.Get());
}
