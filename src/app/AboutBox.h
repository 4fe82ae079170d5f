#pragma once
// The About box: the product picture, a row of links to the vendor's web
// pages separated by bars, and a close button. Run modally; it ends with
// IDCANCEL and can be dragged by any point.

#include <windows.h>

#include "app/WebPages.h"
#include "controls/ColorEdit.h"
#include "controls/IconButton.h"
#include "controls/LinkStatic.h"
#include "controls/SkinDialog.h"

class CAboutBox : public CSkinDialog {
public:
    // `pages`: the addresses the links open.
    explicit CAboutBox(WebPages pages);

    static constexpr int kLinkCount = 5;
    static constexpr int kSeparatorCount = 5;
    // Pixels between a link and the bar beside it.
    static constexpr int kRowGap = 4;

protected:
    BOOL OnInitDialog() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void OnClose();
    void ArrangeLinkRow();

    static const framework::MessageEntry<CAboutBox> kMessages[];

    const WebPages pages_;
    CIconButton close_;
    CLinkStatic links_[kLinkCount];
    CColorLabel separators_[kSeparatorCount];
};
