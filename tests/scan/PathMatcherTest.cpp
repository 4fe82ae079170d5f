#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "database/ThreatList.h"
#include "platform/Text.h"
#include "scan/DirectoryWalk.h"
#include "scan/ItemMatcher.h"
#include "scan/PathMatcher.h"

namespace {

// The plain comparison the matcher replaces: every pattern in order, the
// first that PathMatches wins; a blank name never matches.
struct PlainItem {
    std::string name;
    std::string path;
    std::string Candidate() const { return path + "\\" + name; }
};

int PlainFirstMatch(const std::string& path, const std::vector<PlainItem>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (IsBlankName(items[i].name)) continue;
        if (PathMatches(path, items[i].Candidate())) return static_cast<int>(i);
    }
    return CPathMatcher::kNone;
}

// Texts made of few characters, so that patterns and paths overlap often:
// backslashes, letters in both cases, a Western letter with case (C4/E4 in
// code page 1252), and bytes that start or end a double-byte character in
// the Far East code pages (81, E0 lead bytes; 5C, the backslash, is also a trail byte there).
std::string RandomText(std::mt19937& random, std::size_t maxLength) {
    static const char kBytes[] = {'a', 'b', 'A', 'B', '\\', '.', ' ', '\x81', '\xE0', '\xC4', '\xE4', '\x40'};
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kBytes) - 1);
    std::string text(length(random), ' ');
    for (char& c : text) c = kBytes[pick(random)];
    return text;
}

std::string FlipCase(std::string text, std::mt19937& random) {
    for (char& c : text) {
        if (random() % 2 == 0) continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        else if (c == '\xC4') c = '\xE4';
    }
    return text;
}

std::vector<PlainItem> RandomItems(std::mt19937& random, int count) {
    std::vector<PlainItem> items;
    for (int i = 0; i < count; ++i) {
        PlainItem item;
        switch (random() % 8) {
            case 0: item.name = ""; break;
            case 1: item.name = std::string(1 + random() % 3, random() % 2 ? ' ' : '\t'); break;
            default: item.name = RandomText(random, 4); break;
        }
        item.path = random() % 3 == 0 ? "" : RandomText(random, 5);
        items.push_back(item);
    }
    return items;
}

// Paths that hit the patterns in many ways: equal in another case, holding
// one with text around it, or random.
std::vector<std::string> RandomPaths(std::mt19937& random, const std::vector<PlainItem>& items, int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const PlainItem& item = items[random() % items.size()];
        switch (random() % 4) {
            case 0: paths.push_back(FlipCase(item.Candidate(), random)); break;
            case 1: paths.push_back(RandomText(random, 4) + item.Candidate() + RandomText(random, 4)); break;
            case 2: paths.push_back(RandomText(random, 3) + FlipCase(item.Candidate(), random)); break;
            default: paths.push_back(RandomText(random, 14)); break;
        }
    }
    return paths;
}

CPathMatcher MatcherOf(const std::vector<PlainItem>& items) {
    CPathMatcher matcher;
    for (const PlainItem& item : items) {
        if (IsBlankName(item.name)) {
            matcher.AddNever();
        } else {
            matcher.Add(item.Candidate());
        }
    }
    matcher.Build();
    return matcher;
}

TEST(PathMatching, RunsInTheCodePageItWasStartedFor) {
    // Set where the test is meant to run in a code page of double-byte characters.
    const char* expected = std::getenv("VORLUND_EXPECT_ACP");
    if (expected == nullptr) GTEST_SKIP() << "code page " << ::GetACP();
    EXPECT_EQ(::GetACP(), static_cast<UINT>(std::atoi(expected)));
    EXPECT_TRUE(platform::CodePageHasLeadBytes());
}

TEST(PathMatching, AnswersWhatThePlainComparisonAnswersOnRandomItemsAndPaths) {
    std::mt19937 random(20261212);
    int matched = 0;
    for (int round = 0; round < 40; ++round) {
        const std::vector<PlainItem> items = RandomItems(random, round % 2 ? 400 : 25);
        const CPathMatcher matcher = MatcherOf(items);
        for (const std::string& path : RandomPaths(random, items, 250)) {
            const int plain = PlainFirstMatch(path, items);
            ASSERT_EQ(matcher.FirstMatch(path), plain) << "code page " << ::GetACP() << ", round " << round << ", path "
                                                       << path;
            if (plain != CPathMatcher::kNone) ++matched;
        }
    }
    EXPECT_GT(matched, 2000) << "the generated paths must hit the patterns often";
}

