#pragma once
// String values in the registry, as the settings and the rest of the program
// keep them. Every key is opened with RegCreateKeyExA, so reading a value from
// a key that does not exist yet creates the (empty) key.

#include <windows.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Longest value text, in characters, that RegReadString accepts.
inline constexpr DWORD kMaxRegText = 260;

// Reads value `name` of `root`\`keyPath` into `out`. The data is taken up to
// the length the registry returns (a terminating NUL may be missing; one that
// is present is not part of the text). False, with `out` untouched, when the
// key can't be opened or the value can't be read or is longer than 260 characters.
bool RegReadString(HKEY root, const std::string& keyPath, const std::string& name, std::string& out);

// Writes `text` as REG_SZ value `name`; true when it was written.
bool RegWriteString(HKEY root, const std::string& keyPath, const std::string& name, const std::string& text);

// Deletes value `name` of `root`\`keyPath`; a value that is already absent is no error.
bool RegDeleteRunValue(HKEY root, const std::string& keyPath, const std::string& name);

// A predefined registry root and its full name.
struct RegistryRoot {
    const char* name;  // "HKEY_LOCAL_MACHINE"
    HKEY key;
};

// The five roots a threat database or a row may name, in the order a search
// over all of them takes: HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG. The one table of them.
std::span<const RegistryRoot> RegistryRoots();

// The root whose full name is `name` (case ignored); null for any other text,
// abbreviations such as "HKLM" included.
const RegistryRoot* FindRegistryRoot(std::string_view name);

// The key of FindRegistryRoot(name), or null: a row whose root is unknown is
// never acted on under a root it was not found under.
HKEY RootKeyFromName(std::string_view name);

// The non-empty components of a key path ("a\\\\b\\" gives a, b): a key name is
// never empty, so a leading, trailing or doubled backslash names nothing.
std::vector<std::string> KeyPathComponents(const std::string& path);

// The key path `parent`\`name` as the registry names the key: the components
// of both, joined by single backslashes (databases write an empty parent or
// one ending in a backslash).
std::string JoinKeyPath(const std::string& parent, const std::string& name);

// The running executable's full path (fullPath = true) or its folder without a
// trailing backslash; "" when the path can't be obtained or has no backslash.
std::string GetModuleFolder(bool fullPath);

}  // namespace platform
