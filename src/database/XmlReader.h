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
    // The same without a copy: the caller keeps `text` alive and unchanged
    // while the reader uses it (until the next SetDocument or the reader's end).
    bool SetDocumentView(std::string_view text);

    void ResetPosition();

    // Moves `current` to its next sibling named `name` (any name when null or
    // empty), or to the root element when there is no current element.
    bool FindElement(const char* name = nullptr);
    // Moves `currentChild` to the next child of `current` named `name`.
    bool FindChildElement(const char* name = nullptr);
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
    // Where the values of up to kMostAttributes attributes of element
    // `index` stand in the document, undecoded: the offsets of the first and
    // the last byte that DecodeText would decode ({-1, -1} when absent).
    struct Span {
        int32_t first = -1;
        int32_t last = -1;
    };
    void GetAttributeSpans(int index, const std::string_view* names, Span* spans, int count) const;
    // Whether characters are single bytes in the code page the reader reads:
    // then DecodeText of a span without "&" is exactly the span's bytes.
    bool SingleByte() const { return singleByte_; }
    // Names to tell the elements by while the next documents are parsed, for
    // walking the index directly (at most 255, each of 1 to 32 bytes; the
    // texts must stay valid while the reader uses them). After SetDocument,
    // ElementKinds()[index] is, for every index below nextFree(), 1 + the
    // position among them of the element's name as GetTagName gives it, or 0
    // for any other name; 0 for index 0. Without names it is empty.
    void SetElementNames(const std::string_view* names, int count);
    const std::vector<uint8_t>& ElementKinds() const { return kinds_; }
    // The element's tag name; "" for index 0.
    std::string GetTagName(int index) const;
    // The text from `first` to `last` (both inclusive), entities decoded.
    std::string DecodeText(int first, int last) const;
    // The same text as a view into the document when no entity is decoded in
    // it; otherwise decoded into `scratch` and a view of that.
    std::string_view DecodeView(int first, int last, std::string& scratch) const;

    std::string_view document() const { return document_; }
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
    // The first of `candidate` and its next siblings named `name` (any name
    // when empty); 0 when there is none.
    int FindSibling(int candidate, std::string_view name) const;
    static std::string_view NameOf(const char* name) { return name == nullptr ? std::string_view() : name; }
    // True when GetTagName(index) would equal `name`; `plain` tells whether
    // `name` is IsPlainName.
    bool TagNameIs(int index, std::string_view name, bool plain) const;
    // True for a name of ordinary single-byte characters only: such a name
    // is a token of its own wherever it is followed by a white space or
    // special character, in any code page.
    bool IsPlainName(std::string_view name) const;
    // Calls store(k, left, right) for each name k found among the attributes
    // of element `index`, with the value's first and last offsets; names that
    // are null or empty find nothing.
    template <class Store>
    void FindAttributes(int index, const std::string_view* names, int count, Store store) const;
    // FindAttributes for a start tag of the usual form, with single-byte
    // characters; false, having stored nothing, for any other tag.
    template <class Store>
    bool FindAttributesQuickly(int index, const std::string_view* names, int count, Store store) const;
    // Walks the text from `first` to `last` as DecodeText does, handing the
    // sink runs of bytes that stand as they are (Verbatim) and the characters
    // of decoded entities (Decoded).
    template <class Sink>
    void WalkText(int first, int last, Sink& sink) const;

    int AllocateRecord();
    void ReleaseRecord() { --nextFree_; }
    int Fail(const std::string& message);
    // Parses the document's first element; its index, 0 when the document
    // starts with an end tag, -1 on a parse error.
    int ParseRoot();
    // Reads the start tag of the next child of `parent`, skipping processing
    // instructions, comments and declarations; same results as ParseRoot.
    // `name` receives the new element's tag name (GetTagName).
    int ParseStartTag(int parent, std::string_view& name);
    // Reads the end tag of `element` named `name`, whose children have all
    // been parsed.
    bool ParseEndTag(int element, std::string_view name);

    std::string_view document_;
    std::string ownDocument_;  // the text given by SetDocument(std::string)
    int depth_ = 0;
    std::string lastError_;
    std::vector<ElementRange> elements_;
    // The names of SetElementNames ordered by length (order_[byLength_[n]]
    // up to order_[byLength_[n + 1]] are those of n bytes), and the kind of
    // each element, parallel to elements_.
    static constexpr std::size_t kLongestKindName = 32;
    std::vector<std::string_view> kindNames_;
    uint8_t order_[255] = {};
    std::size_t byLength_[kLongestKindName + 2] = {};
    std::vector<uint8_t> kinds_;
    // The kind of an element named `name` (0 when it is none of the names).
    uint8_t KindOf(std::string_view name) const;
    int current_ = 0;
    int currentChild_ = 0;
    int nextFree_ = 1;
    // The ANSI code page has no double-byte characters: byte steps are
    // character steps.
    bool singleByte_ = !platform::CodePageHasLeadBytes();
};
