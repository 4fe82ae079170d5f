#include <gtest/gtest.h>

#include <string>

#include "database/XmlReader.h"

namespace {

const char kDocument[] =
    "<?xml version=\"1.0\"?>\r\n"
    "<!-- leading comment -->\r\n"
    "<!DOCTYPE NA>\r\n"
    "<NA>\r\n"
    "  <SW NAME=\"one &lt;&amp;&gt;&apos;&quot; &#65; &bogus; &amp\">\r\n"
    "    <![CDATA[ <Fake> ]]>\r\n"
    "    <!-- <Fake/> -->\r\n"
    "    <?pi <Fake/> ?>\r\n"
    "    <E/>\r\n"
    "    <F x='single' y = \"spaced\" >text</F >\r\n"
    "    <G NAME x=\"1\" />\r\n"
    "  </SW>\r\n"
    "  <SW NAME=\"two\"></SW>\r\n"
    "</NA>\r\n"
    "<Second/> trailing text is never read <";

}  // namespace

TEST(XmlReaderNavigation, WalksElementsAndSkipsOtherNodes) {
    CXmlReader reader;
    ASSERT_TRUE(reader.SetDocument(kDocument)) << reader.lastError();

    EXPECT_FALSE(reader.FindElement("Second"));  // only the root element is indexed
    EXPECT_EQ(reader.current(), 0);
    ASSERT_TRUE(reader.FindElement("NA"));
    EXPECT_FALSE(reader.FindElement(nullptr));  // the root has no siblings
    EXPECT_EQ(reader.GetTagName(reader.current()), "NA");

    ASSERT_TRUE(reader.FindChildElement("SW"));
    EXPECT_EQ(reader.GetChildAttribute("NAME"), "one <&>'\" &#65; &bogus; &amp");
    ASSERT_TRUE(reader.EnterElement());
    EXPECT_EQ(reader.depth(), 1);

    ASSERT_TRUE(reader.FindChildElement(""));  // comments, CDATA and PIs are not elements
    EXPECT_EQ(reader.GetTagName(reader.currentChild()), "E");
    ASSERT_TRUE(reader.EnterElement());  // an empty element can be entered...
    EXPECT_FALSE(reader.FindChildElement(nullptr));  // ...but has no children
    ASSERT_TRUE(reader.LeaveElement());
    EXPECT_EQ(reader.GetTagName(reader.currentChild()), "E");

    ASSERT_TRUE(reader.FindChildElement("F"));
    EXPECT_EQ(reader.GetChildAttribute("x"), "");  // single quotes never count
    EXPECT_EQ(reader.GetChildAttribute("y"), "spaced");
    EXPECT_EQ(reader.GetChildAttribute("missing"), "");
    EXPECT_EQ(reader.GetAttribute(reader.currentChild(), ""), "x");  // empty name: first attribute name
    EXPECT_EQ(reader.GetAttribute(reader.currentChild(), nullptr), "");

    ASSERT_TRUE(reader.FindChildElement("G"));
    // Once NAME was seen without a value, later names are no longer compared.
    EXPECT_EQ(reader.GetChildAttribute("NAME"), "");
    EXPECT_EQ(reader.GetChildAttribute("x"), "1");

    const int g = reader.currentChild();
    EXPECT_FALSE(reader.FindChildElement("SW"));  // a failed search leaves the cursor
    EXPECT_EQ(reader.currentChild(), g);

    ASSERT_TRUE(reader.LeaveElement());
    EXPECT_EQ(reader.depth(), 0);
    ASSERT_TRUE(reader.FindChildElement("SW"));
    EXPECT_EQ(reader.GetChildAttribute("NAME"), "two");
    EXPECT_FALSE(reader.FindChildElement("SW"));

    EXPECT_FALSE(reader.LeaveElement());  // at depth 0 nothing changes
    EXPECT_EQ(reader.depth(), 0);
    EXPECT_EQ(reader.GetTagName(0), "");
}

TEST(XmlReaderNavigation, IndexHoldsTagOffsetsAndLinks) {
    CXmlReader reader;
    ASSERT_TRUE(reader.SetDocument("<a><b/><c></c></a>"));
    ASSERT_EQ(reader.nextFree(), 4);
    const auto& e = reader.elements();
    struct Expected { int index, openBegin, openEnd, closeBegin, closeEnd, parent, firstChild, nextSibling; };
    const Expected rows[] = {
        {0, 0, 0, 0, 0, 0, 1, 0},
        {1, 0, 2, 14, 17, 0, 2, 0},
        {2, 3, 6, 5, 6, 1, 0, 3},
        {3, 7, 9, 10, 13, 1, 0, 0},
    };
    for (const Expected& r : rows) {
        const ElementRange& got = e[static_cast<std::size_t>(r.index)];
        EXPECT_EQ(got.openBegin, r.openBegin) << r.index;
        EXPECT_EQ(got.openEnd, r.openEnd) << r.index;
        EXPECT_EQ(got.closeBegin, r.closeBegin) << r.index;
        EXPECT_EQ(got.closeEnd, r.closeEnd) << r.index;
        EXPECT_EQ(got.parent, r.parent) << r.index;
        EXPECT_EQ(got.firstChild, r.firstChild) << r.index;
        EXPECT_EQ(got.nextSibling, r.nextSibling) << r.index;
    }
}

