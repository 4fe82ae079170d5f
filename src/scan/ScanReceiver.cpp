#include "scan/ScanReceiver.h"

#include <utility>

#include "scan/ScanMessages.h"

bool CScanEventReceiver::Open(HWND window, std::size_t capacity) {
    window_ = window;
    return handOver_.Open(window, capacity);
}

void CScanEventReceiver::Receive(LPARAM lParam, std::vector<CScanEvent>& events) {
    if (lParam == 0) {
        handOver_.TakeAll(events);
        return;
    }
    events.clear();
    if (const std::unique_ptr<CScanEvent> event = Take(lParam)) events.push_back(std::move(*event));
}

void CScanEventReceiver::DiscardPending() const {
    MSG msg;
    while (window_ != nullptr && ::PeekMessageA(&msg, window_, UM_SCAN_EVENT, UM_SCAN_EVENT, PM_REMOVE)) {
        Take(msg.lParam).reset();
    }
    std::vector<CScanEvent> dropped;
    handOver_.TakeAll(dropped);
    Release();
}
