#include <gtest/gtest.h>

#include "results/RegistryRemoval.h"
#include "support/Scratch.h"

TEST(RegistryPaths, SplitIntoRootKeyPathAndLastComponent) {
    struct Case { const char* path; bool ok; const char* root; const char* keyPath; const char* last; };
    const Case cases[] = {
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Pest\\Run", true, "HKEY_LOCAL_MACHINE", "SOFTWARE\\Pest", "Run"},
        {"HKEY_CURRENT_USER\\Software\\x\\", true, "HKEY_CURRENT_USER", "Software\\x", ""},
        {"HKEY_CURRENT_USER\\Software", false, "HKEY_CURRENT_USER", "", ""},
        {"NoBackslash", false, "", "", ""},
        {"HKCU\\\\Software", true, "HKCU", "", "Software"},
    };
    for (const Case& c : cases) {
        std::string root = "old", keyPath = "old", last = "old";
        EXPECT_EQ(SplitRegistryPath(c.path, root, keyPath, last), c.ok) << c.path;
        EXPECT_EQ(root, c.root) << c.path;
        EXPECT_EQ(keyPath, c.keyPath) << c.path;
        EXPECT_EQ(last, c.last) << c.path;
    }
}

TEST(RegistryPaths, RootNamesIgnoreCaseAndDefaultToCurrentUser) {
    EXPECT_EQ(RootKeyFromName("hkey_local_machine"), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(RootKeyFromName("HKEY_CLASSES_ROOT"), HKEY_CLASSES_ROOT);
    EXPECT_EQ(RootKeyFromName("HKEY_USERS"), HKEY_USERS);
    EXPECT_EQ(RootKeyFromName("HKEY_CURRENT_CONFIG"), HKEY_CURRENT_CONFIG);
    EXPECT_EQ(RootKeyFromName("HKLM"), HKEY_CURRENT_USER);
    EXPECT_EQ(RootKeyFromName(""), HKEY_CURRENT_USER);
}

TEST(RegistryPaths, OnlyKeysTwoLevelsDownMayBeDeleted) {
    struct Case { const char* subkey; bool deletable; };
    const Case cases[] = {
        {"SOFTWARE\\Pest", true}, {"\\", false}, {"SOFTWARE\\", false}, {"\\SOFTWARE", false},
        {"SOFTWARE", false}, {"", false}, {"a\\\\b", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsDeletableKeyPath(c.subkey), c.deletable) << c.subkey;
}

TEST(RegistryDeletion, DeletesKeysWithTheirSubkeysAndValues) {
    testing_support::ScratchRegistryKey scratch("Software\\Vorlund Removal Test");
    testing_support::ScratchRegistryKey deep(scratch.Path() + "\\Pest\\a\\b\\c");
    deep.Write("v", "1");
    testing_support::ScratchRegistryKey sibling(scratch.Path() + "\\Pest\\d");
    sibling.Write("", "default");
    testing_support::ScratchRegistryKey keep(scratch.Path() + "\\Keep");
    keep.Write("name", "kept");

    EXPECT_EQ(DeleteRegistryKeyTree(HKEY_CURRENT_USER, scratch.Path() + "\\Pest"), ERROR_SUCCESS);
    HKEY key;
    EXPECT_NE(::RegOpenKeyExA(HKEY_CURRENT_USER, (scratch.Path() + "\\Pest").c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(DeleteRegistryKeyTree(HKEY_CURRENT_USER, scratch.Path() + "\\Pest"), ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(DeleteRegistryValue(HKEY_CURRENT_USER, keep.Path(), "name"), ERROR_SUCCESS);
    std::string text;
    EXPECT_FALSE(keep.Read("name", text));
    EXPECT_EQ(DeleteRegistryValue(HKEY_CURRENT_USER, keep.Path(), "name"), ERROR_FILE_NOT_FOUND);
}
