#include <gtest/gtest.h>

#include "scan/FileScan.h"
#include "scan/ScanChain.h"
#include "scan/ScanEvent.h"
#include "scan/ScanMessages.h"
#include "scan/ScanThread.h"
#include "scan/TreeScan.h"

namespace {

TEST(PhaseChaining, FollowsEachPhaseWithTheNextChosenOne) {
    struct Case {
        int32_t category;
        int32_t registry, cookies, drives;
        const char* status;
        unsigned next;
    };
    const Case cases[] = {
        {CatRegKey, 1, 1, 1, "RegKey Scan Completed!", 0},
        {CatRegValue, 1, 1, 1, "Scan Completed!", UM_SCAN_COOKIES},
        {CatRegValue, 1, 0, 1, "Scan Completed!", UM_SCAN_DRIVES},
        {CatRegValue, 1, 0, 0, "Scan Completed!", UM_SCAN_FINISHED},
        {CatFile, 1, 1, 1, "File Scan Completed!", 0},
        {CatFolder, 1, 1, 1, "Scan Completed!", UM_SCAN_REGISTRY},
        {CatFolder, 0, 1, 1, "Scan Completed!", UM_SCAN_COOKIES},
        {CatFolder, 0, 0, 1, "Scan Completed!", UM_SCAN_DRIVES},
        {CatFolder, 0, 0, 0, "Scan Completed!", UM_SCAN_FINISHED},
        {CatCookie, 1, 1, 1, "Scan Completed!", UM_SCAN_DRIVES},
        {CatCookie, 1, 1, 0, "Scan Completed!", UM_SCAN_FINISHED},
        {CatDriveScan, 1, 1, 1, "Scan Completed!", UM_SCAN_FINISHED},
        {CatFolderScan, 1, 1, 1, "Scan Completed!", UM_SCAN_FINISHED},
        {CatProcess, 1, 1, 1, "Process Scan Completed!", 0},
        {42, 1, 1, 1, "", 0},
    };
    for (const Case& c : cases) {
        ScanChoices choices;
        choices.scanRegistry = c.registry;
        choices.scanCookies = c.cookies;
        choices.scanDrives = c.drives;
        const PhaseStep step = NextPhase(c.category, choices);
        EXPECT_STREQ(step.statusText, c.status) << c.category;
        EXPECT_EQ(step.nextMessage, c.next) << c.category << " " << c.registry << c.cookies << c.drives;
    }
}

TEST(DriveList, CountsEntriesUpToEndOrUpToItsOwnEnd) {
    struct Case {
        const char* list;
        std::vector<std::string> roots;
    };
    const Case cases[] = {
        {"end", {}},
        {"END", {}},
        {"D:\\ C:\\ end", {"D:\\", "C:\\"}},
        {"D:\\ C:\\ ", {"D:\\", "C:\\"}},  // no "end": counted up to the list's end
        {"D:\\ C:", {"D:\\"}},             // a tail that is no whole entry
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(DriveRoots(c.list), c.roots) << c.list;
}

TEST(DriveList, FilePhaseRemovesEveryEntryOfTheSystemDrive) {
    const std::string system = SystemDriveRoot() + " ";
    std::string list = "Q:\\ " + system + "R:\\ " + system + "end";
    RemoveSystemDrive(list);
    EXPECT_EQ(list, "Q:\\ R:\\ end");
}

}  // namespace
