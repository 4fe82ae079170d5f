#include <gtest/gtest.h>

#include <map>

#include "platform/Text.h"
#include "scan/CookieScan.h"
#include "scan/ScanMessages.h"
#include "scan/ScanTestKit.h"
#include "support/Scratch.h"
#include "support/ScratchCookies.h"

namespace {

using scan_test::ScanRig;
using testing_support::ScratchCookies;

TEST(CookieWorker, ReportsEveryFileThatHoldsACookieItemsSearchText) {
    ScratchCookies cookies;
    ASSERT_FALSE(cookies.Folder().empty());
    const std::string match = platform::ToLower(cookies.Write("zqtest@Cool-Search.CoolSearch[1].txt"));
    const std::string other = platform::ToLower(cookies.Write("zqtest@other[1].txt"));
    cookies.Write("zqtestsub\\zqtest@coolsearch.txt");  // below the folder: never examined

    ScanRig rig;
    ASSERT_TRUE(scan_test::LoadList("<NA><SW NAME=\"Cool Search\"><COOKIES><COOKIE NAME=\"c OOL search\"/>"
                                    "</COOKIES></SW><SW NAME=\"NoCookies\"/></NA>",
                                    rig.list));
    rig.choices.scanCookies = 1;
    ASSERT_TRUE(rig.RunChained(UM_SCAN_COOKIES));

    // Events grouped by file; files of others than this test are left out.
    std::map<std::string, std::vector<std::string>> byFile;
    for (const std::string& line : rig.recorder.lines) {
        const std::string path = line.substr(line.rfind('|') + 1);
        if (path.find("zqtest") != std::string::npos) byFile[path].push_back(line.substr(0, line.rfind('|')));
    }
    const std::map<std::string, std::vector<std::string>> expected = {
        // the item and the extra item named after the threat both match: two findings
        {match, {"Progress Cookie|Cool Search", "Finding Cookie|Cool Search", "Progress Cookie|Cool Search",
                 "Finding Cookie|Cool Search"}},
        {other, {"Progress Cookie|Cool Search", "Progress Cookie|Cool Search"}},
    };
    EXPECT_EQ(byFile, expected);
    EXPECT_EQ(rig.recorder.lines.back(), "PhaseDone Cookie||");
    EXPECT_EQ(rig.list.records[0]->status, "Found");
    EXPECT_EQ(rig.list.records[1]->status, "Not scanned");
}

// A threat without a name (or a cookie item of blanks) has an empty search
// text, which would match every cookie file of the user: it matches none.
TEST(CookieWorker, EmptySearchTextsMatchNoCookie) {
    ScratchCookies cookies;
    ASSERT_FALSE(cookies.Folder().empty());
    cookies.Write("zqtest@innocent[1].txt");
    ScanRig rig;
    ASSERT_TRUE(scan_test::LoadList("<NA><SW><COOKIES><COOKIE NAME=\"  \"/></COOKIES></SW></NA>", rig.list));
    rig.choices.scanCookies = 1;
    ASSERT_TRUE(rig.RunChained(UM_SCAN_COOKIES));
    for (const std::string& line : rig.recorder.lines) EXPECT_EQ(line.find("Finding"), std::string::npos) << line;
    EXPECT_EQ(rig.list.records[0]->cookies[0]->found, 0);
}

TEST(CookieWorker, SearchTextIsLowerCaseWithoutBlanks) {
    EXPECT_EQ(CookieSearchText("Cool Search"), "coolsearch");
    EXPECT_EQ(CookieSearchText("   "), "");
    EXPECT_EQ(CookieSearchText(""), "");
}

TEST(CookieWorker, WithoutACookieFolderNoFileIsListed) {
    CScanWorker worker([](CScanWorker&) {});
    EXPECT_TRUE(ListCookieFiles("", worker).empty());
}

}  // namespace
