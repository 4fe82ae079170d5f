#include <gtest/gtest.h>

#include <windows.h>

#include <unzip.h>

#include <map>
#include <set>

#include "backup/Backup.h"
#include "backup/ZipArchiveWriter.h"
#include "platform/FolderTools.h"
#include "platform/Registry.h"
#include "platform/UniqueHandle.h"
#include "removal/ProcessTools.h"
#include "support/ResultsTestHost.h"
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

}  // namespace

TEST(BackupGuards, NothingOutsideResultsModeAndAMessageForAnEmptyList) {
    TestResultsHost host;
    host.resultsMode = false;
    host.Add(CatFile, "C:\\x.txt");
    BackupCheckedItems(host);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.saveAsked, 0);

    TestResultsHost empty;
    BackupCheckedItems(empty);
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
    BackupCheckedItems(host);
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
        BackupCheckedItems(host);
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
    BackupCheckedItems(host);

    const std::string archive = scratch / "save.zip";
    EXPECT_EQ(host.messages, std::vector<std::string>{Done(archive)});
    EXPECT_EQ(host.Status(0), "Backup");
    EXPECT_EQ(host.Status(1), "high risk");
    EXPECT_EQ(host.Status(2), "Backup");
    EXPECT_EQ(host.Status(3), "Backup");

    const auto members = ReadArchive(archive);
    EXPECT_EQ(Names(members), (std::multiset<std::string>{"Config.ini", "pest/", "pest/a.txt", "pest/sub/",
                                                           "pest/sub/b.txt", "user@pest.txt"}));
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
    host.savePath = scratch / "clash";
    BackupCheckedItems(host);
    ASSERT_EQ(host.messages, std::vector<std::string>{Done(scratch / "clash.zip")});

    const auto members = ReadArchive(scratch / "clash.zip");
    EXPECT_EQ(Names(members), (std::multiset<std::string>{"Config.ini", "helper.dll", "2/", "2/HELPER.dll", "3/",
                                                           "3/Config.ini", "4/", "4/rkBackup9.reg", "5/", "5/7/",
                                                           "5/7/x.txt"}));
    EXPECT_EQ(members.find("helper.dll")->second, "first");
    EXPECT_EQ(members.find("2/HELPER.dll")->second, "second");
    EXPECT_EQ(members.find("3/Config.ini")->second, "found ini");
    const std::string manifest = members.find("Config.ini")->second;
    for (const char* line : {"[ARCHIVE:helper.dll]", "[ARCHIVE:2/HELPER.dll]", "[ARCHIVE:3/Config.ini]",
                             "[ARCHIVE:4/rkBackup9.reg]", "[ARCHIVE:5/7/]"}) {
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
    host.savePath = scratch / "regs.zip";
    BackupCheckedItems(host);

    EXPECT_EQ(host.messages, std::vector<std::string>{Done(scratch / "regs.zip.zip")});
    const auto members = ReadArchive(scratch / "regs.zip.zip");
    ASSERT_EQ(members.size(), 2u);
    ASSERT_EQ(members.count("rkBackup2.reg"), 1u);
    ASSERT_EQ(members.count("rvBackup4.reg"), 1u);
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
    host.savePath = scratch / "partial";
    char previous[MAX_PATH] = "";
    ::GetCurrentDirectoryA(sizeof(previous), previous);
    ::SetCurrentDirectoryA(scratch.Path().c_str());
    BackupCheckedItems(host);
    ::SetCurrentDirectoryA(previous);

    EXPECT_EQ(host.messages, std::vector<std::string>{kFailed});
    EXPECT_EQ(host.Status(0), "Operation Failed");
    EXPECT_EQ(host.Status(1), "Operation Failed");
    EXPECT_EQ(host.Status(2), "Operation Failed");
    EXPECT_EQ(host.Status(3), "Backup");
    EXPECT_EQ(host.Status(4), "Operation Failed");
    EXPECT_EQ(host.Status(5), "Operation Failed");
    EXPECT_EQ(host.Status(6), "Operation Failed");
    const auto members = ReadArchive(scratch / "partial.zip");
    ASSERT_EQ(members.size(), 2u);  // the cookie and a manifest that lists only it
    EXPECT_EQ(members.find("Config.ini")->second,
              "[TYPE:COOKIE]\r\n[NAME:Test Threat]\r\n[PATH:" + scratch / "c.txt" + "]\r\n[ARCHIVE:c.txt]\r\n");
}

TEST(BackupArchive, NoCheckedRowGivesAnEmptyArchiveAndUncreatableArchiveFails) {
    ScratchFolder scratch;
    TestResultsHost host;
    host.Add(CatFile, scratch.WriteFile("a.txt", "a"), false);
    host.savePath = scratch / "empty";
    BackupCheckedItems(host);
    EXPECT_EQ(host.messages, std::vector<std::string>{Done(scratch / "empty.zip")});
    EXPECT_TRUE(PathExists(scratch / "empty.zip"));
    EXPECT_TRUE(ReadArchive(scratch / "empty.zip").empty());

    TestResultsHost nowhere;
    nowhere.Add(CatFile, scratch / "a.txt", false);
    nowhere.savePath = scratch / "no\\such\\folder\\x";
    BackupCheckedItems(nowhere);
    EXPECT_EQ(nowhere.messages, std::vector<std::string>{kFailed});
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
        BackupCheckedItems(host);
        EXPECT_EQ(host.Status(0), "Operation Failed");
        EXPECT_EQ(host.messages, std::vector<std::string>{kFailed});
        EXPECT_TRUE(ReadArchive(scratch / "refused.zip").empty()) << "no copy and no manifest record";
    }
}

TEST(BackupFolders, LinksAreNeitherEnteredNorCopied) {
    const std::string fixtures = platform::GetModuleFolder(false) + "\\backup-fixtures";
    // Made by tests/backup/fixture.sh, which ctest runs before these tests.
    ASSERT_TRUE(IsLinkEntry(::GetFileAttributesA((fixtures + "\\backup\\found\\link").c_str()))) << "fixture missing";
    ASSERT_TRUE(IsLinkEntry(::GetFileAttributesA((fixtures + "\\backup\\loop\\a\\back").c_str()))) << "fixture missing";
    ScratchFolder scratch;
    TestResultsHost host;
    host.Add(CatFolder, fixtures + "\\backup\\found");
    host.Add(CatFolder, fixtures + "\\backup\\loop");
    host.savePath = scratch / "links";
    BackupCheckedItems(host);  // ends, though "loop" links back to itself
    EXPECT_EQ(host.messages, std::vector<std::string>{Done(scratch / "links.zip")});
    const auto members = ReadArchive(scratch / "links.zip");
    EXPECT_EQ(Names(members), (std::multiset<std::string>{"Config.ini", "found/", "found/real.txt", "loop/",
                                                           "loop/a/", "loop/a/file.txt"}));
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
