#pragma once
// What the scan tests share: a threat list made from database text, and a
// receiver of scan events that records them and, when asked, chains the
// phases the way a receiver of the program does (FollowPhaseEnd).

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/ThreatList.h"
#include "scan/ScanChoices.h"
#include "scan/ScanEvent.h"
#include "scan/ScanReceiver.h"
#include "scan/ScanThread.h"

namespace scan_test {

// Loads `xml` (database text, scrambled and written to a scratch file first)
// into `list`; false when it does not load.
bool LoadList(const std::string& xml, CThreatList& list);

// A share of `list` that owns nothing, for a test whose list outlives every
// run that uses it.
inline std::shared_ptr<CThreatList> Unowned(CThreatList& list) {
    return std::shared_ptr<CThreatList>(std::shared_ptr<CThreatList>(), &list);
}

// One event as a line: "Kind Category|threatName|displayValue", with
// "|regMain|regSub|regName" added for the registry categories.
std::string Describe(const CScanEvent& event);

// Receives scan events on a message-only window of the calling thread.
class EventRecorder {
public:
    // `capacity`: how many events the hand-over holds before workers wait.
    explicit EventRecorder(std::size_t capacity = CScanHandOver::kDefaultCapacity);
    ~EventRecorder();
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    HWND Window() const { return window_; }
    ScanEventTarget Target() const { return receiver_.Target(); }
    HANDLE FlowEvent() const { return receiver_.Target().flowEvent; }

    // Chains phases with NextPhase and `choices`, requesting them from `thread`.
    void Chain(CScanThread& thread, const ScanChoices& choices) {
        thread_ = &thread;
        choices_ = &choices;
    }
    // While held, the events stay in the hand-over (and events posted
    // directly are kept undeleted), as with a receiver that is busy; Resume
    // handles them.
    void Hold() { hold_ = true; }
    void Resume();
    // Stops the scan and deletes what is still queued, as a receiver does before it goes.
    void Discard() { receiver_.DiscardPending(); }

    std::vector<std::string> lines;       // every event, in arrival order
    std::vector<std::string> statusTexts;  // shown by the chaining
    int phaseDone = 0;
    int finishedMessages = 0;             // UM_SCAN_FINISHED received
    bool chainFinished = false;           // the chaining reached the end of the scan
    int wakeUps = 0;                      // UM_SCAN_EVENT messages that brought no event of their own
    std::vector<CScanEvent*> held;        // events posted directly while held

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Handle(const CScanEvent& event);

    HWND window_ = nullptr;
    CScanEventReceiver receiver_;
    CScanThread* thread_ = nullptr;
    const ScanChoices* choices_ = nullptr;
    bool hold_ = false;
};

// A scan thread whose owner is the recorder's window, with its own choices,
// list and last folder.
struct ScanRig {
    explicit ScanRig(std::size_t capacity = CScanHandOver::kDefaultCapacity);
    ~ScanRig();
    // Sets the owner from the fields below; call after filling them.
    void Own();
    // Posts a start request to the scan thread.
    void Post(unsigned message) const;
    // Runs a chained scan from `first` to its end; false when it did not end in time.
    bool RunChained(unsigned first, DWORD timeoutMs = 20000);
    // The barrier behind a start request that must start nothing: ends the
    // scan thread with a quit request, which it handles after every request
    // posted before, and waits for it; true once it has ended. Whatever those
    // requests started is running (IsScanning) or has posted its events by
    // then. No request is taken afterwards.
    bool EndThreadAfterItsRequests();

    CThreatList list;
    ScanChoices choices;
    std::string lastFolder;
    EventRecorder recorder;
    CScanThread thread;
};

}  // namespace scan_test
