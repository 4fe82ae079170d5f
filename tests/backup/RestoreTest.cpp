// Backups that give everything back: real files, folders, cookies and
// registry keys are backed up, removed by the real removal and restored from
// the archive; bad archives are refused before anything changes.

#include <gtest/gtest.h>

#include <windows.h>

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

#include "backup/Backup.h"
#include "backup/BackupContents.h"
#include "backup/Restore.h"
#include "framework/Prompt.h"
#include "platform/FolderTools.h"
#include "removal/Removal.h"
#include "support/ResultsTestHost.h"
#include "support/ResultsTestSettings.h"
#include "support/Scratch.h"
#include "support/ScratchCookies.h"
#include "support/ScriptedPrompt.h"

using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;
using testing_support::ScratchRegistryKey;
using testing_support::ScriptedPrompt;

namespace {

const char kAllRestored[] = "All items of the backup have been restored to their original places.";

// Every byte value, so that a copy that is not byte for byte shows.
std::string AllByteValues() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes + "\r\n\n\r" + bytes;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// A zip with exactly the given entries (name, bytes), for archives the
// program would never write.
// `method` 0 stores the bytes as they are.
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
              int method = Z_DEFLATED) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, bytes] : entries) {
        ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, method,
                                      Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

// Runs the restore command with the open dialog answered `archive` and the
// question answered `answer`; returns everything the prompt showed.
std::vector<ScriptedPrompt::Shown> Restore(const std::string& archive, const CSettingsStore& settings,
                                           int answer = IDYES) {
    ScriptedPrompt prompt;
    prompt.AnswerFile(true, archive);
    prompt.AnswerMessage(answer);
    framework::ScopedPrompt scope(prompt);
    RestoreFromBackup(nullptr, settings);
    return prompt.Log();
}

std::vector<std::string> MessagesOf(const std::vector<ScriptedPrompt::Shown>& shown) {
    std::vector<std::string> texts;
    for (const auto& item : shown) {
        if (item.kind == ScriptedPrompt::Kind::MessageBox) texts.push_back(item.text);
    }
    return texts;
}

}  // namespace

