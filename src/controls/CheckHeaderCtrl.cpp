#include "controls/CheckHeaderCtrl.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "platform/Gdi.h"

const framework::MessageEntry<CCheckHeaderCtrl> CCheckHeaderCtrl::kMessages[] = {
    {WM_PAINT, &CCheckHeaderCtrl::OnPaint},
    {WM_ERASEBKGND, &CCheckHeaderCtrl::OnEraseBackground},
    {HDM_SETIMAGELIST, &CCheckHeaderCtrl::OnSetImageList},
};

CCheckHeaderCtrl::CCheckHeaderCtrl()
    : highlight_(::GetSysColor(COLOR_BTNHIGHLIGHT)), shadow_(0xA19D9D), face_(0xC3D3D2), text_(0x3E5654) {}

bool CCheckHeaderCtrl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return framework::RouteMessage(this, kMessages, message, wParam, lParam, result);
}

int CCheckHeaderCtrl::ItemCount() const {
    return Handle() ? static_cast<int>(::SendMessageA(Handle(), HDM_GETITEMCOUNT, 0, 0)) : 0;
}

int CCheckHeaderCtrl::GetHeaderCheck(int column) const {
    if (column < 0 || column >= ItemCount()) return -1;
    HDITEMA item{};
    item.mask = HDI_IMAGE;
    if (!::SendMessageA(Handle(), HDM_GETITEMA, column, reinterpret_cast<LPARAM>(&item))) return -1;
    return item.iImage;
}

int CCheckHeaderCtrl::SetHeaderCheck(int column, int state) {
    if (column < 0 || column >= ItemCount()) return 0;
    HDITEMA item{};
    item.mask = HDI_IMAGE;
    item.iImage = state;
    ::SendMessageA(Handle(), HDM_SETITEMA, column, reinterpret_cast<LPARAM>(&item));
    return 1;
}

void CCheckHeaderCtrl::UseSystemColors() {
    highlight_ = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    shadow_ = ::GetSysColor(COLOR_BTNSHADOW);
    face_ = ::GetSysColor(COLOR_BTNFACE);
    text_ = ::GetSysColor(COLOR_BTNTEXT);
}

LRESULT CCheckHeaderCtrl::OnEraseBackground(WPARAM, LPARAM) { return TRUE; }

LRESULT CCheckHeaderCtrl::OnSetImageList(WPARAM, LPARAM lParam) {
    const LRESULT previous = Default();
    imageWidth_ = imageHeight_ = 0;
    if (lParam) ::ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(lParam), &imageWidth_, &imageHeight_);
    return previous;
}

LRESULT CCheckHeaderCtrl::OnPaint(WPARAM, LPARAM) {
    platform::PaintDc paint(Handle());
    RECT clip{};
    ::GetClipBox(paint.Get(), &clip);
    const int width = clip.right - clip.left;
    const int height = clip.bottom - clip.top;
    if (width <= 0 || height <= 0) return 0;
    platform::OffscreenSurface surface(paint.Get(), width, height);
    if (!surface) {
        Paint(paint.Get(), clip);
        return 0;
    }
    // The off-screen bitmap covers the clip box: shift its origin so the
    // painter can use client coordinates.
    ::SetWindowOrgEx(surface.Get(), clip.left, clip.top, nullptr);
    Paint(surface.Get(), clip);
    ::SetWindowOrgEx(surface.Get(), 0, 0, nullptr);
    ::BitBlt(paint.Get(), clip.left, clip.top, width, height, surface.Get(), 0, 0, SRCCOPY);
    return 0;
}

