#pragma once
// A small, non-validating XML reader. SetDocument parses the whole text once
// into an index of element records (tag offsets plus parent, first-child and
// next-sibling links) without copying text; the caller then walks the tree
// with a current-element / current-child cursor and reads attribute values,
// which are decoded (the five predefined entities) on demand.
//
// Understood: elements, empty elements, attributes with double-quoted values.
// Skipped: processing instructions, comments, CDATA sections, declarations,
// and text content. Only the document's first element is parsed; what follows
// its end tag is never read.
//
// The document is ANSI text that may hold double-byte characters; searches
// for delimiters step by whole characters. Parsing keeps its own stack, so
// any nesting depth is safe.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Text.h"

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
