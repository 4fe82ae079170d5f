#pragma once
// A tooltip window with one tool over a control's client area: the part the
// program's controls share. The tooltip is owned by the control's window and
// destroyed by Destroy or the destructor.

#include <windows.h>

#include <string>

class CToolTip {
public:
    CToolTip() = default;
    ~CToolTip() { Destroy(); }
    CToolTip(const CToolTip&) = delete;
    CToolTip& operator=(const CToolTip&) = delete;

    // Creates the tooltip window for `control` once; false when it can't.
    bool Create(HWND control);
    void Destroy();
    bool Exists() const { return window_ != nullptr; }
    HWND Handle() const { return window_; }

    // Adds tool `id` over the control's client area, or, when it exists,
    // replaces its text.
    void SetTool(UINT id, const std::string& text);
    bool HasTool(UINT id) const;
    void Activate(bool active);
    void SetMaxWidth(int pixels);
    // The text of tool `id` ("" when there is none).
    std::string Text(UINT id) const;
    // Hands a mouse message of the control to the tooltip.
    void Relay(UINT message, WPARAM wParam, LPARAM lParam);

private:
    HWND window_ = nullptr;
    HWND control_ = nullptr;
};
