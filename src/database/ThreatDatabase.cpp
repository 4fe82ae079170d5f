#include "database/ThreatDatabase.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "database/ByteScan.h"
#include "database/XmlReader.h"
#include "platform/Text.h"
#include "platform/UniqueHandle.h"

namespace {

// Whether `text` holds "Dir".
bool HoldsDir(std::string_view text) {
    const char* const end = text.data() + text.size();
    for (const char* at = text.data(); (at = bytescan::Find(at, end, 'D')) != nullptr; ++at) {
        if (end - at >= 3 && at[1] == 'i' && at[2] == 'r') return true;
    }
    return false;
}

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
    }

    // The path with the placeholders replaced, all occurrences, one name
    // after the other in this order, into `out`; false (and `out` left
    // meaningless) when that changes nothing.
    bool Apply(std::string_view path, std::string& out) const {
        // Every placeholder ends in "Dir": a path without it has none.
        if (!HoldsDir(path)) return false;
        if (!onePass_) {
            out.assign(path);
            ReplaceIfPresent(out, "PFDir", programFiles);
            ReplaceIfPresent(out, "WinDir", windows);
            ReplaceIfPresent(out, "SysDir", system16);
            ReplaceIfPresent(out, "Sys32Dir", system32);
            return out != path;
        }
        // No placeholder overlaps another or holds one, and no folder text
        // holds one: replacing all four in one walk from the left gives what
        // the four replacements one after the other give.
        const struct { std::string_view name; const std::string* folder; } kinds[] = {
            {"PFDir", &programFiles}, {"WinDir", &windows}, {"SysDir", &system16}, {"Sys32Dir", &system32}};
        out.clear();
        std::size_t done = 0;
        for (std::size_t at = 0; at < path.size(); ++at) {
            const char c = path[at];
            if (c != 'P' && c != 'W' && c != 'S') continue;
            for (const auto& kind : kinds) {
                if (path.compare(at, kind.name.size(), kind.name) == 0) {
                    out.append(path, done, at - done);
                    out.append(*kind.folder);
                    at += kind.name.size() - 1;
                    done = at + 1;
                    break;
                }
            }
        }
        if (done == 0) return false;
        out.append(path, done, std::string_view::npos);
        return true;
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
};

// The element names the loader reads, in the order of ElementKind.
constexpr std::string_view kElementNames[] = {"NA",    "SW",    "DIRECTORIES", "DIR",    "FILES",
                                              "FILE",  "COOKIES", "COOKIE",    "REGISTRY", "KEYS",
                                              "REGKEY", "VALUES", "REGVALUE"};
enum ElementKind : uint8_t {
    kOtherElement, kNA, kSW, kDirectories, kDir, kFiles, kFile, kCookies, kCookie, kRegistry, kKeys, kRegKey,
    kValues, kRegValue,
};

