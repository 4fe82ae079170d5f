#include "settings/VendorSite.h"

#include <windows.h>

#ifndef VORLUND_SITE
#error "VORLUND_SITE (the vendor site's default address) comes from the build"
#endif

std::string VendorSiteAddress() {
    std::string site = VORLUND_SITE;
    char buffer[1024];
    const DWORD length = ::GetEnvironmentVariableA("VORLUND_SITE", buffer, sizeof(buffer));
    if (length > 0 && length < sizeof(buffer)) site.assign(buffer, length);
    while (!site.empty() && site.back() == '/') site.pop_back();
    return site;
}

std::string VendorPageAddress(const std::string& path) { return VendorSiteAddress() + path; }
