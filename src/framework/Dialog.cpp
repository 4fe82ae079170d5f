#include "framework/Dialog.h"

#include "framework/Control.h"

namespace framework {

namespace {

// Messages whose dialog-procedure result is the message result itself rather
// than TRUE with the result in DWLP_MSGRESULT.
bool ReturnsDirectly(UINT message) {
    switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

// The child window a parent-bound notification is about, or null.
HWND SourceOf(UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        return reinterpret_cast<HWND>(lParam);
    case WM_NOTIFY:
        return lParam ? reinterpret_cast<NMHDR*>(lParam)->hwndFrom : nullptr;
    case WM_DRAWITEM:
        return lParam ? reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<HWND>(lParam);
    default:
        return nullptr;
    }
}

// Tells every control object attached below `window` that its dialog was
// activated or deactivated (wParam and lParam of WM_ACTIVATE).
BOOL CALLBACK ReflectActivation(HWND child, LPARAM message) {
    const auto* msg = reinterpret_cast<const MSG*>(message);
    if (CControl* control = CControl::FromHandle(child)) {
        LRESULT ignored = 0;
        control->Route(Reflected(WM_ACTIVATE), msg->wParam, msg->lParam, ignored);
    }
    return TRUE;
}

}  // namespace

CDialog::~CDialog() {
    if (window_ && !modal_) ::DestroyWindow(window_);
}

INT_PTR CDialog::DoModal(HWND owner) {
    if (window_) return -1;
    modal_ = true;
    const INT_PTR result = ::DialogBoxParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId_), owner,
                                             &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    modal_ = false;
    return result;
}

bool CDialog::Create(HWND parent) {
    if (window_) return false;
    modal_ = false;
    return ::CreateDialogParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId_), parent,
                                &CDialog::DialogProc, reinterpret_cast<LPARAM>(this)) != nullptr;
}

void CDialog::Destroy() {
    if (window_ && !modal_) ::DestroyWindow(window_);
}

void CDialog::EndDialog(INT_PTR result) {
    if (window_ && modal_) ::EndDialog(window_, result);
}

bool CDialog::OnMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

void CDialog::PassToDefault() {
    if (passToDefault_) *passToDefault_ = true;
}

bool CDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_ACTIVATE) {
        MSG activation{};
        activation.wParam = wParam;
        activation.lParam = lParam;
        ::EnumChildWindows(window_, &ReflectActivation, reinterpret_cast<LPARAM>(&activation));
    } else if (message == WM_SYSCOLORCHANGE) {
        // Child controls see a system colour change only when it is passed on.
        for (HWND child = ::GetWindow(window_, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            ::SendMessageA(child, WM_SYSCOLORCHANGE, 0, 0);
        }
    }
    if (CControl* control = CControl::FromHandle(SourceOf(message, wParam, lParam))) {
        if (control->Route(Reflected(message), wParam, lParam, result)) return true;
    }
    // The flag lives on this frame, so nested messages keep their own and
    // nothing of the object is read after a handler that destroyed the window.
    bool passToDefault = false;
    bool* const outer = passToDefault_;
    passToDefault_ = &passToDefault;
    const HWND window = window_;
    const bool handled = OnMessage(message, wParam, lParam, result);
    if (::IsWindow(window)) passToDefault_ = outer;
    return handled && !passToDefault;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CDialog* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<CDialog*>(lParam);
        ::SetWindowLongPtrA(window, DWLP_USER, lParam);
        self->window_ = window;
        return self->OnInitDialog();
    }
    self = reinterpret_cast<CDialog*>(::GetWindowLongPtrA(window, DWLP_USER));
    if (!self) return FALSE;   // messages before WM_INITDIALOG
    if (message == WM_NCDESTROY) {
        self->OnDestroyed();
        ::SetWindowLongPtrA(window, DWLP_USER, 0);
        self->window_ = nullptr;
        self->passToDefault_ = nullptr;   // the frames still running for this window skip their restore
        return FALSE;
    }
    LRESULT result = 0;
    if (!self->Dispatch(message, wParam, lParam, result)) return FALSE;
    // The handler may have destroyed the window: only the handle is used here.
    if (ReturnsDirectly(message)) return static_cast<INT_PTR>(result);
    if (::IsWindow(window)) ::SetWindowLongPtrA(window, DWLP_MSGRESULT, result);
    return TRUE;
}

}  // namespace framework
