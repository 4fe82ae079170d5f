// The former loader, kept as it was (see FormerLoader.h).

#include "FormerLoader.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/Text.h"
#include "platform/UniqueHandle.h"

namespace former {

namespace bytescan {

inline constexpr uint32_t kOnes = 0x01010101u;
inline constexpr uint32_t kHighs = 0x80808080u;

// The high bit of every byte of `word` that is 0, and of no other byte.
inline uint32_t ZeroBytes(uint32_t word) { return ~(((word & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | word) & kHighs; }

inline uint32_t Load(const char* at) {
    uint32_t word;
    std::memcpy(&word, at, sizeof(word));
    return word;
}

// The first byte equal to `wanted` in [begin, end), or null.
inline const char* Find(const char* begin, const char* end, char wanted) {
    const uint32_t pattern = kOnes * static_cast<unsigned char>(wanted);
    const char* at = begin;
    for (; end - at >= 4; at += 4) {
        if (ZeroBytes(Load(at) ^ pattern) != 0) break;
    }
    for (; at < end; ++at) {
        if (*at == wanted) return at;
    }
    return nullptr;
}

}  // namespace bytescan

inline constexpr unsigned char kDatabaseKey = 0xA7;

namespace {

// Character classes of the tokenizer, looked up by byte.
enum CharClass : unsigned char { kOther = 0, kWhitespace = 1, kSpecial = 2 };

constexpr auto kCharClasses = [] {
    struct Table { unsigned char of[256]{}; } table;
    for (unsigned char c : {' ', '\t', '\n', '\r'}) table.of[c] = kWhitespace;
    for (unsigned char c : {'<', '>', '=', '\\', '/', '?', '!'}) table.of[c] = kSpecial;
    return table;
}();

CharClass ClassOf(char c) { return static_cast<CharClass>(kCharClasses.of[static_cast<unsigned char>(c)]); }
bool IsWhitespace(char c) { return ClassOf(c) == kWhitespace; }

struct Entity {
    std::string_view name;  // without the leading "&", with the ";"
    char replacement;
};

constexpr Entity kEntities[] = {
    {"lt;", '<'}, {"amp;", '&'}, {"gt;", '>'}, {"apos;", '\''}, {"quot;", '"'},
};

}  // namespace

// ---- tokens ---------------------------------------------------------------------

int32_t CXmlReader::SearchChar(int32_t from, char wanted) const {
    if (singleByte_) {
        // Every byte is a character of its own: a plain byte search is exact.
        if (static_cast<std::size_t>(from) >= document_.size()) return -1;
        const char* const text = document_.data();
        const char* const hit = bytescan::Find(text + from, text + document_.size(), wanted);
        return hit ? static_cast<int32_t>(hit - text) : -1;
    }
    const std::size_t found = platform::FindChar(document_, wanted, static_cast<std::size_t>(from));
    return found == platform::npos ? -1 : static_cast<int32_t>(found);
}

bool CXmlReader::SearchToken(TokenSpan& token) const {
    const auto end = static_cast<int32_t>(document_.size());
    const char* const text = document_.data();
    int32_t pos = token.next;
    while (pos < end && IsWhitespace(text[pos])) ++pos;
    token.quoted = false;
    if (pos >= end) {
        token.next = end;
        return false;
    }

    if (text[pos] == '"') {
        token.left = pos + 1;
        int32_t close = SearchChar(pos + 1, '"');
        if (close < 0) close = end;
        token.right = close - 1;
        token.next = close < end ? close + 1 : end;
        token.quoted = true;
    } else {
        token.left = pos;
        if (!singleByte_) {
            while (pos < end && ClassOf(text[pos]) == kOther) {
                pos = static_cast<int32_t>(platform::NextCharPos(document_, static_cast<std::size_t>(pos)));
            }
        } else {
            while (pos < end && ClassOf(text[pos]) == kOther) ++pos;
        }
        if (pos == token.left) ++pos;  // a special character is a token of its own
        token.right = pos - 1;
        token.next = pos;
    }
    return token.next < end;
}

std::string_view CXmlReader::TokenText(const TokenSpan& token) const {
    int32_t right = token.right;
    const auto end = static_cast<int32_t>(document_.size());
    if (right >= end) right = end - 1;
    if (right < token.left) return std::string_view();
    return std::string_view(document_).substr(static_cast<std::size_t>(token.left),
                                              static_cast<std::size_t>(right - token.left + 1));
}

// ---- parsing --------------------------------------------------------------------------

bool CXmlReader::SetDocument(const char* text) { return SetDocument(std::string(text ? text : "")); }

bool CXmlReader::SetDocument(std::string text) {
    nextFree_ = 1;
    ResetPosition();
    document_ = std::move(text);

    // Room for one record per 32 bytes is taken up front but filled only as
    // records are handed out, so a typical database never moves its index
    // and untouched room costs no memory pages.
    const std::size_t wanted = document_.size() / 32 + 8;
    if (elements_.capacity() < wanted) elements_.reserve(wanted);
    if (elements_.empty()) elements_.emplace_back();

    if (!document_.empty()) {
        elements_[0] = ElementRange();
        const int root = ParseRoot();
        if (root > 0) {
            elements_[0].firstChild = root;
            ResetPosition();
            return true;
        }
    }
    elements_[0] = ElementRange();
    nextFree_ = 1;
    ResetPosition();
    return false;
}

int CXmlReader::AllocateRecord() {
    if (static_cast<std::size_t>(nextFree_) == elements_.size()) {
        // Full: grow by half, then hand out a new record at the end.
        if (elements_.size() == elements_.capacity()) elements_.reserve(elements_.size() + elements_.size() / 2);
        elements_.emplace_back();
    }
    return nextFree_++;
}

int CXmlReader::Fail(const std::string& message) {
    lastError_ = message;
    ReleaseRecord();
    return -1;
}

int CXmlReader::ParseStartTag(int parent) {
    const int e = AllocateRecord();
    elements_[e] = ElementRange();
    elements_[e].parent = parent;
    int32_t pos = elements_[parent].closeBegin;

    for (;;) {
        const int32_t x = SearchChar(pos, '<');
        if (x < 0) return Fail("Element tag not found");
        elements_[e].openBegin = x;
        elements_[parent].closeBegin = x;

        TokenSpan token;
        token.next = x + 1;
        // A token that ends exactly at the end of the document counts as none.
        if (!SearchToken(token)) return Fail("Abrupt end within tag");
        if (token.quoted) return Fail("Tag starts with quote");

        const char first = document_[static_cast<std::size_t>(token.left)];
        std::string_view endMark = ">";
        bool named = false;
        if (first == '?') {
            endMark = "?>";
        } else if (first == '!') {
            const std::size_t after = static_cast<std::size_t>(token.left) + 1;
            if (after < document_.size() && document_[after] == '[') endMark = "]]>";
            else if (after < document_.size() && document_[after] == '-') endMark = "-->";
        } else if (first == '/') {
            ReleaseRecord();
            return 0;
        } else {
            named = true;
        }

        // The end mark is a plain substring: search its first byte, then compare.
        const char* const text = document_.data();
        const char* const end = text + document_.size();
        const char* at = text + token.next;
        while ((at = bytescan::Find(at, end, endMark[0])) != nullptr &&
               (static_cast<std::size_t>(end - at) < endMark.size() ||
                std::memcmp(at, endMark.data(), endMark.size()) != 0)) {
            ++at;
        }
        if (at == nullptr) return Fail("End of tag not found");
        pos = static_cast<int32_t>(at - text);
        if (named) break;
    }

    ElementRange& element = elements_[e];
    element.openEnd = pos;
    if (document_[static_cast<std::size_t>(pos) - 1] == '/') {
        element.closeBegin = element.openEnd - 1;
        element.closeEnd = element.openEnd;
    } else {
        element.closeBegin = element.openEnd + 1;
    }
    return e;
}

bool CXmlReader::ParseEndTag(int e) {
    const std::string_view name = TagNameView(e);
    auto fail = [&](const char* format) {
        Fail(platform::Format(format, std::string(name).c_str()));
        return false;
    };
    const int32_t lt = SearchChar(elements_[e].closeBegin, '<');
    if (lt < 0) return fail("End tag of %s element not found");
    TokenSpan token;
    token.next = lt + 1;
    int count = 0;
    while (SearchToken(token)) {
        ++count;
        if (token.quoted) continue;
        const std::string_view text = TokenText(token);
        if (count == 1 && text != "/") return fail("Expecting end tag of element %s");
        if (count == 2 && text != name) return fail("End tag does not correspond to %s");
        if (text == ">") break;
    }
    if (count < 2 || token.left > token.right) return fail("End tag not completed for element %s");
    elements_[e].closeEnd = token.left;
    return true;
}

// The element tree is parsed depth first with an explicit stack of open
// elements instead of recursion, so a deeply nested (damaged or hostile)
// document can't exhaust the thread's stack.
int CXmlReader::ParseRoot() {
    struct Open {
        int element;
        int lastChild;
    };
    const int root = ParseStartTag(0);
    if (root <= 0 || IsEmptyElement(root)) return root;

    std::vector<Open> open{{root, 0}};
    for (;;) {
        Open& top = open.back();
        const int child = ParseStartTag(top.element);
        if (child < 0) return -1;
        if (child > 0) {
            if (top.lastChild == 0) elements_[top.element].firstChild = child;
            else elements_[top.lastChild].nextSibling = child;
            top.lastChild = child;
            if (IsEmptyElement(child)) {
                elements_[top.element].closeBegin = elements_[child].closeEnd + 1;
            } else {
                open.push_back({child, 0});
            }
            continue;
        }
        // The parent's end tag was met: close it and resume its own parent.
        const int finished = top.element;
        if (!ParseEndTag(finished)) return -1;
        open.pop_back();
        if (open.empty()) return finished;
        elements_[open.back().element].closeBegin = elements_[finished].closeEnd + 1;
    }
}

// ---- navigation ---------------------------------------------------------------------------

void CXmlReader::ResetPosition() {
    current_ = 0;
    currentChild_ = 0;
    depth_ = 0;
}

bool CXmlReader::IsEmptyElement(int index) const {
    const ElementRange& element = elements_[static_cast<std::size_t>(index)];
    return element.openEnd == element.closeBegin + 1;
}

int CXmlReader::FindSibling(int candidate, const char* name) const {
    const bool anyName = name == nullptr || *name == '\0';
    while (candidate != 0) {
        if (anyName || TagNameIs(candidate, name)) return candidate;
        candidate = elements_[static_cast<std::size_t>(candidate)].nextSibling;
    }
    return 0;
}

bool CXmlReader::TagNameIs(int index, std::string_view name) const {
    // The usual case, a name of plain characters right after the "<", is
    // compared in place: the tag's name equals it when the same bytes stand
    // there and the name's token ends right after them (before the document
    // ends, as a token at the very end counts as none).
    const auto plain = [](std::string_view text) {
        for (const char c : text) {
            if (ClassOf(c) != kOther || platform::IsLeadByte(c) || c == '"') return false;
        }
        return !text.empty();
    };
    const std::size_t start = static_cast<std::size_t>(elements_[static_cast<std::size_t>(index)].openBegin) + 1;
    const std::size_t after = start + name.size();
    if (after < document_.size() && ClassOf(document_[start]) == kOther && document_[start] != '"' &&
        plain(name)) {
        return ClassOf(document_[after]) != kOther && document_.compare(start, name.size(), name) == 0;
    }
    return TagNameView(index) == name;
}

bool CXmlReader::FindElement(const char* name) {
    int candidate;
    if (current_ != 0) {
        candidate = elements_[static_cast<std::size_t>(current_)].nextSibling;
    } else {
        if (elements_.empty()) return false;
        candidate = elements_[0].firstChild;
    }
    candidate = FindSibling(candidate, name);
    if (candidate == 0) return false;
    current_ = candidate;
    currentChild_ = 0;
    return true;
}

bool CXmlReader::FindChildElement(const char* name) {
    if (current_ == 0 && !FindElement(nullptr)) return false;
    if (IsEmptyElement(current_)) return false;
    const int start = currentChild_ != 0 ? elements_[static_cast<std::size_t>(currentChild_)].nextSibling
                                         : elements_[static_cast<std::size_t>(current_)].firstChild;
    const int candidate = FindSibling(start, name);
    if (candidate == 0) return false;
    currentChild_ = candidate;
    return true;
}

int CXmlReader::CountChildElements(const char* name) const {
    if (current_ == 0 || IsEmptyElement(current_)) return 0;
    int count = 0;
    for (int child = FindSibling(elements_[static_cast<std::size_t>(current_)].firstChild, name); child != 0;
         child = FindSibling(elements_[static_cast<std::size_t>(child)].nextSibling, name)) {
        ++count;
    }
    return count;
}

bool CXmlReader::EnterElement() {
    if (currentChild_ == 0 && !FindChildElement(nullptr)) return false;
    current_ = currentChild_;
    currentChild_ = 0;
    ++depth_;
    return true;
}

bool CXmlReader::LeaveElement() {
    if (current_ == 0 || depth_ <= 0) return false;
    currentChild_ = current_;
    current_ = elements_[static_cast<std::size_t>(current_)].parent;
    --depth_;
    return true;
}

// ---- reading -----------------------------------------------------------------------------

std::string CXmlReader::GetTagName(int index) const { return std::string(TagNameView(index)); }

std::string_view CXmlReader::TagNameView(int index) const {
    if (index <= 0 || static_cast<std::size_t>(index) >= elements_.size()) return std::string_view();
    TokenSpan token;
    token.next = elements_[static_cast<std::size_t>(index)].openBegin + 1;
    if (!SearchToken(token)) return std::string_view();
    return TokenText(token);
}

std::string CXmlReader::GetChildAttribute(const char* name) const {
    if (currentChild_ == 0) return std::string();
    return GetAttribute(currentChild_, name);
}

std::string CXmlReader::GetAttribute(int index, const char* name) const {
    if (name == nullptr || index < 0 || static_cast<std::size_t>(index) >= elements_.size()) {
        return std::string();
    }
    if (*name == '\0') {
        // An empty name finds the first attribute name itself.
        TokenSpan token;
        token.next = elements_[static_cast<std::size_t>(index)].openBegin + 1;
        for (int i = 0; SearchToken(token); ++i) {
            if (token.quoted) continue;
            const std::string_view text = TokenText(token);
            if (text == ">" || text == "/") return std::string();
            if (text != "=" && i > 0) return DecodeText(token.left, token.right);
        }
        return std::string();
    }
    std::string value;
    GetAttributes(index, &name, &value, 1);
    return value;
}

void CXmlReader::GetChildAttributes(const char* const* names, std::string* values, int count) const {
    for (int k = 0; k < count; ++k) values[k].clear();
    if (currentChild_ != 0) GetAttributes(currentChild_, names, values, count);
}

void CXmlReader::GetAttributes(int index, const char* const* names, std::string* values, int count) const {
    // One walk over the start tag serves every name. For each name the first
    // attribute name token equal to it marks it; its value is the token two
    // places further (after the "="), and only if that one is quoted. Names
    // are compared only until the name was seen.
    count = std::min(count, kMostAttributes);
    int matched[kMostAttributes] = {};
    TokenSpan token;
    token.next = elements_[static_cast<std::size_t>(index)].openBegin + 1;
    for (int i = 0; SearchToken(token); ++i) {
        if (token.quoted) {
            for (int k = 0; k < count; ++k) {
                if (matched[k] != 0 && i == matched[k] + 2) {
                    int32_t right = token.right;
                    if (right >= static_cast<int32_t>(document_.size())) --right;
                    values[k] = DecodeText(token.left, right);
                }
            }
            continue;
        }
        const std::string_view text = TokenText(token);
        if (text == ">" || text == "/") return;
        if (text == "=" || i == 0) continue;
        for (int k = 0; k < count; ++k) {
            if (matched[k] == 0 && names[k] != nullptr && *names[k] != '\0' && text == names[k]) matched[k] = i;
        }
    }
}

std::string CXmlReader::DecodeText(int first, int last) const {
    std::string out;
    if (first < 0 || last < first) return out;
    const auto end = static_cast<int>(document_.size());
    if (last >= end) last = end - 1;
    out.reserve(static_cast<std::size_t>(last - first + 1));
    const std::string_view text(document_);
    int pos = first;
    while (pos <= last) {
        if (text[static_cast<std::size_t>(pos)] == '&') {
            bool decoded = false;
            for (const Entity& entity : kEntities) {
                const int nameEnd = pos + static_cast<int>(entity.name.size());
                if (nameEnd <= last && text.substr(static_cast<std::size_t>(pos) + 1, entity.name.size()) == entity.name) {
                    out.push_back(entity.replacement);
                    pos = nameEnd + 1;
                    decoded = true;
                    break;
                }
            }
            if (!decoded) {
                out.push_back('&');
                ++pos;
            }
            continue;
        }
        // Everything up to the next "&" (or past `last`) is copied as it stands.
        if (singleByte_) {
            const char* const from = text.data() + pos;
            const char* const to = text.data() + last + 1;
            const char* const amp = bytescan::Find(from, to, '&');
            out.append(from, amp ? amp : to);
            if (!amp) break;
            pos = static_cast<int>(amp - text.data());
            continue;
        }
        std::size_t stop = platform::FindChar(text.substr(0, static_cast<std::size_t>(last) + 1), '&',
                                              static_cast<std::size_t>(pos));
        if (stop == platform::npos) {
            // To the end of the character that covers `last` (a final lead byte keeps its trail byte).
            stop = static_cast<std::size_t>(pos);
            while (stop <= static_cast<std::size_t>(last)) stop = platform::NextCharPos(text, stop);
        }
        out.append(text.substr(static_cast<std::size_t>(pos), stop - static_cast<std::size_t>(pos)));
        pos = static_cast<int>(stop);
    }
    return out;
}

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

}  // namespace former