TEST(PathMatching, FollowsTheRuleOfTheWalks) {
    struct Case {
        std::vector<std::string> patterns;  // "" = a blank name: matches nothing
        const char* path;
        int expected;
    };
    const Case cases[] = {
        {{"\\evil.dll"}, "D:\\x\\evil.dll2", 0},
        {{"\\evil.dll"}, "D:\\x\\EVIL.DLL", CPathMatcher::kNone},   // a substring keeps its case
        {{"C:\\Windows\\evil.dll"}, "c:\\windows\\EVIL.dll", 0},      // equal in any case
        {{"C:\\Foo"}, "C:\\Foobar", 0},
        {{"b", "a"}, "xa-b", 0},                                       // the first in order, not the first in the path
        {{"", "a"}, "aaa", 1},
        {{"abc", "bc", "c"}, "xbc", 1},
        {{"a.exe"}, "C:\\x\\A.EXE", CPathMatcher::kNone},
        {{"longer than the path"}, "short", CPathMatcher::kNone},
    };
    for (const Case& c : cases) {
        CPathMatcher matcher;
        for (const std::string& pattern : c.patterns) {
            if (pattern.empty()) {
                matcher.AddNever();
            } else {
                matcher.Add(pattern);
            }
        }
        matcher.Build();
        EXPECT_EQ(matcher.FirstMatch(c.path), c.expected) << c.path;
    }
    EXPECT_TRUE(IsBlankName(""));
    EXPECT_TRUE(IsBlankName(" \t "));
    EXPECT_FALSE(IsBlankName(" a "));
}

// The walk's comparison with the flags it writes, done the plain way: every
// item before the first match gets 0, the match 1 and its record "Found".
void PlainCompare(const std::string& path, CThreatList& list) {
    for (CThreatRecord& record : list.Records()) {
        for (CFileItem& item : record.files) {
            item.found = 0;
            if (IsBlankName(item.name)) continue;
            if (PathMatches(path, std::string(item.path) + "\\" + std::string(item.name))) {
                item.found = 1;
                record.status = ThreatStatus::Found;
                return;
            }
        }
    }
}

void FillList(CThreatList& list, const std::vector<PlainItem>& items, std::mt19937& random) {
    CThreatListBuilder builder;
    builder.SizeFor({.records = items.size() + 1, .files = items.size()});
    std::size_t next = 0;
    for (int r = 0; next < items.size(); ++r) {
        builder.AddRecord(builder.Keep("T" + std::to_string(r)));
        for (std::size_t n = 1 + random() % 4; n > 0 && next < items.size(); --n, ++next) {
            CFileItem& file = builder.AddFile(builder.Keep(items[next].name), builder.Keep(items[next].path));
            file.found = static_cast<int32_t>(random() % 2);  // left by an earlier phase
        }
    }
    list = builder.Finish();
}

std::string Flags(const CThreatList& list) {
    std::string flags;
    for (const CThreatRecord& record : list.Records()) {
        flags += record.status == ThreatStatus::Found ? "F:" : "-:";
        for (const CFileItem& item : record.files) flags += static_cast<char>('0' + item.found);
        flags += ' ';
    }
    return flags;
}

TEST(PathMatching, ItemMatcherLeavesTheFlagsAndStatusesOfThePlainComparison) {
    std::mt19937 random(7);
    for (int round = 0; round < 30; ++round) {
        const std::vector<PlainItem> items = RandomItems(random, 60);
        CThreatList plain;
        CThreatList fast;
        std::mt19937 fill(static_cast<unsigned>(round));
        FillList(plain, items, fill);
        fill.seed(static_cast<unsigned>(round));
        FillList(fast, items, fill);
        CItemMatcher<CFileItem> matcher(fast, &CThreatRecord::files);
        for (const std::string& path : RandomPaths(random, items, 40)) {
            PlainCompare(path, plain);
            const auto match = matcher.Compare(path);
            const int expected = PlainFirstMatch(path, items);
            EXPECT_EQ(static_cast<bool>(match), expected != CPathMatcher::kNone) << path;
            ASSERT_EQ(Flags(fast), Flags(plain)) << "round " << round << ", after " << path;
        }
    }
}

}  // namespace
