#include "controls/SkinDialog.h"

#include <objbase.h>
#include <ocidl.h>
#include <olectl.h>

#include "resource.h"

const framework::MessageEntry<CSkinDialog> CSkinDialog::kMessages[] = {
    {WM_ERASEBKGND, &CSkinDialog::OnEraseBackground},
    {WM_SIZE, &CSkinDialog::OnSize},
    {WM_NCHITTEST, &CSkinDialog::OnNcHitTest},
};

bool CSkinDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return framework::RouteMessage(this, kMessages, message, wParam, lParam, result) ||
           CDialog::OnMessage(message, wParam, lParam, result);
}

int CSkinDialog::SetBackgroundBitmap(HBITMAP bitmap) {
    background_.Reset(bitmap);
    size_ = {0, 0};
    if (bitmap) {
        BITMAP info{};
        if (::GetObjectA(bitmap, sizeof(info), &info) == 0) {
            background_.Reset();
            return 1;
        }
        size_ = {info.bmWidth, info.bmHeight};
    }
    if (Handle()) ::InvalidateRect(Handle(), nullptr, TRUE);
    return 0;
}

bool CSkinDialog::SetBackgroundPicture(int id) {
    HBITMAP bitmap = LoadResourceBitmap(id);
    if (!bitmap) return false;
    return SetBackgroundBitmap(bitmap) == 0;
}

LRESULT CSkinDialog::OnEraseBackground(WPARAM wParam, LPARAM) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    // The platform's erase first: the dialog's own brush over the client area.
    RECT client{};
    ::GetClientRect(Handle(), &client);
    auto brush = reinterpret_cast<HBRUSH>(
        ::SendMessageA(Handle(), WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(Handle())));
    ::FillRect(dc, &client, brush ? brush : ::GetSysColorBrush(COLOR_BTNFACE));
    const LRESULT erased = TRUE;
    if (!background_) return erased;

    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    platform::OffscreenSurface surface(dc, width, height);
    platform::UniqueMemoryDc source(::CreateCompatibleDC(dc));
    if (!surface || !source) return erased;
    platform::FillSolid(surface.Get(), client, ::GetBkColor(dc));
    {
        platform::SelectGuard select(source.Get(), background_.Get());
        for (int y = 0; y < height; y += size_.cy) {
            for (int x = 0; x < width; x += size_.cx) {
                ::BitBlt(surface.Get(), x, y, size_.cx, size_.cy, source.Get(), 0, 0, SRCCOPY);
            }
        }
    }
    ::BitBlt(dc, 0, 0, width, height, surface.Get(), 0, 0, SRCCOPY);
    return erased;
}

LRESULT CSkinDialog::OnSize(WPARAM, LPARAM) {
    if (background_) ::InvalidateRect(Handle(), nullptr, TRUE);
    PassToDefault();
    return 0;
}

LRESULT CSkinDialog::OnNcHitTest(WPARAM, LPARAM) {
    if (!dragAnywhere_) {
        PassToDefault();
        return 0;
    }
    return HTCAPTION;
}

HRESULT LoadResourcePicture(const char* type, int id, IPicture** picture) {
    if (id == 0 || !picture) return E_INVALIDARG;
    *picture = nullptr;
    HMODULE module = ::GetModuleHandleA(nullptr);
    HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (!found) return E_FAIL;
    HGLOBAL loaded = ::LoadResource(module, found);
    const DWORD size = ::SizeofResource(module, found);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes || size == 0) return E_FAIL;

    HGLOBAL block = ::GlobalAlloc(GMEM_FIXED, size);
    if (!block) return E_FAIL;
    ::CopyMemory(block, bytes, size);   // a GMEM_FIXED handle is the block's address
    IStream* stream = nullptr;
    HRESULT result = ::CreateStreamOnHGlobal(block, FALSE, &stream);
    if (SUCCEEDED(result)) {
        result = ::OleLoadPicture(stream, static_cast<LONG>(size), TRUE, IID_IPicture,
                                  reinterpret_cast<void**>(picture));
        stream->Release();
    }
    ::GlobalFree(block);
    if (FAILED(result) || !*picture) {
        if (*picture) (*picture)->Release();
        *picture = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

HBITMAP LoadResourceBitmap(int id) {
    IPicture* picture = nullptr;
    if (FAILED(LoadResourcePicture(RT_JPG_NAME, id, &picture))) return nullptr;
    OLE_HANDLE handle = 0;
    HBITMAP copy = nullptr;
    if (SUCCEEDED(picture->get_Handle(&handle)) && handle) {
        copy = static_cast<HBITMAP>(::CopyImage(reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(handle)), IMAGE_BITMAP,
                                                0, 0, LR_CREATEDIBSECTION));
    }
    picture->Release();
    return copy;
}
