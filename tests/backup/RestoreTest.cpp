// Backups that give everything back: real files, folders, cookies and
// registry keys are backed up, removed by the real removal and restored from
// the archive. Restore takes nothing from an archive this program did not
// make on this account, and even from its own archives writes only where
// removal could have acted: crafted archives end with nothing changed.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "backup/ArchiveKit.h"
#include "backup/Backup.h"
#include "backup/BackupContents.h"
#include "backup/BackupOrigin.h"
#include "backup/PlacedFile.h"
#include "backup/RegExportReader.h"
#include "backup/Restore.h"
#include "backup/ZipArchiveReader.h"
#include "framework/Prompt.h"
#include "platform/FolderTools.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "removal/Removal.h"
#include "support/ChildProcess.h"
#include "support/ResultsTestHost.h"
#include "support/ResultsTestSettings.h"
#include "support/Scratch.h"
#include "support/ScratchCookies.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedPrompt.h"

using archive_kit::Record;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;
using testing_support::ScratchRegistryKey;
using testing_support::ScriptedPrompt;

namespace {

const char kAllRestored[] = "All items of the backup have been restored to their original places.";
const char kNotOurs[] = "It was not made by this program on this Windows account";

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

// Runs the restore command with the open dialog answered `archive` and the
// question answered `answer`; returns everything the prompt showed.
std::vector<ScriptedPrompt::Shown> Restore(const std::string& archive, const CSettingsStore& settings,
                                           int answer = IDYES, HWND owner = nullptr) {
    ScriptedPrompt prompt;
    prompt.AnswerFile(true, archive);
    prompt.AnswerMessage(answer);
    framework::ScopedPrompt scope(prompt);
    RestoreFromBackup(owner, settings);
    return prompt.Log();
}

std::vector<std::string> MessagesOf(const std::vector<ScriptedPrompt::Shown>& shown) {
    std::vector<std::string> texts;
    for (const auto& item : shown) {
        if (item.kind == ScriptedPrompt::Kind::MessageBox) texts.push_back(item.text);
    }
    return texts;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Every file and folder below `folder`, as relative paths (folders end with "\\").
std::vector<std::string> TreeOf(const std::string& folder, const std::string& prefix = std::string()) {
    std::vector<std::string> found;
    WIN32_FIND_DATAA data;
    HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return found;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            found.push_back(prefix + name + "\\");
            for (const std::string& inner : TreeOf(folder + "\\" + name, prefix + name + "\\")) found.push_back(inner);
        } else {
            found.push_back(prefix + name);
        }
    } while (::FindNextFileA(find, &data));
    ::FindClose(find);
    return found;
}

// Folders with links on drive C:, made by tests/backup/fixture.sh.
std::string Fixtures() { return "C:\\vorlund-backup-fixtures"; }

