#include "removal/ActionLog.h"

#include <windows.h>

#include <cstdio>

#include "platform/FolderTools.h"
#include "platform/Text.h"
#include "settings/SettingsStore.h"

std::string TimestampName(const std::string& extension) {
    SYSTEMTIME now;
    ::GetSystemTime(&now);
    return platform::Format("\\%d-%d-%d (%d-%d-%d).%s", now.wDay, now.wMonth, now.wYear, now.wHour, now.wMinute,
                            now.wSecond, extension.c_str());
}

bool AppendRecordToFile(const std::string& path, const std::string& record) {
    // Binary mode: the record's CR LF line ends are written as they are.
    FILE* file = std::fopen(path.c_str(), PathExists(path) ? "ab" : "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(record.data(), 1, record.size(), file) == record.size();
    return std::fclose(file) == 0 && written;
}

std::string ActionLogRecord(const char* type, const char* action, const std::string& value) {
    return platform::Format("[TYPE:%s]\r\n[ACTION:%s]\r\n[VALUE:%s]\r\n", type, action, value.c_str());
}

void AppendActionLog(const CSettingsStore& settings, const std::string& record) {
    if (!settings.keepLog) return;
    if (!FolderExists(settings.logFolder)) ::CreateDirectoryA(settings.logFolder.c_str(), nullptr);
    AppendRecordToFile(settings.logFolder + TimestampName("log"), record);
}

