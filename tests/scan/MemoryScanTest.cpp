#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Registry.h"
#include "removal/Removal.h"
#include "scan/FileScan.h"
#include "scan/ProcessScan.h"
#include "scan/ScanChain.h"
#include "scan/ScanMessages.h"
#include "scan/ScanTestKit.h"
#include "support/PlantedProcess.h"
#include "support/Pump.h"
#include "support/ResultsTestHost.h"
#include "support/ResultsTestSettings.h"
#include "support/Scratch.h"

namespace {

using scan_test::ScanRig;
using testing_support::PlantedProcess;
using testing_support::PumpPostedSoFar;
using testing_support::PumpUntil;
using testing_support::ScratchFolder;

std::size_t CountOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

// One <SW> record with one file item.
std::string Threat(const std::string& name, const std::string& itemName, const std::string& itemPath) {
    return "<SW NAME=\"" + name + "\"><FILES><FILE NAME=\"" + itemName + "\" PATH=\"" + itemPath +
           "\"/></FILES></SW>";
}

// Runs the memory phase alone (no chaining) and waits for its end.
bool RunMemoryPhase(ScanRig& rig) {
    rig.choices.scanMemory = 1;
    rig.Own();
    rig.Post(UM_SCAN_MEMORY);
    return PumpUntil([&] { return rig.recorder.phaseDone == 1 && !rig.thread.IsScanning(); });
}

TEST(ProcessMatching, OnlyExactPathsOrExactFileNamesMatch) {
    struct Case {
        const char* image;
        const char* itemPath;
        const char* itemName;
        bool matches;
    };
    const Case cases[] = {
        // An item with a path: the whole image path, case ignored.
        {"C:\\Tools\\pest.exe", "C:\\Tools", "pest.exe", true},
        {"C:\\TOOLS\\PEST.EXE", "C:\\Tools", "pest.exe", true},
        {"C:\\Tools\\pest.exe.bak", "C:\\Tools", "pest.exe", false},    // containing it is not enough
        {"D:\\Old\\C:\\Tools\\pest.exe", "C:\\Tools", "pest.exe", false},
        {"C:\\Tools\\sub\\pest.exe", "C:\\Tools", "pest.exe", false},
        {"C:\\Tools\\pest.exe", "Tools", "pest.exe", false},
        {"C:\\Other\\pest.exe", "C:\\Tools", "pest.exe", false},
        // An item without a path: the image's file name, case ignored.
        {"C:\\x\\pest.exe", "", "pest.exe", true},
        {"C:\\x\\PEST.EXE", "", "pest.exe", true},
        {"pest.exe", "", "PEST.EXE", true},
        {"C:\\Windows\\System32\\dllhost.exe", "", "host.exe", false},  // a suffix of another program's name
        {"C:\\Windows\\SystemApps\\SearchHost.exe", "", "host.exe", false},
        {"C:\\Java\\bin\\java.exe", "", "a.exe", false},
        {"C:\\x\\pest.exe.exe", "", "pest.exe", false},
        {"C:\\pest.exe\\other.exe", "", "pest.exe", false},             // a folder of that name
        {"C:\\x\\pest.exe", "", "x\\pest.exe", false},
        // An empty or blank name matches nothing.
        {"C:\\x\\pest.exe", "", "", false},
        {"C:\\x\\pest.exe", "", "   ", false},
        {"C:\\x\\pest.exe", "C:\\x", "", false},
        {"C:\\x\\ \\pest.exe", "C:\\x", " ", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProcessMatchesFileItem(c.image, c.itemPath, c.itemName), c.matches)
            << c.image << " | " << c.itemPath << " | '" << c.itemName << "'";
    }
}

// Programs whose names only end in, or begin with, a pest's name give no row
// and are not ended by removing the rows; every process of exactly the
// pest's name or path gives a row of its own and is ended.
TEST(MemoryWorker, RowsOnlyForExactProgramsAndRemovingThemEndsOnlyThose) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log", false);
    for (const char* folder : {"a", "b", "c", "d"}) testing_support::MakeFolders(scratch / folder);
    PlantedProcess byName(scratch / "a\\zqhost.exe");
    PlantedProcess byNameAgain(byName.Path(), PlantedProcess::Plant::StartOnly);
    PlantedProcess byNameElsewhere(scratch / "b\\ZQHOST.EXE");
    PlantedProcess suffix(scratch / "a\\dllzqhost.exe");
    PlantedProcess longer(scratch / "a\\zqhost.exe.exe");
    PlantedProcess byPath(scratch / "c\\zqplaced.exe");
    PlantedProcess samePlacedName(scratch / "d\\zqplaced.exe");
    PlantedProcess placedLonger(scratch / "c\\zqplaced.exe.exe");
    const PlantedProcess* exact[] = {&byName, &byNameAgain, &byNameElsewhere, &byPath};
    const PlantedProcess* others[] = {&suffix, &longer, &samePlacedName, &placedLonger};
    for (const PlantedProcess* p : exact) ASSERT_TRUE(p->Started()) << p->Path();
    for (const PlantedProcess* p : others) ASSERT_TRUE(p->Started()) << p->Path();

