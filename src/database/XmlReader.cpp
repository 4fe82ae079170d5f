#include "database/XmlReader.h"

#include <algorithm>
#include <cstring>

#include "database/ByteScan.h"
#include "platform/Text.h"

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
    ownDocument_ = std::move(text);
    return SetDocumentView(ownDocument_);
}

bool CXmlReader::SetDocumentView(std::string_view text) {
    nextFree_ = 1;
    ResetPosition();
    if (text.data() != ownDocument_.data()) std::string().swap(ownDocument_);
    document_ = text;

    // Room for one record per 32 bytes is taken up front but filled only as
    // records are handed out, so a typical database never moves its index
    // and untouched room costs no memory pages.
    const std::size_t wanted = document_.size() / 32 + 8;
    if (elements_.capacity() < wanted) elements_.reserve(wanted);
    if (elements_.empty()) elements_.emplace_back();
    kinds_.clear();
    if (!kindNames_.empty()) {
        if (kinds_.capacity() < wanted) kinds_.reserve(wanted);
        kinds_.resize(elements_.size(), 0);
    }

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
        if (!kindNames_.empty()) kinds_.push_back(0);
    }
    return nextFree_++;
}

int CXmlReader::Fail(const std::string& message) {
    lastError_ = message;
    ReleaseRecord();
    return -1;
}

int CXmlReader::ParseStartTag(int parent, std::string_view& name) {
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
                !bytescan::Equal(at + 1, endMark.data() + 1, endMark.size() - 1))) {
            ++at;
        }
        if (at == nullptr) return Fail("End of tag not found");
        pos = static_cast<int32_t>(at - text);
        if (named) {
            name = TokenText(token);
            if (!kindNames_.empty()) kinds_[static_cast<std::size_t>(e)] = KindOf(name);
            break;
        }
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

