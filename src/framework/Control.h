#pragma once
// Base of every control class: attaches to an existing child window (usually
// a control of a dialog template, by id) with SetWindowSubclass and routes its
// messages through the class's table. Messages no entry handles go on to the
// control's own window procedure.
//
// Lifetime: the object must outlive its attachment. The subclass is removed
// when the window is destroyed (WM_NCDESTROY) or, while the window is still
// valid, by Detach or the destructor.

#include <windows.h>

namespace framework {

class CControl {
public:
    CControl() = default;
    virtual ~CControl();
    CControl(const CControl&) = delete;
    CControl& operator=(const CControl&) = delete;

    // Attaches to the child `id` of `parent`; false when there is no such
    // child or this object is already attached.
    bool Attach(HWND parent, int id);
    // Attaches to any window of this thread.
    bool AttachWindow(HWND window);
    // Removes the subclass; the window stays as it is.
    void Detach();

    HWND Handle() const { return window_; }

    // The attached object of `window`, or null.
    static CControl* FromHandle(HWND window);

    // Routes a message to this control's tables; true when a handler took it.
    // Parents use it to reflect notifications (message = Reflected(...)).
    bool Route(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) { return OnMessage(message, wParam, lParam, result); }

protected:
    // The class's table lookup; derived classes chain to their base's.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
    // Runs once the subclass is in place.
    virtual void OnAttached() {}
    // Runs at WM_NCDESTROY, before the subclass is removed and the handle cleared.
    virtual void OnDestroying() {}

    // The window procedure's answer to the message now being handled, for a
    // handler that adds to the default behaviour.
    LRESULT Default();
    // The window procedure's answer to another message.
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

private:
    struct Current {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR data);

    HWND window_ = nullptr;
    const Current* current_ = nullptr;
};

}  // namespace framework
