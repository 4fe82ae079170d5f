#include "app/AboutBox.h"

#include <iterator>
#include <string>
#include <utility>

#include "platform/Gdi.h"
#include "resource.h"

namespace {

// The links' face: their text on the picture's light band.
constexpr COLORREF kBand = 0xBBCDCC;
constexpr COLORREF kLinkColor = 0x0686EF;

}  // namespace

const framework::MessageEntry<CAboutBox> CAboutBox::kMessages[] = {
    {WM_COMMAND, IDCANCEL, BN_CLICKED, &CAboutBox::OnClose},
};

CAboutBox::CAboutBox(WebPages pages)
    : CSkinDialog(IDD_ABOUTBOX),
      pages_(std::move(pages)),
      links_{{kBand, kLinkColor, kLinkColor, kLinkColor, -1},
             {kBand, kLinkColor, kLinkColor, kLinkColor, -1},
             {kBand, kLinkColor, kLinkColor, kLinkColor, -1},
             {kBand, kLinkColor, kLinkColor, kLinkColor, -1},
             {kBand, kLinkColor, kLinkColor, kLinkColor, -1}},
      separators_{{kBand, kLinkColor, "verdana", 12},
                  {kBand, kLinkColor, "verdana", 12},
                  {kBand, kLinkColor, "verdana", 12},
                  {kBand, kLinkColor, "verdana", 12},
                  {kBand, kLinkColor, "verdana", 12}} {}

bool CAboutBox::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return framework::RouteMessage(this, kMessages, message, wParam, lParam, result) ||
           CSkinDialog::OnMessage(message, wParam, lParam, result);
}

BOOL CAboutBox::OnInitDialog() {
    // The picture first: the close button copies its background from it.
    SetBackgroundPicture(IDR_JPG_ABOUT);
    EnableDragAnywhere(true);

    close_.Attach(Handle(), IDCANCEL);
    close_.SetTooltipText("Close");
    close_.SetIcons(IDI_CLOSE_HOT, IDI_CLOSE);

    const struct {
        int id;
        const std::string& page;
    } links[kLinkCount] = {
        {IDC_LINK_HOME, pages_.home},
        {IDC_LINK_SUPPORT, pages_.support},
        {IDC_LINK_AFFILIATES, pages_.affiliates},
        {IDC_LINK_COMMENTS, pages_.comments},
        {IDC_LINK_TELL_A_FRIEND, pages_.tellAFriend},
    };
    for (int i = 0; i < kLinkCount; ++i) {
        links_[i].Attach(Handle(), links[i].id);
        links_[i].SetURL(links[i].page);
    }
    const int separators[kSeparatorCount] = {IDC_SEPARATOR_1, IDC_SEPARATOR_2, IDC_SEPARATOR_3, IDC_SEPARATOR_4,
                                             IDC_SEPARATOR_5};
    for (int i = 0; i < kSeparatorCount; ++i) separators_[i].Attach(Handle(), separators[i]);
    ArrangeLinkRow();
    return TRUE;
}

// The template places the row for a sixth link that the box doesn't have:
// an empty slot with a bar on either side between "Support" and
// "Affiliates", and once the links have fitted their texts the bars cling to
// the word before them. So the row is laid out here from the measured
// texts: link, bar, link ... with the same gap everywhere, centred on the
// box, at the template's height. The bar of the empty slot is hidden.
void CAboutBox::ArrangeLinkRow() {
    ::ShowWindow(separators_[2].Handle(), SW_HIDE);
    const CColorLabel* bars[] = {&separators_[0], &separators_[1], &separators_[3], &separators_[4]};

    struct Item {
        HWND window;
        int width;
    };
    Item row[kLinkCount * 2 - 1] = {};
    for (int i = 0; i < kLinkCount; ++i) {
        RECT rect{};
        ::GetWindowRect(links_[i].Handle(), &rect);
        row[i * 2] = {links_[i].Handle(), static_cast<int>(rect.right - rect.left)};
    }
    {
        platform::WindowDc dc(Handle());
        for (int i = 0; i < kLinkCount - 1; ++i) {
            platform::SelectGuard select(dc.Get(), bars[i]->Font());
            SIZE text{0, 0};
            ::GetTextExtentPoint32A(dc.Get(), "|", 1, &text);
            row[i * 2 + 1] = {bars[i]->Handle(), static_cast<int>(text.cx)};
        }
    }

    int total = 0;
    for (const Item& item : row) total += item.width;
    total += kRowGap * (static_cast<int>(std::size(row)) - 1);
    RECT client{};
    ::GetClientRect(Handle(), &client);
    int x = (client.right - total) / 2;
    for (const Item& item : row) {
        RECT rect{};
        ::GetWindowRect(item.window, &rect);
        ::MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&rect), 2);
        ::SetWindowPos(item.window, nullptr, x, rect.top, item.width, rect.bottom - rect.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        x += item.width + kRowGap;
    }
}

void CAboutBox::OnClose() { EndDialog(IDCANCEL); }
