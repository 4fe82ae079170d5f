#include <gtest/gtest.h>

#include <algorithm>

#include "scan/FileScan.h"
#include "scan/ScanChain.h"
#include "scan/ScanEvent.h"
#include "scan/ScanMessages.h"
#include "scan/ScanThread.h"
#include "scan/TreeScan.h"

namespace {

TEST(PhaseChaining, FollowsEachPhaseWithTheNextChosenOne) {
    struct Case {
        ScanCategory category;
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
        {CatProcess, 1, 1, 1, "Process Scan Completed!", UM_SCAN_FILES},
        {CatProcess, 0, 0, 0, "Process Scan Completed!", UM_SCAN_FILES},
        {static_cast<ScanCategory>(42), 1, 1, 1, "", 0},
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

// The phases a scan of the machine runs, from its first request to its end,
// following the chaining the way the results page does.
std::string PhasesOfAScan(const ScanChoices& choices) {
    struct Worker {
        unsigned request;
        const char* name;
        std::vector<ScanCategory> phaseEnds;  // the phase-done events it sends, in order
    };
    const Worker workers[] = {
        {UM_SCAN_MEMORY, "memory", {CatProcess}},
        {UM_SCAN_FILES, "files", {CatFile, CatFolder}},
        {UM_SCAN_REGISTRY, "registry", {CatRegKey, CatRegValue}},
        {UM_SCAN_COOKIES, "cookies", {CatCookie}},
        {UM_SCAN_DRIVES, "drives", {CatDriveScan}},
    };
    std::string phases;
    unsigned request = FirstPhase(choices);
    for (int guard = 0; request != UM_SCAN_FINISHED && guard < 10; ++guard) {
        const auto worker = std::find_if(std::begin(workers), std::end(workers),
                                         [&](const Worker& w) { return w.request == request; });
        if (worker == std::end(workers)) return phases + " (stalled)";
        phases += std::string(phases.empty() ? "" : " ") + worker->name;
        request = 0;
        for (ScanCategory end : worker->phaseEnds) {
            const unsigned next = NextPhase(end, choices).nextMessage;
            if (next != 0) request = next;
        }
    }
    return phases;
}

TEST(PhaseChaining, ScanOfTheMachineRunsTheTickedPhasesInOrder) {
    struct Case {
        int32_t memory, registry, cookies, drives;
        const char* phases;
    };
    const Case cases[] = {
        {0, 0, 0, 0, "files"},
        {0, 0, 0, 1, "files drives"},
        {0, 0, 1, 0, "files cookies"},
        {0, 0, 1, 1, "files cookies drives"},
        {0, 1, 0, 0, "files registry"},
        {0, 1, 0, 1, "files registry drives"},
        {0, 1, 1, 0, "files registry cookies"},
        {0, 1, 1, 1, "files registry cookies drives"},
        {1, 0, 0, 0, "memory files"},
        {1, 0, 0, 1, "memory files drives"},
        {1, 0, 1, 0, "memory files cookies"},
        {1, 0, 1, 1, "memory files cookies drives"},
        {1, 1, 0, 0, "memory files registry"},
        {1, 1, 0, 1, "memory files registry drives"},
        {1, 1, 1, 0, "memory files registry cookies"},  // the ticks a new user starts with
        {1, 1, 1, 1, "memory files registry cookies drives"},
    };
    for (const Case& c : cases) {
        ScanChoices choices;
        choices.scanMemory = c.memory;
        choices.scanRegistry = c.registry;
        choices.scanCookies = c.cookies;
        choices.scanDrives = c.drives;
        EXPECT_EQ(PhasesOfAScan(choices), c.phases) << c.memory << c.registry << c.cookies << c.drives;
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
