#include <gtest/gtest.h>

#include <string>

#include "platform/Registry.h"
#include "settings/SettingsStore.h"
#include "support/Scratch.h"

using testing_support::ScratchRegistryKey;

namespace {

// A product name of the tests' own, so the program's real settings and its
// start-up entry are never touched.
const char kTestProduct[] = "Vorlund Settings Test";
const char kTestKey[] = "SOFTWARE\\Vorlund Settings Test";
const char kDatabaseName[] = "pests03-22-04.db";

// Removes the test product's start-up entry before and after each test.
class RunEntry {
public:
    RunEntry() { Remove(); }
    ~RunEntry() { Remove(); }
    static void Remove() { platform::RegDeleteRunValue(HKEY_CURRENT_USER, kRunKeyPath, kTestProduct); }
    static bool Read(std::string& data) { return platform::RegReadString(HKEY_CURRENT_USER, kRunKeyPath, kTestProduct, data); }
};

std::string ExeFolder() { return platform::GetModuleFolder(false); }

}  // namespace

TEST(SettingsStoreDefaults, FreshProfileGetsDefaultsAndFirstSaveWritesThem) {
    ScratchRegistryKey key(kTestKey);
    RunEntry run;
    {
        CSettingsStore store(kTestProduct, kDatabaseName);
        EXPECT_EQ(store.registryKey, kTestKey);
        EXPECT_TRUE(store.startWithWindows);
        EXPECT_FALSE(store.scanOnStart);
        EXPECT_FALSE(store.removeAfterScan);
        EXPECT_FALSE(store.keepLog);
        EXPECT_EQ(store.databasePath, ExeFolder() + "\\pests03-22-04.db");
        EXPECT_EQ(store.logFolder, ExeFolder() + "\\log");

        std::string text;
        EXPECT_FALSE(key.Read("ras", text)) << "construction must not write";
    }  // destruction saves

    const struct { const char* name; std::string expected; } values[] = {
        {"ras", "true"}, {"ssa", "false"}, {"rsa", "false"}, {"cloes", "false"},
        {"db", ExeFolder() + "\\pests03-22-04.db"}, {"log", ExeFolder() + "\\log"},
    };
    for (const auto& v : values) {
        std::string text;
        ASSERT_TRUE(key.Read(v.name, text)) << v.name;
        EXPECT_EQ(text, v.expected) << v.name;
    }
    std::string data;
    ASSERT_TRUE(RunEntry::Read(data));
    EXPECT_EQ(data, "\"" + platform::GetModuleFolder(true) + "\"");
}

TEST(SettingsStoreReading, ReadsFlagsTheWayTheyAreStored) {
    struct Case { const char* stored; bool startWithWindows; bool otherFlags; };
    const Case cases[] = {
        {nullptr, true, false},  // absent
        {"", true, false},
        {"false", false, false},
        {"FALSE", false, false},
        {"no", true, false},
        {"0", true, false},
        {"true", true, true},
        {"True", true, true},
        {"yes", true, false},
        {"1", true, false},
        {" true", true, false},
    };
    for (const Case& c : cases) {
        ScratchRegistryKey key(kTestKey);
        for (const char* name : {"ras", "ssa", "rsa", "cloes"}) key.Write(name, c.stored);
        CSettingsStore store(kTestProduct, kDatabaseName);
        const char* label = c.stored ? c.stored : "(absent)";
        EXPECT_EQ(store.startWithWindows, c.startWithWindows) << label;
        EXPECT_EQ(store.scanOnStart, c.otherFlags) << label;
        EXPECT_EQ(store.removeAfterScan, c.otherFlags) << label;
        EXPECT_EQ(store.keepLog, c.otherFlags) << label;
        store.startWithWindows = false;  // keep the destructor's save away from the Run key
    }
    RunEntry::Remove();
}

