#pragma once
// The static message tables that dialogs and controls route their messages
// through. One table per class; an entry reads like the design:
//
//   const framework::MessageEntry<CMainWindow> CMainWindow::kMessages[] = {
//       {WM_NCHITTEST, &CMainWindow::OnNcHitTest},
//       {WM_COMMAND, IDC_SCAN_NOW, BN_CLICKED, &CMainWindow::OnScanNow},
//       {WM_NOTIFY, IDC_RESULTS_LIST, LVN_COLUMNCLICK, &CMainWindow::OnColumnClick},
//   };
//
// A WM_COMMAND or WM_NOTIFY entry matches on control id and notification
// code; id 0 matches any control (used by controls for the notifications
// their parent reflects back to them, see Reflected).

#include <windows.h>

#include <cstddef>

namespace framework {

// Messages that a parent dialog hands back to the control that sent them
// (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM, WM_CTLCOLOR...) arrive at the
// control's table under this number; if the control's table has no entry,
// the parent's own table gets the original message.
inline constexpr UINT kReflectBase = 0x2000;   // WM_USER + 0x1C00
constexpr UINT Reflected(UINT message) { return kReflectBase + message; }

template <class T>
struct MessageEntry {
    using MessageHandler = LRESULT (T::*)(WPARAM, LPARAM);
    using CommandHandler = void (T::*)();
    using NotifyHandler = LRESULT (T::*)(NMHDR*);

    // Any message: the handler gets wParam and lParam; its result is the message's result.
    constexpr MessageEntry(UINT msg, MessageHandler handler) : message(msg), onMessage(handler) {}
    // WM_COMMAND (or its reflection) from control `controlId` with notification `notifyCode`.
    constexpr MessageEntry(UINT msg, UINT controlId, UINT notifyCode, CommandHandler handler)
        : message(msg), id(controlId), code(notifyCode), onCommand(handler) {}
    // WM_NOTIFY (or its reflection) from control `controlId` with notification `notifyCode`.
    constexpr MessageEntry(UINT msg, UINT controlId, UINT notifyCode, NotifyHandler handler)
        : message(msg), id(controlId), code(notifyCode), onNotify(handler) {}

    UINT message;
    UINT id = 0;
    UINT code = 0;
    MessageHandler onMessage = nullptr;
    CommandHandler onCommand = nullptr;
    NotifyHandler onNotify = nullptr;
};

// Looks the message up in `table` and calls the first matching handler on
// `self`. True (with `result` set) when an entry handled it.
template <class T, std::size_t N>
bool RouteMessage(T* self, const MessageEntry<T> (&table)[N], UINT message, WPARAM wParam, LPARAM lParam,
                  LRESULT& result) {
    const bool isCommand = message == WM_COMMAND || message == Reflected(WM_COMMAND);
    const bool isNotify = message == WM_NOTIFY || message == Reflected(WM_NOTIFY);
    for (const MessageEntry<T>& entry : table) {
        if (entry.message != message) continue;
        if (entry.onMessage) {
            result = (self->*entry.onMessage)(wParam, lParam);
            return true;
        }
        if (isCommand && entry.onCommand) {
            if ((entry.id == 0 || entry.id == LOWORD(wParam)) && entry.code == HIWORD(wParam)) {
                (self->*entry.onCommand)();
                result = 0;
                return true;
            }
        } else if (isNotify && entry.onNotify) {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (header && (entry.id == 0 || entry.id == header->idFrom) && entry.code == header->code) {
                result = (self->*entry.onNotify)(header);
                return true;
            }
        }
    }
    return false;
}

}  // namespace framework