// The origin tag of an archive, to be put into another one.
std::string TagOf(const std::string& archive) {
    CZipArchiveReader zip;
    std::string tag;
    if (zip.Open(archive)) zip.Read(zip.Find(kOriginTagName), 1 << 20, tag);
    return tag;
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
    BackupCheckedItems(host, settings.store);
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
    // Changed since the backup: a value row gives back its own value only.
    runKey.Write("Neighbour", "changed.exe");
    // The copies went into the archive; none lies unpacked in the work folder.
    EXPECT_TRUE(FolderExists(BackupWorkFolder()));
    EXPECT_TRUE(TreeOf(BackupWorkFolder()).empty());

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
    EXPECT_EQ(text, "changed.exe");

    const std::string log = AllLogBytes(scratch / "log");
    for (const std::string& record :
         {"[TYPE:FILE]\r\n[ACTION:RESTORED]\r\n[VALUE:" + helperB + "]\r\n",
          "[TYPE:DIRECTORY]\r\n[ACTION:RESTORED]\r\n[VALUE:" + scratch / "pest" + "]\r\n",
          "[TYPE:COOKIE]\r\n[ACTION:RESTORED]\r\n[VALUE:" + cookie + "]\r\n",
          "[TYPE:REGKEY]\r\n[ACTION:RESTORED]\r\n[VALUE:HKEY_CURRENT_USER\\" + pestKey.Path() + "]\r\n",
          "[TYPE:REGKEY]\r\n[ACTION:RESTORED]\r\n[VALUE:HKEY_CURRENT_USER\\" + runKey.Path() + "\\PestRun]\r\n"}) {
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
    BackupCheckedItems(host, settings.store);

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
        BackupCheckedItems(host, settings.store);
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

// ---- archives this program did not make on this account -------------------------------------

TEST(RestoreRefusals, ArchivesNotMadeHereOnThisAccountChangeNothing) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    const std::string secret = archive_kit::SecretOf(settings.store.registryKey);
    ScratchRegistryKey otherAccount("SOFTWARE\\Vorlund Restore Test Other Account");
    const std::string otherSecret = archive_kit::SecretOf(otherAccount.Path());
    ASSERT_NE(secret, otherSecret);

    const std::string target = scratch / "restored\\a.txt";
    const std::string manifest = Record("FILE", target, "a.txt");
    const archive_kit::Entries entries = {{"Config.ini", manifest}, {"a.txt", "pest bytes"}};
    // A genuine archive, to be edited below.
    const std::string genuine = scratch / "genuine.zip";
    archive_kit::WriteTaggedZip(genuine, entries, secret);

    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    const std::string otherPlace = scratch / "elsewhere\\a.txt";
    const std::vector<Case> cases = {
        {"not a zip", [](const std::string& path) { WriteBytes(path, "PK but not really a zip archive"); },
         "It is not a .zip archive, or the archive is damaged."},
        {"no tag (as archives made before tags)",
         [&](const std::string& path) { archive_kit::WriteZip(path, entries); }, kNotOurs},
        {"made on another account",
         [&](const std::string& path) { archive_kit::WriteTaggedZip(path, entries, otherSecret); }, kNotOurs},
        {"manifest edited afterwards",
         [&](const std::string& path) {
             archive_kit::WriteZip(
                 path,
                 {{"Config.ini", Record("FILE", otherPlace, "a.txt")}, entries[1], {kOriginTagName, TagOf(genuine)}});
         },
         kNotOurs},
        {"the genuine entries and tag, copied as they are",
         [&](const std::string& path) {
             // Control: the same bytes repacked pass, so the edits below are what fails.
             archive_kit::WriteZip(path, {entries[0], entries[1], {kOriginTagName, TagOf(genuine)}});
         },
         nullptr},
        {"entry added afterwards",
         [&](const std::string& path) {
             archive_kit::WriteZip(path, {entries[0], entries[1], {"b.txt", "more"}, {kOriginTagName, TagOf(genuine)}});
         },
         kNotOurs},
        {"entry left out afterwards",
         [&](const std::string& path) {
             archive_kit::WriteZip(path, {entries[0], {kOriginTagName, TagOf(genuine)}});
         },
         kNotOurs},
        {"tag twice",
         [&](const std::string& path) {
             archive_kit::WriteZip(
                 path, {entries[0], entries[1], {kOriginTagName, TagOf(genuine)}, {kOriginTagName, TagOf(genuine)}});
         },
         kNotOurs},
        {"manifest too large to be read",
         [&](const std::string& path) {
             archive_kit::WriteTaggedZip(path, {{"Config.ini", manifest + std::string(17 << 20, ' ')}, entries[1]},
                                         secret);
         },
         "is larger than 16 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string archive = scratch / (std::string(c.what) + ".zip");
        c.make(archive);
        const auto messages = MessagesOf(Restore(archive, settings.store, IDNO));
        if (c.reason == nullptr) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0],
                      "Restore 1 files, 0 folders, 0 cookies and 0 registry exports to their original places?");
            continue;
        }
        ASSERT_EQ(messages.size(), 1u) << "no question may follow a refusal";
        EXPECT_TRUE(StartsWith(messages[0], "Nothing was restored from\n" + archive + "\n\n")) << messages[0];
        EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
        EXPECT_FALSE(PathExists(scratch / "restored"));
        EXPECT_FALSE(PathExists(scratch / "elsewhere"));
        EXPECT_FALSE(PathExists(scratch / "log"));
    }

    // The genuine archive itself restores; on an account without a secret it is foreign.
    EXPECT_EQ(MessagesOf(Restore(genuine, settings.store)).back(), kAllRestored);
    EXPECT_EQ(ReadFileBytes(target), "pest bytes");
    ASSERT_TRUE(::DeleteFileA(target.c_str()));
    TestSettings fresh(scratch / "log");  // the same key, made anew: no secret
    const auto messages = MessagesOf(Restore(genuine, fresh.store));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(kNotOurs), std::string::npos);
    EXPECT_FALSE(PathExists(target));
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

// ---- genuine archives naming places restore may not write ------------------------------------

