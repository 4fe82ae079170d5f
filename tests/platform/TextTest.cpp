#include <gtest/gtest.h>

#include <windows.h>

#include "platform/Text.h"
#include "platform/UniqueHandle.h"

using namespace platform;

TEST(TextSearch, FindsCharactersAndTextsFromAPosition) {
    struct Case { const char* text; const char* needle; std::size_t from; std::size_t expected; };
    const Case cases[] = {
        {"abcabc", "c", 0, 2},
        {"abcabc", "c", 3, 5},
        {"abcabc", "bca", 0, 1},
        {"abcabc", "cab", 3, npos},
        {"abc", "", 1, 1},
        {"", "a", 0, npos},
        {"ab", "abc", 0, npos},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindText(c.text, c.needle, c.from), c.expected) << c.text << " / " << c.needle;
        if (c.needle[0] != '\0' && c.needle[1] == '\0') {
            EXPECT_EQ(FindChar(c.text, c.needle[0], c.from), c.expected) << c.text;
        }
    }
    EXPECT_EQ(FindLastChar("C:\\a\\b.exe", '\\'), 4u);
    EXPECT_EQ(FindLastChar("b.exe", '\\'), npos);
}

TEST(TextReplace, ReplacesEveryOccurrenceWithoutRereadingTheReplacement) {
    struct Case { const char* text; const char* what; const char* with; const char* expected; };
    const Case cases[] = {
        {"WinDir\\a;WinDir\\b", "WinDir", "C:\\windows", "C:\\windows\\a;C:\\windows\\b"},
        {"aaa", "a", "aa", "aaaaaa"},
        {"windir", "WinDir", "X", "windir"},  // case-sensitive
        {"abc", "", "X", "abc"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        ReplaceAll(text, c.what, c.with);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

TEST(TextCase, LowersAndComparesByTheCodePage) {
    EXPECT_EQ(ToLower("MiXeD 123 \\ PATH"), "mixed 123 \\ path");
    EXPECT_TRUE(EqualsNoCase("TRUE", "true"));
    EXPECT_TRUE(EqualsNoCase("", ""));
    EXPECT_FALSE(EqualsNoCase("true ", "true"));
    EXPECT_FALSE(EqualsNoCase("co-op", "coop"));
    // In the Western code page accented letters have case too.
    if (::GetACP() == 1252) {
        EXPECT_TRUE(EqualsNoCase("\xC4rger", "\xE4rger"));
    }
}

TEST(TextFormat, FormatsTextsOfAnyLength) {
    EXPECT_EQ(Format("SOFTWARE\\%s", "Vorlund v3.2"), "SOFTWARE\\Vorlund v3.2");
    EXPECT_EQ(Format("%d items", 42), "42 items");
    EXPECT_EQ(Format("%s", std::string(5000, 'x').c_str()).size(), 5000u);
    EXPECT_EQ(Format("%s", ""), "");
}

TEST(UniqueHandleOwner, ClosesOnceAndMovesOwnership) {
    UniqueEvent event(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event);
    const HANDLE raw = event.Get();
    UniqueEvent moved(std::move(event));
    EXPECT_FALSE(event);
    EXPECT_EQ(moved.Get(), raw);
    DWORD flags;
    EXPECT_TRUE(::GetHandleInformation(raw, &flags));
    moved.Reset();
    EXPECT_FALSE(moved);
    EXPECT_FALSE(::GetHandleInformation(raw, &flags));  // closed by Reset

    UniqueFind none(INVALID_HANDLE_VALUE);
    EXPECT_FALSE(none);  // a failed FindFirstFileA is empty, not a handle
}