    ScanRig rig;
    ASSERT_TRUE(scan_test::LoadList("<NA>" + Threat("Name Pest", "zqhost.exe", "") +
                                        Threat("Placed Pest", "zqplaced.exe", scratch / "c") + "</NA>",
                                    rig.list));
    ASSERT_TRUE(RunMemoryPhase(rig));

    TestResultsHost host;
    for (const std::string& line : rig.recorder.lines) {
        if (line.rfind("Finding Process|", 0) != 0) continue;
        const std::size_t bar = line.find('|', 16);
        host.Add(CatProcess, line.substr(bar + 1), true, line.substr(16, bar - 16));
    }
    std::vector<std::string> rows;
    for (const CRowSnapshot& row : host.rows) rows.push_back(row.name + "|" + row.value);
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> expected = {"Name Pest|" + byName.Path(), "Name Pest|" + byName.Path(),
                                         "Name Pest|" + byNameElsewhere.Path(), "Placed Pest|" + byPath.Path()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected) << "one row per process of an exact name or path";

    RemoveCheckedItems(host, settings.store);
    for (const PlantedProcess* p : exact) EXPECT_TRUE(p->Ended()) << p->Path();
    for (const PlantedProcess* p : others) EXPECT_FALSE(p->Ended()) << p->Path();
    for (std::size_t i = 0; i < host.rows.size(); ++i) EXPECT_EQ(host.Status(i), "Deleted") << host.rows[i].value;
}

TEST(MemoryWorker, ReportsARunningPestOnceForTheFirstMatchingThreat) {
    ScratchFolder scratch;
    PlantedProcess pest(scratch / "zq-memory-pest.exe");
    ASSERT_TRUE(pest.Started());
    const std::string self = platform::GetModuleFolder(true);

    // The same program named with its path and by name alone, in both orders;
    // blank names come first and must match nothing.
    const std::string blanks = Threat("Empty", "", "") + Threat("Blank", "  ", "");
    struct Case {
        std::string threats;
        const char* expected;
    };
    const Case cases[] = {
        {blanks + Threat("ByPath", "zq-memory-pest.exe", scratch.Path()) + Threat("ByName", "zq-memory-pest.exe", ""),
         "ByPath"},
        {blanks + Threat("ByName", "zq-memory-pest.exe", "") + Threat("ByPath", "zq-memory-pest.exe", scratch.Path()),
         "ByName"},
    };
    for (const Case& c : cases) {
        ScanRig rig;
        ASSERT_TRUE(scan_test::LoadList("<NA>" + c.threats + "</NA>", rig.list));
        ASSERT_TRUE(RunMemoryPhase(rig)) << c.expected;

        const std::vector<std::string>& lines = rig.recorder.lines;
        const std::size_t progress = IndexOf(lines, "Progress Process||" + pest.Path());
        ASSERT_LT(progress + 1, lines.size()) << "the pest's image path is shown while it is examined";
        EXPECT_EQ(lines[progress + 1], std::string("Finding Process|") + c.expected + "|" + pest.Path());
        const auto findings = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("Finding ", 0) == 0;
        });
        EXPECT_EQ(findings, 1) << "one finding for the one process, whatever else matches it";
        EXPECT_EQ(CountOf(lines, "Progress Process||" + self), 1u) << "every readable process is examined";
        EXPECT_EQ(CountOf(lines, "Progress Process||"), 0u) << "a process without a readable path is passed over";
        EXPECT_EQ(lines.back(), "PhaseDone Process||");
        for (const CThreatRecord& record : rig.list.Records()) {
            EXPECT_EQ(record.status, record.name == c.expected ? ThreatStatus::Found : ThreatStatus::NotScanned)
                << record.name;
        }
    }
}

