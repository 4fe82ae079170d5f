#pragma once
// Settings of the tests' own product for removal and restore tests (the
// action log goes into a scratch folder; the product's key and start-up
// entry are removed afterwards), and the reading of the log files.

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/Registry.h"
#include "settings/SettingsStore.h"
#include "support/Scratch.h"

struct TestSettings {
    explicit TestSettings(const std::string& logFolder, bool keepLog = true)
        : key("SOFTWARE\\Vorlund Removal Test"), store("Vorlund Removal Test", "pests03-22-04.db") {
        store.logFolder = logFolder;
        store.keepLog = keepLog;
        store.startWithWindows = false;
    }
    ~TestSettings() { platform::RegDeleteRunValue(HKEY_CURRENT_USER, kRunKeyPath, "Vorlund Removal Test"); }
    testing_support::ScratchRegistryKey key;
    CSettingsStore store;
};

// Every file in `folder` (names and bytes), in enumeration order.
inline std::vector<std::pair<std::string, std::string>> FilesIn(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    WIN32_FIND_DATAA data;
    HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return files;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            files.emplace_back(data.cFileName, testing_support::ReadFileBytes(folder + "\\" + data.cFileName));
        }
    } while (::FindNextFileA(find, &data));
    ::FindClose(find);
    return files;
}

inline std::string AllLogBytes(const std::string& folder) {
    std::string all;
    for (const auto& [name, bytes] : FilesIn(folder)) all += bytes;
    return all;
}
