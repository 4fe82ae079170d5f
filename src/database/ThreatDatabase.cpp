#include "database/ThreatDatabase.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstring>
#include <new>

#include "database/XmlReader.h"
#include "platform/Text.h"
#include "platform/UniqueHandle.h"

namespace {

// The four folders that PATH attributes may name by placeholder, computed once per load.
struct PlaceholderFolders {
    std::string programFiles;
    std::string windows;
    std::string system16;
    std::string system32;

    PlaceholderFolders() {
        char buffer[MAX_PATH];
        const DWORD expanded = ::ExpandEnvironmentStringsA("%ProgramFiles%", buffer, sizeof(buffer));
        programFiles = expanded != 0 && expanded <= sizeof(buffer) ? buffer : "%ProgramFiles%";

        UINT length = ::GetWindowsDirectoryA(buffer, sizeof(buffer));
        windows = length != 0 && length < sizeof(buffer) ? std::string(buffer, length) : std::string();

        char system[MAX_PATH];
        lstrcpynA(system, windows.c_str(), sizeof(system));
        system16 = ::PathAppendA(system, "System") ? system : windows + "\\System";

        length = ::GetSystemDirectoryA(buffer, sizeof(buffer));
        system32 = length != 0 && length < sizeof(buffer) ? std::string(buffer, length) : std::string();
    }

    std::string Apply(std::string path) const {
        platform::ReplaceAll(path, "PFDir", programFiles);
        platform::ReplaceAll(path, "WinDir", windows);
        platform::ReplaceAll(path, "SysDir", system16);
        platform::ReplaceAll(path, "Sys32Dir", system32);
        return path;
    }
};

// Reads every child of the current element named `entry` (the reader stands
// inside a section) with `make` and returns how many were read.
template <class Make>
int ReadEntries(CXmlReader& reader, const char* entry, Make make) {
    int count = 0;
    while (reader.FindChildElement(entry)) {
        make();
        ++count;
    }
    return count;
}

template <class Item>
std::unique_ptr<Item> ReadPlacedItem(const CXmlReader& reader, const PlaceholderFolders& folders) {
    auto item = std::make_unique<Item>();
    item->name = reader.GetChildAttribute("NAME");
    item->path = folders.Apply(reader.GetChildAttribute("PATH"));
    return item;
}

template <class Item>
std::unique_ptr<Item> ReadRegistryItem(const CXmlReader& reader) {
    auto item = std::make_unique<Item>();
    item->main = reader.GetChildAttribute("MAIN");
    item->sub = reader.GetChildAttribute("SUB");
    item->value = reader.GetChildAttribute("VALUE");
    return item;
}

// Reads one SW element; the reader's current child is the SW.
std::unique_ptr<CThreatRecord> ReadThreat(CXmlReader& reader, const PlaceholderFolders& folders, int& count) {
    auto record = std::make_unique<CThreatRecord>();
    record->name = reader.GetChildAttribute("NAME");
    reader.EnterElement();

    // Sections are read in this order; each search starts after the last
    // section found, so a section standing before an earlier one is not read.
    if (reader.FindChildElement("DIRECTORIES")) {
        reader.EnterElement();
        count += ReadEntries(reader, "DIR", [&] {
            record->folders.push_back(ReadPlacedItem<CFolderItem>(reader, folders));
        });
        reader.LeaveElement();
    }
    if (reader.FindChildElement("FILES")) {
        reader.EnterElement();
        count += ReadEntries(reader, "FILE", [&] {
            record->files.push_back(ReadPlacedItem<CFileItem>(reader, folders));
        });
        reader.LeaveElement();
    }
    if (reader.FindChildElement("COOKIES")) {
        reader.EnterElement();
        count += ReadEntries(reader, "COOKIE", [&] {
            auto cookie = std::make_unique<CCookieItem>();
            cookie->name = reader.GetChildAttribute("NAME");
            record->cookies.push_back(std::move(cookie));
        });
        // Every threat with a cookie section also matches cookies named after itself.
        auto own = std::make_unique<CCookieItem>();
        own->name = record->name;
        record->cookies.push_back(std::move(own));
        reader.LeaveElement();
    }
    if (reader.FindChildElement("REGISTRY")) {
        reader.EnterElement();
        if (reader.FindChildElement("KEYS")) {
            reader.EnterElement();
            count += ReadEntries(reader, "REGKEY", [&] {
                record->regKeys.push_back(ReadRegistryItem<CRegKeyItem>(reader));
            });
            reader.LeaveElement();
        }
        if (reader.FindChildElement("VALUES")) {
            reader.EnterElement();
            count += ReadEntries(reader, "REGVALUE", [&] {
                record->regValues.push_back(ReadRegistryItem<CRegValueItem>(reader));
            });
            reader.LeaveElement();
        }
        reader.LeaveElement();
    }
    reader.LeaveElement();
    return record;
}

}  // namespace

void ScrambleBytes(std::string& bytes) {
    // Eight bytes at a time; the tail byte by byte.
    constexpr uint64_t kWideKey = 0x0101010101010101ull * kDatabaseKey;
    char* data = bytes.data();
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        word ^= kWideKey;
        std::memcpy(data + i, &word, 8);
    }
    for (; i < bytes.size(); ++i) data[i] = static_cast<char>(static_cast<unsigned char>(data[i]) ^ kDatabaseKey);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    platform::UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 || size.QuadPart >= 0x7FFFFFFF) return false;
    try {
        bytes.assign(static_cast<std::size_t>(size.QuadPart), '\0');
    } catch (const std::bad_alloc&) {
        return false;
    }
    DWORD read = 0;
    if (!bytes.empty() && !::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) {
        return false;
    }
    bytes.resize(read);
    return true;
}

std::string UnscrambleDocument(std::string bytes) {
    ScrambleBytes(bytes);
    const std::size_t zero = bytes.find('\0');
    if (zero != std::string::npos) bytes.resize(zero);

    // Copy line by line; a CR goes in front of every LF that has none.
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 32 + 16);
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* from = begin;
    while (from < end) {
        const auto* lineFeed = static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
        if (lineFeed == nullptr) {
            text.append(from, end);
            break;
        }
        text.append(from, lineFeed);
        if (lineFeed == begin || lineFeed[-1] != '\r') text.push_back('\r');
        text.push_back('\n');
        from = lineFeed + 1;
    }
    return text;
}

int LoadThreatDatabase(const std::string& path, CThreatList& list, LoadOutcome* outcome) {
    if (outcome) *outcome = LoadOutcome();
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return -1;

    CXmlReader reader;
    if (!reader.SetDocument(UnscrambleDocument(std::move(bytes)))) {
        if (outcome) outcome->parseError = reader.lastError();
        return 0;
    }
    if (outcome) outcome->parsed = true;

    list.Clear();
    const PlaceholderFolders folders;
    int count = 0;
    if (reader.FindElement("NA")) {
        while (reader.FindChildElement("SW")) list.records.push_back(ReadThreat(reader, folders, count));
    }
    return count;
}
