#include "settings/SettingsStore.h"

#include <windows.h>

#include "platform/Registry.h"
#include "platform/Text.h"

using platform::EqualsNoCase;

namespace {

std::string ReadOrEmpty(const std::string& keyPath, const char* name) {
    std::string text;
    platform::RegReadString(HKEY_CURRENT_USER, keyPath, name, text);
    return text;
}

const char* FlagText(bool flag) { return flag ? "true" : "false"; }

}  // namespace

CSettingsStore::CSettingsStore(const std::string& product, const std::string& defaultDatabaseName)
    : productName(product), registryKey(platform::Format("SOFTWARE\\%s", product.c_str())) {
    const std::string ras = ReadOrEmpty(registryKey, "ras");
    const std::string ssa = ReadOrEmpty(registryKey, "ssa");
    const std::string rsa = ReadOrEmpty(registryKey, "rsa");
    const std::string cloes = ReadOrEmpty(registryKey, "cloes");
    databasePath = ReadOrEmpty(registryKey, "db");
    logFolder = ReadOrEmpty(registryKey, "log");

    // Start-up is the one flag that is on unless explicitly turned off.
    startWithWindows = !EqualsNoCase(ras, "false");
    scanOnStart = EqualsNoCase(ssa, "true");
    removeAfterScan = EqualsNoCase(rsa, "true");
    keepLog = EqualsNoCase(cloes, "true");

    if (databasePath.empty()) databasePath = platform::GetModuleFolder(false) + "\\" + defaultDatabaseName;
    if (logFolder.empty()) logFolder = platform::GetModuleFolder(false) + "\\log";
}

CSettingsStore::~CSettingsStore() { SaveSettings(); }

void CSettingsStore::SaveSettings() {
    platform::RegWriteString(HKEY_CURRENT_USER, registryKey, "ras", FlagText(startWithWindows));
    platform::RegWriteString(HKEY_CURRENT_USER, registryKey, "ssa", FlagText(scanOnStart));
    platform::RegWriteString(HKEY_CURRENT_USER, registryKey, "rsa", FlagText(removeAfterScan));
    platform::RegWriteString(HKEY_CURRENT_USER, registryKey, "cloes", FlagText(keepLog));
    platform::RegWriteString(HKEY_CURRENT_USER, registryKey, "db", databasePath);
    platform::RegWriteString(HKEY_CURRENT_USER, registryKey, "log", logFolder);

    if (startWithWindows) {
        const std::string quoted = "\"" + platform::GetModuleFolder(true) + "\"";
        platform::RegWriteString(HKEY_CURRENT_USER, kRunKeyPath, productName, quoted);
    } else {
        platform::RegDeleteRunValue(HKEY_CURRENT_USER, kRunKeyPath, productName);
    }
}