TEST(SettingsStoreReading, PathsLongerThan260CharactersFallBackToDefaults) {
    struct Case { std::size_t length; bool kept; };
    const Case cases[] = {{4, true}, {260, true}, {261, false}, {300, false}};
    for (const Case& c : cases) {
        ScratchRegistryKey key(kTestKey);
        const std::string path = std::string("C:\\x").substr(0, c.length < 4 ? c.length : 4) +
                                 std::string(c.length > 4 ? c.length - 4 : 0, 'x');
        key.Write("db", path.c_str());
        key.Write("log", path.c_str());
        CSettingsStore store(kTestProduct, kDatabaseName);
        EXPECT_EQ(store.databasePath, c.kept ? path : ExeFolder() + "\\pests03-22-04.db") << c.length;
        EXPECT_EQ(store.logFolder, c.kept ? path : ExeFolder() + "\\log") << c.length;
        store.startWithWindows = false;
    }
    RunEntry::Remove();
}

TEST(SettingsStoreSaving, TurningStartUpOffRemovesOnlyItsOwnRunEntry) {
    ScratchRegistryKey key(kTestKey);
    RunEntry run;
    const char other[] = "Vorlund Settings Test Neighbour";
    ASSERT_TRUE(platform::RegWriteString(HKEY_CURRENT_USER, kRunKeyPath, other, "\"C:\\other.exe\""));

    {
        CSettingsStore store(kTestProduct, kDatabaseName);
        store.SaveSettings();
        std::string data;
        ASSERT_TRUE(RunEntry::Read(data));

        store.startWithWindows = false;
        store.scanOnStart = true;
        store.databasePath = "";
        store.SaveSettings();
        EXPECT_FALSE(RunEntry::Read(data));
        store.SaveSettings();  // a missing entry to remove is no error
        EXPECT_FALSE(RunEntry::Read(data));
    }

    std::string text;
    EXPECT_TRUE(platform::RegReadString(HKEY_CURRENT_USER, kRunKeyPath, other, text));
    EXPECT_EQ(text, "\"C:\\other.exe\"");
    platform::RegDeleteRunValue(HKEY_CURRENT_USER, kRunKeyPath, other);

    ASSERT_TRUE(key.Read("ras", text));
    EXPECT_EQ(text, "false");
    ASSERT_TRUE(key.Read("ssa", text));
    EXPECT_EQ(text, "true");
    ASSERT_TRUE(key.Read("db", text));
    EXPECT_EQ(text, "");  // an empty path is stored empty...

    CSettingsStore reread(kTestProduct, kDatabaseName);  // ...and reads back as the default
    EXPECT_EQ(reread.databasePath, ExeFolder() + "\\pests03-22-04.db");
    EXPECT_FALSE(reread.startWithWindows);
    EXPECT_TRUE(reread.scanOnStart);
}

TEST(RegistryStrings, ReadLeavesTheOutputAloneOnFailure) {
    ScratchRegistryKey key(kTestKey);
    std::string out = "untouched";
    EXPECT_FALSE(platform::RegReadString(HKEY_CURRENT_USER, kTestKey, "absent", out));
    EXPECT_EQ(out, "untouched");

    key.Write("long", std::string(261, 'x').c_str());
    EXPECT_FALSE(platform::RegReadString(HKEY_CURRENT_USER, kTestKey, "long", out));
    EXPECT_EQ(out, "untouched");

    // Data stored without a terminating NUL is taken up to its length.
    HKEY raw;
    ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, kTestKey, 0, KEY_SET_VALUE, &raw), ERROR_SUCCESS);
    ::RegSetValueExA(raw, "bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3);
    ::RegCloseKey(raw);
    EXPECT_TRUE(platform::RegReadString(HKEY_CURRENT_USER, kTestKey, "bare", out));
    EXPECT_EQ(out, "abc");
}

TEST(RegistryStrings, ReadingCreatesTheKey) {
    ScratchRegistryKey key(kTestKey);
    std::string out;
    EXPECT_FALSE(platform::RegReadString(HKEY_CURRENT_USER, kTestKey, "ras", out));
    HKEY opened;
    ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ, &opened), ERROR_SUCCESS);
    ::RegCloseKey(opened);
}

TEST(ModuleFolder, IsTheExecutablePathCutBeforeItsLastBackslash) {
    const std::string full = platform::GetModuleFolder(true);
    const std::string folder = platform::GetModuleFolder(false);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(full.substr(0, folder.size() + 1), folder + "\\");
    EXPECT_EQ(full.substr(folder.size() + 1), "test_settings.exe");
}