TEST(MemoryWorker, StopEndsThePhaseWithoutItsEnd) {
    ScanRig rig(1);  // room for one event: the worker waits in its second report
    ASSERT_TRUE(scan_test::LoadList("<NA/>", rig.list));
    rig.choices.scanMemory = 1;
    rig.recorder.Chain(rig.thread, rig.choices);
    rig.Own();
    rig.recorder.Hold();
    rig.Post(UM_SCAN_MEMORY);
    ASSERT_TRUE(PumpUntil([&] { return rig.recorder.wakeUps == 1; }));
    EXPECT_TRUE(rig.thread.IsScanning());

    rig.thread.StopScan();
    EXPECT_FALSE(rig.thread.IsScanning());
    ASSERT_TRUE(PumpUntil([&] { return !rig.thread.Worker(UM_SCAN_MEMORY)->HasThread(); }));
    rig.recorder.Resume();
    ASSERT_TRUE(PumpPostedSoFar());
    EXPECT_EQ(rig.recorder.lines.size(), 1u);
    EXPECT_EQ(rig.recorder.phaseDone, 0);
    EXPECT_EQ(rig.recorder.finishedMessages, 1);
}

// The chain of a scan of the machine with the tree's ticks as they are at
// start (memory, registry, cookies): every phase runs, processes first, and a
// file at its known place is reported.
TEST(ScanOfTheMachine, WithTheStartTicksRunsEveryPhaseAndFindsFilesAtTheirPlaces) {
    ScratchFolder scratch;
    scratch.WriteFile("pest\\zq-chain-pest.dll", "x");
    PlantedProcess pest(scratch / "zq-chain-pest.exe");
    ASSERT_TRUE(pest.Started());

    ScanRig rig;
    ASSERT_TRUE(scan_test::LoadList("<NA><SW NAME=\"Chain Pest\"><FILES>"
                                    "<FILE NAME=\"zq-chain-pest.exe\" PATH=\"\"/>"
                                    "<FILE NAME=\"zq-chain-pest.dll\" PATH=\"" + scratch / "pest" + "\"/>"
                                    "</FILES></SW></NA>",
                                    rig.list));
    rig.choices.scanMemory = 1;
    rig.choices.scanRegistry = 1;
    rig.choices.scanCookies = 1;
    ASSERT_TRUE(rig.RunChained(FirstPhase(rig.choices), 120000));

    EXPECT_EQ(rig.recorder.statusTexts,
              (std::vector<std::string>{"Process Scan Completed!", "File Scan Completed!", "Scan Completed!",
                                        "RegKey Scan Completed!", "Scan Completed!", "Scan Completed!"}));
    const std::vector<std::string>& lines = rig.recorder.lines;
    const std::size_t process = IndexOf(lines, "Finding Process|Chain Pest|" + pest.Path());
    const std::size_t file = IndexOf(lines, "Finding File|Chain Pest|" + scratch / "pest\\zq-chain-pest.dll");
    EXPECT_LT(process, file);
    EXPECT_LT(file, lines.size());
    // The system-drive search reports the running program's file by its name too.
    EXPECT_LT(IndexOf(lines, "Finding File|Chain Pest|" + pest.Path()), lines.size());
}

}  // namespace
