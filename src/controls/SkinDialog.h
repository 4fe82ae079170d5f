#pragma once
// Dialog base of the picture-backed windows: paints one owned background
// bitmap, tiled from the top-left corner, underneath the dialog's controls
// without flicker. Windows that are moved by dragging anywhere on their
// surface say so with EnableDragAnywhere.

#include <windows.h>

#include "framework/Dialog.h"
#include "platform/Gdi.h"

struct IPicture;

class CSkinDialog : public framework::CDialog {
public:
    explicit CSkinDialog(int templateId) : CDialog(templateId) {}

    // Releases the previous bitmap and takes ownership of `bitmap`. 1 when the
    // bitmap's size can't be read (it is released at once), else 0; the
    // window is repainted. Null only releases.
    int SetBackgroundBitmap(HBITMAP bitmap);
    // Decodes "JPG" resource `id` and makes it the background; false (and
    // no background) when any step fails.
    bool SetBackgroundPicture(int id);

    HBITMAP BackgroundBitmap() const { return background_.Get(); }
    SIZE BackgroundSize() const { return size_; }

protected:
    // Answer WM_NCHITTEST with HTCAPTION everywhere (borderless pop-ups).
    void EnableDragAnywhere(bool enable) { dragAnywhere_ = enable; }

    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    LRESULT OnEraseBackground(WPARAM wParam, LPARAM lParam);
    LRESULT OnSize(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);

    static const framework::MessageEntry<CSkinDialog> kMessages[];

    platform::UniqueBitmap background_;
    SIZE size_{0, 0};
    bool dragAnywhere_ = false;
};

// Decodes the resource `id` of `type` in the program's module into a
// picture. E_INVALIDARG for a missing id or out pointer; E_FAIL when the
// resource is missing or can't be decoded. The caller releases the picture.
HRESULT LoadResourcePicture(const char* type, int id, IPicture** picture);

// The "JPG" resource `id` as a DIB section the caller owns; null on failure.
HBITMAP LoadResourceBitmap(int id);