TEST(RestorePlaces, RecordsNamingBadPlacesFailAloneAndWriteNothing) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    const std::string secret = archive_kit::SecretOf(settings.store.registryKey);
    const std::string s = scratch.Path();
    scratch.WriteFile("afile.txt", "a file, not a folder");
    testing_support::MakeFolders(scratch / "Long Folder Name Of Restore");
    char shortName[MAX_PATH] = "";
    ::GetShortPathNameA((scratch / "Long Folder Name Of Restore").c_str(), shortName, sizeof(shortName));
    char windows[MAX_PATH] = "";
    ::GetWindowsDirectoryA(windows, sizeof(windows));

    struct Case {
        const char* type;
        std::string path;
        const char* reason;  // shown in the question
    };
    std::vector<Case> cases = {
        {"FILE", "\\\\vorlund-test-host\\share\\x.txt", "not a full path on a drive"},
        {"FILE", "\\\\?\\" + s + "\\x1.txt", "not a full path on a drive"},
        {"FILE", "\\\\.\\" + s + "\\x2.txt", "not a full path on a drive"},
        {"FILE", "x3.txt", "not a full path on a drive"},
        {"FILE", s.substr(0, 2) + "x4.txt", "not a full path on a drive"},
        {"FILE", s + "\\x5.txt:stream", "character no plain path has"},
        {"FILE", s + "/x6.txt", "character no plain path has"},
        {"FILE", s + "\\sub\\..\\x7.txt", "empty, . or .. part"},
        {"FILE", s + "\\.\\x8.txt", "empty, . or .. part"},
        {"FILE", s + "\\\\x9.txt", "empty, . or .. part"},
        {"FILE", s + "\\x10.txt.", "ends in a dot or a blank"},
        {"FILE", s + "\\x11.txt ", "ends in a dot or a blank"},
        {"FILE", s + "\\nul.txt", "device name"},
        {"COOKIE", s + "\\con", "device name"},
        {"FILE", "Q:\\vorlund-restore-x12.txt", "not on a local fixed drive"},
        {"FILE", s + "\\afile.txt\\x13.txt", "a file stands where the folder"},
        {"FILE", std::string(shortName) + "\\x14.txt", "leads elsewhere than its name says"},
        {"FILE", platform::GetModuleFolder(true), "the program's own file"},
        {"FILE", settings.store.databasePath, "the program's own file"},
        {"FILE", BackupWorkFolder() + "\\x15.txt", "the program's work folder"},
        {"DIRECTORY", windows, "protected folder"},
        {"DIRECTORY", BackupWorkFolder(), "the program's work folder"},
        {"DIRECTORY", s.substr(0, 3), "not a full path on a drive"},
        {"FILE", s + "\\" + std::string(MAX_PATH, 'x'), "too long"},
    };
    if (PathExists(Fixtures() + "\\backup\\found\\link")) {
        cases.push_back({"FILE", Fixtures() + "\\backup\\found\\link\\planted.txt", "is a link"});
        cases.push_back({"DIRECTORY", Fixtures() + "\\backup\\found\\link", "is a link"});
    } else {
        ADD_FAILURE() << "the fixture trees are made by tests/backup/fixture.sh (run by ctest)";
    }
    ASSERT_NE(std::string(shortName), scratch / "Long Folder Name Of Restore") << "no short names here";

    std::string manifest;
    archive_kit::Entries entries;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string entry =
            std::string("e") + std::to_string(i) + (cases[i].type == std::string("DIRECTORY") ? "/" : "");
        manifest += Record(cases[i].type, cases[i].path, entry);
        entries.push_back({cases[i].type == std::string("DIRECTORY") ? entry + "planted.txt" : entry, "planted"});
    }
    const std::string good = scratch / "good\\kept.txt";
    manifest += Record("FILE", good, "good.txt");
    entries.push_back({"good.txt", "good bytes"});
    entries.insert(entries.begin(), {"Config.ini", manifest});
    const std::string archive = scratch / "places.zip";
    archive_kit::WriteTaggedZip(archive, entries, secret);
    const auto before = TreeOf(s);
    const std::string precious = ReadFileBytes(Fixtures() + "\\precious\\keep.txt");

    const auto messages = MessagesOf(Restore(archive, settings.store));
    ASSERT_EQ(messages.size(), 2u);
    const std::string& question = messages[0];
    const auto count = [&](const char* type) {
        return static_cast<int>(
            std::count_if(cases.begin(), cases.end(), [&](const Case& c) { return c.type == std::string(type); }));
    };
    EXPECT_TRUE(StartsWith(question, platform::Format("Restore %d files, %d folders, %d cookies and 0 registry exports",
                                                      count("FILE") + 1, count("DIRECTORY"), count("COOKIE"))))
        << question;
    EXPECT_NE(question.find(platform::Format("%d of them can't go back to their place and will be left out:",
                                             static_cast<int>(cases.size()))),
              std::string::npos)
        << question;
    EXPECT_EQ(messages[1], platform::Format("1 of %d items of the backup have been restored.\n0 skipped because they "
                                            "already exist.\n%d could not be restored.",
                                            static_cast<int>(cases.size()) + 1, static_cast<int>(cases.size())));
    EXPECT_EQ(ReadFileBytes(good), "good bytes");
    ASSERT_TRUE(::DeleteFileA(good.c_str()) && ::RemoveDirectoryA((scratch / "good").c_str()));
    ::DeleteFileA((scratch / "log").c_str());
    testing_support::RemoveTree(scratch / "log");
    ::RemoveDirectoryA((scratch / "log").c_str());
    EXPECT_EQ(TreeOf(s), before) << "nothing written for a refused record";
    EXPECT_EQ(TreeOf(BackupWorkFolder()), std::vector<std::string>{});
    EXPECT_EQ(ReadFileBytes(Fixtures() + "\\precious\\keep.txt"), precious);
    EXPECT_FALSE(PathExists(Fixtures() + "\\precious\\planted.txt"));

    // Each case's reason: asked one at a time, so each shows in the question.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string one = scratch / "one.zip";
        const bool folder = c.type == std::string("DIRECTORY");
        archive_kit::WriteTaggedZip(
            one,
            {{"Config.ini", Record(c.type, c.path, folder ? "d/" : "f")}, {folder ? "d/planted.txt" : "f", "planted"}},
            secret);
        const auto shown = MessagesOf(Restore(one, settings.store, IDNO));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find(c.reason), std::string::npos) << shown[0];
    }
}

