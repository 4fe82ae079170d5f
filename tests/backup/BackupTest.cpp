#include <gtest/gtest.h>

#include <windows.h>

#include <unzip.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "backup/Backup.h"
#include "backup/ZipArchiveWriter.h"
#include "platform/FolderTools.h"
#include "platform/Registry.h"
#include "platform/UniqueHandle.h"
#include "removal/ProcessTools.h"
#include "support/ResultsTestHost.h"
#include "support/ResultsTestSettings.h"
#include "support/Scratch.h"

using testing_support::ScratchFolder;
using testing_support::ScratchRegistryKey;

namespace {

const char kFailed[] = "Unable to take backup of all selected files.";

// Every member of the archive: name -> bytes (equal names keep the last).
std::multimap<std::string, std::string> ReadArchive(const std::string& path) {
    std::multimap<std::string, std::string> members;
    unzFile zip = unzOpen(path.c_str());
    if (zip == nullptr) return members;
    for (int more = unzGoToFirstFile(zip); more == UNZ_OK; more = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info info;
        unzGetCurrentFileInfo(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0);
        EXPECT_EQ(info.compression_method, static_cast<uLong>(Z_DEFLATED)) << name;
        std::string bytes;
        if (unzOpenCurrentFile(zip) == UNZ_OK) {
            char block[4096];
            int read;
            while ((read = unzReadCurrentFile(zip, block, sizeof(block))) > 0) bytes.append(block, static_cast<std::size_t>(read));
            unzCloseCurrentFile(zip);
        }
        members.emplace(name, bytes);
    }
    unzClose(zip);
    return members;
}

std::multiset<std::string> Names(const std::multimap<std::string, std::string>& members) {
    std::multiset<std::string> names;
    for (const auto& member : members) names.insert(member.first);
    return names;
}

std::string Done(const std::string& archive) {
    return "All selected items have been successfully added to the backup file\n" + archive;
}

// Runs the backup with settings of the tests' own product (whose key holds
// the backup secret), keeping no action log.
void Backup(TestResultsHost& host) {
    ScratchFolder logs;
    TestSettings settings(logs / "log", false);
    BackupCheckedItems(host, settings.store);
}

// The files directly in `folder` whose names start with "vor" and end with
// ".tmp": temporary archives left behind.
std::vector<std::string> TemporaryFiles(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& [name, bytes] : testing_support::FilesIn(folder)) {
        if (name.rfind("vor", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) {
            found.push_back(name);
        }
    }
    return found;
}

}  // namespace

TEST(BackupGuards, NothingOutsideResultsModeAndAMessageForAnEmptyList) {
    TestResultsHost host;
    host.resultsMode = false;
    host.Add(CatFile, "C:\\x.txt");
    Backup(host);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.saveAsked, 0);

    TestResultsHost empty;
    Backup(empty);
    EXPECT_EQ(empty.messages, std::vector<std::string>{"No item found in Spyware/Adware detection list."});
    EXPECT_EQ(empty.saveAsked, 0);
}

TEST(BackupArchive, CancellingEmptiesTheWorkFolderAndChangesNoRow) {
    testing_support::MakeFolders(BackupWorkFolder());
    testing_support::ScratchFolder scratch;
    const std::string stale = BackupWorkFolder() + "\\stale.txt";
    ::CopyFileA(scratch.WriteFile("s.txt", "s").c_str(), stale.c_str(), FALSE);
    TestResultsHost host;
    host.Add(CatFile, scratch / "s.txt");
    host.answerSave = false;
    Backup(host);
    EXPECT_FALSE(PathExists(stale));
    EXPECT_EQ(host.Status(0), "high risk");
    EXPECT_TRUE(host.messages.empty());
}

