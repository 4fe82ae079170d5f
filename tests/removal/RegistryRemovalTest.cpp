#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "removal/ProtectedPaths.h"
#include "removal/RegistryRemoval.h"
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

TEST(RegistryPaths, RootNamesIgnoreCaseAndOtherNamesNameNoRoot) {
    EXPECT_EQ(platform::RootKeyFromName("hkey_local_machine"), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(platform::RootKeyFromName("HKEY_CLASSES_ROOT"), HKEY_CLASSES_ROOT);
    EXPECT_EQ(platform::RootKeyFromName("HKEY_USERS"), HKEY_USERS);
    EXPECT_EQ(platform::RootKeyFromName("HKEY_CURRENT_CONFIG"), HKEY_CURRENT_CONFIG);
    EXPECT_EQ(platform::RootKeyFromName("HKEY_CURRENT_USER"), HKEY_CURRENT_USER);
    EXPECT_EQ(platform::RootKeyFromName("HKLM"), nullptr);
    EXPECT_EQ(platform::RootKeyFromName(""), nullptr);
}

TEST(ProtectedRegistryKeys, SystemKeysAndTheirAncestorsAreRefusedDeeperKeysAreNot) {
    struct Case {
        const char* root;
        const char* key;
        bool isProtected;
    };
    const Case cases[] = {
        // The root itself and whole branches right below a hive root.
        {"HKEY_LOCAL_MACHINE", "", true},
        {"HKEY_CURRENT_USER", "\\", true},
        {"HKEY_CURRENT_USER", "SOFTWARE", true},
        {"HKEY_CURRENT_USER", "SOFTWARE\\", true},
        {"HKEY_CURRENT_USER", "\\SOFTWARE", true},
        {"HKEY_CURRENT_USER", "Environment", true},
        {"HKEY_CURRENT_USER", "SOFTWARE\\Pest", false},
        {"HKEY_CURRENT_USER", "a\\\\b", false},
        // The table and every key above its entries, under every hive.
        {"HKEY_LOCAL_MACHINE", "Software\\Microsoft", true},
        {"hkey_local_machine", "SOFTWARE\\MICROSOFT\\WINDOWS", true},
        {"HKEY_LOCAL_MACHINE", "Software\\Microsoft\\Windows\\CurrentVersion", true},
        {"HKEY_LOCAL_MACHINE", "Software\\Microsoft\\Windows\\CurrentVersion\\Run", true},
        {"HKEY_CURRENT_USER", "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", true},
        {"HKEY_LOCAL_MACHINE", "Software\\Microsoft\\Windows\\CurrentVersion\\RunServices\\", true},
        {"HKEY_LOCAL_MACHINE", "Software\\Classes", true},
        {"HKEY_LOCAL_MACHINE", "Software\\Policies", true},
        {"HKEY_LOCAL_MACHINE", "SYSTEM", true},
        {"HKEY_LOCAL_MACHINE", "SYSTEM\\CurrentControlSet", true},
        {"HKEY_LOCAL_MACHINE", "SYSTEM\\CurrentControlSet\\Services", true},
        {"HKEY_LOCAL_MACHINE", "SYSTEM\\CurrentControlSet\\Control", true},
        {"HKEY_LOCAL_MACHINE", "SYSTEM\\ControlSet001\\Services", true},
        {"HKEY_LOCAL_MACHINE", "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run", true},
        {"HKEY_USERS", ".DEFAULT", true},
        {"HKEY_USERS", ".DEFAULT\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", true},
        {"HKEY_USERS", "S-1-5-21-1-2-3-1000_Classes\\CLSID", true},
        {"HKEY_CURRENT_CONFIG", "Software", true},
        // Deeper keys stay removable: a pest's own key, its service, its toolbar.
        {"HKEY_LOCAL_MACHINE", "Software\\Microsoft\\Windows\\CurrentVersion\\Run\\PestKey", false},
        {"HKEY_LOCAL_MACHINE", "Software\\PestVendor", false},
        {"HKEY_LOCAL_MACHINE", "SYSTEM\\CurrentControlSet\\Services\\PestService", false},
        {"HKEY_LOCAL_MACHINE", "Software\\Classes\\CLSID\\{0000DEAD-0000-0000-0000-000000000000}", false},
        {"HKEY_USERS", ".DEFAULT\\Software\\PestVendor", false},
        // Classes: file types that run programs, COM's tables, the shell's keys.
        {"HKEY_CLASSES_ROOT", "", true},
        {"HKEY_CLASSES_ROOT", "CLSID", true},
        {"HKEY_CLASSES_ROOT", "clsid\\", true},
        {"HKEY_CLASSES_ROOT", "Interface", true},
        {"HKEY_CLASSES_ROOT", "TypeLib", true},
        {"HKEY_CLASSES_ROOT", "*", true},
        {"HKEY_CLASSES_ROOT", "Directory", true},
        {"HKEY_CLASSES_ROOT", "Folder", true},
        {"HKEY_CLASSES_ROOT", ".exe", true},
        {"HKEY_CLASSES_ROOT", "exefile", true},
        {"HKEY_CLASSES_ROOT", "exefile\\shell\\open\\command", true},
        {"HKEY_CLASSES_ROOT", "batfile", true},
        {"HKEY_CLASSES_ROOT", "Wow6432Node\\CLSID", true},
        {"HKEY_CLASSES_ROOT", "CLSID\\{0000DEAD-0000-0000-0000-000000000000}", false},
        {"HKEY_CLASSES_ROOT", "PestBar.Toolbar", false},
        {"HKEY_CLASSES_ROOT", "*\\shellex\\ContextMenuHandlers\\PestMenu", false},
        // A root that is none of the five: nothing may be deleted under it.
        {"HKLM", "Software\\PestVendor", true},
        {"", "Software\\PestVendor", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsProtectedRegistryKey(c.root, c.key), c.isProtected) << c.root << " \\ " << c.key;
    }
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

TEST(RegistryDeletion, GoneMeansNotThereWhateverTheReason) {
    testing_support::ScratchRegistryKey scratch("Software\\Vorlund Gone Test");
    scratch.Write("v", "1");
    EXPECT_FALSE(RegistryKeyGone(HKEY_CURRENT_USER, scratch.Path()));
    EXPECT_FALSE(RegistryValueGone(HKEY_CURRENT_USER, scratch.Path(), "v"));
    EXPECT_TRUE(RegistryValueGone(HKEY_CURRENT_USER, scratch.Path(), "other"));
    EXPECT_TRUE(RegistryKeyGone(HKEY_CURRENT_USER, scratch.Path() + "\\never"));
    EXPECT_TRUE(RegistryValueGone(HKEY_CURRENT_USER, scratch.Path() + "\\never", "v"));
}
