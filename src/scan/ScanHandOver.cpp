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

CScanHandOver::PutResult CScanHandOver::TryPut(const CScanEvent& event, uint64_t& sequence) {
    std::lock_guard<std::mutex> lock(lock_);
    if (closed_ || window_ == nullptr) return PutResult::Closed;
    if (queue_.size() >= capacity_) {
        ::ResetEvent(room_.Get());
        return PutResult::Full;
    }
    queue_.push_back(event);
    if (!wakePending_) {
        if (!::PostMessageA(window_, UM_SCAN_EVENT, 0, 0)) {
            queue_.pop_back();  // the window is gone: nobody will take it
            return PutResult::Closed;
        }
        wakePending_ = true;
    }
    sequence = ++appended_;
    return PutResult::Queued;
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
    if (room_) ::SetEvent(room_.Get());
    if (taken_) ::SetEvent(taken_.Get());
}

void CScanHandOver::OpenRoom() const {
    if (room_) ::SetEvent(room_.Get());
}

void CScanHandOver::Close() {
    std::lock_guard<std::mutex> lock(lock_);
    closed_ = true;
    queue_.clear();
    takenCount_ = appended_;
    if (room_) ::SetEvent(room_.Get());
    if (taken_) ::SetEvent(taken_.Get());
}