TEST(BackupRoundTrip, EveryItemComesBackByteForByte) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    testing_support::ScratchCookies cookies;
    ASSERT_FALSE(cookies.Folder().empty());

    // Two files of the same name from different folders, and a found Config.ini.
    const std::string helperA = scratch.WriteFile("one\\helper.dll", "first helper");
    const std::string helperB = scratch.WriteFile("two\\helper.dll", AllByteValues());
    const std::string config = scratch.WriteFile("three\\Config.ini", "[found]\r\nnot=the manifest\r\n");
    scratch.WriteFile("pest\\a.txt", "alpha");
    scratch.WriteFile("pest\\sub\\deeper\\b.bin", AllByteValues());
    testing_support::MakeFolders(scratch / "pest\\empty");
    const std::string cookie = cookies.Write("zqtestsub\\user@vorlundrestore[1].txt");
    WriteBytes(cookie, "cookie bytes\n");
    ScratchRegistryKey pestKey("Software\\Vorlund Restore Test Pest");
    ScratchRegistryKey inner(pestKey.Path() + "\\Inner");
    inner.Write("marker", "inner data");
    pestKey.Write("top", "top data");
    ScratchRegistryKey runKey("Software\\Vorlund Restore Test Run");
    runKey.Write("PestRun", "pest.exe --start");
    runKey.Write("Neighbour", "fine.exe");

    TestResultsHost host;
    host.Add(CatFile, helperA);
    host.Add(CatFile, helperB);
    host.Add(CatFile, config);
    host.Add(CatFolder, scratch / "pest");
    host.Add(CatCookie, cookie);
    host.AddRegistry(CatRegKey, "HKEY_CURRENT_USER\\" + pestKey.Path(), "HKEY_CURRENT_USER", pestKey.Path());
    host.AddRegistry(CatRegValue, "HKEY_CURRENT_USER\\" + runKey.Path() + "\\PestRun", "HKEY_CURRENT_USER",
                             runKey.Path(), "PestRun");
    host.savePath = scratch / "round";
    BackupCheckedItems(host);
    ASSERT_EQ(host.messages.back(),
              "All selected items have been successfully added to the backup file\n" + scratch / "round.zip");

    host.messages.clear();
    RemoveCheckedItems(host, settings.store);
    ASSERT_EQ(host.messages.back(), "All selected items have been removed from your system successfully.");
    ASSERT_FALSE(PathExists(helperA) || PathExists(helperB) || PathExists(config) || PathExists(scratch / "pest") ||
                 PathExists(cookie));
    ASSERT_FALSE(testing_support::KeyPresent(HKEY_CURRENT_USER, pestKey.Path()));
    std::string text;
    ASSERT_FALSE(runKey.Read("PestRun", text));

    const auto shown = Restore(scratch / "round.zip", settings.store);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].kind, ScriptedPrompt::Kind::OpenFile);
    EXPECT_EQ(shown[0].caption, "Backup (*.zip)|*.zip|All Files (*.*)|*.*||");
    EXPECT_EQ(shown[1].text, "Restore 3 files, 1 folders, 1 cookies and 2 registry exports to their original places?");
    EXPECT_EQ(shown[1].caption, "Vorlund v3.2");
    EXPECT_EQ(shown[1].flags & (MB_YESNO | MB_ICONQUESTION), static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(shown[2].text, kAllRestored);

    EXPECT_EQ(ReadFileBytes(helperA), "first helper");
    EXPECT_EQ(ReadFileBytes(helperB), AllByteValues());
    EXPECT_EQ(ReadFileBytes(config), "[found]\r\nnot=the manifest\r\n");
    EXPECT_EQ(ReadFileBytes(scratch / "pest\\a.txt"), "alpha");
    EXPECT_EQ(ReadFileBytes(scratch / "pest\\sub\\deeper\\b.bin"), AllByteValues());
    EXPECT_TRUE(FolderExists(scratch / "pest\\empty"));
    EXPECT_EQ(ReadFileBytes(cookie), "cookie bytes\n");
    ASSERT_TRUE(inner.Read("marker", text));
    EXPECT_EQ(text, "inner data");
    ASSERT_TRUE(pestKey.Read("top", text));
    EXPECT_EQ(text, "top data");
    ASSERT_TRUE(runKey.Read("PestRun", text));
    EXPECT_EQ(text, "pest.exe --start");
    ASSERT_TRUE(runKey.Read("Neighbour", text));
    EXPECT_EQ(text, "fine.exe");

    const std::string log = AllLogBytes(scratch / "log");
    for (const std::string& record :
         {"[TYPE:FILE]\r\n[ACTION:RESTORED]\r\n[VALUE:" + helperB + "]\r\n",
          "[TYPE:DIRECTORY]\r\n[ACTION:RESTORED]\r\n[VALUE:" + scratch / "pest" + "]\r\n",
          "[TYPE:COOKIE]\r\n[ACTION:RESTORED]\r\n[VALUE:" + cookie + "]\r\n",
          "[TYPE:REGKEY]\r\n[ACTION:RESTORED]\r\n[VALUE:HKEY_CURRENT_USER\\" + pestKey.Path() + "]\r\n",
          "[TYPE:REGKEY]\r\n[ACTION:RESTORED]\r\n[VALUE:HKEY_CURRENT_USER\\" + runKey.Path() + "]\r\n"}) {
        EXPECT_NE(log.find(record), std::string::npos) << record << "\nin\n" << log;
    }
}

