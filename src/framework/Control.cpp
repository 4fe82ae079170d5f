#include "framework/Control.h"

#include <commctrl.h>

namespace framework {

namespace {
// One subclass id for every control of this program.
constexpr UINT_PTR kSubclassId = 0x564C;
}  // namespace

CControl::~CControl() { Detach(); }

bool CControl::Attach(HWND parent, int id) {
    return AttachWindow(::GetDlgItem(parent, id));
}

bool CControl::AttachWindow(HWND window) {
    if (window_ || !window || !::IsWindow(window)) return false;
    if (!::SetWindowSubclass(window, &CControl::SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) {
        return false;
    }
    window_ = window;
    OnAttached();
    return true;
}

void CControl::Detach() {
    if (!window_) return;
    if (::IsWindow(window_)) ::RemoveWindowSubclass(window_, &CControl::SubclassProc, kSubclassId);
    window_ = nullptr;
}

CControl* CControl::FromHandle(HWND window) {
    DWORD_PTR data = 0;
    if (!window || !::GetWindowSubclass(window, &CControl::SubclassProc, kSubclassId, &data)) return nullptr;
    return reinterpret_cast<CControl*>(data);
}

LRESULT CControl::Default() {
    if (!current_) return 0;
    return ::DefSubclassProc(window_, current_->message, current_->wParam, current_->lParam);
}

LRESULT CControl::Default(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefSubclassProc(window_, message, wParam, lParam);
}

LRESULT CALLBACK CControl::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                        DWORD_PTR data) {
    auto* self = reinterpret_cast<CControl*>(data);
    if (message == WM_NCDESTROY) {
        self->OnDestroying();
        ::RemoveWindowSubclass(window, &CControl::SubclassProc, kSubclassId);
        self->window_ = nullptr;
        return ::DefSubclassProc(window, message, wParam, lParam);
    }
    const Current current{message, wParam, lParam};
    const Current* outer = self->current_;
    self->current_ = &current;
    LRESULT result = 0;
    const bool handled = self->OnMessage(message, wParam, lParam, result);
    // A handler may have destroyed the window (and with it the attachment);
    // the object itself outlives the window, so its fields stay valid.
    self->current_ = outer;
    if (!handled) result = ::DefSubclassProc(window, message, wParam, lParam);
    return result;
}

}  // namespace framework