// ---- genuine archives whose exports overstep their record ------------------------------------

TEST(RestoreRegistry, ExportsThatOverstepTheirRecordFailAndWriteNothing) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    const std::string secret = archive_kit::SecretOf(settings.store.registryKey);
    ScratchRegistryKey crafted("Software\\Vorlund Restore Crafted");
    ScratchRegistryKey sibling("Software\\Vorlund Restore Crafted Sibling");
    ScratchRegistryKey victim("Software\\Vorlund Restore Victim");
    victim.Write("kept", "victim data");
    const std::string key = "HKEY_CURRENT_USER\\" + crafted.Path();
    const std::string run = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n";
    const std::string own = "[" + key + "]\r\n\"v\"=\"restored\"\r\n";

    struct Case {
        const char* what;
        const char* type;  // REGKEY or REGVALUE
        std::string path;
        std::string exportBytes;
        bool restored;  // the record's own key or value came back
    };
    const std::vector<Case> cases = {
        {"section outside the key", "REGKEY", key,
         archive_kit::Utf16Export(header + own + "\r\n[" + run + "]\r\n\"VorlundEvil\"=\"evil.exe\"\r\n"), false},
        {"a sibling with the key's name as prefix", "REGKEY", key,
         archive_kit::Utf16Export(header + own + "\r\n[" + key + " Sibling]\r\n\"x\"=\"y\"\r\n"), false},
        {"key deletion", "REGKEY", key,
         archive_kit::Utf16Export(header + own + "\r\n[-HKEY_CURRENT_USER\\" + victim.Path() + "]\r\n"), false},
        {"key deletion of its own subkey", "REGKEY", key,
         archive_kit::Utf16Export(header + own + "\r\n[-" + key + "\\Sub]\r\n"), false},
        {"value deletion", "REGKEY", key, archive_kit::Utf16Export(header + own + "\"kept\"=-\r\n"), false},
        {"empty part", "REGKEY", key, archive_kit::Utf16Export(header + own + "\r\n[" + key + "\\\\x]\r\n"), false},
        {"not UTF-16", "REGKEY", key, "REGEDIT4\r\n\r\n" + own, false},
        {"protected key", "REGKEY", run,
         archive_kit::Utf16Export(header + "[" + run + "]\r\n\"VorlundEvil\"=\"e\"\r\n"), false},
        {"unknown root", "REGKEY", "HKCU\\" + crafted.Path(), archive_kit::Utf16Export(header + own), false},
        {"value's export outside its key", "REGVALUE", key,
         archive_kit::Utf16Export(header + own + "\r\n[" + run + "]\r\n\"VorlundEvil\"=\"evil.exe\"\r\n"), false},
        {"value's export lacks it", "REGVALUE", key,
         archive_kit::Utf16Export(header + "[" + key + "]\r\n\"other\"=\"x\"\r\n"), false},
        {"export too large", "REGKEY", key,
         archive_kit::Utf16Export(header + own + ";" + std::string(9 << 20, ' ') + "\r\n"), false},
        {"a value's export gives back only that value", "REGVALUE", key,
         archive_kit::Utf16Export(header + own + "\"w\"=\"not named\"\r\n\r\n[" + key + "\\Sub]\r\n\"s\"=\"x\"\r\n"),
         true},
        {"a key's export gives back its tree", "REGKEY", key,
         archive_kit::Utf16Export(header + own + "\"d\"=dword:0000002a\r\n\r\n[" + key +
                                  "\\Sub]\r\n\"s\"=hex:01,02,\\\r\n  03\r\n"),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::DeleteRegistryTree(HKEY_CURRENT_USER, crafted.Path());
        const bool isValue = std::string(c.type) == "REGVALUE";
        const std::string entry = isValue ? "rvBackup1.reg" : "rkBackup1.reg";
        const std::string archive = scratch / "registry.zip";
        archive_kit::WriteTaggedZip(
            archive, {{"Config.ini", Record(c.type, c.path, entry, isValue ? "v" : "")}, {entry, c.exportBytes}},
            secret);
        const auto messages = MessagesOf(Restore(archive, settings.store));
        ASSERT_EQ(messages.size(), 2u) << (messages.empty() ? "" : messages[0]);
        EXPECT_EQ(messages[1], c.restored ? kAllRestored
                                          : "0 of 1 items of the backup have been restored.\n0 skipped because they "
                                            "already exist.\n1 could not be restored.");
        std::string text;
        EXPECT_FALSE(testing_support::ValuePresent(HKEY_CURRENT_USER,
                                                   "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "VorlundEvil"));
        EXPECT_FALSE(sibling.Exists());
        EXPECT_TRUE(victim.Read("kept", text));
        EXPECT_EQ(crafted.Exists(), c.restored);
        if (!c.restored) continue;
        EXPECT_TRUE(crafted.Read("v", text));
        EXPECT_EQ(text, "restored");
        EXPECT_FALSE(crafted.Read("w", text)) << "only the value the record names";
        EXPECT_EQ(testing_support::KeyPresent(HKEY_CURRENT_USER, crafted.Path() + "\\Sub"), !isValue);
    }
    // The tree's typed values came back as they were exported.
    HKEY sub = nullptr;
    ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, (crafted.Path() + "\\Sub").c_str(), 0, KEY_READ, &sub), ERROR_SUCCESS);
    BYTE data[8] = {};
    DWORD size = sizeof(data), type = 0;
    EXPECT_EQ(::RegQueryValueExA(sub, "s", nullptr, &type, data, &size), ERROR_SUCCESS);
    ::RegCloseKey(sub);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), std::string("\x01\x02\x03", 3));
}

