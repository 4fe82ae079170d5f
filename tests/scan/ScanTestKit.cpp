#include "scan/ScanTestKit.h"

#include "database/ThreatDatabase.h"
#include "platform/MessageWindow.h"
#include "scan/ScanChain.h"
#include "scan/ScanMessages.h"
#include "support/Pump.h"
#include "support/Scratch.h"

namespace scan_test {

namespace {
const char* const kKinds[] = {"Progress", "Finding", "PhaseDone"};
const char* const kCategories[] = {"RegKey", "RegValue", "File",    "Folder",
                                   "Cookie", "DriveScan", "Process", "FolderScan"};
}  // namespace

bool LoadList(const std::string& xml, CThreatList& list) {
    testing_support::ScratchFolder folder;
    std::string bytes = xml;
    ScrambleBytes(bytes);
    return LoadThreatDatabase(folder.WriteFile("db", bytes), list) >= 0;
}

std::string Describe(const CScanEvent& event) {
    std::string line = std::string(kKinds[event.kind]) + " " + kCategories[event.category] + "|" + event.threatName +
                       "|" + event.displayValue;
    if (event.category == CatRegKey || event.category == CatRegValue) {
        line += "|" + event.regMain + "|" + event.regSub + "|" + event.regName;
    }
    return line;
}

EventRecorder::EventRecorder(std::size_t capacity) {
    window_ = platform::CreateMessageWindow("VorlundScanTestRecorder", &EventRecorder::WindowProc, this);
    receiver_.Open(window_, capacity);
}

EventRecorder::~EventRecorder() {
    for (CScanEvent* event : held) delete event;
    receiver_.DiscardPending();
    ::DestroyWindow(window_);
}

void EventRecorder::Resume() {
    hold_ = false;
    std::vector<CScanEvent*> events;
    events.swap(held);
    for (CScanEvent* event : events) Handle(*CScanEventReceiver::Take(reinterpret_cast<LPARAM>(event)));
    std::vector<CScanEvent> queued;
    receiver_.TakeQueued(queued);
    for (const CScanEvent& event : queued) Handle(event);
    receiver_.Release();
}

LRESULT CALLBACK EventRecorder::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = platform::MessageWindowContext<EventRecorder>(window);
    if (self != nullptr && message == UM_SCAN_EVENT) {
        if (lParam == 0) ++self->wakeUps;
        if (self->hold_) {
            if (lParam != 0) self->held.push_back(reinterpret_cast<CScanEvent*>(lParam));
            return 0;
        }
        std::vector<CScanEvent> events;
        self->receiver_.Receive(lParam, events);
        for (const CScanEvent& event : events) self->Handle(event);
        self->receiver_.Release();
        return 0;
    }
    if (self != nullptr && message == UM_SCAN_FINISHED) {
        ++self->finishedMessages;
        return 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

void EventRecorder::Handle(const CScanEvent& event) {
    lines.push_back(Describe(event));
    if (event.kind != EventPhaseDone) return;
    ++phaseDone;
    if (thread_ == nullptr || choices_ == nullptr) return;
    const PhaseStep step = FollowPhaseEnd(event.category, *choices_, thread_);
    statusTexts.push_back(step.statusText);
    if (step.nextMessage == UM_SCAN_FINISHED) chainFinished = true;
}

ScanRig::ScanRig(std::size_t capacity) : recorder(capacity) { thread.Create(); }

ScanRig::~ScanRig() {
    thread.StopScan();
    thread.Quit();
    thread.Join(INFINITE);
    thread.ShutdownWorkers();
    MSG msg;
    // ShutdownWorkers asks this thread's loop to quit; the tests have none.
    ::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    recorder.Discard();
}

void ScanRig::Own() { thread.SetOwner({recorder.Window(), Unowned(list), &choices, &lastFolder, recorder.Target()}); }

void ScanRig::Post(unsigned message) const { ::PostThreadMessageA(thread.ThreadId(), message, 0, 0); }

bool ScanRig::RunChained(unsigned first, DWORD timeoutMs) {
    recorder.Chain(thread, choices);
    Own();
    Post(first);
    return testing_support::PumpUntil([&] { return recorder.chainFinished && !thread.IsScanning(); }, timeoutMs);
}

bool ScanRig::EndThreadAfterItsRequests() { return thread.Quit() && thread.Join(20000); }

}  // namespace scan_test
