#include "database/ThreatDatabase.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "database/ByteScan.h"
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

        onePass_ = OnePassIsExact();
        longestFolder_ = std::max({programFiles.size(), windows.size(), system16.size(), system32.size()});
    }

    // Replaces the placeholders in `path`, all occurrences, one name after
    // the other in this order.
    void Apply(std::string& path) const {
        // Every placeholder ends in "Dir": a path without it has none.
        if (path.find("Dir") == std::string::npos) return;
        if (!onePass_) {
            ReplaceIfPresent(path, "PFDir", programFiles);
            ReplaceIfPresent(path, "WinDir", windows);
            ReplaceIfPresent(path, "SysDir", system16);
            ReplaceIfPresent(path, "Sys32Dir", system32);
            return;
        }
        // No placeholder overlaps another or holds one, and no folder text
        // holds one: replacing all four in one walk from the left gives what
        // the four replacements one after the other give.
        const struct { std::string_view name; const std::string* folder; } kinds[] = {
            {"PFDir", &programFiles}, {"WinDir", &windows}, {"SysDir", &system16}, {"Sys32Dir", &system32}};
        std::string replaced;
        replaced.reserve(path.size() + longestFolder_ * 2);
        std::size_t done = 0;
        for (std::size_t at = 0; at < path.size(); ++at) {
            const char c = path[at];
            if (c != 'P' && c != 'W' && c != 'S') continue;
            for (const auto& kind : kinds) {
                if (path.compare(at, kind.name.size(), kind.name) == 0) {
                    replaced.append(path, done, at - done);
                    replaced.append(*kind.folder);
                    at += kind.name.size() - 1;
                    done = at + 1;
                    break;
                }
            }
        }
        if (done == 0) return;
        replaced.append(path, done, std::string::npos);
        path = std::move(replaced);
    }

private:
    static void ReplaceIfPresent(std::string& path, std::string_view placeholder, const std::string& folder) {
        if (path.find(placeholder) != std::string::npos) platform::ReplaceAll(path, placeholder, folder);
    }

    // Whether Apply may replace in one walk. The placeholders never overlap
    // one another in a path, so the one walk finds the same occurrences; it
    // gives the same text as long as no replacement can bring in a
    // placeholder for a later one: no folder text holds a placeholder, lies
    // inside one, ends with the start of one or starts with the end of one.
    // Double-byte text is left to the replacements one after the other.
    bool OnePassIsExact() const {
        if (platform::CodePageHasLeadBytes()) return false;
        for (const std::string* folder : {&programFiles, &windows, &system16, &system32}) {
            const std::string_view text(*folder);
            for (const std::string_view name : {"PFDir", "WinDir", "SysDir", "Sys32Dir"}) {
                if (text.find(name) != std::string_view::npos || name.find(text) != std::string_view::npos) {
                    return false;
                }
                for (std::size_t cut = 1; cut < name.size(); ++cut) {
                    if (text.ends_with(name.substr(0, cut)) || text.starts_with(name.substr(cut))) return false;
                }
            }
        }
        return true;
    }

    bool onePass_ = false;
    std::size_t longestFolder_ = 0;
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

// Gives every LF of `value` that does not follow a CR a CR before it, as the
// document's line ends are read (the loader parses the text as stored and
// mends line ends only in the values it keeps).
void MendLineEnds(std::string& value) {
    const std::size_t first = value.find('\n');
    if (first == std::string::npos) return;
    std::string mended;
    mended.reserve(value.size() + 8);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\n' && (i == 0 || value[i - 1] != '\r')) mended.push_back('\r');
        mended.push_back(value[i]);
    }
    value = std::move(mended);
}

// Reads the named attributes of the reader's current child, line ends mended.
template <std::size_t N>
void ReadValues(const CXmlReader& reader, const char* const (&names)[N], std::string (&values)[N]) {
    static_assert(N <= CXmlReader::kMostAttributes);
    reader.GetChildAttributes(names, values, static_cast<int>(N));
    for (std::string& value : values) MendLineEnds(value);
}

std::string ReadName(const CXmlReader& reader) {
    static const char* const kNames[] = {"NAME"};
    std::string values[1];
    ReadValues(reader, kNames, values);
    return std::move(values[0]);
}

template <class Item>
std::unique_ptr<Item> ReadPlacedItem(const CXmlReader& reader, const PlaceholderFolders& folders) {
    static const char* const kNames[] = {"NAME", "PATH"};
    auto item = std::make_unique<Item>();
    std::string values[2];
    ReadValues(reader, kNames, values);
    item->name = std::move(values[0]);
    item->path = std::move(values[1]);
    folders.Apply(item->path);
    return item;
}

