#pragma once
// For tests of windows and controls: a visible top-level window that holds
// the dialogs under test, moving the real pointer, and a 32-bit memory canvas
// to paint into and read pixels from.

#include <windows.h>

#include "framework/Dialog.h"
#include "platform/Gdi.h"
#include "support/Pump.h"

namespace testing_support {

class HostWindow {
public:
    HostWindow(int width = 700, int height = 500) {
        window_ = ::CreateWindowExA(0, "STATIC", "host", WS_POPUP | WS_CLIPCHILDREN, 40, 40, width, height, nullptr,
                                    nullptr, ::GetModuleHandleA(nullptr), nullptr);
        // Shown without activation: destroying an active window makes Wine
        // wait for the window manager that a virtual display doesn't have.
        ::ShowWindow(window_, SW_SHOWNOACTIVATE);
    }
    ~HostWindow() { ::DestroyWindow(window_); }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    HWND Get() const { return window_; }

private:
    HWND window_ = nullptr;
};

// Creates `dialog` inside the host, shows it without activating it and lets it paint.
inline bool OpenIn(framework::CDialog& dialog, const HostWindow& host) {
    if (!dialog.Create(host.Get())) return false;
    ::ShowWindow(dialog.Handle(), SW_SHOWNOACTIVATE);
    PumpPending();
    return true;
}

// Moves the real pointer and lets the mouse messages the display sends for
// the move arrive before the test goes on.
inline void MovePointerTo(POINT point) {
    ::SetCursorPos(point.x, point.y);
    PumpUntil([&] {
        POINT now{};
        ::GetCursorPos(&now);
        return now.x == point.x && now.y == point.y;
    });
    PumpPending();
}

// Parks the pointer away from every test window.
inline void ParkPointer() { MovePointerTo({1200, 1000}); }

// A top-down 32-bit DIB selected into a memory DC, filled with `fill`.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill = RGB(1, 2, 3)) : width_(width), height_(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_.Reset(::CreateCompatibleDC(nullptr));
        bitmap_.Reset(::CreateDIBSection(dc_.Get(), &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_),
                                         nullptr, 0));
        previous_ = ::SelectObject(dc_.Get(), bitmap_.Get());
        RECT all{0, 0, width, height};
        platform::FillSolid(dc_.Get(), all, fill);
    }
    ~Canvas() { ::SelectObject(dc_.Get(), previous_); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC Dc() const { return dc_.Get(); }
    // The pixel as a COLORREF (0x00BBGGRR).
    COLORREF At(int x, int y) const {
        ::GdiFlush();
        const unsigned pixel = bits_[y * width_ + x];
        return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    int width_;
    int height_;
    platform::UniqueMemoryDc dc_;
    platform::UniqueBitmap bitmap_;
    unsigned* bits_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

}  // namespace testing_support