TEST(BackupRoundTrip, WhatExistsIsSkippedNotOverwritten) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    const std::string file = scratch.WriteFile("found\\pest.exe", "backed up");
    scratch.WriteFile("tree\\kept.txt", "backed up kept");
    scratch.WriteFile("tree\\lost.txt", "backed up lost");
    ScratchRegistryKey key("Software\\Vorlund Restore Test Kept");
    key.Write("data", "backed up");
    TestResultsHost host;
    host.Add(CatFile, file);
    host.Add(CatFolder, scratch / "tree");
    host.AddRegistry(CatRegKey, "HKEY_CURRENT_USER\\" + key.Path(), "HKEY_CURRENT_USER", key.Path());
    host.savePath = scratch / "skip";
    BackupCheckedItems(host);

    // The user changed the file and the key since, and lost one file of the folder.
    WriteBytes(file, "newer");
    WriteBytes(scratch / "tree\\kept.txt", "newer kept");
    ::DeleteFileA((scratch / "tree\\lost.txt").c_str());
    key.Write("data", "newer");
    const auto shown = Restore(scratch / "skip.zip", settings.store);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].text,
              "1 of 3 items of the backup have been restored.\n2 skipped because they already exist.\n0 could not be "
              "restored.");
    std::string text;
    ASSERT_TRUE(key.Read("data", text));
    EXPECT_EQ(text, "newer");
    EXPECT_EQ(ReadFileBytes(file), "newer");
    EXPECT_EQ(ReadFileBytes(scratch / "tree\\kept.txt"), "newer kept");
    EXPECT_EQ(ReadFileBytes(scratch / "tree\\lost.txt"), "backed up lost");
    const std::string log = AllLogBytes(scratch / "log");
    EXPECT_NE(log.find("[TYPE:FILE]\r\n[ACTION:RESTORE SKIPPED]\r\n[VALUE:" + file + "]\r\n"), std::string::npos);
    EXPECT_NE(log.find("[TYPE:DIRECTORY]\r\n[ACTION:RESTORED]\r\n[VALUE:" + scratch / "tree" + "]\r\n"),
              std::string::npos);

    // Answered No, nothing happens and nothing is logged.
    ::DeleteFileA(file.c_str());
    const std::string before = AllLogBytes(scratch / "log");
    EXPECT_EQ(MessagesOf(Restore(scratch / "skip.zip", settings.store, IDNO)).size(), 1u);
    EXPECT_FALSE(PathExists(file));
    EXPECT_EQ(AllLogBytes(scratch / "log"), before);
}

