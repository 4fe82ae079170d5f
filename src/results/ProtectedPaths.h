#pragma once
// Places removal must never delete, whatever a threat database says: one bad
// entry in a downloaded database must not be able to wipe the system.

#include <string>

// True for a drive root, the Windows, system, program-files, profile or
// temporary folder, the program's own folder, and any folder that contains
// one of these.
bool IsProtectedFolder(const std::string& path);

// True when `path` is `folder` or lies below it (compared in full, long,
// case-insensitive form).
bool IsSameOrInsideFolder(const std::string& path, const std::string& folder);

// True for the program's own executable and its threat database file.
bool IsProtectedFile(const std::string& path, const std::string& databasePath);
