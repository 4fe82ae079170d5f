#pragma once
// Settings of the tests' own product for removal and restore tests (the
// action log goes into a scratch folder; the product's key and start-up
// entry are removed afterwards).

#include <string>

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

using testing_support::AllLogBytes;
using testing_support::FilesIn;