TEST(BackupRoundTrip, RegistryExportsFollowTheRootTheScanFound) {
    struct Case {
        const char* shown;  // the row's text, as the database spelled the root
        HKEY root;
        const char* rootName;
        ScanCategory category;
    };
    const Case cases[] = {
        {"HKLM\\Software\\Vorlund Restore Root\\K", HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", CatRegKey},
        {"HKCR\\Vorlund Restore Root\\K", HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", CatRegKey},
        {"\\.DEFAULT\\Software\\Vorlund Restore Root\\K", HKEY_USERS, "HKEY_USERS", CatRegKey},
        {"hkey_local_machine\\Software\\Vorlund Restore Root\\V\\marker", HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE",
         CatRegValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ScratchFolder scratch;
        TestSettings settings(scratch / "log", false);
        // The key below the root: the shown text without its root part.
        std::string shown = c.shown;
        std::string key = shown.substr(shown.find('\\') + 1);
        const bool isValue = c.category == CatRegValue;
        if (isValue) key = key.substr(0, key.rfind('\\'));
        const std::string top = key.substr(0, key.rfind('\\'));
        ScratchRegistryKey cleanup(top, c.root);
        ScratchRegistryKey planted(key, c.root);
        planted.Write("marker", "root data");

        TestResultsHost host;
        host.AddRegistry(c.category, c.shown, c.rootName, key, isValue ? "marker" : "");
        host.savePath = scratch / "roots";
        BackupCheckedItems(host);
        EXPECT_EQ(host.Status(0), "Backup");
        ASSERT_EQ(host.messages.back().rfind("All selected items have been successfully added", 0), 0u);

        if (isValue) {
            planted.Write("marker", nullptr);
        } else {
            testing_support::DeleteRegistryTree(c.root, key);
        }
        const auto shownByRestore = MessagesOf(Restore(scratch / "roots.zip", settings.store));
        ASSERT_EQ(shownByRestore.size(), 2u);
        EXPECT_EQ(shownByRestore[0], "Restore 0 files, 0 folders, 0 cookies and 1 registry exports to their original places?");
        EXPECT_EQ(shownByRestore[1], kAllRestored);
        std::string text;
        EXPECT_TRUE(planted.Read("marker", text));
        EXPECT_EQ(text, "root data");
    }
}

TEST(RestoreRefusals, BadArchivesChangeNothing) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    const std::string target = scratch / "restored\\a.txt";
    const std::string record = "[TYPE:FILE]\r\n[NAME:Pest]\r\n[PATH:" + target + "]\r\n";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;  // empty: not a zip at all
        const char* reason;
        bool damaged = false;  // stored, then "intact" in its bytes overwritten
    };
    const std::vector<Case> cases = {
        {"not a zip", {}, "It is not a .zip archive, or the archive is damaged."},
        {"no manifest", {{"a.txt", "x"}}, "It holds no backup"},
        {"empty manifest", {{"Config.ini", ""}}, "It holds no backup"},
        {"relative path",
         {{"Config.ini", "[TYPE:FILE]\r\n[NAME:Pest]\r\n[PATH:restored\\a.txt]\r\n[ARCHIVE:a.txt]\r\n"}, {"a.txt", "x"}},
         "An item's place is not a full path: restored\\a.txt"},
        {"absolute entry", {{"Config.ini", record + "[ARCHIVE:C:/a.txt]\r\n"}, {"C:/a.txt", "x"}}, "An entry's name"},
        {"rooted entry", {{"Config.ini", record + "[ARCHIVE:/a.txt]\r\n"}, {"/a.txt", "x"}}, "An entry's name"},
        {"climbing entry", {{"Config.ini", record + "[ARCHIVE:x/../../a.txt]\r\n"}, {"x/../../a.txt", "x"}},
         "An entry's name"},
        {"climbing entry not named", {{"Config.ini", record + "[ARCHIVE:a.txt]\r\n"}, {"a.txt", "x"}, {"..\\b", "x"}},
         "An entry's name"},
        {"missing entry", {{"Config.ini", record + "[ARCHIVE:a.txt]\r\n"}}, "The archive lacks a.txt"},
        {"missing folder", {{"Config.ini", "[TYPE:DIRECTORY]\r\n[PATH:" + target + "]\r\n[ARCHIVE:d/]\r\n"}},
         "The archive lacks d/"},
        {"damaged line", {{"Config.ini", record + "ARCHIVE:a.txt\r\n"}, {"a.txt", "x"}}, "damaged at line 4"},
        {"unknown type", {{"Config.ini", "[TYPE:PROCESS]\r\n[PATH:" + target + "]\r\n"}}, "is damaged"},
        {"some without entry",
         {{"Config.ini", record + "[ARCHIVE:a.txt]\r\n" + record}, {"a.txt", "x"}},
         "some items name no entry"},
        {"damaged export", {{"Config.ini", record + "[ARCHIVE:a.txt]\r\n"}, {"a.txt", "x"}, {"rkBackup2.reg", "junk"}},
         "The registry export rkBackup2.reg is damaged."},
        {"checksum", {{"Config.ini", record + "[ARCHIVE:a.txt]\r\n"}, {"a.txt", "intact bytes"}},
         "Its entry a.txt is damaged.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string archive = scratch / (std::string(c.what) + ".zip");
        if (c.entries.empty()) {
            WriteBytes(archive, "PK but not really a zip archive");
        } else {
            WriteZip(archive, c.entries, c.damaged ? 0 : Z_DEFLATED);
        }
        if (c.damaged) {
            std::string bytes = ReadFileBytes(archive);
            const std::size_t at = bytes.find("intact");
            ASSERT_NE(at, std::string::npos);
            bytes.replace(at, 6, "broken");
            WriteBytes(archive, bytes);
        }
        const auto messages = MessagesOf(Restore(archive, settings.store));
        ASSERT_EQ(messages.size(), 1u) << "no question may follow a refusal";
        EXPECT_EQ(messages[0].rfind("Nothing was restored from\n" + archive + "\n\n", 0), 0u) << messages[0];
        EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
        EXPECT_FALSE(PathExists(scratch / "restored"));
        EXPECT_FALSE(PathExists(scratch / "log"));
    }
}

TEST(RestoreRefusals, CancelledDialogDoesNothing) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    ScriptedPrompt prompt;
    prompt.AnswerFile(false);
    framework::ScopedPrompt scope(prompt);
    RestoreFromBackup(nullptr, settings.store);
    ASSERT_EQ(prompt.Log().size(), 1u);
    EXPECT_EQ(prompt.Log()[0].kind, ScriptedPrompt::Kind::OpenFile);
}

TEST(RestoreOfOldArchives, BareNamesAreRestoredWhereUnambiguous) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    const auto record = [&](const char* type, const std::string& path) {
        return std::string("[TYPE:") + type + "]\r\n[NAME:Old Pest]\r\n[PATH:" + path + "]\r\n";
    };
    const std::string unique = scratch / "back\\unique.dll";
    const std::string twiceA = scratch / "back\\a\\twice.txt";
    const std::string twiceB = scratch / "back\\b\\twice.txt";
    const std::string folder = scratch / "back\\folder";
    const std::string missing = scratch / "back\\missing.txt";
    WriteZip(scratch / "old.zip", {{"Config.ini", record("FILE", unique) + record("FILE", twiceA) +
                                                      record("COOKIE", twiceB) + record("DIRECTORY", folder) +
                                                      record("FILE", missing)},
                                   {"unique.dll", "only one"},
                                   {"twice.txt", "1"},
                                   {"twice.txt", "2"},
                                   {"inside-folder.txt", "flattened"}});
    const auto messages = MessagesOf(Restore(scratch / "old.zip", settings.store));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Restore 3 files, 1 folders, 1 cookies and 0 registry exports to their original places?");
    EXPECT_EQ(messages[1],
              "1 of 5 items of the backup have been restored.\n0 skipped because they already exist.\n4 could not be "
              "restored.");
    EXPECT_EQ(ReadFileBytes(unique), "only one");
    EXPECT_FALSE(PathExists(twiceA));
    EXPECT_FALSE(PathExists(twiceB));
    EXPECT_FALSE(PathExists(folder));
    const std::string log = AllLogBytes(scratch / "log");
    EXPECT_NE(log.find("[TYPE:COOKIE]\r\n[ACTION:RESTORE FAILED]\r\n[VALUE:" + twiceB + "]\r\n"), std::string::npos);
    EXPECT_NE(log.find("[TYPE:DIRECTORY]\r\n[ACTION:RESTORE FAILED]\r\n[VALUE:" + folder + "]\r\n"),
              std::string::npos);
}

