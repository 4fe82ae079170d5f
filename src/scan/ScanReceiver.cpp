#include "scan/ScanReceiver.h"

#include "scan/ScanMessages.h"

CScanEventReceiver::~CScanEventReceiver() { Release(); }

bool CScanEventReceiver::Open(HWND window) {
    window_ = window;
    flow_.Reset(::CreateEventA(nullptr, TRUE, TRUE, kFlowEventName));
    return static_cast<bool>(flow_);
}

void CScanEventReceiver::Release() const {
    if (flow_) ::SetEvent(flow_.Get());
}

void CScanEventReceiver::DiscardPending() const {
    MSG msg;
    while (window_ != nullptr && ::PeekMessageA(&msg, window_, UM_SCAN_EVENT, UM_SCAN_EVENT, PM_REMOVE)) {
        Take(msg.lParam).reset();
    }
    Release();
}
