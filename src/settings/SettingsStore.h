#pragma once
// The program's persisted settings: read from the current user's registry at
// construction, written back by SaveSettings and once more at destruction.

#include <string>

class CSettingsStore {
public:
    // Reads the six values below HKEY_CURRENT_USER\SOFTWARE\<productName>;
    // writes nothing (though the reads create the key when it is missing).
    CSettingsStore(const std::string& productName, const std::string& defaultDatabaseName);
    // Saves the settings.
    ~CSettingsStore();
    CSettingsStore(const CSettingsStore&) = delete;
    CSettingsStore& operator=(const CSettingsStore&) = delete;

    // Writes the six values ("true"/"false" for the flags), then creates the
    // start-up entry under the Run key or removes it. Failures are silent.
    void SaveSettings();

    std::string productName;
    std::string registryKey;
    std::string databasePath;
    std::string logFolder;
    bool startWithWindows = true;
    bool scanOnStart = false;
    bool removeAfterScan = false;
    bool keepLog = false;
};

// The per-user start-up list, below HKEY_CURRENT_USER.
inline constexpr const char* kRunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
