#pragma once
// Where the vendor's web site lives. The build fixes a default address
// (VORLUND_SITE, a CMake cache setting); the environment variable
// VORLUND_SITE, when set and not empty, replaces it at run time so that tests
// and mirrors can point the program at another server.

#include <string>

// Scheme and host (and port) of the vendor site, without a trailing slash,
// e.g. "http://www.vorlund.example".
std::string VendorSiteAddress();

// The full address of `path` (starting with "/") on the vendor site.
std::string VendorPageAddress(const std::string& path);
