#include <gtest/gtest.h>

#include <algorithm>

#include "scan/FileScan.h"
#include "scan/ScanMessages.h"
#include "scan/ScanTestKit.h"
#include "support/Scratch.h"

namespace {

using scan_test::ScanRig;
using testing_support::ScratchFolder;

std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

TEST(FileWorker, LooksUpFixedPathsThenSearchesTheSystemDriveForTheRest) {
    ScratchFolder scratch;
    const std::string s = scratch.Path();
    scratch.WriteFile("a.exe", "x");
    scratch.WriteFile("notadir.txt", "x");
    const std::string pendingFile = scratch.WriteFile("sub\\zq-pending.bin", "x");
    const std::string pendingInName = scratch.WriteFile("sub\\bzq-pending.bin.bak", "x");
    const std::string otherCase = scratch.WriteFile("upper\\ZQ-PENDING.BIN", "x");
    testing_support::MakeFolders(s + "\\zqPendingDir");

    ScanRig rig;
    ASSERT_TRUE(scan_test::LoadList("<NA><SW NAME=\"T\"><DIRECTORIES>"
                                    "<DIR NAME=\"notadir.txt\" PATH=\"" + s + "\"/>"
                                    "<DIR NAME=\"zqPendingDir\" PATH=\"\"/>"
                                    "</DIRECTORIES><FILES>"
                                    "<FILE NAME=\"a.exe\" PATH=\"" + s + "\"/>"
                                    "<FILE NAME=\"missing.exe\" PATH=\"" + s + "\"/>"
                                    "<FILE NAME=\"zq-pending.bin\" PATH=\"\"/>"
                                    "</FILES></SW></NA>",
                                    rig.list));
    const std::string drives = "Q:\\ " + SystemDriveRoot() + " end";
    rig.choices.driveList = drives;
    rig.choices.scanDrives = 1;
    ASSERT_TRUE(rig.RunChained(UM_SCAN_FILES));

    const std::vector<std::string>& lines = rig.recorder.lines;
    const std::vector<std::string> fixed = {
        "Finding File|T|" + s + "\\a.exe",
        "Progress File|T|" + s + "\\a.exe",
        "Progress File|T|" + s + "\\missing.exe",
        "Progress File|T|zq-pending.bin",
        "PhaseDone File||",
        "Finding Folder|T|" + s + "\\notadir.txt",  // a file at a folder item's path counts
        "Progress Folder|T|" + s + "\\notadir.txt",
        "Progress Folder|T|zqPendingDir",
    };
    ASSERT_GT(lines.size(), fixed.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + fixed.size()), fixed);
    // The drive phase that follows leaves out the system drive this phase searched.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "PhaseDone Folder||");
    EXPECT_EQ(lines.back(), "PhaseDone DriveScan||");
    EXPECT_EQ(rig.recorder.statusTexts,
              (std::vector<std::string>{"File Scan Completed!", "Scan Completed!", "Scan Completed!"}));

    // The search: a progress event per entry, a finding right after it for a match.
    for (const std::string& match : {pendingFile, pendingInName}) {
        const std::size_t progress = IndexOf(lines, "Progress File||" + match);
        ASSERT_LT(progress + 1, lines.size()) << match;
        EXPECT_EQ(lines[progress + 1], "Finding File|T|" + match);
    }
    const std::size_t dir = IndexOf(lines, "Progress Folder||" + s + "\\zqPendingDir");
    ASSERT_LT(dir + 1, lines.size());
    EXPECT_EQ(lines[dir + 1], "Finding Folder|T|" + s + "\\zqPendingDir");
    EXPECT_LT(IndexOf(lines, "Progress File||" + otherCase), lines.size());
    EXPECT_EQ(IndexOf(lines, "Finding File|T|" + otherCase), lines.size());  // the substring test keeps case

    const auto& record = rig.list.Records()[0];
    EXPECT_EQ(record.status, ThreatStatus::Found);
    EXPECT_EQ(record.files[0].found, 1);
    EXPECT_EQ(record.files[1].found, 0);
    EXPECT_EQ(record.files[2].found, 0);  // searched items keep their flag
    EXPECT_EQ(record.folders[0].found, 1);
    EXPECT_EQ(rig.choices.driveList, drives) << "the scan never rewrites the choices it reads";
}

// An item whose name is empty or blank names no file or folder: with a path
// it is not the path's folder itself, without one it matches no entry of the
// system drive (and so can't hide the match of a search listed after it).
TEST(FileWorker, ItemsWithBlankNamesMatchNothing) {
    ScratchFolder scratch;
    const std::string s = scratch.Path();
    const std::string real = scratch.WriteFile("zq-blank-test.bin", "x");

    ScanRig rig;
    ASSERT_TRUE(scan_test::LoadList("<NA><SW NAME=\"Blank\"><DIRECTORIES>"
                                    "<DIR NAME=\"\" PATH=\"" + s + "\"/>"
                                    "<DIR NAME=\"  \" PATH=\"\"/>"
                                    "</DIRECTORIES><FILES>"
                                    "<FILE NAME=\"\" PATH=\"" + s + "\"/>"
                                    "<FILE NAME=\" \" PATH=\"" + s + "\"/>"
                                    "<FILE NAME=\"\" PATH=\"\"/>"
                                    "<FILE NAME=\"\t\" PATH=\"\"/>"
                                    "</FILES></SW>"
                                    "<SW NAME=\"Real\"><FILES><FILE NAME=\"zq-blank-test.bin\" PATH=\"\"/></FILES></SW></NA>",
                                    rig.list));
    ASSERT_EQ(rig.list.Records()[0].files.size(), 4u);
    ASSERT_EQ(rig.list.Records()[0].folders.size(), 2u);
    ASSERT_TRUE(rig.RunChained(UM_SCAN_FILES));

    std::vector<std::string> findings;
    for (const std::string& line : rig.recorder.lines) {
        if (line.rfind("Finding", 0) == 0) findings.push_back(line);
    }
    EXPECT_EQ(findings, std::vector<std::string>{"Finding File|Real|" + real});
    const auto& blank = rig.list.Records()[0];
    EXPECT_EQ(blank.status, ThreatStatus::NotScanned);  // nothing of it was found
    for (const auto& item : blank.files) EXPECT_EQ(item.found, 0) << "[" << item.name << "]";
    for (const auto& item : blank.folders) EXPECT_EQ(item.found, 0) << "[" << item.name << "]";
}

}  // namespace
