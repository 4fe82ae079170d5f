#include "settings/IgnoreList.h"

#include <windows.h>

#include <algorithm>
#include <map>

#include "platform/Text.h"
#include "platform/UniqueHandle.h"

namespace {

// Longest value text read back, in bytes: a path of the longest kind with
// its category, with room to spare. Longer values are skipped.
constexpr DWORD kMaxEntryBytes = 64 * 1024;

// One value of the key as it is stored, whatever it holds.
struct RawValue {
    DWORD type = 0;
    std::string data;
};

// The value name as an entry number: decimal digits, no sign, no leading
// zero, not 0. 0 when the name is no such number.
unsigned EntryNumber(const char* name) {
    if (name[0] < '1' || name[0] > '9') return 0;
    unsigned number = 0;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || number > 100000000) return 0;
        number = number * 10 + static_cast<unsigned>(*c - '0');
    }
    return number;
}

platform::UniqueRegKey OpenKey(const std::string& keyPath, REGSAM access, bool create) {
    platform::UniqueRegKey key;
    const LONG result =
        create ? ::RegCreateKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   access, nullptr, key.Receive(), nullptr)
               : ::RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, access, key.Receive());
    return result == ERROR_SUCCESS ? std::move(key) : platform::UniqueRegKey();
}

// Every numbered value of the key, by number.
std::map<unsigned, RawValue> ReadNumberedValues(HKEY key) {
    std::map<unsigned, RawValue> values;
    std::string data(kMaxEntryBytes, '\0');
    for (DWORD index = 0;; ++index) {
        char name[32];
        DWORD nameLength = sizeof(name);
        DWORD type = 0;
        DWORD size = kMaxEntryBytes;
        const LONG result = ::RegEnumValueA(key, index, name, &nameLength, nullptr, &type,
                                            reinterpret_cast<BYTE*>(data.data()), &size);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result != ERROR_SUCCESS) continue;  // a long name or long data: no entry of ours
        const unsigned number = EntryNumber(name);
        if (number == 0) continue;
        values[number] = RawValue{type, data.substr(0, size)};
    }
    return values;
}

bool WriteValue(HKEY key, unsigned number, DWORD type, const std::string& data) {
    const std::string name = std::to_string(number);
    return ::RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                            static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

// The text of a REG_SZ value's data, without its terminating NUL.
bool StringData(const RawValue& value, std::string& text) {
    if (value.type != REG_SZ) return false;
    text = value.data;
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return true;
}

}  // namespace

std::string IgnoredEntryText(const IgnoredEntry& entry) { return entry.category + '\t' + entry.value; }

bool ParseIgnoredEntry(const std::string& text, IgnoredEntry& entry) {
    // The category is plain ASCII, so the first TAB byte ends it; the value
    // is taken whole, TABs and all.
    const std::size_t tab = text.find('\t');
    if (tab == std::string::npos || tab == 0 || tab + 1 == text.size()) return false;
    entry.category = text.substr(0, tab);
    entry.value = text.substr(tab + 1);
    return true;
}

CIgnoreList::CIgnoreList(std::string settingsKey) : keyPath_(std::move(settingsKey) + "\\Ignored") {}

void CIgnoreList::Load() {
    entries_.clear();
    numbers_.clear();
    highest_ = 0;
    const platform::UniqueRegKey key = OpenKey(keyPath_, KEY_QUERY_VALUE, false);
    if (!key) return;
    for (const auto& [number, raw] : ReadNumberedValues(key.Get())) {
        highest_ = std::max(highest_, number);
        std::string text;
        IgnoredEntry entry;
        if (!StringData(raw, text) || !ParseIgnoredEntry(text, entry)) continue;
        entries_.push_back(std::move(entry));
        numbers_.push_back(number);
    }
}

bool CIgnoreList::Contains(const std::string& category, const std::string& value) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const IgnoredEntry& entry) {
        return platform::EqualsNoCase(entry.category, category) && platform::EqualsNoCase(entry.value, value);
    });
}

std::vector<IgnoredEntry> CIgnoreList::Add(const std::vector<IgnoredEntry>& entries) {
    std::vector<IgnoredEntry> written;
    const platform::UniqueRegKey key = OpenKey(keyPath_, KEY_SET_VALUE, true);
    if (!key) return written;
    for (const IgnoredEntry& entry : entries) {
        if (entry.category.empty() || entry.value.empty() || Contains(entry.category, entry.value)) continue;
        const std::string text = IgnoredEntryText(entry);
        // REG_SZ data carries its terminating NUL.
        if (!WriteValue(key.Get(), highest_ + 1, REG_SZ, std::string(text.c_str(), text.size() + 1))) continue;
        ++highest_;
        entries_.push_back(entry);
        numbers_.push_back(highest_);
        written.push_back(entry);
    }
    return written;
}

bool CIgnoreList::Remove(const std::vector<std::size_t>& indices) {
    bool ok = false;
    if (const platform::UniqueRegKey key = OpenKey(keyPath_, KEY_QUERY_VALUE | KEY_SET_VALUE, false)) {
        std::map<unsigned, RawValue> values = ReadNumberedValues(key.Get());
        const unsigned top = values.empty() ? 0 : values.rbegin()->first;
        for (std::size_t index : indices) {
            if (index < numbers_.size()) values.erase(numbers_[index]);
        }
        // Renumber what remains, in order; the old numbers past the new end go.
        ok = true;
        unsigned next = 1;
        for (const auto& [number, raw] : values) {
            if (number != next) ok = WriteValue(key.Get(), next, raw.type, raw.data) && ok;
            ++next;
        }
        for (unsigned number = next; number <= top; ++number) {
            const LONG result = ::RegDeleteValueA(key.Get(), std::to_string(number).c_str());
            ok = (result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) && ok;
        }
    }
    Load();
    return ok;
}
