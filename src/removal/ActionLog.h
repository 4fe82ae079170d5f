#pragma once
// The action log (one three-line record per removal action) and the backup
// manifest share one way of writing: each record reopens its file, appends
// the record's bytes exactly as composed and closes it again.

#include <string>

class CSettingsStore;

// The current UTC time as "\\D-M-YYYY (h-m-s).<extension>" without leading
// zeros; the leading backslash joins it to a folder.
std::string TimestampName(const std::string& extension);

// Appends `record` to the file at `path` ("a" when it exists, "w" otherwise).
// False when the file can't be opened or written; nothing is reported.
bool AppendRecordToFile(const std::string& path, const std::string& record);

// One action-log record: "[TYPE:<type>]", "[ACTION:<action>]" and
// "[VALUE:<value>]", each line ended by CR LF. The words are a stored format
// that readers of the logs rely on; removal and restore both write it here.
std::string ActionLogRecord(const char* type, const char* action, const std::string& value);

// Appends one record to the log file of the current second in the settings'
// log folder (creating that folder's last level when missing). Does nothing
// unless the settings ask for a log.
void AppendActionLog(const CSettingsStore& settings, const std::string& record);

