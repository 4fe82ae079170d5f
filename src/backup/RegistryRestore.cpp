#include "backup/RegistryRestore.h"

#include <windows.h>

#include "backup/RestorePlaces.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/UniqueHandle.h"
#include "removal/ProtectedPaths.h"
#include "removal/RegistryRemoval.h"

namespace {

std::u16string Wide(const std::string& text) {
    if (text.empty()) return std::u16string();
    const int size = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string wide(static_cast<std::size_t>(size > 0 ? size : 0), u'\0');
    if (size > 0) {
        ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                              reinterpret_cast<wchar_t*>(wide.data()), size);
    }
    return wide;
}

std::string Ansi(const std::u16string& wide) {
    if (wide.empty()) return std::string();
    const auto* data = reinterpret_cast<const wchar_t*>(wide.data());
    const int size =
        ::WideCharToMultiByte(CP_ACP, 0, data, static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        ::WideCharToMultiByte(CP_ACP, 0, data, static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
    }
    return text;
}

const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// Equal the way the registry compares names: ordinal, case ignored.
bool SameName(std::u16string_view a, std::u16string_view b) {
    return ::CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()), static_cast<int>(a.size()),
                                  reinterpret_cast<const wchar_t*>(b.data()), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

// The record's key, split: its root and its path below the root in UTF-16.
struct RecordKey {
    HKEY root = nullptr;
    std::string rootName;
    std::u16string full;  // "ROOT\key\path"
    std::u16string path;  // "key\path"
};

bool SplitRecordKey(const CBackupItem& item, RecordKey& key) {
    std::string rootName, keyPath;
    if (!SplitRootAndKey(item.path, rootName, keyPath)) return false;
    key.root = platform::RootKeyFromName(rootName);
    key.rootName = rootName;
    key.path = Wide(keyPath);
    key.full = Wide(rootName) + u"\\" + key.path;
    return key.root != nullptr && !key.path.empty();
}

// The part of section `sectionKey` below the record's key's root, when the
// section is the record's key or lies below it; false otherwise.
bool SectionBelowRecordKey(const RecordKey& key, const std::u16string& sectionKey, std::u16string& path) {
    const std::u16string_view section(sectionKey);
    if (section.size() < key.full.size() || !SameName(section.substr(0, key.full.size()), key.full)) return false;
    if (section.size() > key.full.size() && section[key.full.size()] != u'\\') return false;
    // No empty part: it would name another key than it seems to.
    const std::u16string_view below = section.substr(key.full.size());
    if (below.find(u"\\\\") != std::u16string_view::npos || (!below.empty() && below.back() == u'\\')) return false;
    path = key.path + std::u16string(below);
    return true;
}

bool KeyExists(HKEY root, const std::u16string& path) {
    platform::UniqueRegKey key;
    return ::RegOpenKeyExW(root, W(path), 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
}

bool ValueExists(HKEY root, const std::u16string& path, const std::u16string& name) {
    platform::UniqueRegKey key;
    if (::RegOpenKeyExW(root, W(path), 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS) return false;
    return ::RegQueryValueExW(key.Get(), W(name), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool SetValue(HKEY key, const RegExportValue& value) {
    return ::RegSetValueExW(key, W(value.name), 0, value.type, reinterpret_cast<const BYTE*>(value.data.data()),
                            static_cast<DWORD>(value.data.size())) == ERROR_SUCCESS;
}

bool Refuse(std::string& why, const std::string& reason) {
    why = reason;
    return false;
}

}  // namespace

bool RegistryRecordPresent(const CBackupItem& item) {
    RecordKey key;
    if (!SplitRecordKey(item, key)) return false;
    if (item.category == CatRegKey) return KeyExists(key.root, key.path);
    return ValueExists(key.root, key.path, Wide(item.valueName));
}

bool WriteRegistryRecord(const CBackupItem& item, const RegExport& contents, std::string& why) {
    const bool keyRecord = item.category == CatRegKey;
    RecordKey key;
    if (!SplitRecordKey(item, key)) return Refuse(why, "it names no key below a known root");
    // The whole export is checked before anything is written.
    std::vector<std::u16string> paths;
    for (const RegExportSection& section : contents.sections) {
        if (section.deleted) return Refuse(why, "its export deletes a key");
        std::u16string path;
        if (!SectionBelowRecordKey(key, section.key, path)) {
            return Refuse(why, "its export names a key outside its own");
        }
        if (keyRecord && IsProtectedRegistryKey(key.rootName, Ansi(path))) {
            return Refuse(why, "its export names a protected key");
        }
        for (const RegExportValue& value : section.values) {
            if (value.deleted) return Refuse(why, "its export deletes a value");
        }
        paths.push_back(std::move(path));
    }
    if (!SameName(paths.front(), key.path)) return Refuse(why, "its export does not begin with its key");

    if (!keyRecord) {
        const std::u16string name = Wide(item.valueName);
        const RegExportValue* found = nullptr;
        for (const RegExportValue& value : contents.sections.front().values) {
            if (SameName(value.name, name)) found = &value;
        }
        if (found == nullptr) return Refuse(why, "its export lacks the value");
        platform::UniqueRegKey target;
        DWORD disposition = 0;
        if (::RegCreateKeyExW(key.root, W(key.path), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                              target.Receive(), &disposition) != ERROR_SUCCESS) {
            return Refuse(why, "its key can't be opened");
        }
        // Nothing newer is overwritten: a value that came back since stays.
        if (ValueExists(key.root, key.path, found->name)) return Refuse(why, "the value is there again");
        if (SetValue(target.Get(), *found)) return true;
        target.Reset();
        if (disposition == REG_CREATED_NEW_KEY) ::RegDeleteTreeW(key.root, W(key.path));
        return Refuse(why, "the registry refused the value");
    }

    if (KeyExists(key.root, key.path)) return Refuse(why, "the key is there again");
    for (std::size_t i = 0; i < contents.sections.size(); ++i) {
        platform::UniqueRegKey target;
        bool written = ::RegCreateKeyExW(key.root, W(paths[i]), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                         nullptr, target.Receive(), nullptr) == ERROR_SUCCESS;
        for (const RegExportValue& value : contents.sections[i].values) {
            written = written && SetValue(target.Get(), value);
        }
        if (!written) {
            target.Reset();
            ::RegDeleteTreeW(key.root, W(key.path));  // it was not there before this call
            return Refuse(why, "the registry refused a key or value");
        }
    }
    return true;
}
