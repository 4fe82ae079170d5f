#include "app/AboutBox.h"

#include <string>
#include <utility>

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
    return TRUE;
}

void CAboutBox::OnClose() { EndDialog(IDCANCEL); }