TEST(BackupArchive, AWorkFolderThatCannotBeEmptiedGivesNoArchive) {
    testing_support::MakeFolders(BackupWorkFolder());
    const std::string stale = BackupWorkFolder() + "\\stale.txt";
    ScratchFolder scratch;
    ASSERT_TRUE(::CopyFileA(scratch.WriteFile("s.txt", "s").c_str(), stale.c_str(), FALSE));
    {
        platform::UniqueFile holder(::CreateFileA(stale.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder);
        TestResultsHost host;
        host.Add(CatFile, scratch / "s.txt");
        host.savePath = scratch / "stale";
        Backup(host);
        EXPECT_EQ(host.messages, std::vector<std::string>{kFailed});
        EXPECT_EQ(host.saveAsked, 0);
        EXPECT_FALSE(PathExists(scratch / "stale.zip"));
    }
    ::DeleteFileA(stale.c_str());
}

TEST(BackupArchive, EntriesKeepTheirPlaceBelowTheWorkFolder) {
    ScratchFolder scratch;
    scratch.WriteFile("pest\\a.txt", "alpha");
    scratch.WriteFile("pest\\sub\\b.txt", "beta");
    scratch.WriteFile("pest\\.dot\\hidden.txt", "no");
    const std::string file = scratch.WriteFile("loose\\pest.dll", "library bytes");
    const std::string cookie = scratch.WriteFile("cookies\\user@pest.txt", "cookie bytes");

    TestResultsHost host;
    host.Add(CatFolder, scratch / "pest", true, "Pest One");
    host.Add(CatFile, file, false);  // not checked: not saved
    host.Add(CatCookie, cookie, true, "Pest Two");
    host.Add(CatProcess, scratch.WriteFile("loose\\pest.exe", "program"), true, "Pest Three");  // nothing to copy
    host.savePath = scratch / "save";
    Backup(host);

    const std::string archive = scratch / "save.zip";
    EXPECT_EQ(host.messages, std::vector<std::string>{Done(archive)});
    EXPECT_EQ(host.Status(0), "Backup");
    EXPECT_EQ(host.Status(1), "high risk");
    EXPECT_EQ(host.Status(2), "Backup");
    EXPECT_EQ(host.Status(3), "Backup");

    const auto members = ReadArchive(archive);
    EXPECT_EQ(Names(members), (std::multiset<std::string>{"Config.ini", "Origin.tag", "pest/", "pest/a.txt",
                                                          "pest/sub/", "pest/sub/b.txt", "user@pest.txt"}));
    EXPECT_EQ(members.find("pest/a.txt")->second, "alpha");
    EXPECT_EQ(members.find("pest/sub/b.txt")->second, "beta");
    EXPECT_EQ(members.find("user@pest.txt")->second, "cookie bytes");
    EXPECT_EQ(members.find("Config.ini")->second,
              "[TYPE:DIRECTORY]\r\n[NAME:Pest One]\r\n[PATH:" + scratch / "pest" + "]\r\n[ARCHIVE:pest/]\r\n"
              "[TYPE:COOKIE]\r\n[NAME:Pest Two]\r\n[PATH:" + cookie + "]\r\n[ARCHIVE:user@pest.txt]\r\n");
}

TEST(BackupArchive, CollidingNamesGoToTheirRowsOwnFolder) {
    ScratchFolder scratch;
    TestResultsHost host;
    host.Add(CatFile, scratch.WriteFile("one\\helper.dll", "first"));
    host.Add(CatFile, scratch.WriteFile("two\\HELPER.dll", "second"));
    host.Add(CatFile, scratch.WriteFile("three\\Config.ini", "found ini"));
    host.Add(CatFile, scratch.WriteFile("four\\rkBackup9.reg", "found reg"));
    scratch.WriteFile("five\\7\\x.txt", "x");
    host.Add(CatFolder, scratch / "five\\7");
    host.Add(CatFile, scratch.WriteFile("six\\ORIGIN.TAG", "found tag"));
    host.savePath = scratch / "clash";
    Backup(host);
    ASSERT_EQ(host.messages, std::vector<std::string>{Done(scratch / "clash.zip")});

    const auto members = ReadArchive(scratch / "clash.zip");
    EXPECT_EQ(Names(members), (std::multiset<std::string>{"Config.ini", "Origin.tag", "helper.dll", "2/",
                                                          "2/HELPER.dll", "3/", "3/Config.ini", "4/", "4/rkBackup9.reg",
                                                          "5/", "5/7/", "5/7/x.txt", "6/", "6/ORIGIN.TAG"}));
    EXPECT_EQ(members.find("helper.dll")->second, "first");
    EXPECT_EQ(members.find("2/HELPER.dll")->second, "second");
    EXPECT_EQ(members.find("3/Config.ini")->second, "found ini");
    const std::string manifest = members.find("Config.ini")->second;
    for (const char* line : {"[ARCHIVE:helper.dll]", "[ARCHIVE:2/HELPER.dll]", "[ARCHIVE:3/Config.ini]",
                             "[ARCHIVE:4/rkBackup9.reg]", "[ARCHIVE:5/7/]", "[ARCHIVE:6/ORIGIN.TAG]"}) {
        EXPECT_NE(manifest.find(line), std::string::npos) << line;
    }
}

TEST(BackupArchive, ExportsRegistryKeysNumberedByRow) {
    ScratchRegistryKey pest("Software\\Vorlund Backup Test Pest");
    ScratchRegistryKey sub(pest.Path() + "\\Inner");
    sub.Write("marker", "vorlund-backup-marker");
    ScratchFolder scratch;

    TestResultsHost host;
    host.Add(CatFile, scratch.WriteFile("a.txt", "a"), false);
    host.Add(CatRegKey, "HKCU\\" + pest.Path());
    host.Add(CatRegValue, "HKCU\\" + sub.Path() + "\\marker", false);
    host.Add(CatRegValue, "HKCU\\" + sub.Path() + "\\marker");
    for (CRowSnapshot& row : host.rows) row.regRoot = "HKEY_CURRENT_USER";
    host.rows[1].regKey = pest.Path();
    host.rows[2].regKey = host.rows[3].regKey = sub.Path();
    host.rows[2].regValueName = host.rows[3].regValueName = "marker";
    host.rows[1].name = "Two\r\nLines 100%";  // a name with a line break is written so that it reads back
    host.savePath = scratch / "regs.zip";
    Backup(host);

    EXPECT_EQ(host.messages, std::vector<std::string>{Done(scratch / "regs.zip.zip")});
    const auto members = ReadArchive(scratch / "regs.zip.zip");
    ASSERT_EQ(members.size(), 4u);
    ASSERT_EQ(members.count("rkBackup2.reg"), 1u);
    ASSERT_EQ(members.count("rvBackup4.reg"), 1u);
    ASSERT_EQ(members.count("Origin.tag"), 1u);
    EXPECT_EQ(members.find("Config.ini")->second,
              "[TYPE:REGKEY]\r\n[NAME*:Two%0D%0ALines 100%25]\r\n[PATH:HKEY_CURRENT_USER\\" + pest.Path() +
                  "]\r\n[ARCHIVE:rkBackup2.reg]\r\n"
                  "[TYPE:REGKEY]\r\n[NAME:Test Threat]\r\n[PATH:HKEY_CURRENT_USER\\" +
                  sub.Path() + "]\r\n[VALUE:marker]\r\n[ARCHIVE:rvBackup4.reg]\r\n");
    // regedit writes UTF-16 exports; look for the marker in either form.
    auto holds = [](const std::string& bytes, const std::string& text) {
        std::string wide;
        for (char c : text) wide += std::string{c, '\0'};
        return bytes.find(text) != std::string::npos || bytes.find(wide) != std::string::npos;
    };
    EXPECT_TRUE(holds(members.find("rkBackup2.reg")->second, "vorlund-backup-marker"));
    EXPECT_TRUE(holds(members.find("rvBackup4.reg")->second, "vorlund-backup-marker"));
}

TEST(BackupArchive, ItemsThatCannotBeSavedAreReported) {
    ScratchFolder scratch;
    TestResultsHost host;
    host.Add(CatFile, scratch / "missing.dll");
    host.Add(CatFolder, scratch / "missing-folder");
    host.Add(CatRegKey, "HKEY_CURRENT_USER\\Software\\Vorlund Backup Never Existed");
    host.Add(CatCookie, scratch.WriteFile("c.txt", "cookie"));
    host.Add(CatFile, scratch.WriteFile(".hidden", "a dot-name is left out of archives"));
    host.Add(CatRegKey, "HKEY_CURRENT_USER\\");  // names no key below the root: never a whole root
    host.Add(CatFile, "c.txt");                    // no full path (though there from here): it could not be put back
    host.Add(CatFile, "\\\\vorlund-test-host\\share\\x.dll");  // restore never writes to a share
    host.AddRegistry(CatRegKey, "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                     "HKEY_CURRENT_USER", "Software\\Microsoft\\Windows\\CurrentVersion\\Run");  // protected
    host.savePath = scratch / "partial";
    char previous[MAX_PATH] = "";
    ::GetCurrentDirectoryA(sizeof(previous), previous);
    ::SetCurrentDirectoryA(scratch.Path().c_str());
    Backup(host);
    ::SetCurrentDirectoryA(previous);

    EXPECT_EQ(host.messages, std::vector<std::string>{kFailed});
    EXPECT_EQ(host.Status(0), "Operation Failed");
    EXPECT_EQ(host.Status(1), "Operation Failed");
    EXPECT_EQ(host.Status(2), "Operation Failed");
    EXPECT_EQ(host.Status(3), "Backup");
    EXPECT_EQ(host.Status(4), "Operation Failed");
    EXPECT_EQ(host.Status(5), "Operation Failed");
    EXPECT_EQ(host.Status(6), "Operation Failed");
    EXPECT_EQ(host.Status(7), "Operation Failed");
    EXPECT_EQ(host.Status(8), "Operation Failed");
    const auto members = ReadArchive(scratch / "partial.zip");
    ASSERT_EQ(members.size(), 3u);  // the cookie, a manifest that lists only it, the tag
    EXPECT_EQ(members.find("Config.ini")->second,
              "[TYPE:COOKIE]\r\n[NAME:Test Threat]\r\n[PATH:" + scratch / "c.txt" + "]\r\n[ARCHIVE:c.txt]\r\n");
}

TEST(BackupArchive, NothingToSaveMakesNoArchiveAndAnUncreatableArchiveFails) {
    ScratchFolder scratch;
    const char kNothing[] =
        "None of the selected items holds anything to back up (a running process is not saved). No backup file was "
        "made.";
    TestResultsHost unchecked;
    unchecked.Add(CatFile, scratch.WriteFile("a.txt", "a"), false);
    unchecked.savePath = scratch / "empty";
    Backup(unchecked);
    EXPECT_EQ(unchecked.messages, std::vector<std::string>{kNothing});
    EXPECT_EQ(unchecked.saveAsked, 0);
    EXPECT_FALSE(PathExists(scratch / "empty.zip"));

    TestResultsHost processes;
    processes.Add(CatProcess, scratch.WriteFile("pest.exe", "program"));
    processes.Add(CatFile, scratch / "a.txt", false);
    processes.savePath = scratch / "processes";
    Backup(processes);
    EXPECT_EQ(processes.messages, std::vector<std::string>{kNothing});
    EXPECT_EQ(processes.Status(0), "high risk");
    EXPECT_FALSE(PathExists(scratch / "processes.zip"));

    TestResultsHost nowhere;
    nowhere.Add(CatFile, scratch / "a.txt");
    nowhere.savePath = scratch / "no\\such\\folder\\x";
    Backup(nowhere);
    EXPECT_EQ(nowhere.messages, std::vector<std::string>{kFailed});
}

TEST(BackupArchive, TheWorkFolderIsEmptiedAfterwardsAlsoOfReadOnlyCopies) {
    ScratchFolder scratch;
    const std::string file = scratch.WriteFile("found\\readonly.dll", "read-only pest");
    scratch.WriteFile("tree\\inner\\locked.txt", "read-only inside a folder");
    ASSERT_TRUE(::SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(::SetFileAttributesA((scratch / "tree\\inner\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(
        ::SetFileAttributesA((scratch / "tree\\inner").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY));
    for (const char* name : {"first", "second"}) {
        SCOPED_TRACE(name);
        TestResultsHost host;
        host.Add(CatFile, file);
        host.Add(CatFolder, scratch / "tree");
        host.savePath = scratch / name;
        Backup(host);
        EXPECT_EQ(host.messages, std::vector<std::string>{Done(scratch / name + ".zip")});
        EXPECT_TRUE(FolderExists(BackupWorkFolder())) << "the folder stays";
        EXPECT_TRUE(ForEachEntry(BackupWorkFolder(), [](const std::string&, bool) { return false; }))
            << "no copy lies unpacked in the temporary folder";
        EXPECT_TRUE(TemporaryFiles(scratch.Path()).empty());
        EXPECT_EQ(ReadArchive(scratch / name + ".zip").count("readonly.dll"), 1u);
    }
    ::SetFileAttributesA((scratch / "tree\\inner").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(BackupArchive, AFailedBackupLeavesTheEarlierArchiveAsItWas) {
    ScratchFolder scratch;
    ScratchRegistryKey pest("Software\\Vorlund Backup Test Slow Export");
    pest.Write("x", "y");
    const std::string found = scratch.WriteFile("found\\held.txt", "found bytes");
    TestResultsHost first;
    first.Add(CatFile, found);
    first.savePath = scratch / "kept";
    Backup(first);
    ASSERT_EQ(first.messages, std::vector<std::string>{Done(scratch / "kept.zip")});
    const std::string earlier = testing_support::ReadFileBytes(scratch / "kept.zip");

    // Another program holds the copy in the work folder while the export that
    // follows runs: the copy can't go into the archive, the backup fails.
    const std::string copy = BackupWorkFolder() + "\\held.txt";
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        platform::UniqueFile handle;
        for (int i = 0; i < 3000 && !release && !handle; ++i) {
            handle.Reset(::CreateFileA(copy.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            if (!handle) ::Sleep(1);
        }
        held = static_cast<bool>(handle);
        while (!release) ::Sleep(5);
    });
    TestResultsHost second;
    second.Add(CatFile, found);
    second.AddRegistry(CatRegKey, "HKEY_CURRENT_USER\\" + pest.Path(), "HKEY_CURRENT_USER", pest.Path());
    second.savePath = scratch / "kept";
    Backup(second);
    release = true;
    holder.join();
    ASSERT_TRUE(held) << "the copy was never held";
    EXPECT_EQ(second.messages, std::vector<std::string>{kFailed});
    EXPECT_EQ(testing_support::ReadFileBytes(scratch / "kept.zip"), earlier);
    EXPECT_TRUE(TemporaryFiles(scratch.Path()).empty());
}

TEST(BackupFolders, ProtectedPlacesAndTheWorkFolderAreRefused) {
    char buffer[MAX_PATH];
    ASSERT_NE(::GetWindowsDirectoryA(buffer, sizeof(buffer)), 0u);
    const std::string windows = buffer;
    ASSERT_NE(::GetTempPathA(sizeof(buffer), buffer), 0u);
    std::string temp = buffer;
    temp.pop_back();
    testing_support::MakeFolders(BackupWorkFolder());
    for (const std::string& folder : {windows, temp, windows.substr(0, 2) + "\\", BackupWorkFolder(),
                                      platform::GetModuleFolder(false)}) {
        SCOPED_TRACE(folder);
        ScratchFolder scratch;
        TestResultsHost host;
        host.Add(CatFolder, folder);
        host.savePath = scratch / "refused";
        Backup(host);
        EXPECT_EQ(host.Status(0), "Operation Failed");
        EXPECT_EQ(host.messages, std::vector<std::string>{kFailed});
        EXPECT_FALSE(PathExists(scratch / "refused.zip")) << "nothing saved, no archive";
    }
}

TEST(BackupFolders, LinksAreNeitherEnteredNorCopied) {
    const std::string fixtures = "C:\\vorlund-backup-fixtures";
    // Made by tests/backup/fixture.sh, which ctest runs before these tests.
    ASSERT_TRUE(IsLinkEntry(::GetFileAttributesA((fixtures + "\\backup\\found\\link").c_str()))) << "fixture missing";
    ASSERT_TRUE(IsLinkEntry(::GetFileAttributesA((fixtures + "\\backup\\loop\\a\\back").c_str()))) << "fixture missing";
    ScratchFolder scratch;
    TestResultsHost host;
    host.Add(CatFolder, fixtures + "\\backup\\found");
    host.Add(CatFolder, fixtures + "\\backup\\loop");
    host.savePath = scratch / "links";
    Backup(host);  // ends, though "loop" links back to itself
    EXPECT_EQ(host.messages, std::vector<std::string>{Done(scratch / "links.zip")});
    const auto members = ReadArchive(scratch / "links.zip");
    EXPECT_EQ(Names(members), (std::multiset<std::string>{"Config.ini", "Origin.tag", "found/", "found/real.txt",
                                                          "loop/", "loop/a/", "loop/a/file.txt"}));
    EXPECT_EQ(testing_support::ReadFileBytes(fixtures + "\\precious\\keep.txt"), "keep\n");
}

TEST(ZipWriter, AFileThatCannotBeAddedFailsTheFolderButNotTheRest) {
    ScratchFolder scratch;
    scratch.WriteFile("work\\a.txt", "a");
    const std::string locked = scratch.WriteFile("work\\locked.txt", "in use");
    scratch.WriteFile("work\\z.txt", "z");
    platform::UniqueFile holder(::CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    CZipArchiveWriter writer;
    ASSERT_TRUE(writer.Open(scratch / "w.zip"));
    EXPECT_FALSE(writer.AddFolderToArchive(scratch / "work"));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(Names(ReadArchive(scratch / "w.zip")), (std::multiset<std::string>{"a.txt", "z.txt"}));
}

TEST(RegistryEditorRuns, AProgramThatOverstaysIsEnded) {
    ScratchFolder scratch;
    const std::string exe = scratch / "vorlund_overstay.exe";
    ASSERT_TRUE(::CopyFileA((platform::GetModuleFolder(false) + "\\vorlund_sleeper.exe").c_str(), exe.c_str(), FALSE));
    EXPECT_FALSE(RunAndWait(exe, "", 500));
    EXPECT_FALSE(IsProcessRunning(exe)) << "no copy of it may still run";
    EXPECT_TRUE(::DeleteFileA(exe.c_str())) << "its file is free again";
}