// The loader's walk over a parsed document, the same for counting and for
// building, on the reader's index with each element's kind looked up once:
// for each SW of the NA root, `visit.Threat`, then for each entry read the
// visitor's call for its kind, and `visit.OwnCookie` after the cookies of a
// threat with a cookie section; each with the element's index.
// It follows exactly what the reader's cursor does for the calls
// FindElement("NA"), then FindChildElement, EnterElement and LeaveElement:
// a search for a child starts after the current child, or at the first
// child when there is none. So the sections of an SW are read in the order
// DIRECTORIES, FILES, COOKIES, REGISTRY (and KEYS, VALUES inside REGISTRY),
// each search starting after the last section found: a section standing
// before an earlier one is not read, and of two sections of one name only
// the first.
template <class Visitor>
void WalkThreats(const CXmlReader& reader, const std::vector<uint8_t>& kinds, Visitor& visit) {
    const std::vector<ElementRange>& elements = reader.elements();
    // The first child of `parent` of `kind` after `after`, or from the first
    // child when `after` is 0; 0 when there is none.
    const auto find = [&](int parent, int after, uint8_t kind) {
        int child = after != 0 ? elements[static_cast<std::size_t>(after)].nextSibling
                               : elements[static_cast<std::size_t>(parent)].firstChild;
        while (child != 0 && kinds[static_cast<std::size_t>(child)] != kind) {
            child = elements[static_cast<std::size_t>(child)].nextSibling;
        }
        return child;
    };
    // Reads the section of `kind` found after `last` inside `parent` (and
    // makes it the last one found); false when there is none.
    const auto section = [&](int parent, int& last, uint8_t kind, uint8_t entryKind, auto read) {
        const int found = find(parent, last, kind);
        if (found == 0) return false;
        for (int entry = find(found, 0, entryKind); entry != 0; entry = find(found, entry, entryKind)) read(entry);
        last = found;
        return true;
    };
    if (reader.nextFree() <= 1) return;
    const int root = elements[0].firstChild;  // the document's only top-level element
    if (root == 0 || kinds[static_cast<std::size_t>(root)] != kNA) return;
    for (int threat = find(root, 0, kSW); threat != 0; threat = find(root, threat, kSW)) {
        visit.Threat(threat);
        int last = 0;
        section(threat, last, kDirectories, kDir, [&](int entry) { visit.Folder(entry); });
        section(threat, last, kFiles, kFile, [&](int entry) { visit.File(entry); });
        // Every threat with a cookie section also matches cookies named after itself.
        if (section(threat, last, kCookies, kCookie, [&](int entry) { visit.Cookie(entry); })) visit.OwnCookie();
        const int registry = find(threat, last, kRegistry);
        if (registry != 0) {
            int lastInRegistry = 0;
            section(registry, lastInRegistry, kKeys, kRegKey, [&](int entry) { visit.RegKey(entry); });
            section(registry, lastInRegistry, kValues, kRegValue, [&](int entry) { visit.RegValue(entry); });
        }
    }
}

// Counts what a walk will add, to size the list's arrays once.
struct Counting {
    CThreatListBuilder::Counts counts;
    void Threat(int) { ++counts.records; }
    void Folder(int) { ++counts.folders; }
    void File(int) { ++counts.files; }
    void Cookie(int) { ++counts.cookies; }
    void OwnCookie() { ++counts.cookies; }
    void RegKey(int) { ++counts.regKeys; }
    void RegValue(int) { ++counts.regValues; }
};

// True when `value` holds an LF that does not follow a CR.
bool HasLoneLineFeed(std::string_view value) {
    const char* const begin = value.data();
    const char* const end = begin + value.size();
    for (const char* at = begin; (at = bytescan::Find(at, end, '\n')) != nullptr; ++at) {
        if (at == begin || at[-1] != '\r') return true;
    }
    return false;
}

// `value` with a CR before every LF that does not follow one, into `out`.
void MendLineEnds(std::string_view value, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\n' && (i == 0 || value[i - 1] != '\r')) out.push_back('\r');
        out.push_back(value[i]);
    }
}

// The bytes of a value that may call for a change, looked up by byte.
enum ValueMark : unsigned char { kAmpersand = 1, kLineFeed = 2, kCapitalD = 4 };
constexpr auto kMarks = [] {
    struct Table { unsigned char of[256]{}; } table;
    table.of[static_cast<unsigned char>('&')] = kAmpersand;
    table.of[static_cast<unsigned char>('\n')] = kLineFeed;
    table.of[static_cast<unsigned char>('D')] = kCapitalD;
    return table;
}();

// Builds the records and items of a walk into the builder. A value that
// stands in the document as it is read is kept as a view of the document.
// A value that only had entities decoded is shorter than it is written: it
// is written back over its own place in the document when that place lies
// inside its element's start tag and no value kept so far reaches into it
// (the walk reads each start tag once, in document order, and a value may
// run on past its tag: a quote inside a tag, or a double-byte character
// that takes the closing quote as its second byte). Any other value that
// changes (an entity decoded, a line end mended, a placeholder replaced) is
// copied into the list's text arena.
class Building {
public:
    Building(const CXmlReader& reader, CThreatListBuilder& builder, const PlaceholderFolders& folders)
        : reader_(reader), builder_(builder), folders_(folders), document_(builder.Document()) {}

    int count = 0;  // entries read, the threats' own cookies not counted