TEST(RestoreRegistry, AValueIsRestoredOnlyWhileItIsAbsent) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    const std::string secret = archive_kit::SecretOf(settings.store.registryKey);
    ScratchRegistryKey key("Software\\Vorlund Restore Value");
    key.Write("v", "newer");
    const std::string full = "HKEY_CURRENT_USER\\" + key.Path();
    const std::string archive = scratch / "value.zip";
    archive_kit::WriteTaggedZip(
        archive,
        {{"Config.ini", Record("REGVALUE", full, "rvBackup3.reg", "v")},
         {"rvBackup3.reg", archive_kit::Utf16Export("Windows Registry Editor Version 5.00\r\n\r\n[" + full +
                                                    "]\r\n\"v\"=\"backed up\"\r\n")}},
        secret);
    auto messages = MessagesOf(Restore(archive, settings.store));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1],
              "0 of 1 items of the backup have been restored.\n1 skipped because they already exist.\n0 "
              "could not be restored.");
    std::string text;
    ASSERT_TRUE(key.Read("v", text));
    EXPECT_EQ(text, "newer");

    key.Write("v", nullptr);
    EXPECT_EQ(MessagesOf(Restore(archive, settings.store)).back(), kAllRestored);
    ASSERT_TRUE(key.Read("v", text));
    EXPECT_EQ(text, "backed up");
}

// ---- entries that lie about their bytes -------------------------------------------------------

namespace {

// `bytes` with its last four bytes set so that its CRC-32 is `crc`.
std::string WithCrc(std::string bytes, uint32_t crc) {
    // The CRC is affine in the message bits: solve for the last 32 bits.
    const std::size_t at = bytes.size() - 4;
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = 0;
    const uint32_t base = archive_kit::Crc32(bytes);
    std::vector<std::pair<uint32_t, uint32_t>> rows;  // (effect on the CRC, bits set)
    for (int bit = 0; bit < 32; ++bit) {
        std::string flipped = bytes;
        flipped[at + static_cast<std::size_t>(bit / 8)] = static_cast<char>(1 << (bit % 8));
        rows.push_back({archive_kit::Crc32(flipped) ^ base, 1u << bit});
    }
    uint32_t want = crc ^ base, chosen = 0;
    for (int high = 31; high >= 0; --high) {
        auto pivot = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return (row.first >> high) & 1; });
        if (pivot == rows.end()) continue;
        const auto pivotRow = *pivot;
        rows.erase(pivot);
        for (auto& row : rows) {
            if ((row.first >> high) & 1) row = {row.first ^ pivotRow.first, row.second ^ pivotRow.second};
        }
        if ((want >> high) & 1) {
            want ^= pivotRow.first;
            chosen ^= pivotRow.second;
        }
    }
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((chosen >> (8 * i)) & 0xFF);
    return bytes;
}

archive_kit::RawEntry Honest(const std::string& name, const std::string& bytes) {
    return {name, archive_kit::Deflate(bytes), bytes.size(), archive_kit::Crc32(bytes), bytes};
}

}  // namespace

TEST(RestoreEntries, EntriesThatLieAboutTheirBytesWriteNothingUnderTheirName) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    const std::string secret = archive_kit::SecretOf(settings.store.registryKey);
    const std::string original = "the genuine bytes of a found program, 48 long..";
    std::string forged = "evil bytes of the same length, its CRC made to fit";
    forged.resize(original.size(), '!');
    forged = WithCrc(forged, archive_kit::Crc32(original));
    ASSERT_EQ(forged.size(), original.size());
    ASSERT_EQ(archive_kit::Crc32(forged), archive_kit::Crc32(original));
    const std::string intended(100, 'x');

    struct Case {
        const char* what;
        archive_kit::RawEntry entry;
        bool restored;
        std::size_t writtenSize;
    };
    const std::vector<Case> cases = {
        {"edited keeping size and CRC-32",
         {"f", archive_kit::Deflate(forged), original.size(), archive_kit::Crc32(original), original},
         false,
         0},
        {"shorter than declared",
         {"f", archive_kit::Deflate(intended.substr(0, 50)), intended.size(), archive_kit::Crc32(intended), intended},
         false,
         0},
        {"checksum wrong",
         {"f", archive_kit::Deflate(forged), forged.size(), archive_kit::Crc32(forged) ^ 1, forged},
         false,
         0},
        {"inflates far past its declared size",
         {"f", archive_kit::Deflate(std::string(64 << 20, '\0')), 1000, archive_kit::Crc32(std::string(1000, '\0')),
          std::string(1000, '\0')},
         true,
         1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = scratch / "out\\program.exe";
        const std::string manifest = Record("FILE", target, "f");
        const std::string archive = scratch / "lying.zip";
        archive_kit::WriteTaggedRawZip(archive, {Honest("Config.ini", manifest), c.entry}, secret);
        const auto messages = MessagesOf(Restore(archive, settings.store));
        ASSERT_EQ(messages.size(), 2u) << messages[0];
        EXPECT_EQ(messages[1], c.restored ? kAllRestored
                                          : "0 of 1 items of the backup have been restored.\n0 skipped because they "
                                            "already exist.\n1 could not be restored.");
        EXPECT_EQ(PathExists(target), c.restored);
        if (c.restored) {
            EXPECT_EQ(ReadFileBytes(target).size(), c.writtenSize);
        }
        // No temporary file is left beside it either.
        EXPECT_EQ(TreeOf(scratch / "out"),
                  c.restored ? std::vector<std::string>{"program.exe"} : std::vector<std::string>{});
        testing_support::RemoveTree(scratch / "out");
        ::RemoveDirectoryA((scratch / "out").c_str());
    }
}

