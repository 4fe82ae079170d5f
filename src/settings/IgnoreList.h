#pragma once
// The findings the user has said are fine ("Ignore in future scans"), kept
// per user in the registry: the key `Ignored` below the program's settings
// key, one REG_SZ value per entry, named 1, 2, ... in order, whose data is
// the row's category text, a TAB and the row's value exactly as the row
// showed it:
//
//   HKEY_CURRENT_USER\SOFTWARE\Vorlund v3.2\Ignored
//       1 = "File<TAB>C:\Program Files\Tool\helper.dll"
//       2 = "RegKey<TAB>HKEY_CURRENT_USER\Software\Tool"
//
// A value that does not parse (not a string, no TAB, an empty category or
// value, a name that is no number) is skipped and kept as it is; it never
// makes the list unusable.

#include <string>
#include <vector>

struct IgnoredEntry {
    std::string category;  // the row's category text ("File", "RegKey", ...)
    std::string value;     // the row's value text
};

class CIgnoreList {
public:
    // The list of HKEY_CURRENT_USER\`settingsKey`\Ignored (`settingsKey` is
    // the settings store's key path, "SOFTWARE\Vorlund v3.2"). Empty until
    // Load.
    explicit CIgnoreList(std::string settingsKey);

    // Reads the entries again, in the order of their numbers. A missing key
    // is an empty list.
    void Load();

    const std::vector<IgnoredEntry>& Entries() const { return entries_; }

    // True when an entry has this category and this value; both compared
    // ignoring case (the system code page's rules).
    bool Contains(const std::string& category, const std::string& value) const;

    // Appends the entries that are not on the list yet, under the numbers
    // after the highest one in use, and keeps them in memory. Returns the
    // entries that were written (those already on the list are left out);
    // an entry whose value could not be written is not among them.
    std::vector<IgnoredEntry> Add(const std::vector<IgnoredEntry>& entries);

    // Takes the entries at `indices` (into Entries()) off the list and
    // numbers the values that remain 1, 2, ... again, in their order; values
    // that do not parse keep their data and their place in that order. False
    // when the registry could not be written. The list is reloaded either way.
    bool Remove(const std::vector<std::size_t>& indices);

    // The registry key path of the list, below HKEY_CURRENT_USER.
    const std::string& KeyPath() const { return keyPath_; }

private:
    std::string keyPath_;
    std::vector<IgnoredEntry> entries_;
    std::vector<unsigned> numbers_;  // the value name of each entry, in step
    unsigned highest_ = 0;           // highest number in use, parsable or not
};

// The stored text of an entry: category, TAB, value.
std::string IgnoredEntryText(const IgnoredEntry& entry);

// Parses a stored text into `entry`; false (entry untouched) when it has no
// TAB or an empty category or value.
bool ParseIgnoredEntry(const std::string& text, IgnoredEntry& entry);