    void Threat(int element) {
        static constexpr std::string_view kNames[] = {"NAME"};
        Read(element, kNames);
        record_ = &builder_.AddRecord(Kept(0, false));
    }
    void Folder(int element) {
        static constexpr std::string_view kNames[] = {"NAME", "PATH"};
        Read(element, kNames);
        builder_.AddFolder(Kept(0, false), Kept(1, true));
        ++count;
    }
    void File(int element) {
        static constexpr std::string_view kNames[] = {"NAME", "PATH"};
        Read(element, kNames);
        builder_.AddFile(Kept(0, false), Kept(1, true));
        ++count;
    }
    void Cookie(int element) {
        static constexpr std::string_view kNames[] = {"NAME"};
        Read(element, kNames);
        builder_.AddCookie(Kept(0, false));
        ++count;
    }
    void OwnCookie() { builder_.AddCookie(record_->name); }
    void RegKey(int element) {
        static constexpr std::string_view kNames[] = {"MAIN", "SUB", "VALUE"};
        Read(element, kNames);
        builder_.AddRegKey(Kept(0, false), Kept(1, false), Kept(2, false));
        ++count;
    }
    void RegValue(int element) {
        static constexpr std::string_view kNames[] = {"MAIN", "SUB", "VALUE"};
        Read(element, kNames);
        builder_.AddRegValue(Kept(0, false), Kept(1, false), Kept(2, false));
        ++count;
    }

private:
    static constexpr int kMost = 3;

    // The named attributes of element `element`, decoded, into values_.
    template <std::size_t N>
    void Read(int element, const std::string_view (&names)[N]) {
        static_assert(N <= kMost && N <= CXmlReader::kMostAttributes);
        reader_.GetAttributeSpans(element, names, written_, static_cast<int>(N));
        const ElementRange& range = reader_.elements()[static_cast<std::size_t>(element)];
        tagBegin_ = range.openBegin;
        tagEnd_ = range.openEnd;
        const char* const text = document_.data();
        for (std::size_t k = 0; k < N; ++k) {
            const CXmlReader::Span& span = written_[k];
            lineFeed_[k] = dir_[k] = false;
            if (span.first < 0) {
                values_[k] = std::string_view();
                continue;
            }
            // One look at the bytes tells whether an entity, a line end or a
            // placeholder may need a change; with single-byte characters a
            // value without "&" decodes to itself.
            unsigned marks = 0;
            for (int32_t at = span.first; at <= span.last; ++at) marks |= kMarks.of[static_cast<unsigned char>(text[at])];
            const bool amp = (marks & kAmpersand) != 0;
            const bool lineFeed = (marks & kLineFeed) != 0;
            const bool dir = (marks & kCapitalD) != 0;
            if (amp || !reader_.SingleByte()) {
                values_[k] = reader_.DecodeView(span.first, span.last, decoded_[k]);
            } else {
                values_[k] = std::string_view(text + span.first, static_cast<std::size_t>(span.last - span.first + 1));
            }
            lineFeed_[k] = lineFeed || !reader_.SingleByte();
            dir_[k] = dir || !reader_.SingleByte();
        }
    }

    // Value k as the list keeps it: line ends mended and, for a path,
    // placeholders replaced; a view of the document when it stands there.
    std::string_view Kept(int k, bool path) {
        std::string_view value = values_[k];
        if (lineFeed_[k] && HasLoneLineFeed(value)) {
            MendLineEnds(value, mended_);
            value = mended_;
        }
        if (path && dir_[k] && folders_.Apply(value, replaced_)) value = replaced_;
        if (value.empty()) return std::string_view();
        const char* const text = document_.data();
        if (value.data() >= text && value.data() + value.size() <= text + document_.size()) {
            reach_ = std::max(reach_, static_cast<std::size_t>(value.data() + value.size() - text));
            return value;
        }
        const CXmlReader::Span& written = written_[k];
        if (value.data() == decoded_[k].data() && written.first > tagBegin_ && written.last < tagEnd_ &&
            static_cast<std::size_t>(written.first) >= reach_ &&
            value.size() <= static_cast<std::size_t>(written.last - written.first + 1)) {
            char* const at = document_.data() + written.first;
            std::memcpy(at, value.data(), value.size());
            reach_ = static_cast<std::size_t>(written.last) + 1;
            return std::string_view(at, value.size());
        }
        return builder_.Keep(value);
    }

