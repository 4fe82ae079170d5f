#include <gtest/gtest.h>

#include "database/XmlReader.h"

TEST(XmlReader, Smoke) {
    CXmlReader reader;
    EXPECT_TRUE(reader.SetDocument("<a b=\"1\"/>"));
}