TEST(XmlReaderNavigation, CursorStartsAtTheRootWhenNothingIsCurrent) {
    CXmlReader reader;
    EXPECT_FALSE(reader.FindElement(nullptr));  // no document yet
    EXPECT_FALSE(reader.EnterElement());
    EXPECT_EQ(reader.GetChildAttribute("A"), "");  // no current child

    ASSERT_TRUE(reader.SetDocument("<r A=\"1\"><c B=\"2\"/></r>"));
    ASSERT_TRUE(reader.EnterElement());  // finds the root, then enters its first child
    EXPECT_EQ(reader.GetTagName(reader.current()), "c");
    EXPECT_EQ(reader.depth(), 1);
    ASSERT_TRUE(reader.LeaveElement());
    EXPECT_EQ(reader.GetChildAttribute("B"), "2");
}

TEST(XmlReaderDecoding, DecodesTheFiveEntitiesOnly) {
    struct Case { const char* text; const char* decoded; };
    const Case cases[] = {
        {"a&lt;b", "a<b"},
        {"&amp;&gt;&apos;&quot;", "&>'\""},
        {"&#60;&#x3C;", "&#60;&#x3C;"},
        {"&amp", "&amp"},        // the entity must end within the text
        {"&lt;&", "<&"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases) {
        CXmlReader reader;
        const std::string doc = std::string("<e v=\"") + c.text + "\"/>";
        ASSERT_TRUE(reader.SetDocument(doc.c_str()));
        ASSERT_TRUE(reader.FindElement("e"));
        EXPECT_EQ(reader.GetAttribute(reader.current(), "v"), c.decoded) << c.text;
    }
}

TEST(XmlReaderErrors, ReportsEachParseErrorAndHoldsNoElements) {
    struct Case { const char* document; const char* error; };
    const Case cases[] = {
        {"no markup at all", "Element tag not found"},
        {"<a>", "Element tag not found"},
        {"<a><b>text</b>", "Element tag not found"},
        {"<   \r\n\t", "Abrupt end within tag"},
        {"<a", "Abrupt end within tag"},
        {"<\"a\">", "Tag starts with quote"},
        {"<a b=\"1\"", "End of tag not found"},
        {"<!-- never closed", "End of tag not found"},
        {"<?pi never closed >", "End of tag not found"},
        {"<![CDATA[ never closed >", "End of tag not found"},
        {"<a></b>", "End tag does not correspond to a"},
        {"<A></a>", "End tag does not correspond to A"},
        {"<a></> ", "End tag does not correspond to a"},
        {"<a></a", "End tag not completed for element a"},
        {"<a></ ", "End tag not completed for element a"},
        {"<a><b></c></a>", "End tag does not correspond to b"},
    };
    for (const Case& c : cases) {
        CXmlReader reader;
        EXPECT_FALSE(reader.SetDocument(c.document)) << c.document;
        EXPECT_EQ(reader.lastError(), c.error) << c.document;
        EXPECT_EQ(reader.nextFree(), 1) << c.document;
        EXPECT_FALSE(reader.FindElement(nullptr)) << c.document;
        EXPECT_FALSE(reader.FindChildElement(nullptr)) << c.document;
    }
}

TEST(XmlReaderErrors, EmptyDocumentOrLeadingEndTagFailsWithoutNewError) {
    CXmlReader reader;
    EXPECT_FALSE(reader.SetDocument("<a></b>"));
    const std::string previous = reader.lastError();
    EXPECT_FALSE(reader.SetDocument(""));
    EXPECT_FALSE(reader.SetDocument(nullptr));
    EXPECT_FALSE(reader.SetDocument("  </a> <b/>"));
    EXPECT_EQ(reader.lastError(), previous);
    EXPECT_FALSE(reader.FindElement(nullptr));
}

TEST(XmlReaderErrors, ANewDocumentReplacesAFailedOne) {
    CXmlReader reader;
    ASSERT_FALSE(reader.SetDocument("<a><b></a>"));
    ASSERT_TRUE(reader.SetDocument("<a><b/></a>"));
    ASSERT_TRUE(reader.FindElement("a"));
    EXPECT_TRUE(reader.FindChildElement("b"));
}

// Parsing keeps its own stack, so any depth is safe; a damaged or hostile
// file must not be able to exhaust the thread's stack.
TEST(XmlReaderNesting, ParsesVeryDeepDocuments) {
    const int depth = 200000;
    std::string doc;
    doc.reserve(static_cast<std::size_t>(depth) * 8);
    for (int i = 0; i < depth; ++i) doc += "<e>";
    for (int i = 0; i < depth; ++i) doc += "</e>";

    CXmlReader reader;
    ASSERT_TRUE(reader.SetDocument(doc)) << reader.lastError();
    ASSERT_TRUE(reader.FindElement("e"));
    int entered = 0;
    while (reader.EnterElement()) ++entered;
    EXPECT_EQ(entered, depth - 1);
    EXPECT_EQ(reader.depth(), depth - 1);

    // Cut short, the same document fails cleanly at any depth.
    doc.resize(doc.size() - 4 * 1000);
    EXPECT_FALSE(reader.SetDocument(doc));
    EXPECT_EQ(reader.lastError(), "Element tag not found");
}
