#include "scan/ScanTestKit.h"

#include "database/ThreatDatabase.h"
#include "scan/ScanChain.h"
#include "scan/ScanMessages.h"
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

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    while (!done()) {
        if (::GetTickCount() - start > timeoutMs) return false;
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

EventRecorder::EventRecorder() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &EventRecorder::WindowProc;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "VorlundScanTestRecorder";
    ::RegisterClassA(&windowClass);
    window_ = ::CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                windowClass.hInstance, nullptr);
    ::SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    receiver_.Open(window_);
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
    for (CScanEvent* event : events) Handle(event);
}

LRESULT CALLBACK EventRecorder::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<EventRecorder*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self != nullptr && message == UM_SCAN_EVENT) {
        if (self->hold_) {
            self->held.push_back(reinterpret_cast<CScanEvent*>(lParam));
        } else {
            self->Handle(reinterpret_cast<CScanEvent*>(lParam));
        }
        return 0;
    }
    if (self != nullptr && message == UM_SCAN_FINISHED) {
        ++self->finishedMessages;
        return 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

void EventRecorder::Handle(CScanEvent* raw) {
    const auto event = CScanEventReceiver::Take(reinterpret_cast<LPARAM>(raw));
    if (event) {
        lines.push_back(Describe(*event));
        if (event->kind == EventPhaseDone) {
            ++phaseDone;
            if (thread_ != nullptr && choices_ != nullptr) {
                const PhaseStep step = NextPhase(event->category, *choices_);
                statusTexts.push_back(step.statusText);
                if (step.nextMessage == UM_SCAN_FINISHED) {
                    chainFinished = true;
                } else if (step.nextMessage != 0) {
                    ::PostThreadMessageA(thread_->ThreadId(), step.nextMessage, 0, 0);
                }
            }
        }
    }
    receiver_.Release();
}

ScanRig::ScanRig() { thread.Create(); }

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

void ScanRig::Own() { thread.SetOwner({recorder.Window(), &list, &choices, &lastFolder, recorder.Target()}); }

void ScanRig::Post(unsigned message) const { ::PostThreadMessageA(thread.ThreadId(), message, 0, 0); }

bool ScanRig::RunChained(unsigned first, DWORD timeoutMs) {
    recorder.Chain(thread, choices);
    Own();
    Post(first);
    return PumpUntil([&] { return recorder.chainFinished && !thread.IsScanning(); }, timeoutMs);
}

}  // namespace scan_test
