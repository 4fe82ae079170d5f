#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "framework/WorkFolder.h"
#include "platform/FolderTools.h"
#include "platform/Registry.h"
#include "scan/DirectoryWalk.h"
#include "scan/FileScan.h"
#include "scan/ScanMessages.h"
#include "scan/ScanTestKit.h"
#include "scan/TreeScan.h"
#include "support/Scratch.h"
#include "support/ScratchDrive.h"

namespace {

using scan_test::ScanRig;
using testing_support::ScratchDrive;
using testing_support::ScratchFolder;

// Events of a walk called directly, on this thread.
std::vector<std::string> g_events;

bool RecordEvent(const ScanEventTarget&, const CScanEvent& event, CScanWorker&) {
    g_events.push_back(scan_test::Describe(event));
    return true;
}

void NoRoutine(CScanWorker&) {}

// A worker to pass to the walks directly: running, reporting into g_events.
struct DirectWorker : CScanWorker {
    explicit DirectWorker(CThreatList* list) : CScanWorker(&NoRoutine) {
        SetUpDirectCalls({scan_test::Unowned(*list), {}, {}}, &RecordEvent);
        g_events.clear();
    }
};

std::multiset<std::string> Findings() {
    std::multiset<std::string> findings;
    for (const std::string& line : g_events) {
        if (line.rfind("Finding", 0) == 0) findings.insert(line);
    }
    return findings;
}

std::size_t Progress() {
    return static_cast<std::size_t>(
        std::count_if(g_events.begin(), g_events.end(), [](const std::string& l) { return l.rfind("Progress", 0) == 0; }));
}

// S\Foo\Bar, S\Foobar, S\x\evil.dll, S\x\evil.dll2, S\y\EVIL.DLL
void MakeTree(const ScratchFolder& scratch) {
    testing_support::MakeFolders(scratch / "Foo\\Bar");
    testing_support::MakeFolders(scratch / "Foobar");
    scratch.WriteFile("x\\evil.dll", "x");
    scratch.WriteFile("x\\evil.dll2", "x");
    scratch.WriteFile("y\\EVIL.DLL", "x");
}

TEST(TreeWalk, ReportsEveryEntryAndItsFirstMatchingItem) {
    ScratchFolder scratch;
    MakeTree(scratch);
    const std::string s = scratch.Path();
    struct Case {
        std::string items;
        std::multiset<std::string> findings;
    };
    const Case cases[] = {
        {// a path-less file item matches "\name" anywhere; the first matching item wins
         "<SW NAME=\"First\"><DIRECTORIES><DIR NAME=\"Foo\" PATH=\"" + s + "\"/></DIRECTORIES>"
         "<FILES><FILE NAME=\"evil.dll\" PATH=\"\"/></FILES></SW>"
         "<SW NAME=\"Second\"><FILES><FILE NAME=\"evil.dll\" PATH=\"" + s + "\\x\"/></FILES></SW>",
         {"Finding Folder|First|" + s + "\\Foo", "Finding Folder|First|" + s + "\\Foo\\Bar",
          "Finding Folder|First|" + s + "\\Foobar", "Finding File|First|" + s + "\\x\\evil.dll",
          "Finding File|First|" + s + "\\x\\evil.dll2"}},
        {// equal without regard to case, or containing it with its case
         "<SW NAME=\"Only\"><FILES><FILE NAME=\"EVIL.dll\" PATH=\"" + s + "\\X\"/>"
         "<FILE NAME=\"EVIL.DLL\" PATH=\"y\"/></FILES></SW>",
         {"Finding File|Only|" + s + "\\x\\evil.dll", "Finding File|Only|" + s + "\\y\\EVIL.DLL"}},
        {// an item with an empty or blank name matches nothing, and does not hide the items after it
         "<SW NAME=\"Blank\"><DIRECTORIES><DIR NAME=\"\" PATH=\"\"/><DIR NAME=\" \" PATH=\"" + s + "\"/></DIRECTORIES>"
         "<FILES><FILE NAME=\"\" PATH=\"\"/><FILE NAME=\"  \" PATH=\"" + s + "\\x\"/></FILES></SW>"
         "<SW NAME=\"Named\"><FILES><FILE NAME=\"evil.dll2\" PATH=\"\"/></FILES></SW>",
         {"Finding File|Named|" + s + "\\x\\evil.dll2"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        CThreatList list;
        ASSERT_TRUE(scan_test::LoadList("<NA>" + c.items + "</NA>", list));
        DirectWorker worker(&list);
        WalkTree(ListPattern(s), worker);
        EXPECT_EQ(Findings(), c.findings) << c.items;
        EXPECT_EQ(Progress(), 8u) << c.items;
        // A folder comes before what it holds, and its finding right after its progress event.
        const auto at = [](const std::string& line) {
            return std::find(g_events.begin(), g_events.end(), line) - g_events.begin();
        };
        EXPECT_LT(at("Progress Folder||" + s + "\\Foo"), at("Progress Folder||" + s + "\\Foo\\Bar"));
        for (std::size_t i = 0; i < g_events.size(); ++i) {
            if (g_events[i].rfind("Finding", 0) != 0) continue;
            ASSERT_GT(i, 0u);
            EXPECT_EQ(g_events[i - 1].rfind("Progress", 0), 0u) << g_events[i];
            EXPECT_EQ(g_events[i - 1].substr(g_events[i - 1].rfind('|')), g_events[i].substr(g_events[i].rfind('|')));
        }
    }
}

TEST(TreeWalk, SetsFoundFromTheLastComparisonAndStatusOnlyToFound) {
    ScratchFolder scratch;
    MakeTree(scratch);
    CThreatList list;
    ASSERT_TRUE(scan_test::LoadList("<NA><SW NAME=\"A\"><FILES><FILE NAME=\"evil.dll2\" PATH=\"\"/></FILES></SW>"
                                    "<SW NAME=\"B\"><FILES><FILE NAME=\"nothing\" PATH=\"\"/></FILES></SW></NA>",
                                    list));
    DirectWorker worker(&list);
    CheckFileAgainstThreats(scratch / "x\\evil.dll2", worker);
    EXPECT_EQ(list.Records()[0].files[0].found, 1);
    EXPECT_EQ(list.Records()[0].status, ThreatStatus::Found);
    EXPECT_EQ(list.Records()[1].status, ThreatStatus::NotScanned);  // never compared: the first match ends the search
    CheckFileAgainstThreats(scratch / "x\\evil.dll", worker);
    EXPECT_EQ(list.Records()[0].files[0].found, 0);
    EXPECT_EQ(list.Records()[0].status, ThreatStatus::Found);
}

TEST(SystemDriveSearch, ReportsTheFirstPendingSearchAndNeverOneWithABlankName) {
    ScratchFolder scratch;
    MakeTree(scratch);
    const std::string s = scratch.Path();
    PendingSearches files;
    files.push_back(std::make_unique<CPendingSearch>("Empty", ""));
    files.push_back(std::make_unique<CPendingSearch>("Blank", " \t"));
    files.push_back(std::make_unique<CPendingSearch>("Dll", "evil.dll"));
    files.push_back(std::make_unique<CPendingSearch>("Later", "x\\evil"));
    PendingSearches folders;
    folders.push_back(std::make_unique<CPendingSearch>("Empty", ""));
    folders.push_back(std::make_unique<CPendingSearch>("Foo", "Foo"));
    CThreatList list;
    DirectWorker worker(&list);
    SearchSystemDrive(ListPattern(s), files, folders, worker);
    EXPECT_EQ(Findings(), (std::multiset<std::string>{
                              "Finding Folder|Foo|" + s + "\\Foo", "Finding Folder|Foo|" + s + "\\Foo\\Bar",
                              "Finding Folder|Foo|" + s + "\\Foobar", "Finding File|Dll|" + s + "\\x\\evil.dll",
                              "Finding File|Dll|" + s + "\\x\\evil.dll2"}));
    EXPECT_EQ(Progress(), 8u);
}

TEST(TreeWalk, EndsOnLinkLoopsAndSkipsPathsTooLong) {
    const std::string fixtures = platform::GetModuleFolder(false) + "\\scan-fixtures";
    // Made by tests/scan/fixture.sh, which ctest runs before these tests.
    ASSERT_TRUE(IsLinkEntry(::GetFileAttributesA((fixtures + "\\loop\\a\\back").c_str()))) << "fixture missing";
    ASSERT_TRUE(PathExists(fixtures + "\\long\\short.txt")) << "fixture missing";
    CThreatList list;
    DirectWorker worker(&list);
    WalkTree(ListPattern(fixtures + "\\loop"), worker);
    const std::string a = fixtures + "\\loop\\a";
    EXPECT_EQ(std::multiset<std::string>(g_events.begin(), g_events.end()),
              (std::multiset<std::string>{"Progress Folder||" + a, "Progress Folder||" + a + "\\back",
                                          "Progress Folder||" + a + "\\self", "Progress File||" + a + "\\file.txt"}));

    g_events.clear();
    WalkTree(ListPattern(fixtures + "\\long"), worker);
    const std::string part(90, 'd');
    const std::string l = fixtures + "\\long";
    EXPECT_EQ(std::multiset<std::string>(g_events.begin(), g_events.end()),
              (std::multiset<std::string>{"Progress File||" + l + "\\short.txt", "Progress Folder||" + l + "\\" + part,
                                          "Progress Folder||" + l + "\\" + part + "\\" + part}));
}

TEST(TreeWalk, CycleGuardRefusesADirectoryAlreadyOnThePath) {
    ScratchFolder scratch;
    testing_support::MakeFolders(scratch / "a");
    CWalkPath path;
    ASSERT_TRUE(path.Enter(scratch.Path()));
    ASSERT_TRUE(path.Enter(scratch / "a"));
    EXPECT_FALSE(path.Enter(scratch.Path() + "\\a\\..")) << "the root again, by another name";
    path.Leave();
    EXPECT_TRUE(path.Enter(scratch / "a")) << "a directory left again may be entered again";
    EXPECT_FALSE(path.Enter(scratch.Path() + "\\" + std::string(MAX_PATH, 'x'))) << "too long to list";
}

TEST(FolderWorker, WalksTheChosenFolderAlsoWhenItIsADriveRoot) {
    ScratchFolder scratch;
    scratch.WriteFile("sub\\evil.dll", "x");
    ScratchDrive drive(scratch.Path());
    ASSERT_TRUE(drive.Mapped());
    const std::string root = drive.Root();
    for (const std::string& folder : {scratch.Path(), root}) {
        const std::string base = folder.back() == '\\' ? folder.substr(0, folder.size() - 1) : folder;
        ScanRig rig;
        ASSERT_TRUE(scan_test::LoadList(
            "<NA><SW NAME=\"E\"><FILES><FILE NAME=\"evil.dll\" PATH=\"\"/></FILES></SW></NA>", rig.list));
        rig.lastFolder = folder;
        ASSERT_TRUE(rig.RunChained(UM_SCAN_FOLDER)) << folder;
        EXPECT_EQ(rig.recorder.lines,
                  (std::vector<std::string>{"Progress Folder||" + base + "\\sub",
                                            "Progress File||" + base + "\\sub\\evil.dll",
                                            "Finding File|E|" + base + "\\sub\\evil.dll", "PhaseDone FolderScan||"}))
            << folder;
        EXPECT_EQ(rig.recorder.statusTexts, std::vector<std::string>{"Scan Completed!"});
    }
}

// What lies in the program's work folder are its own copies of findings:
// neither a walk nor a look-up at a fixed place reports them.
TEST(FolderWorker, NothingInTheProgramsWorkFolderIsAFinding) {
    ScratchFolder scratch;
    const std::string outside = scratch.WriteFile("vorlund-workfolder-pest.dll", "x");
    const std::string work = ProgramWorkFolder();
    testing_support::MakeFolders(work + "\\sub");
    const std::string inside = work + "\\sub\\vorlund-workfolder-pest.dll";
    ASSERT_TRUE(::CopyFileA(outside.c_str(), inside.c_str(), FALSE));
    char temp[MAX_PATH] = "";
    ::GetTempPathA(sizeof(temp), temp);
    const std::string database =
        "<NA><SW NAME=\"W\"><FILES><FILE NAME=\"vorlund-workfolder-pest.dll\" PATH=\"\"/>"
        "<FILE NAME=\"vorlund-workfolder-pest.dll\" PATH=\"" +
        work +
        "\\sub\"/>"
        "</FILES></SW></NA>";
    for (const unsigned phase : {UM_SCAN_FOLDER, UM_SCAN_FILES}) {
        SCOPED_TRACE(phase);
        ScanRig rig;
        ASSERT_TRUE(scan_test::LoadList(database, rig.list));
        rig.lastFolder = temp;
        ASSERT_TRUE(rig.RunChained(phase, 120000));
        std::vector<std::string> findings;
        for (const std::string& line : rig.recorder.lines) {
            if (line.rfind("Finding", 0) == 0) findings.push_back(line);
        }
        EXPECT_EQ(findings, std::vector<std::string>{"Finding File|W|" + outside});
    }
    ::DeleteFileA(inside.c_str());
    ::RemoveDirectoryA((work + "\\sub").c_str());
}

TEST(DriveWorker, WalksTheListedDrivesInListOrder) {
    ScratchFolder first;
    ScratchFolder second;
    first.WriteFile("one.txt", "x");
    second.WriteFile("two.txt", "x");
    ScratchDrive firstDrive(first.Path());
    ScratchDrive secondDrive(second.Path());
    ASSERT_TRUE(firstDrive.Mapped() && secondDrive.Mapped());
    const std::string one = "Progress File||" + firstDrive.Root() + "one.txt";
    const std::string two = "Progress File||" + secondDrive.Root() + "two.txt";
    struct Case {
        std::string list;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {secondDrive.Root() + " " + firstDrive.Root() + " end", {two, one, "PhaseDone DriveScan||"}},
        {firstDrive.Root() + " ", {one, "PhaseDone DriveScan||"}},  // no "end"
        {"end", {"PhaseDone DriveScan||"}},
    };
    for (const Case& c : cases) {
        ScanRig rig;
        rig.choices.driveList = c.list;
        rig.choices.scanDrives = 1;
        ASSERT_TRUE(rig.RunChained(UM_SCAN_DRIVES)) << c.list;
        EXPECT_EQ(rig.recorder.lines, c.lines) << c.list;
    }
}

}  // namespace
