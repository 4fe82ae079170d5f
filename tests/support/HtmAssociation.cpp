#include "support/HtmAssociation.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "support/Pump.h"

namespace testing_support {

namespace {

bool ReadDefault(const std::string& path, std::string& value) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    char buffer[512] = {};
    DWORD size = sizeof(buffer) - 1;
    const bool ok =
        ::RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    value = buffer;
    return ok;
}

void WriteDefault(const std::string& path, const std::string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(
        ::RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    ::RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1));
    ::RegCloseKey(key);
}

std::string HelperCommand() {
    return "\"" + platform::GetModuleFolder(false) + "\\record_command_line.exe\" -page \"%1\"";
}

}  // namespace

HtmAssociation::HtmAssociation(const char* command) {
    hadPrevious_ = ReadDefault(".htm", previous_);
    WriteDefault(".htm", kType);
    if (command) WriteDefault(std::string(kType) + "\\shell\\open\\command", command);
}

HtmAssociation::~HtmAssociation() {
    if (hadPrevious_) WriteDefault(".htm", previous_);
    else ::RegDeleteKeyA(HKEY_CLASSES_ROOT, ".htm");
    for (const char* key : {"\\shell\\open\\command", "\\shell\\open", "\\shell", ""}) {
        ::RegDeleteKeyA(HKEY_CLASSES_ROOT, (std::string(kType) + key).c_str());
    }
}

RecordingBrowser::RecordingBrowser()
    : record_(scratch_ / "command.txt"),
      association_(HelperCommand().c_str()),
      recordFile_("VORLUND_RECORD_FILE", record_.c_str()) {}

RecordingBrowser::~RecordingBrowser() = default;

std::string RecordingBrowser::WaitForCommandLine() const {
    std::string line;
    // The helper holds the file without sharing until it has written it.
    PumpUntil([&] { return !(line = ReadFileBytes(record_)).empty(); });
    ::DeleteFileA(record_.c_str());
    return line;
}

}  // namespace testing_support
