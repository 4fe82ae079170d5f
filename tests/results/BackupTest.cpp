#include <gtest/gtest.h>

#include <windows.h>

#include <unzip.h>

#include <map>

#include "results/Backup.h"
#include "results/FolderTools.h"
#include "results/ResultsTestHost.h"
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

std::string Done(const std::string& archive) {
    return "All selected items have been successfully added to the backup file\n" + archive;
}

}  // namespace

TEST(BackupGuards, NothingOutsideResultsModeAndAMessageForAnEmptyList) {
    TestResultsHost host;
    host.resultsMode = false;
    host.Add("File", "C:\\x.txt");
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
    host.Add("File", scratch / "s.txt");
    host.answerSave = false;
    BackupCheckedItems(host);
    EXPECT_FALSE(PathExists(stale));
    EXPECT_EQ(host.Status(0), "high risk");
    EXPECT_TRUE(host.messages.empty());
}

TEST(BackupArchive, PacksCopiesAndTheManifestUnderBareNames) {
    ScratchFolder scratch;
    scratch.WriteFile("pest\\a.txt", "alpha");
    scratch.WriteFile("pest\\sub\\b.txt", "beta");
    scratch.WriteFile("pest\\.dot\\hidden.txt", "no");
    const std::string file = scratch.WriteFile("loose\\pest.dll", "library bytes");
    const std::string cookie = scratch.WriteFile("cookies\\user@pest.txt", "cookie bytes");

    TestResultsHost host;
    host.Add("Folder", scratch / "pest", true, "Pest One");
    host.Add("File", file, false);  // not checked: not saved
    host.Add("Cookie", cookie, true, "Pest Two");
    host.Add("Process", scratch.WriteFile("loose\\pest.exe", "program"), true, "Pest Three");  // nothing to copy
    host.savePath = scratch / "save";
    BackupCheckedItems(host);

    const std::string archive = scratch / "save.zip";
    EXPECT_EQ(host.messages, std::vector<std::string>{Done(archive)});
    EXPECT_EQ(host.Status(0), "Backup");
    EXPECT_EQ(host.Status(1), "high risk");
    EXPECT_EQ(host.Status(2), "Backup");
    EXPECT_EQ(host.Status(3), "Backup");

    const auto members = ReadArchive(archive);
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(members.find("a.txt")->second, "alpha");
    EXPECT_EQ(members.find("b.txt")->second, "beta");
    EXPECT_EQ(members.find("user@pest.txt")->second, "cookie bytes");
    EXPECT_EQ(members.find("Config.ini")->second,
              "[TYPE:DIRECTORY]\r\n[NAME:Pest One]\r\n[PATH:" + scratch / "pest" + "]\r\n"
              "[TYPE:COOKIE]\r\n[NAME:Pest Two]\r\n[PATH:" + cookie + "]\r\n");
}

TEST(BackupArchive, ExportsRegistryKeysNumberedByRow) {
    ScratchRegistryKey pest("Software\\Vorlund Backup Test Pest");
    ScratchRegistryKey sub(pest.Path() + "\\Inner");
    sub.Write("marker", "vorlund-backup-marker");
    ScratchFolder scratch;

    TestResultsHost host;
    host.Add("File", scratch.WriteFile("a.txt", "a"), false);
    host.Add("RegKey", "HKEY_CURRENT_USER\\" + pest.Path());
    host.Add("RegValue", "HKEY_CURRENT_USER\\" + sub.Path() + "\\marker", false);
    host.Add("RegValue", "HKEY_CURRENT_USER\\" + sub.Path() + "\\marker");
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
    host.Add("File", scratch / "missing.dll");
    host.Add("Folder", scratch / "missing-folder");
    host.Add("RegKey", "HKEY_CURRENT_USER\\Software\\Vorlund Backup Never Existed");
    host.Add("Cookie", scratch.WriteFile("c.txt", "cookie"));
    host.savePath = scratch / "partial";
    BackupCheckedItems(host);

    EXPECT_EQ(host.messages, std::vector<std::string>{kFailed});
    EXPECT_EQ(host.Status(0), "Operation Failed");
    EXPECT_EQ(host.Status(1), "Operation Failed");
    EXPECT_EQ(host.Status(2), "Operation Failed");
    EXPECT_EQ(host.Status(3), "Backup");
    const auto members = ReadArchive(scratch / "partial.zip");
    ASSERT_EQ(members.size(), 2u);  // the cookie and a manifest that lists only it
    EXPECT_EQ(members.find("Config.ini")->second,
              "[TYPE:COOKIE]\r\n[NAME:Test Threat]\r\n[PATH:" + scratch / "c.txt" + "]\r\n");
}

TEST(BackupArchive, NoCheckedRowGivesAnEmptyArchiveAndUncreatableArchiveFails) {
    ScratchFolder scratch;
    TestResultsHost host;
    host.Add("File", scratch.WriteFile("a.txt", "a"), false);
    host.savePath = scratch / "empty";
    BackupCheckedItems(host);
    EXPECT_EQ(host.messages, std::vector<std::string>{Done(scratch / "empty.zip")});
    EXPECT_TRUE(PathExists(scratch / "empty.zip"));
    EXPECT_TRUE(ReadArchive(scratch / "empty.zip").empty());

    TestResultsHost nowhere;
    nowhere.Add("File", scratch / "a.txt", false);
    nowhere.savePath = scratch / "no\\such\\folder\\x";
    BackupCheckedItems(nowhere);
    EXPECT_EQ(nowhere.messages, std::vector<std::string>{kFailed});
}
