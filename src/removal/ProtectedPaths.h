#pragma once
// Places removal must never delete, whatever a threat database says: one bad
// entry in a downloaded database must not be able to wipe the system or
// break its start-up.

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

// True for a registry key the system needs, or one that holds such a key:
// the root itself, a whole branch right below a hive root, a user's hive
// below HKEY_USERS, and the keys of the protected-key table (for example
// Software\Microsoft\Windows\CurrentVersion\Run itself, whose values stay
// removable) with every key above them; under HKEY_CLASSES_ROOT (and a
// hive's Software\Classes) the keys of executable file types and CLSID,
// Interface, TypeLib, *, Directory, Folder. Keys below them (a toolbar's
// CLSID entry, a pest's service) are not protected. `rootName` is a full
// root name such as "HKEY_LOCAL_MACHINE" (case ignored); any other root is
// protected, as nothing may be deleted under a root that is not known.
bool IsProtectedRegistryKey(const std::string& rootName, const std::string& keyPath);
