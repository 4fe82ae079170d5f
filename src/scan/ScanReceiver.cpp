#include "scan/ScanReceiver.h"

#include <utility>

#include "scan/ScanMessages.h"
#include "scan/ScanThread.h"

bool CScanEventReceiver::Open(HWND window, std::size_t capacity) {
    window_ = window;
    return handOver_.Open(window, capacity);
}

void CScanEventReceiver::Receive(LPARAM lParam, std::vector<CScanEvent>& events) {
    if (lParam == 0) {
        handOver_.TakeAll(events);
    } else {
        events.clear();
        if (const std::unique_ptr<CScanEvent> event = Take(lParam)) events.push_back(std::move(*event));
    }
    NoteEnds(events);
}

void CScanEventReceiver::TakeQueued(std::vector<CScanEvent>& events) const {
    handOver_.TakeAll(events);
    NoteEnds(events);
}

void CScanEventReceiver::TakeAfterStop(std::vector<CScanEvent>& events) const {
    // The workers hand over under the same lock that StopScan takes, so once
    // it has returned everything they will ever hand over is here: in the
    // queue, or in a UM_SCAN_EVENT posted directly.
    pendingEnds_.clear();
    handOver_.TakeAll(events);
    std::vector<CScanEvent> more;
    MSG msg;
    while (window_ != nullptr && ::PeekMessageA(&msg, window_, UM_SCAN_EVENT, UM_SCAN_EVENT, PM_REMOVE)) {
        if (msg.lParam == 0) {
            handOver_.TakeAll(more);
            for (CScanEvent& event : more) events.push_back(std::move(event));
        } else if (const std::unique_ptr<CScanEvent> event = Take(msg.lParam)) {
            events.push_back(std::move(*event));
        }
    }
}

void CScanEventReceiver::NoteEnds(const std::vector<CScanEvent>& events) const {
    if (sequence_.choices == nullptr) return;
    for (const CScanEvent& event : events) {
        if (event.kind == EventPhaseDone) pendingEnds_.push_back(event.category);
    }
}

void CScanEventReceiver::Release() const {
    std::vector<ScanCategory> ends;
    ends.swap(pendingEnds_);
    for (const ScanCategory category : ends) {
        const PhaseStep step = FollowPhaseEnd(category, *sequence_.choices, sequence_.thread);
        if (step.nextMessage == UM_SCAN_FINISHED && sequence_.owner != nullptr) {
            ::PostMessageA(sequence_.owner, UM_SCAN_FINISHED, 0, 0);
        }
    }
    handOver_.OpenRoom();
}

void CScanEventReceiver::DiscardPending() const {
    pendingEnds_.clear();  // nothing is followed any more
    MSG msg;
    while (window_ != nullptr && ::PeekMessageA(&msg, window_, UM_SCAN_EVENT, UM_SCAN_EVENT, PM_REMOVE)) {
        Take(msg.lParam).reset();
    }
    std::vector<CScanEvent> dropped;
    handOver_.TakeAll(dropped);
    Release();
}
