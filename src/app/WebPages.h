#pragma once
// The pages of the vendor's web site that the program opens in the browser
// (the Help button and the About box links; the update page belongs to the
// database update).

#include <string>

struct WebPages {
    std::string home;          // the site's root address, no path
    std::string support;       // "/support.htm"
    std::string affiliates;    // "/affiliates.htm"
    std::string comments;      // "/comments.htm"
    std::string tellAFriend;   // "/tellafriend.htm"
};

// The pages on the vendor site as VendorSiteAddress names it at the call.
WebPages VendorWebPages();
