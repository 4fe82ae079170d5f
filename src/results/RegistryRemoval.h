#pragma once
// Taking registry findings apart again and deleting them.

#include <windows.h>

#include <string>

// Splits "ROOT\key\path\last" into the root name (text before the first
// backslash; empty when there is none), the key path and the last component.
// False, with `keyPath` and `last` left empty, when no backslash remains
// after the root.
bool SplitRegistryPath(const std::string& path, std::string& root, std::string& keyPath, std::string& last);

// The predefined root named `name` (case-insensitive); HKEY_CURRENT_USER for
// any other text.
HKEY RootKeyFromName(const std::string& name);

// Deletes `subkey` of `parent` with all of its subkeys, depth first.
// Returns the platform's error code (ERROR_SUCCESS when deleted).
LONG DeleteRegistryKeyTree(HKEY parent, const std::string& subkey);

// Deletes value `name` of `root`\`keyPath`; returns the platform's error code.
LONG DeleteRegistryValue(HKEY root, const std::string& keyPath, const std::string& name);

// True when `subkey` names a key at least two levels below its root, so that
// deleting it can't take a whole top-level branch (such as SOFTWARE) with it.
bool IsDeletableKeyPath(const std::string& subkey);