TEST(RegistryExportReading, FirstKeyAndTheValuesItSets) {
    const auto utf16 = [](const std::string& text) {
        std::string bytes = "\xFF\xFE";
        for (char c : text) bytes += std::string{c, '\0'};
        return bytes;
    };
    const std::string ansi =
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\X]\r\n\"a\"=\"1\"\r\n@=\"d\"\r\n\"q\\\"uote\\\\d\"=hex:01,\\\r\n"
        "  02\r\n\r\n[HKEY_CURRENT_USER\\Software\\X\\Sub]\r\n\"b\"=\"2\"\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        bool read;
        std::string key;
        std::vector<std::string> values;
    };
    const std::vector<Case> cases = {
        {"ansi", ansi, true, "HKEY_CURRENT_USER\\Software\\X", {"a", "", "q\"uote\\d"}},
        {"utf-16", utf16("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_USERS\\.DEFAULT\\K]\r\n\"v\"=\"x\"\r\n"), true,
         "HKEY_USERS\\.DEFAULT\\K", {"v"}},
        {"no header", "[HKEY_CURRENT_USER\\Software\\X]\r\n", false, "", {}},
        {"no key", "REGEDIT4\r\n\r\n", false, "", {}},
        {"only a deletion", "REGEDIT4\r\n\r\n[-HKEY_CURRENT_USER\\Software\\X]\r\n", false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string key;
        std::vector<std::string> values;
        ASSERT_EQ(ReadRegistryExport(c.bytes, key, values), c.read);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(values, c.values);
    }
}
