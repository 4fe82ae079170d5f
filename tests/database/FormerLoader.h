#pragma once
// The threat database loader as it was before the list took its memory in a
// few large blocks: its markup reader, its list types and the loader itself,
// kept unchanged in a namespace of their own. The product's loader must give
// exactly what this one gives (the differential test); nothing else uses it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Text.h"

namespace former {

// One element of the index. Offsets are byte offsets into the document.
struct ElementRange {
    int32_t openBegin = 0;    // "<" that starts the start tag
    int32_t openEnd = 0;      // ">" that ends the start tag
    int32_t closeBegin = 0;   // "<" of the end tag; for an empty element its "/"
    int32_t closeEnd = 0;     // ">" of the end tag; for an empty element == openEnd
    int32_t parent = 0;       // index of the parent record, 0 for the root element
    int32_t firstChild = 0;   // 0 = none
    int32_t nextSibling = 0;  // 0 = none
};

// The token cursor of the tokenizer.
struct TokenSpan {
    int32_t left = 0;     // first character of the token (inside the quotes when quoted)
    int32_t right = 0;    // last character of the token
    int32_t next = 0;     // where the next token search starts
    bool quoted = false;  // the token was a double-quoted string
};

class CXmlReader {
public:
    CXmlReader() = default;
    CXmlReader(const CXmlReader&) = delete;
    CXmlReader& operator=(const CXmlReader&) = delete;

    // Replaces the document (null = empty) and builds the index. True when a
    // root element was parsed; false for an empty document, a parse error
    // (text in lastError) or a document that starts with an end tag. The
    // reader keeps its own copy of the text. Always ends with ResetPosition.
    bool SetDocument(const char* text);
    bool SetDocument(std::string text);

    void ResetPosition();

    // Moves `current` to its next sibling named `name` (any name when null or
    // empty), or to the root element when there is no current element.
    bool FindElement(const char* name = nullptr);
    // Moves `currentChild` to the next child of `current` named `name`.
    bool FindChildElement(const char* name = nullptr);
    // How many children of `current` are named `name` (any name when null or
    // empty); the cursor does not move.
    int CountChildElements(const char* name) const;
    // Makes the current child the current element.
    bool EnterElement();
    // Makes the current element the current child of its parent.
    bool LeaveElement();

    // Decoded value of attribute `name` of the current child; "" when absent
    // or when there is no current child.
    std::string GetChildAttribute(const char* name) const;
    // Decoded value of attribute `name` of element `index`; "" when absent or
    // when `name` is null. An empty name finds the first attribute name.
    std::string GetAttribute(int index, const char* name) const;
    // The values of up to kMostAttributes attributes of the current child at
    // once, each as GetChildAttribute would read it ("" when absent); the
    // start tag is walked only once. An empty or null name reads as "".
    static constexpr int kMostAttributes = 8;
    void GetChildAttributes(const char* const* names, std::string* values, int count) const;
    // The element's tag name; "" for index 0.
    std::string GetTagName(int index) const;
    // The text from `first` to `last` (both inclusive), entities decoded.
    std::string DecodeText(int first, int last) const;

    const std::string& document() const { return document_; }
    int depth() const { return depth_; }
    const std::string& lastError() const { return lastError_; }
    int current() const { return current_; }
    int currentChild() const { return currentChild_; }
    // The element index; record 0 stands for the document itself. Records
    // from nextFree() on are left over from earlier parses.
    const std::vector<ElementRange>& elements() const { return elements_; }
    int nextFree() const { return nextFree_; }

private:
    bool SearchToken(TokenSpan& token) const;
    int32_t SearchChar(int32_t from, char wanted) const;
    std::string_view TokenText(const TokenSpan& token) const;
    std::string_view TagNameView(int index) const;
    bool IsEmptyElement(int index) const;
    int FindSibling(int candidate, const char* name) const;
    // True when GetTagName(index) would equal `name`.
    bool TagNameIs(int index, std::string_view name) const;
    // Reads the named attributes of element `index` into `values` (left
    // untouched where absent); names that are null or empty find nothing.
    void GetAttributes(int index, const char* const* names, std::string* values, int count) const;

    int AllocateRecord();
    void ReleaseRecord() { --nextFree_; }
    int Fail(const std::string& message);
    // Parses the document's first element; its index, 0 when the document
    // starts with an end tag, -1 on a parse error.
    int ParseRoot();
    // Reads the start tag of the next child of `parent`, skipping processing
    // instructions, comments and declarations; same results as ParseRoot.
    int ParseStartTag(int parent);
    // Reads the end tag of `element`, whose children have all been parsed.
    bool ParseEndTag(int element);

    std::string document_;
    int depth_ = 0;
    std::string lastError_;
    std::vector<ElementRange> elements_;
    int current_ = 0;
    int currentChild_ = 0;
    int nextFree_ = 1;
    // The ANSI code page has no double-byte characters: byte steps are
    // character steps.
    bool singleByte_ = !platform::CodePageHasLeadBytes();
};

class CFolderItem {
public:
    virtual ~CFolderItem() = default;
    std::string name;
    std::string path;
    int32_t found = 0;
};

class CFileItem {
public:
    virtual ~CFileItem() = default;
    std::string name;
    std::string path;
    int32_t found = 0;
};

class CCookieItem {
public:
    virtual ~CCookieItem() = default;
    std::string name;
    int32_t found = 0;
};

class CRegKeyItem {
public:
    virtual ~CRegKeyItem() = default;
    std::string main;
    std::string sub;
    std::string value;
    int32_t found = 0;
};

class CRegValueItem {
public:
    virtual ~CRegValueItem() = default;
    std::string main;
    std::string sub;
    std::string value;
    int32_t found = 0;
};

class CThreatRecord {
public:
    virtual ~CThreatRecord() = default;
    std::string name;
    std::string status = "Not scanned";
    std::vector<std::unique_ptr<CFolderItem>> folders;
    std::vector<std::unique_ptr<CFileItem>> files;
    std::vector<std::unique_ptr<CCookieItem>> cookies;
    std::vector<std::unique_ptr<CRegKeyItem>> regKeys;
    std::vector<std::unique_ptr<CRegValueItem>> regValues;
};

class CThreatList {
public:
    std::vector<std::unique_ptr<CThreatRecord>> records;

    void Clear() { records.clear(); }
    std::size_t Count() const { return records.size(); }
};

struct LoadOutcome {
    bool parsed = false;
    std::string parseError;
};
int LoadThreatDatabase(const std::string& path, CThreatList& list, LoadOutcome* outcome = nullptr);

}  // namespace former
