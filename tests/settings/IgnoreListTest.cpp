#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "settings/IgnoreList.h"
#include "support/Scratch.h"

using testing_support::ScratchRegistryKey;

namespace {

const char kSettingsKey[] = "SOFTWARE\\Vorlund Ignore Test";
const char kListKey[] = "SOFTWARE\\Vorlund Ignore Test\\Ignored";

std::vector<std::string> Texts(const CIgnoreList& list) {
    std::vector<std::string> texts;
    for (const IgnoredEntry& entry : list.Entries()) texts.push_back(IgnoredEntryText(entry));
    return texts;
}

void WriteBinary(const std::string& keyPath, const char* name) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                nullptr),
              ERROR_SUCCESS);
    const BYTE data[] = {'F', 'i', 'l', 'e', '\t', 'x'};
    ::RegSetValueExA(key, name, 0, REG_BINARY, data, sizeof(data));
    ::RegCloseKey(key);
}

}  // namespace

TEST(IgnoreListStore, ReadsEntriesInNumberOrderAndSkipsWhatDoesNotParse) {
    ScratchRegistryKey settings(kSettingsKey);
    ScratchRegistryKey list(kListKey);
    list.Write("2", "RegKey\tHKEY_CURRENT_USER\\Software\\Tool");
    list.Write("10", "Folder\tC:\\Tool\tdata");  // a TAB inside the value stays in it
    list.Write("1", "File\tC:\\Program Files\\Tool\\helper.dll");
    list.Write("3", "no tab at all");
    list.Write("4", "\tC:\\no category");
    list.Write("5", "File\t");
    list.Write("07", "File\tC:\\leading zero");
    list.Write("name", "File\tC:\\named");
    WriteBinary(kListKey, "6");

    CIgnoreList ignored(kSettingsKey);
    ignored.Load();
    EXPECT_EQ(Texts(ignored), (std::vector<std::string>{"File\tC:\\Program Files\\Tool\\helper.dll",
                                                        "RegKey\tHKEY_CURRENT_USER\\Software\\Tool",
                                                        "Folder\tC:\\Tool\tdata"}));
}

TEST(IgnoreListStore, MatchesCategoryAndValueIgnoringCase) {
    ScratchRegistryKey settings(kSettingsKey);
    ScratchRegistryKey list(kListKey);
    list.Write("1", "File\tC:\\Program Files\\Tool\\helper.dll");
    CIgnoreList ignored(kSettingsKey);
    ignored.Load();
    struct Case {
        const char* category;
        const char* value;
        bool ignored;
    } const cases[] = {
        {"File", "C:\\Program Files\\Tool\\helper.dll", true},
        {"file", "c:\\program files\\TOOL\\HELPER.DLL", true},
        {"Folder", "C:\\Program Files\\Tool\\helper.dll", false},  // another category
        {"File", "C:\\Program Files\\Tool\\helper.dl", false},      // no prefix match
        {"File", "C:\\Program Files\\Tool\\helper.dll.bak", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ignored.Contains(c.category, c.value), c.ignored) << c.category << " " << c.value;
    }
}

TEST(IgnoreListStore, AddAppendsAfterTheHighestNumberAndSkipsEntriesAlreadyThere) {
    ScratchRegistryKey settings(kSettingsKey);
    ScratchRegistryKey list(kListKey);
    list.Write("1", "File\tC:\\a.dll");
    list.Write("4", "not parsable");  // its number is taken all the same
    CIgnoreList ignored(kSettingsKey);
    ignored.Load();
    const auto written = ignored.Add({{"File", "c:\\A.DLL"}, {"RegKey", "HKEY_CURRENT_USER\\Software\\X"},
                                      {"RegKey", "HKEY_CURRENT_USER\\Software\\X"}});
    ASSERT_EQ(written.size(), 1u);
    std::string text;
    ASSERT_TRUE(list.Read("5", text));
    EXPECT_EQ(text, "RegKey\tHKEY_CURRENT_USER\\Software\\X");
    EXPECT_TRUE(list.Read("4", text));
    EXPECT_FALSE(list.Read("6", text));

    CIgnoreList reread(kSettingsKey);
    reread.Load();
    EXPECT_EQ(Texts(reread), Texts(ignored));
}

TEST(IgnoreListStore, AFreshProfileStartsTheListAtOne) {
    ScratchRegistryKey settings(kSettingsKey);
    CIgnoreList ignored(kSettingsKey);
    ignored.Load();
    EXPECT_TRUE(ignored.Entries().empty());
    ignored.Add({{"Cookie", "C:\\cookies\\user@tracker.txt"}});
    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, kListKey, 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    char data[128] = {};
    DWORD size = sizeof(data);
    DWORD type = 0;
    ASSERT_EQ(::RegQueryValueExA(key, "1", nullptr, &type, reinterpret_cast<BYTE*>(data), &size), ERROR_SUCCESS);
    ::RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::string(data), "Cookie\tC:\\cookies\\user@tracker.txt");
}

TEST(IgnoreListStore, RemoveRenumbersWhatRemainsInOrderKeepingUnparsableValues) {
    ScratchRegistryKey settings(kSettingsKey);
    ScratchRegistryKey list(kListKey);
    list.Write("1", "File\tC:\\a.dll");
    list.Write("2", "broken");
    list.Write("3", "File\tC:\\b.dll");
    list.Write("5", "File\tC:\\c.dll");
    CIgnoreList ignored(kSettingsKey);
    ignored.Load();
    ASSERT_EQ(ignored.Entries().size(), 3u);
    EXPECT_TRUE(ignored.Remove({0, 2}));  // a.dll and c.dll
    EXPECT_EQ(Texts(ignored), std::vector<std::string>{"File\tC:\\b.dll"});
    std::string text;
    ASSERT_TRUE(list.Read("1", text));
    EXPECT_EQ(text, "broken");
    ASSERT_TRUE(list.Read("2", text));
    EXPECT_EQ(text, "File\tC:\\b.dll");
    EXPECT_FALSE(list.Read("3", text));
    EXPECT_FALSE(list.Read("5", text));
}