TEST(RestoreEntries, WhatDoesNotFitTheDriveIsRefusedBeforeAnythingChanges) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    const std::string secret = archive_kit::SecretOf(settings.store.registryKey);
    const std::string small = scratch / "out\\small.txt";
    const std::string huge = scratch / "out\\huge.bin";
    const std::string archive = scratch / "huge.zip";
    const uint64_t petabyte = 1ull << 50;
    archive_kit::WriteTaggedRawZip(
        archive,
        {Honest("Config.ini", Record("FILE", small, "small.txt") + Record("FILE", huge, "huge.bin")),
         Honest("small.txt", "small"),
         {"huge.bin", archive_kit::Deflate("x"), petabyte, 0, std::string()}},
        secret);
    const auto messages = MessagesOf(Restore(archive, settings.store));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(platform::Format("It needs %llu MB on drive %c:, which has only", (petabyte >> 20) + 1,
                                                static_cast<char>(::toupper(scratch.Path()[0])))),
              std::string::npos)
        << messages[0];
    EXPECT_FALSE(PathExists(scratch / "out"));
}

// ---- whole files only ------------------------------------------------------------------------

namespace {

// In the child: dies right before the move, as a power loss would.
void DieBeforeTheMove(const std::string& temporary, const std::string&) {
    char report[MAX_PATH] = "";
    ::GetEnvironmentVariableA("VORLUND_TEST_KILL_REPORT", report, sizeof(report));
    WriteBytes(report, temporary);
    ::TerminateProcess(::GetCurrentProcess(), 77);
}

}  // namespace

// Run only as the child of the test below.
TEST(RestoreKilledChild, DISABLED_RestoresUntilTheMoveAndDies) {
    char archive[MAX_PATH] = "";
    ASSERT_NE(::GetEnvironmentVariableA("VORLUND_TEST_KILL_ARCHIVE", archive, sizeof(archive)), 0u);
    CSettingsStore store("Vorlund Removal Test", "pests03-22-04.db");
    store.keepLog = false;
    store.startWithWindows = false;
    CPlacedFile::SetBeforeMoveHook(&DieBeforeTheMove);
    Restore(archive, store);
    CPlacedFile::SetBeforeMoveHook(nullptr);
    FAIL() << "the restore ended without moving a file";
}

TEST(RestoreAtomic, AKillBetweenWriteAndMoveLeavesNoFileUnderTheName) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    const std::string secret = archive_kit::SecretOf(settings.store.registryKey);
    const std::string target = scratch / "out\\whole.bin";
    const std::string bytes = AllByteValues() + std::string(1 << 20, 'z');
    archive_kit::WriteTaggedZip(scratch / "kill.zip",
                                {{"Config.ini", Record("FILE", target, "whole.bin")}, {"whole.bin", bytes}}, secret);
    testing_support::ScopedEnvironment archive("VORLUND_TEST_KILL_ARCHIVE", (scratch / "kill.zip").c_str());
    testing_support::ScopedEnvironment report("VORLUND_TEST_KILL_REPORT", (scratch / "report.txt").c_str());
    char self[MAX_PATH] = "";
    ::GetModuleFileNameA(nullptr, self, sizeof(self));
    const auto result = testing_support::RunChild(
        std::string("\"") + self + "\" --gtest_also_run_disabled_tests --gtest_filter=RestoreKilledChild.*");
    ASSERT_EQ(result.exitCode, 77u) << result.output;
    EXPECT_FALSE(PathExists(target)) << "no file under the real name";
    const std::string temporary = ReadFileBytes(scratch / "report.txt");
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(temporary.rfind(scratch / "out\\vor", 0), 0u) << temporary << ": beside its place";
    EXPECT_EQ(ReadFileBytes(temporary), bytes) << "written whole before the move";
}

// ---- the window keeps going ------------------------------------------------------------------