void CCheckHeaderCtrl::Paint(HDC dc, const RECT&) {
    RECT client{};
    ::GetClientRect(Handle(), &client);
    platform::FillSolid(dc, client, face_);
    auto font = reinterpret_cast<HFONT>(::SendMessageA(Handle(), WM_GETFONT, 0, 0));
    platform::SelectGuard selectFont(dc, font);
    platform::DcColorsGuard colours(dc);
    ::SetBkColor(dc, face_);
    ::SetTextColor(dc, text_);
    ::SetBkMode(dc, TRANSPARENT);

    const int count = ItemCount();
    auto images = reinterpret_cast<HIMAGELIST>(::SendMessageA(Handle(), HDM_GETIMAGELIST, 0, 0));
    std::vector<int> order(static_cast<size_t>(std::max(count, 0)));
    if (count > 0 &&
        !::SendMessageA(Handle(), HDM_GETORDERARRAY, count, reinterpret_cast<LPARAM>(order.data()))) {
        for (int i = 0; i < count; ++i) order[i] = i;
    }

    int summedWidth = 0;
    for (int position = 0; position < count; ++position) {
        const int index = order[position];
        RECT itemRect{};
        ::SendMessageA(Handle(), HDM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&itemRect));
        summedWidth += itemRect.right - itemRect.left;

        char text[81] = {};
        HDITEMA item{};
        item.mask = HDI_FORMAT | HDI_TEXT | HDI_IMAGE | HDI_BITMAP;
        item.pszText = text;
        item.cchTextMax = sizeof(text);
        ::SendMessageA(Handle(), HDM_GETITEMA, index, reinterpret_cast<LPARAM>(&item));

        RECT r = itemRect;
        r.left += kSpacing;
        r.right -= kSpacing;
        if (item.iImage != 0 && images && r.right > r.left) {
            const int drawWidth = std::min(imageWidth_, static_cast<int>(r.right - r.left));
            const int y = r.top + ((r.bottom - r.top) - imageHeight_) / 2;
            const COLORREF previous = ::ImageList_SetBkColor(images, ::GetBkColor(dc));
            ::ImageList_DrawEx(images, item.iImage, dc, r.left, y, drawWidth, imageHeight_, CLR_DEFAULT, CLR_DEFAULT,
                               ILD_NORMAL);
            ::ImageList_SetBkColor(images, previous);
            r.left += imageWidth_ + kSpacing;
        }
        if ((item.fmt & HDF_BITMAP) && item.hbm) {
            BITMAP bitmap{};
            if (::GetObjectA(item.hbm, sizeof(bitmap), &bitmap) && bitmap.bmWidth <= r.right - r.left) {
                platform::UniqueMemoryDc source(::CreateCompatibleDC(dc));
                if (source) {
                    platform::SelectGuard select(source.Get(), item.hbm);
                    const int x = r.right - bitmap.bmWidth;
                    const int y = r.top + ((r.bottom - r.top) - bitmap.bmHeight) / 2;
                    ::BitBlt(dc, x, y, bitmap.bmWidth, bitmap.bmHeight, source.Get(), 0, 0, SRCCOPY);
                }
                r.right -= bitmap.bmWidth + kSpacing;
            }
        }
        if ((item.fmt & HDF_STRING) && text[0] != '\0' && r.right > r.left) {
            const COLORREF previous = ::SetTextColor(dc, RGB(0, 0, 0));
            ::DrawTextA(dc, text, -1, &r, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
            ::SetTextColor(dc, previous);
        }
        if (position < count - 1) {
            platform::UniquePen shadowPen(::CreatePen(PS_SOLID, 1, shadow_));
            platform::UniquePen highlightPen(::CreatePen(PS_SOLID, 1, highlight_));
            {
                platform::SelectGuard select(dc, shadowPen.Get());
                ::MoveToEx(dc, itemRect.right - 1, itemRect.top + 2, nullptr);
                ::LineTo(dc, itemRect.right - 1, itemRect.bottom - 2);
            }
            platform::SelectGuard select(dc, highlightPen.Get());
            ::MoveToEx(dc, itemRect.right, itemRect.top + 2, nullptr);
            ::LineTo(dc, itemRect.right, itemRect.bottom - 2);
        }
    }
    if (summedWidth > 0) {
        RECT frame = client;
        frame.right = frame.left + summedWidth;
        platform::FillSolid(dc, {frame.left, frame.top, frame.right, frame.top + 1}, highlight_);
        platform::FillSolid(dc, {frame.left, frame.top, frame.left + 1, frame.bottom}, highlight_);
        platform::FillSolid(dc, {frame.left, frame.bottom - 1, frame.right, frame.bottom}, shadow_);
        platform::FillSolid(dc, {frame.right - 1, frame.top, frame.right, frame.bottom}, shadow_);
    }
}
