#pragma once
// Deleting registry findings, and telling whether they are gone. The roots
// are named and looked up by platform::RootKeyFromName (platform/Registry.h).

#include <windows.h>

#include <string>

// Splits "ROOT\key\path\last" into the root name (text before the first
// backslash; empty when there is none), the key path and the last component.
// False, with `keyPath` and `last` left empty, when no backslash remains
// after the root.
bool SplitRegistryPath(const std::string& path, std::string& root, std::string& keyPath, std::string& last);

// Deletes `subkey` of `parent` with all of its subkeys, depth first.
// Returns the platform's error code (ERROR_SUCCESS when deleted).
LONG DeleteRegistryKeyTree(HKEY parent, const std::string& subkey);

// Deletes value `name` of `root`\`keyPath`; returns the platform's error code.
LONG DeleteRegistryValue(HKEY root, const std::string& keyPath, const std::string& name);

// True when key `path` of `root` does not exist (any other failure to open
// it, such as a denied access, means it is still there).
bool RegistryKeyGone(HKEY root, const std::string& path);

// True when value `name` of key `keyPath` of `root` does not exist, or the
// key itself does not.
bool RegistryValueGone(HKEY root, const std::string& keyPath, const std::string& name);
