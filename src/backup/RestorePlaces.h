#pragma once
// Where restore may put an item back. Even an archive this program made on
// this account writes only where removal could have acted, and only through
// plain folders:
// - a place is a full path on a local fixed drive ("X:\..."): no "\\" path of
//   any kind (shares, "\\?\", "\\.\"), no "/" or ":" after the drive (so no
//   stream names), no "." or ".." part, no part ending in "." or " ", no
//   device name (CON, NUL, COM1, ...), no wildcard or control character, and
//   shorter than MAX_PATH;
// - every folder on the way that exists is a plain folder, not a link, and
//   the system names it exactly as the path does when asked through an open
//   handle (so neither a short name nor a link can hide where it leads);
// - places removal and backup refuse are refused: the program's own
//   executable and database, protected folders (ProtectedPaths.h), the work
//   folder, and for registry keys the protected keys.
// Each check gives the reason for the user when it refuses.

#include <string>

// The text checks of a file or folder place (no look at the disk beyond the
// drive's type).
bool IsRestorablePathText(const std::string& path, std::string& why);

// The disk checks: every existing folder on the way to `path` (and `path`
// itself when `includeSelf` and it exists) is a plain folder named as the
// path names it.
bool FoldersOnTheWayArePlain(const std::string& path, bool includeSelf, std::string& why);

// A file or cookie record's place: the text and disk checks, and not the
// program's own executable or its database file.
bool IsRestorableFilePlace(const std::string& path, const std::string& databasePath, std::string& why);

// A folder record's place: the text and disk checks (the folder itself
// included), not a protected folder, not the work folder, not inside it,
// not holding it.
bool IsRestorableFolderPlace(const std::string& path, std::string& why);

// A registry record's key "ROOT\key\path": a root the program knows by its
// full name and a key below it written as the registry names it (no empty
// part). A key record's key must not be a protected key; a value's key only
// names where the value goes back.
bool IsRestorableRegistryPlace(const std::string& fullKey, bool keyRecord, std::string& why);

// Splits "ROOT\key\path" into the root's name and the key path.
bool SplitRootAndKey(const std::string& fullKey, std::string& root, std::string& keyPath);
