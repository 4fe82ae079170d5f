#include "database/XmlReader.h"

#include <cstring>

#include "platform/Text.h"

namespace {

bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsSpecial(char c) {
    switch (c) {
        case '<': case '>': case '=': case '\\': case '/': case '?': case '!':
            return true;
        default:
            return false;
    }
}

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
        while (pos < end && !IsWhitespace(text[pos]) && !IsSpecial(text[pos])) {
            pos = static_cast<int32_t>(platform::NextCharPos(document_, static_cast<std::size_t>(pos)));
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

    const std::size_t wanted = document_.size() / 64 + 8;
    if (elements_.size() < wanted) elements_.resize(wanted);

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
        elements_.resize(elements_.size() + elements_.size() / 2);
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

        const std::size_t found = std::string_view(document_).find(endMark, static_cast<std::size_t>(token.next));
        if (found == std::string_view::npos) return Fail("End of tag not found");
        pos = static_cast<int32_t>(found);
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
    const std::string name(TagNameView(e));
    const int32_t lt = SearchChar(elements_[e].closeBegin, '<');
    if (lt < 0) {
        Fail(platform::Format("End tag of %s element not found", name.c_str()));
        return false;
    }
    TokenSpan token;
    token.next = lt + 1;
    int count = 0;
    while (SearchToken(token)) {
        ++count;
        if (token.quoted) continue;
        const std::string_view text = TokenText(token);
        if (count == 1 && text != "/") {
            Fail(platform::Format("Expecting end tag of element %s", name.c_str()));
            return false;
        }
        if (count == 2 && text != name) {
            Fail(platform::Format("End tag does not correspond to %s", name.c_str()));
            return false;
        }
        if (text == ">") break;
    }
    if (count < 2 || token.left > token.right) {
        Fail(platform::Format("End tag not completed for element %s", name.c_str()));
        return false;
    }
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
        if (anyName || TagNameView(candidate) == name) return candidate;
        candidate = elements_[static_cast<std::size_t>(candidate)].nextSibling;
    }
    return 0;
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
    const std::string_view wanted(name);
    TokenSpan token;
    token.next = elements_[static_cast<std::size_t>(index)].openBegin + 1;
    int matched = 0;
    for (int i = 0; SearchToken(token); ++i) {
        if (token.quoted) {
            if (matched != 0 && i == matched + 2) {
                int32_t right = token.right;
                if (right >= static_cast<int32_t>(document_.size())) --right;
                return DecodeText(token.left, right);
            }
            continue;
        }
        const std::string_view text = TokenText(token);
        if (text == ">" || text == "/") return std::string();
        if (text == "=") continue;
        if (matched == 0 && i > 0) {
            if (wanted.empty()) return DecodeText(token.left, token.right);
            if (text == wanted) matched = i;
        }
    }
    return std::string();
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