namespace {

constexpr UINT kProbeMessage = WM_APP + 7;
int probesHandled = 0;
bool ownerDisabledAtProbe = false;

LRESULT CALLBACK ProbeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kProbeMessage) {
        ++probesHandled;
        ownerDisabledAtProbe = !::IsWindowEnabled(window);
        return 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

TEST(RestoreWindow, TheOwnerKeepsHandlingMessagesWhileTheArchiveIsCheckedAndRestored) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    const std::string secret = archive_kit::SecretOf(settings.store.registryKey);
    const std::string target = scratch / "out\\big.bin";
    archive_kit::WriteTaggedZip(
        scratch / "big.zip",
        {{"Config.ini", Record("FILE", target, "big.bin")}, {"big.bin", std::string(8 << 20, 'b')}}, secret);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &ProbeWindowProc;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "VorlundRestoreProbe";
    ::RegisterClassA(&windowClass);
    const HWND owner = ::CreateWindowExA(0, "VorlundRestoreProbe", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                         nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    probesHandled = 0;
    // The scripted prompt handles no messages: only the restore's own waiting can.
    ::PostMessageA(owner, kProbeMessage, 0, 0);
    ScriptedPrompt prompt;
    prompt.AnswerFile(true, scratch / "big.zip");
    prompt.AnswerMessage(IDYES);
    {
        framework::ScopedPrompt scope(prompt);
        RestoreFromBackup(owner, settings.store);
    }
    EXPECT_EQ(probesHandled, 1);
    EXPECT_TRUE(ownerDisabledAtProbe) << "the user starts nothing else meanwhile";
    EXPECT_TRUE(::IsWindowEnabled(owner));
    EXPECT_EQ(MessagesOf(prompt.Log()).back(), kAllRestored);
    EXPECT_EQ(ReadFileBytes(target).size(), 8u << 20);
    ::DestroyWindow(owner);
}

// ---- archives past 4 GiB ---------------------------------------------------------------------

TEST(RestoreZip64, EntriesBeyondFourGigabytesAreFoundAndRestored) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    const std::string secret = archive_kit::SecretOf(settings.store.registryKey);
    const std::string target = scratch / "out\\late.txt";
    const std::string archive = scratch / "zip64.zip";
    // A filler of 4.25 GiB (a hole on disk) puts every later entry past 4 GiB.
    archive_kit::WriteTaggedRawZip(
        archive, {Honest("Config.ini", Record("FILE", target, "late.txt")), Honest("late.txt", "late bytes")}, secret,
        (4ull << 30) + (1ull << 28));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(::GetFileAttributesExA(archive.c_str(), GetFileExInfoStandard, &data));
    ASSERT_GT((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow, 4ull << 30);
    const auto messages = MessagesOf(Restore(archive, settings.store));
    ASSERT_EQ(messages.size(), 2u) << messages[0];
    EXPECT_EQ(messages[1], kAllRestored);
    EXPECT_EQ(ReadFileBytes(target), "late bytes");
}

// ---- the readers ------------------------------------------------------------------------------

TEST(ManifestReading, RecordsReadBackAsComposedAndBadFormsAreRefused) {
    CBackupItem named;
    named.category = CatRegValue;
    named.name = "Two\r\nlines, 100% [odd]";
    named.path = "HKEY_CURRENT_USER\\Software\\X";
    named.valueName = "with\nbreak";
    named.entry = "rvBackup12.reg";
    CBackupItem plain;
    plain.category = CatFolder;
    plain.name = "Plain 100% [name]";
    plain.path = "C:\\pest";
    plain.entry = "pest/";
    EXPECT_EQ(ComposeManifestRecord(plain),
              "[TYPE:DIRECTORY]\r\n[NAME:Plain 100% [name]]\r\n[PATH:C:\\pest]\r\n[ARCHIVE:pest/]\r\n");
    CBackupContents contents;
    std::string problem;
    ASSERT_TRUE(ParseBackupManifest(ComposeManifestRecord(named) + ComposeManifestRecord(plain), contents, problem))
        << problem;
    ASSERT_EQ(contents.items.size(), 2u);
    EXPECT_EQ(contents.items[0].name, named.name);
    EXPECT_EQ(contents.items[0].valueName, named.valueName);
    EXPECT_EQ(contents.items[1].name, plain.name);
    EXPECT_EQ(contents.exports, 1);
    EXPECT_EQ(contents.folders, 1);

    const std::string record = "[TYPE:FILE]\r\n[NAME:P]\r\n[PATH:C:\\a.txt]\r\n";
    for (const std::string& bad : {
             record,                                             // no entry
             record + "[ARCHIVE:a.txt]\r\n[ARCHIVE:b.txt]\r\n",  // a field twice
             record + "ARCHIVE:a.txt\r\n",                       // not a field
             record + "[ARCHIVE:../a.txt]\r\n",                  // climbs out
             record + "[ARCHIVE:C:/a.txt]\r\n",                  // a drive
             record + "[VALUE:v]\r\n[ARCHIVE:a.txt]\r\n",        // a value for a file
             std::string("[TYPE:PROCESS]\r\n[PATH:C:\\a.exe]\r\n[ARCHIVE:a]\r\n"),
             std::string("[TYPE:REGVALUE]\r\n[PATH:HKEY_USERS\\x]\r\n[ARCHIVE:rvBackup1.reg]\r\n"),  // no value name
             std::string("[TYPE:REGKEY]\r\n[PATH:HKEY_USERS\\x]\r\n[ARCHIVE:rvBackup1.reg]\r\n"),    // a value's export
             std::string("[TYPE:FILE]\r\n[NAME*:bad%2]\r\n[PATH:C:\\a]\r\n[ARCHIVE:a]\r\n"),
         }) {
        EXPECT_FALSE(ParseBackupManifest(bad, contents, problem)) << bad;
    }
}

TEST(RegExportReading, ReadsWhatTheRegistryEditorWritesAndNothingElse) {
    const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n";
    RegExport contents;
    std::string problem;
    ASSERT_TRUE(ReadRegExport(archive_kit::Utf16Export(header + "[HKEY_CURRENT_USER\\Software\\X]\r\n"
                                                                "@=\"def\"\r\n"
                                                                "\"q\\\"uo\\\\te=]x\"=\"a\\\"b\\\\c\\nd\\re\tf\"\r\n"
                                                                "\"dw\"=dword:12345678\r\n"
                                                                "\"bin\"=hex:00,01,\\\r\n  02,ff\r\n"
                                                                "\"none\"=hex(0):\r\n"
                                                                "\"odd\"=hex(12345):0a\r\n"
                                                                "\"gone\"=-\r\n"
                                                                "; a comment\r\n\r\n"
                                                                "[-HKEY_CURRENT_USER\\Software\\X\\we]ird[]\r\n"),
                              contents, problem))
        << problem;
    ASSERT_EQ(contents.sections.size(), 2u);
    EXPECT_EQ(contents.sections[0].key, u"HKEY_CURRENT_USER\\Software\\X");
    EXPECT_TRUE(contents.sections[1].deleted);
    EXPECT_EQ(contents.sections[1].key, u"HKEY_CURRENT_USER\\Software\\X\\we]ird[");
    const auto& values = contents.sections[0].values;
    ASSERT_EQ(values.size(), 7u);
    const auto utf16 = [](const std::u16string& text) {
        std::string bytes;
        for (char16_t c : text) bytes += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        return bytes + std::string(2, '\0');
    };
    EXPECT_EQ(values[0].name, u"");
    EXPECT_EQ(values[0].data, utf16(u"def"));
    EXPECT_EQ(values[1].name, u"q\"uo\\te=]x");
    EXPECT_EQ(values[1].type, 1u);
    EXPECT_EQ(values[1].data, utf16(u"a\"b\\c\nd\re\tf"));
    EXPECT_EQ(values[2].type, 4u);
    EXPECT_EQ(values[2].data, std::string("\x78\x56\x34\x12", 4));
    EXPECT_EQ(values[3].type, 3u);
    EXPECT_EQ(values[3].data, std::string("\x00\x01\x02\xff", 4));
    EXPECT_EQ(values[4].type, 0u);
    EXPECT_EQ(values[4].data, "");
    EXPECT_EQ(values[5].type, 0x12345u);
    EXPECT_TRUE(values[6].deleted);

    for (const std::string& bad : {
             std::string("Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\X]\r\n"),  // not UTF-16
             archive_kit::Utf16Export("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\X]\r\n"),
             archive_kit::Utf16Export(header),  // no key
             archive_kit::Utf16Export(header + "\"v\"=\"before any key\"\r\n"),
             archive_kit::Utf16Export(header + "[HKEY_CURRENT_USER\\X\r\n"),
             archive_kit::Utf16Export(header + "[HKEY_CURRENT_USER\\X]\r\n\"v\"=\"no end\r\n"),
             archive_kit::Utf16Export(header + "[HKEY_CURRENT_USER\\X]\r\n\"v\"=\"bad \\x escape\"\r\n"),
             archive_kit::Utf16Export(header + "[HKEY_CURRENT_USER\\X]\r\n\"v\"=dword:123\r\n"),
             archive_kit::Utf16Export(header + "[HKEY_CURRENT_USER\\X]\r\n\"v\"=hex:0g\r\n"),
             archive_kit::Utf16Export(header + "[HKEY_CURRENT_USER\\X]\r\n\"v\"=hex:01,\\\r\n"),
             archive_kit::Utf16Export(header + "[HKEY_CURRENT_USER\\X]\r\n\"v\"=qword:1\r\n"),
             archive_kit::Utf16Export(header + "[HKEY_CURRENT_USER\\X]\r\nnot a value\r\n"),
             archive_kit::Utf16Export(header + "[HKEY_CURRENT_USER\\X]\r\n").substr(1),  // odd length
         }) {
        RegExport untouched;
        untouched.sections.resize(3);
        EXPECT_FALSE(ReadRegExport(bad, untouched, problem)) << bad;
        EXPECT_EQ(untouched.sections.size(), 3u);
    }
}