bool CXmlReader::ParseEndTag(int e, std::string_view name) {
    auto fail = [&](const char* format) {
        Fail(platform::Format(format, std::string(name).c_str()));
        return false;
    };
    const int32_t lt = SearchChar(elements_[e].closeBegin, '<');
    if (lt < 0) return fail("End tag of %s element not found");
    // The usual end tag, "</", the name and ">" with nothing between: the
    // token walk below would read "/", the name and ">" and end on that ">"
    // (a plain name is a token of its own up to the ">").
    const std::size_t nameAt = static_cast<std::size_t>(lt) + 2;
    const std::size_t close = nameAt + name.size();
    // (The name was read as a token by ParseStartTag: with single-byte
    // characters it is plain when its first character is an ordinary one.)
    const bool plain = !name.empty() && (singleByte_ ? ClassOf(name[0]) == kOther : IsPlainName(name));
    if (plain && close < document_.size() && document_[nameAt - 1] == '/' && document_[close] == '>' &&
        bytescan::Equal(document_.data() + nameAt, name.data(), name.size())) {
        elements_[e].closeEnd = static_cast<int32_t>(close);
        return true;
    }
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
        std::string_view name;
    };
    std::string_view rootName;
    const int root = ParseStartTag(0, rootName);
    if (root <= 0 || IsEmptyElement(root)) return root;

    std::vector<Open> open{{root, 0, rootName}};
    for (;;) {
        Open& top = open.back();
        std::string_view childName;
        const int child = ParseStartTag(top.element, childName);
        if (child < 0) return -1;
        if (child > 0) {
            if (top.lastChild == 0) elements_[top.element].firstChild = child;
            else elements_[top.lastChild].nextSibling = child;
            top.lastChild = child;
            if (IsEmptyElement(child)) {
                elements_[top.element].closeBegin = elements_[child].closeEnd + 1;
            } else {
                open.push_back({child, 0, childName});
            }
            continue;
        }
        // The parent's end tag was met: close it and resume its own parent.
        const int finished = top.element;
        if (!ParseEndTag(finished, top.name)) return -1;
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

int CXmlReader::FindSibling(int candidate, std::string_view name) const {
    if (name.empty()) return candidate;
    const bool plain = IsPlainName(name);
    while (candidate != 0 && !TagNameIs(candidate, name, plain)) {
        candidate = elements_[static_cast<std::size_t>(candidate)].nextSibling;
    }
    return candidate;
}

bool CXmlReader::IsPlainName(std::string_view name) const {
    for (const char c : name) {
        if (ClassOf(c) != kOther || c == '"' || (!singleByte_ && platform::IsLeadByte(c))) return false;
    }
    return !name.empty();
}

bool CXmlReader::TagNameIs(int index, std::string_view name, bool plain) const {
    // The usual case, a plain name right after the "<", is compared in place:
    // the tag's name equals it when the same bytes stand there and the
    // name's token ends right after them (before the document ends, as a
    // token at the very end counts as none).
    const std::size_t start = static_cast<std::size_t>(elements_[static_cast<std::size_t>(index)].openBegin) + 1;
    const std::size_t after = start + name.size();
    if (plain && after < document_.size() && ClassOf(document_[start]) == kOther && document_[start] != '"') {
        return ClassOf(document_[after]) != kOther && bytescan::Equal(document_.data() + start, name.data(), name.size());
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
    candidate = FindSibling(candidate, NameOf(name));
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
    const int candidate = FindSibling(start, NameOf(name));
    if (candidate == 0) return false;
    currentChild_ = candidate;
    return true;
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
    const std::string_view wanted(name);
    FindAttributes(index, &wanted, 1, [&](int, int32_t left, int32_t right) { value = DecodeText(left, right); });
    return value;
}

void CXmlReader::GetChildAttributes(const char* const* names, std::string* values, int count) const {
    for (int k = 0; k < count; ++k) values[k].clear();
    if (currentChild_ == 0) return;
    count = std::min(count, kMostAttributes);
    std::string_view wanted[kMostAttributes];
    for (int k = 0; k < count; ++k) {
        if (names[k] != nullptr) wanted[k] = names[k];
    }
    FindAttributes(currentChild_, wanted, count, [&](int k, int32_t left, int32_t right) {
        values[k] = DecodeText(left, right);
    });
}

void CXmlReader::GetAttributeSpans(int index, const std::string_view* names, Span* spans, int count) const {
    for (int k = 0; k < count; ++k) spans[k] = Span();
    if (index <= 0 || index >= nextFree_) return;
    FindAttributes(index, names, count, [&](int k, int32_t left, int32_t right) { spans[k] = {left, right}; });
}

void CXmlReader::SetElementNames(const std::string_view* names, int count) {
    count = std::min(count, 255);
    kindNames_.assign(names, names + count);
    // A counting sort of the names by length.
    std::fill(std::begin(byLength_), std::end(byLength_), 0);
    for (const std::string_view name : kindNames_) {
        if (!name.empty() && name.size() <= kLongestKindName) ++byLength_[name.size() + 1];
    }
    for (std::size_t n = 1; n <= kLongestKindName + 1; ++n) byLength_[n] += byLength_[n - 1];
    std::size_t filled[kLongestKindName + 1] = {};
    for (int k = 0; k < count; ++k) {
        const std::size_t n = kindNames_[static_cast<std::size_t>(k)].size();
        if (n != 0 && n <= kLongestKindName) order_[byLength_[n] + filled[n]++] = static_cast<uint8_t>(k);
    }
}

uint8_t CXmlReader::KindOf(std::string_view name) const {
    if (name.empty() || name.size() > kLongestKindName) return 0;
    for (std::size_t at = byLength_[name.size()]; at < byLength_[name.size() + 1]; ++at) {
        const uint8_t k = order_[at];
        if (bytescan::Equal(name.data(), kindNames_[k].data(), name.size())) return static_cast<uint8_t>(k + 1);
    }
    return 0;
}

template <class Store>
bool CXmlReader::FindAttributesQuickly(int index, const std::string_view* names, int count, Store store) const {
    // The usual start tag: the name, then attributes written as a name, "="
    // and a double-quoted value (white space allowed between them), up to a
    // "/" or ">". Read as that, it gives what the token walk gives: each
    // attribute is three tokens, a name token two places before its value.
    // Anything else (and a tag that reaches the end of the document) is left
    // to the token walk, before anything is stored.
    const char* const text = document_.data();
    const std::size_t size = document_.size();
    const auto skipWhitespace = [&](std::size_t at) {
        while (at < size && IsWhitespace(text[at])) ++at;
        return at;
    };
    const auto isNameCharacter = [&](std::size_t at) { return ClassOf(text[at]) == kOther && text[at] != '"'; };
    std::size_t pos = static_cast<std::size_t>(elements_[static_cast<std::size_t>(index)].openBegin) + 1;
    if (pos >= size || !isNameCharacter(pos)) return false;
    while (pos < size && ClassOf(text[pos]) == kOther) ++pos;
    int32_t firsts[kMostAttributes];
    int32_t lasts[kMostAttributes];
    bool found[kMostAttributes] = {};
    int open = 0;
    for (int k = 0; k < count; ++k) {
        if (!names[k].empty()) ++open;
    }
    while (open > 0) {
        pos = skipWhitespace(pos);
        if (pos >= size) return false;
        if (text[pos] == '>' || text[pos] == '/') break;
        if (!isNameCharacter(pos)) return false;
        const std::size_t nameBegin = pos;
        while (pos < size && ClassOf(text[pos]) == kOther) ++pos;
        const std::string_view name(text + nameBegin, pos - nameBegin);
        pos = skipWhitespace(pos);
        if (pos >= size || text[pos] != '=') return false;
        pos = skipWhitespace(pos + 1);
        if (pos >= size || text[pos] != '"') return false;
        const int32_t close = SearchChar(static_cast<int32_t>(pos) + 1, '"');
        if (close < 0 || static_cast<std::size_t>(close) + 1 >= size) return false;
        for (int k = 0; k < count; ++k) {
            if (!found[k] && !names[k].empty() && bytescan::Equal(name, names[k])) {
                found[k] = true;
                firsts[k] = static_cast<int32_t>(pos) + 1;
                lasts[k] = close - 1;
                --open;
            }
        }
        pos = static_cast<std::size_t>(close) + 1;
    }
    for (int k = 0; k < count; ++k) {
        if (found[k]) store(k, firsts[k], lasts[k]);
    }
    return true;
}

template <class Store>
void CXmlReader::FindAttributes(int index, const std::string_view* names, int count, Store store) const {
    // One walk over the start tag serves every name. For each name the first
    // attribute name token equal to it marks it; its value is the token two
    // places further (after the "="), and only if that one is quoted. Names
    // are compared only until the name was seen.
    // Once every name was seen and the token two places after it passed,
    // nothing further can change a value: the walk ends there.
    count = std::min(count, kMostAttributes);
    if (singleByte_ && FindAttributesQuickly(index, names, count, store)) return;
    int matched[kMostAttributes] = {};
    int open = 0;  // names still to be seen, or whose value token is still ahead
    for (int k = 0; k < count; ++k) {
        if (!names[k].empty()) ++open;
    }
    if (open == 0) return;
    TokenSpan token;
    token.next = elements_[static_cast<std::size_t>(index)].openBegin + 1;
    for (int i = 0; SearchToken(token); ++i) {
        if (token.quoted) {
            for (int k = 0; k < count; ++k) {
                if (matched[k] != 0 && i == matched[k] + 2) {
                    int32_t right = token.right;
                    if (right >= static_cast<int32_t>(document_.size())) --right;
                    store(k, token.left, right);
                }
            }
        } else {
            const std::string_view text = TokenText(token);
            const char single = text.size() == 1 ? text[0] : '\0';
            if (single == '>' || single == '/') return;
            if (single == '=' || i == 0) continue;
            for (int k = 0; k < count; ++k) {
                if (matched[k] == 0 && !names[k].empty() && bytescan::Equal(text, names[k])) matched[k] = i;
            }
        }
        for (int k = 0; k < count; ++k) {
            if (matched[k] != 0 && i == matched[k] + 2) --open;
        }
        if (open == 0) return;
    }
}

template <class Sink>
void CXmlReader::WalkText(int first, int last, Sink& sink) const {
    if (first < 0 || last < first) return;
    const auto end = static_cast<int>(document_.size());
    if (last >= end) last = end - 1;
    const std::string_view text(document_);
    int pos = first;
    while (pos <= last) {
        if (text[static_cast<std::size_t>(pos)] == '&') {
            bool decoded = false;
            for (const Entity& entity : kEntities) {
                const int nameEnd = pos + static_cast<int>(entity.name.size());
                if (nameEnd <= last && text.substr(static_cast<std::size_t>(pos) + 1, entity.name.size()) == entity.name) {
                    sink.Decoded(entity.replacement);
                    pos = nameEnd + 1;
                    decoded = true;
                    break;
                }
            }
            if (!decoded) {
                sink.Verbatim(text.data() + pos, text.data() + pos + 1);
                ++pos;
            }
            continue;
        }
        // Everything up to the next "&" (or past `last`) stands as it is.
        if (singleByte_) {
            const char* const from = text.data() + pos;
            const char* const to = text.data() + last + 1;
            const char* const amp = bytescan::Find(from, to, '&');
            sink.Verbatim(from, amp ? amp : to);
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
        sink.Verbatim(text.data() + pos, text.data() + stop);
        pos = static_cast<int>(stop);
    }
}

std::string CXmlReader::DecodeText(int first, int last) const {
    struct Appending {
        std::string out;
        void Verbatim(const char* from, const char* to) { out.append(from, to); }
        void Decoded(char c) { out.push_back(c); }
    } sink;
    if (first >= 0 && last >= first) sink.out.reserve(static_cast<std::size_t>(last - first + 1));
    WalkText(first, last, sink);
    return std::move(sink.out);
}

std::string_view CXmlReader::DecodeView(int first, int last, std::string& scratch) const {
    // The runs that stand as they are follow one another in the document
    // until the first decoded entity; from there on the text is copied.
    struct Viewing {
        std::string& scratch;
        const char* begin = nullptr;
        const char* end = nullptr;
        bool copying = false;
        void Verbatim(const char* from, const char* to) {
            if (copying) {
                scratch.append(from, to);
            } else {
                if (begin == nullptr) begin = from;
                end = to;
            }
        }
        void Decoded(char c) {
            if (!copying) {
                if (begin != nullptr) scratch.assign(begin, end);
                else scratch.clear();
                copying = true;
            }
            scratch.push_back(c);
        }
    } sink{scratch};
    WalkText(first, last, sink);
    if (sink.copying) return scratch;
    return sink.begin == nullptr ? std::string_view() : std::string_view(sink.begin, static_cast<std::size_t>(sink.end - sink.begin));
}
