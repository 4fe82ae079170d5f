// Program entry: reads the settings, loads the threat database they name and,
// until the main window exists, reports both in a plain message window.

#include <windows.h>

#include "database/ThreatDatabase.h"
#include "platform/Text.h"
#include "settings/Product.h"
#include "settings/SettingsStore.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    CSettingsStore settings(kProductName, kDefaultDatabaseName);
    CThreatList threats;
    const int items = LoadThreatDatabase(settings.databasePath, threats);

    const std::string report = platform::Format(
        "Database: %s\r\nLog folder: %s\r\nStart with Windows: %s\r\nScan on start: %s\r\n"
        "Remove after scan: %s\r\nKeep a log: %s\r\n\r\n%s",
        settings.databasePath.c_str(), settings.logFolder.c_str(), settings.startWithWindows ? "true" : "false",
        settings.scanOnStart ? "true" : "false", settings.removeAfterScan ? "true" : "false",
        settings.keepLog ? "true" : "false",
        items < 0 ? "The threat database could not be read."
                  : platform::Format("%u threats with %d items loaded.", static_cast<unsigned>(threats.Count()), items)
                        .c_str());
    ::MessageBoxA(nullptr, report.c_str(), kProductName, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
    return 0;
}
