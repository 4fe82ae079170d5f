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

// Appends one record to the log file of the current second in the settings'
// log folder (creating that folder's last level when missing). Does nothing
// unless the settings ask for a log.
void AppendActionLog(const CSettingsStore& settings, const std::string& record);

// One action-log record: "[TYPE:type]", "[ACTION:action]", "[VALUE:value]",
// each line ended by CR LF.
std::string ActionRecord(const std::string& type, const std::string& action, const std::string& value);

// The TYPE word of a row's category text in the log: REGKEY (also for
// values, as stored logs have it), FILE, DIRECTORY, COOKIE, PROCESS; the
// category text itself, upper-cased, for any other.
std::string LogTypeOfCategory(const std::string& category);