    const CXmlReader& reader_;
    CThreatListBuilder& builder_;
    const PlaceholderFolders& folders_;
    std::string& document_;  // the text the reader reads, which the list keeps
    const CThreatRecord* record_ = nullptr;
    std::string_view values_[kMost];
    CXmlReader::Span written_[kMost];
    bool lineFeed_[kMost] = {};  // the value may hold an LF
    bool dir_[kMost] = {};       // the value may hold "Dir"
    // The start tag of the element read last, and how far into the document
    // the values kept as views of it reach.
    int32_t tagBegin_ = 0;
    int32_t tagEnd_ = 0;
    std::size_t reach_ = 0;
    // Room for the values that change, reused from value to value.
    std::string decoded_[kMost];
    std::string mended_;
    std::string replaced_;
};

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

// Unscrambles `bytes` in place up to the first byte that unscrambles to 0 and
// cuts the text there: the document as the loader parses it, in one pass.
void UnscrambleDocumentInPlace(std::string& bytes) {
    const std::size_t zero = bytescan::XorUntilZero(bytes.data(), bytes.size(), kDatabaseKey);
    if (zero < bytes.size()) bytes.resize(zero);
}

enum class FileRead { Read, Unreadable, TooLarge };

// Reads the database file whole into `bytes`, refusing one larger than
// kLargestDatabaseBytes before reading it, and stamps it from the handle
// it was read through.
FileRead ReadDatabaseFile(const std::string& path, std::string& bytes, platform::FileStamp& stamp) {
    platform::UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return FileRead::Unreadable;
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0) return FileRead::Unreadable;
    if (static_cast<uint64_t>(size.QuadPart) > kLargestDatabaseBytes) return FileRead::TooLarge;
    if (!platform::ReadFileStamp(file.Get(), stamp)) return FileRead::Unreadable;
    bytes.assign(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!bytes.empty() && !::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) {
        return FileRead::Unreadable;
    }
    bytes.resize(read);
    return FileRead::Read;
}

}  // namespace

int LoadThreatDatabase(const std::string& path, CThreatList& list, LoadOutcome* outcome) {
    if (outcome) *outcome = LoadOutcome();
    // A database too large for memory fails like one that can't be read: every
    // block of the new list is taken before the list is touched, and the new
    // list replaces the old one only once it is whole.
    try {
        CThreatListBuilder builder;
        std::string& bytes = builder.Document();
        platform::FileStamp stamp;
        switch (ReadDatabaseFile(path, bytes, stamp)) {
            case FileRead::Read:
                break;
            case FileRead::TooLarge:
                if (outcome) outcome->tooLarge = true;
                return -1;
            case FileRead::Unreadable:
                return -1;
        }
        if (outcome) {
            outcome->stamped = true;
            outcome->stamp = stamp;
        }

        // The text is parsed where it was read, and the list keeps it: most
        // values are views of it. A CR put before a lone LF would change no
        // token, tag or parse result (both are white space, and no delimiter
        // the reader searches for holds an LF), so the line ends are mended
        // only in the values read instead of in a second copy of the document.
        UnscrambleDocumentInPlace(bytes);
        CXmlReader reader;
        reader.SetElementNames(kElementNames, static_cast<int>(std::size(kElementNames)));
        if (!reader.SetDocumentView(bytes)) {
            if (outcome) outcome->parseError = reader.lastError();
            return 0;
        }
        const std::vector<uint8_t>& kinds = reader.ElementKinds();
        Counting counting;
        WalkThreats(reader, kinds, counting);
        builder.SizeFor(counting.counts);
        const PlaceholderFolders folders;
        Building building(reader, builder, folders);
        WalkThreats(reader, kinds, building);
        if (outcome) outcome->parsed = true;
        CThreatList loaded = builder.Finish();
        // The previous list is freed here, after its replacement is whole.
        list = std::move(loaded);
        return building.count;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    if (outcome) *outcome = LoadOutcome();
    return -1;
}
