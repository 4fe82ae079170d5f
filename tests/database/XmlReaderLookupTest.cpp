// Element names and attributes looked up the quick ways (several attributes
// in one walk, names compared in place) give what the one-at-a-time reads give.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/XmlReader.h"

TEST(XmlReaderLookup, SeveralAttributesAtOnceReadAsEachAlone) {
    const char* const tags[] = {
        "<E NAME=\"a\" PATH=\"b\"/>",
        "<E PATH=\"b\" NAME=\"a\"/>",
        "<E NAME = \"a\"\r\n PATH=\r\n\"b&amp;c&lt;\"/>",
        "<E NAME=a PATH=\"b\"/>",           // an unquoted value is none
        "<E NAME PATH=\"b\" MAIN=\"m\"/>",  // after NAME, no name is compared
        "<E NAME=\"x\" NAME=\"y\"/>",       // the first one counts
        "<E PATH=\"p\" / NAME=\"n\"/>",     // a slash ends the attributes
        "<E NAME='s' PATH=\"b\"/>",
        "<E \"q\" NAME=\"a\" SUB=\"\"/>",
        "<E NAMEX=\"no\" NAME=\"yes\"/>",
        "<E =\"v\" NAME=\"a\" VALUE=\"v\"/>",
        "<E NAME=\"a\" = \"b\" PATH=\"c\"/>",
        "<E MAIN=\"HKEY_LOCAL_MACHINE\" SUB=\"Software\\x\" VALUE=\"1\"></E>",
        "<E/>",
    };
    const char* const names[] = {"NAME", "PATH", "MAIN", "SUB", "VALUE"};
    constexpr int kNames = sizeof(names) / sizeof(names[0]);
    for (const char* tag : tags) {
        SCOPED_TRACE(tag);
        CXmlReader reader;
        ASSERT_TRUE(reader.SetDocument(std::string("<R>") + tag + "</R>")) << reader.lastError();
        ASSERT_TRUE(reader.FindChildElement("E"));
        std::string together[kNames];
        reader.GetChildAttributes(names, together, kNames);
        for (int k = 0; k < kNames; ++k) EXPECT_EQ(together[k], reader.GetChildAttribute(names[k])) << names[k];
    }
}

TEST(XmlReaderLookup, NamedSearchesFindWhatTheTagNamesSay) {
    const char* const documents[] = {
        "<R><DIRX/><DIR\tA=\"1\"/><DI/><DIR/><DIR>x</DIR><DIR\r\n/><dir/></R>",
        "<R>< DIR/><DIR\"q\"/><DIR=\"v\"/><DIR!/><DIR></DIR ></R>",
        "<R><D/><DIRECTORIES><DIR/></DIRECTORIES><DIR?/></R>",
    };
    const char* const wanted[] = {"DIR", "DI", "DIRX", "D", "dir", "DIRECTORIES", "IR"};
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        CXmlReader reader;
        ASSERT_TRUE(reader.SetDocument(document)) << reader.lastError();
        ASSERT_TRUE(reader.FindElement("R"));
        std::vector<std::pair<int, std::string>> children;
        while (reader.FindChildElement(nullptr)) {
            children.emplace_back(reader.currentChild(), reader.GetTagName(reader.currentChild()));
        }
        for (const char* name : wanted) {
            std::vector<int> expected;
            for (const auto& child : children) {
                if (child.second == name) expected.push_back(child.first);
            }
            reader.ResetPosition();
            ASSERT_TRUE(reader.FindElement("R"));
            std::vector<int> found;
            while (reader.FindChildElement(name)) found.push_back(reader.currentChild());
            EXPECT_EQ(found, expected) << name;
        }
    }
}
