#pragma once
// The cookie worker: compares every file of the user's cookie folder with
// every cookie item of the threat list.

#include <string>
#include <vector>

class CScanWorker;

// The cookie worker's routine: per cookie file, record and cookie item a
// progress event and, when the lowered full path contains the item's search
// text, a finding; a pause per file; then the CatCookie phase-done event.
void CookieScanRoutine(CScanWorker& worker);

// The user's cookie folder (CSIDL_COOKIES, not created); false when the
// platform does not name one.
bool CookieFolder(std::string& folder);

// The full paths of the files directly in `folder` (no sub-folders), in the
// order the platform lists them; empty when `folder` is empty or can't be listed.
std::vector<std::string> ListCookieFiles(const std::string& folder, const CScanWorker& worker);

// A cookie item's search text: its name lower-cased with every blank removed.
std::string CookieSearchText(const std::string& name);
