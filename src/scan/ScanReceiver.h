#pragma once
// The receiving end of scan events: a window of the receiver's thread that
// handles UM_SCAN_EVENT, and the hand-over queue it owns (ScanHandOver.h).
//
// A UM_SCAN_EVENT brings either (lParam 0) a wake-up: the events waiting in
// the queue, which is how the workers hand over; or one heap CScanEvent in
// lParam, handed over directly (as tests and tools do). For every
// UM_SCAN_EVENT the receiver calls Receive, handles the events in order and
// then calls Release. Before its window goes it stops the scan and calls
// DiscardPending, so that no event is left undeleted.
//
// A receiver that follows a scan (FollowPhases) also drives its sequence:
// for every phase-done event it handed out, Release requests the next chosen
// phase once the events have been handled, so the window that shows the
// events only shows them.

#include <windows.h>

#include <memory>
#include <vector>

#include "scan/ScanChain.h"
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

    // From now on, the phase ends that Receive and TakeQueued hand out are
    // followed by the next Release: the next chosen phase is requested from
    // `sequence.thread` (FollowPhaseEnd), and UM_SCAN_FINISHED posted to
    // `sequence.owner` once the last phase is over. Without a call nothing
    // is followed.
    void FollowPhases(const ScanSequence& sequence) { sequence_ = sequence; }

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
    void TakeQueued(std::vector<CScanEvent>& events) const;
    // Call right after CScanThread::StopScan: every event the stopped workers
    // handed over before the stop, queued or posted directly, in order, into
    // `events` (emptied first). Their phase ends are not followed: StopScan
    // has already announced the end of the scan.
    void TakeAfterStop(std::vector<CScanEvent>& events) const;

    // Follows the phase ends received since the last Release (see
    // FollowPhases) and lets the next event come; call once the events
    // received have been handled.
    void Release() const;

    // Deletes every UM_SCAN_EVENT still queued for the window and every event
    // waiting in the queue, follows no phase end, and opens the gate. Call on
    // the window's thread.
    void DiscardPending() const;

private:
    // Notes the phase-done events among `events` for the next Release.
    void NoteEnds(const std::vector<CScanEvent>& events) const;

    HWND window_ = nullptr;
    ScanSequence sequence_;
    // The receiving window's thread only: phase ends handed out and not yet followed.
    mutable std::vector<ScanCategory> pendingEnds_;
    // Shared with the workers and locked inside: usable through a const receiver.
    mutable CScanHandOver handOver_;
};
