// Opening web pages: the command line of the ".htm" program that stands in
// when the shell can't open an address. Starting it for real is checked
// through the hyperlink control and the About box, which both open pages here.

#include <gtest/gtest.h>

#include <string>

#include "platform/Shell.h"
#include "support/HtmAssociation.h"

using testing_support::HtmAssociation;

TEST(WebPageFallback, CutsAtTheQuotedPlaceholderElseAtThePlainOneElseAppends) {
    struct Case { const char* commandLine; const char* expected; };
    const Case cases[] = {
        {"\"C:\\web\\browser.exe\" -page \"%1\"", "\"C:\\web\\browser.exe\" -page  site/a.htm"},
        {"browser.exe %1 -new", "browser.exe  site/a.htm"},
        {"browser.exe \"%1\" %1", "browser.exe  site/a.htm"},
        {"browser.exe -nohome", "browser.exe -nohome site/a.htm"},
        {"", " site/a.htm"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::BuildFallbackCommand(c.commandLine, "site/a.htm"), c.expected) << c.commandLine;
    }
}

TEST(WebPageFallback, ReadsTheHtmProgramFromTheClassesRoot) {
    {
        HtmAssociation association("\"C:\\web\\browser.exe\" \"%1\"");
        std::string command;
        ASSERT_TRUE(platform::HtmFallbackCommand("http://host/page.htm", command));
        EXPECT_EQ(command, "\"C:\\web\\browser.exe\"  http://host/page.htm");
    }
    HtmAssociation withoutCommand(nullptr);
    std::string command = "untouched";
    EXPECT_FALSE(platform::HtmFallbackCommand("http://host/page.htm", command));
    EXPECT_EQ(command, "untouched");
}