template <class Item>
std::unique_ptr<Item> ReadRegistryItem(const CXmlReader& reader) {
    static const char* const kNames[] = {"MAIN", "SUB", "VALUE"};
    auto item = std::make_unique<Item>();
    std::string values[3];
    ReadValues(reader, kNames, values);
    item->main = std::move(values[0]);
    item->sub = std::move(values[1]);
    item->value = std::move(values[2]);
    return item;
}

// Reads one SW element; the reader's current child is the SW.
std::unique_ptr<CThreatRecord> ReadThreat(CXmlReader& reader, const PlaceholderFolders& folders, int& count) {
    auto record = std::make_unique<CThreatRecord>();
    record->name = ReadName(reader);
    reader.EnterElement();

    // Sections are read in this order; each search starts after the last
    // section found, so a section standing before an earlier one is not read.
    if (reader.FindChildElement("DIRECTORIES")) {
        reader.EnterElement();
        record->folders.reserve(static_cast<std::size_t>(reader.CountChildElements("DIR")));
        count += ReadEntries(reader, "DIR", [&] {
            record->folders.push_back(ReadPlacedItem<CFolderItem>(reader, folders));
        });
        reader.LeaveElement();
    }
    if (reader.FindChildElement("FILES")) {
        reader.EnterElement();
        record->files.reserve(static_cast<std::size_t>(reader.CountChildElements("FILE")));
        count += ReadEntries(reader, "FILE", [&] {
            record->files.push_back(ReadPlacedItem<CFileItem>(reader, folders));
        });
        reader.LeaveElement();
    }
    if (reader.FindChildElement("COOKIES")) {
        reader.EnterElement();
        record->cookies.reserve(static_cast<std::size_t>(reader.CountChildElements("COOKIE")) + 1);
        count += ReadEntries(reader, "COOKIE", [&] {
            auto cookie = std::make_unique<CCookieItem>();
            cookie->name = ReadName(reader);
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
            record->regKeys.reserve(static_cast<std::size_t>(reader.CountChildElements("REGKEY")));
            count += ReadEntries(reader, "REGKEY", [&] {
                record->regKeys.push_back(ReadRegistryItem<CRegKeyItem>(reader));
            });
            reader.LeaveElement();
        }
        if (reader.FindChildElement("VALUES")) {
            reader.EnterElement();
            record->regValues.reserve(static_cast<std::size_t>(reader.CountChildElements("REGVALUE")));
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

    // The text grows by one CR for each LF at most: counting the LFs sizes it
    // once, and the lines are copied into place.
    const std::size_t lineFeeds = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    if (lineFeeds == 0) return bytes;
    std::string text(bytes.size() + lineFeeds, '\0');
    char* to = text.data();
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* from = begin;
    while (from < end) {
        const auto* lineFeed = static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
        const char* const stop = lineFeed ? lineFeed : end;
        std::memcpy(to, from, static_cast<std::size_t>(stop - from));
        to += stop - from;
        if (!lineFeed) break;
        if (lineFeed == begin || lineFeed[-1] != '\r') *to++ = '\r';
        *to++ = '\n';
        from = lineFeed + 1;
    }
    text.resize(static_cast<std::size_t>(to - text.data()));
    return text;
}

namespace {

// Builds the records of a parsed document into `records` and returns the
// number of entries read.
int ReadThreats(CXmlReader& reader, std::vector<std::unique_ptr<CThreatRecord>>& records) {
    const PlaceholderFolders folders;
    int count = 0;
    if (reader.FindElement("NA")) {
        while (reader.FindChildElement("SW")) records.push_back(ReadThreat(reader, folders, count));
    }
    return count;
}

}  // namespace

int LoadThreatDatabase(const std::string& path, CThreatList& list, LoadOutcome* outcome) {
    if (outcome) *outcome = LoadOutcome();
    // A database too large for memory fails like one that can't be read: every
    // buffer of the load is taken before the list is touched, and the new
    // records replace the old ones only once all of them were built.
    try {
        std::string bytes;
        if (!ReadWholeFile(path, bytes)) return -1;

        // The text is parsed where it was read. A CR put before a lone LF
        // would change no token, tag or parse result (both are white space,
        // and no delimiter the reader searches for holds an LF), so the line
        // ends are mended only in the values read (MendLineEnds) instead of
        // in a second copy of the whole document.
        ScrambleBytes(bytes);
        if (const char* zero = bytescan::Find(bytes.data(), bytes.data() + bytes.size(), '\0')) {
            bytes.resize(static_cast<std::size_t>(zero - bytes.data()));
        }
        CXmlReader reader;
        if (!reader.SetDocument(std::move(bytes))) {
            if (outcome) outcome->parseError = reader.lastError();
            return 0;
        }
        std::vector<std::unique_ptr<CThreatRecord>> records;
        const int count = ReadThreats(reader, records);
        if (outcome) outcome->parsed = true;
        list.records.swap(records);
        return count;  // the previous records go with `records`
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    if (outcome) *outcome = LoadOutcome();
    return -1;
}
