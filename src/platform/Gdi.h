#pragma once
// Owners for GDI and USER drawing resources, and guards that select an object
// into a device context for one scope. Each owner releases its resource once,
// with the function that matches how it was acquired.

#include <windows.h>
#include <commctrl.h>

#include "platform/UniqueHandle.h"

namespace platform {

// Pens, brushes, fonts, bitmaps and regions: released with DeleteObject.
template <class T>
struct GdiObjectTraits {
    using Handle = T;
    static Handle Empty() { return nullptr; }
    static void Close(Handle handle) { ::DeleteObject(handle); }
};

using UniqueBitmap = UniqueHandle<GdiObjectTraits<HBITMAP>>;
using UniqueBrush = UniqueHandle<GdiObjectTraits<HBRUSH>>;
using UniqueFont = UniqueHandle<GdiObjectTraits<HFONT>>;
using UniquePen = UniqueHandle<GdiObjectTraits<HPEN>>;
using UniqueRegion = UniqueHandle<GdiObjectTraits<HRGN>>;

// Memory device contexts made with CreateCompatibleDC.
struct MemoryDcTraits {
    using Handle = HDC;
    static Handle Empty() { return nullptr; }
    static void Close(Handle handle) { ::DeleteDC(handle); }
};
using UniqueMemoryDc = UniqueHandle<MemoryDcTraits>;

// Icons and cursors from LoadImageA or CopyIcon: released with DestroyIcon.
struct IconTraits {
    using Handle = HICON;
    static Handle Empty() { return nullptr; }
    static void Close(Handle handle) { ::DestroyIcon(handle); }
};
using UniqueIcon = UniqueHandle<IconTraits>;

struct ImageListTraits {
    using Handle = HIMAGELIST;
    static Handle Empty() { return nullptr; }
    static void Close(Handle handle) { ::ImageList_Destroy(handle); }
};
using UniqueImageList = UniqueHandle<ImageListTraits>;

// A menu made with CreatePopupMenu and not attached to a window.
struct MenuTraits {
    using Handle = HMENU;
    static Handle Empty() { return nullptr; }
    static void Close(Handle handle) { ::DestroyMenu(handle); }
};
using UniqueMenu = UniqueHandle<MenuTraits>;

// A window's device context from GetDC, given back with ReleaseDC.
class WindowDc {
public:
    explicit WindowDc(HWND window) : window_(window), dc_(::GetDC(window)) {}
    ~WindowDc() {
        if (dc_) ::ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND const window_;
    HDC const dc_;
};

// BeginPaint/EndPaint for one WM_PAINT.
class PaintDc {
public:
    explicit PaintDc(HWND window) : window_(window) { dc_ = ::BeginPaint(window, &paint_); }
    ~PaintDc() { ::EndPaint(window_, &paint_); }
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;
    HDC Get() const { return dc_; }
    const RECT& Dirty() const { return paint_.rcPaint; }

private:
    HWND const window_;
    PAINTSTRUCT paint_{};
    HDC dc_ = nullptr;
};

// Selects an object into a DC for one scope and puts the previous one back.
// The object must outlive the guard.
class SelectGuard {
public:
    SelectGuard(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object ? ::SelectObject(dc, object) : nullptr) {}
    ~SelectGuard() {
        if (previous_) ::SelectObject(dc_, previous_);
    }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

private:
    HDC const dc_;
    HGDIOBJ const previous_;
};

// Saves a DC's text colour, background colour and background mode for one
// scope and restores them at its end.
class DcColorsGuard {
public:
    explicit DcColorsGuard(HDC dc)
        : dc_(dc), text_(::GetTextColor(dc)), back_(::GetBkColor(dc)), mode_(::GetBkMode(dc)) {}
    ~DcColorsGuard() {
        ::SetTextColor(dc_, text_);
        ::SetBkColor(dc_, back_);
        ::SetBkMode(dc_, mode_);
    }
    DcColorsGuard(const DcColorsGuard&) = delete;
    DcColorsGuard& operator=(const DcColorsGuard&) = delete;

private:
    HDC const dc_;
    COLORREF const text_;
    COLORREF const back_;
    int const mode_;
};

// An off-screen bitmap compatible with `target`, selected into its own memory
// DC for the lifetime of the object; for flicker-free painting.
class OffscreenSurface {
public:
    OffscreenSurface(HDC target, int width, int height)
        : dc_(::CreateCompatibleDC(target)),
          bitmap_(::CreateCompatibleBitmap(target, width > 0 ? width : 1, height > 0 ? height : 1)),
          select_(dc_.Get(), bitmap_.Get()) {}
    OffscreenSurface(const OffscreenSurface&) = delete;
    OffscreenSurface& operator=(const OffscreenSurface&) = delete;
    HDC Get() const { return dc_.Get(); }
    explicit operator bool() const { return dc_ && bitmap_; }

private:
    UniqueMemoryDc dc_;
    UniqueBitmap bitmap_;
    SelectGuard select_;  // declared last: deselects before the bitmap and DC go
};

// Fills `rect` with a solid colour.
void FillSolid(HDC dc, const RECT& rect, COLORREF colour);

// A copy of `font` (or of DEFAULT_GUI_FONT, then ANSI_VAR_FONT, when null)
// with the given weight and underline; null when it can't be made.
HFONT CopyFont(HFONT font, LONG weight, bool underline);

// A font of the given face and pixel height.
HFONT MakeFont(const char* face, int height, LONG weight, bool italic = false, bool underline = false,
               bool strikeOut = false);

}  // namespace platform
