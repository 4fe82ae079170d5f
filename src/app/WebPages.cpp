#include "app/WebPages.h"

#include "settings/VendorSite.h"

WebPages VendorWebPages() {
    WebPages pages;
    pages.home = VendorSiteAddress();
    pages.support = VendorPageAddress("/support.htm");
    pages.affiliates = VendorPageAddress("/affiliates.htm");
    pages.comments = VendorPageAddress("/comments.htm");
    pages.tellAFriend = VendorPageAddress("/tellafriend.htm");
    return pages;
}
