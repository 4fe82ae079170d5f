// Ending the processes of one executable, against real helper processes in
// scratch folders and in the test prefix's own system folders. The system's
// real programs are only ever shown to the protection test, never to the code
// that ends processes.

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "platform/Processes.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "removal/ProcessTools.h"
#include "support/PlantedProcess.h"
#include "support/Scratch.h"

using testing_support::PlantedProcess;
using testing_support::ScratchFolder;

namespace {

std::string SystemWindowsFolder() {
    char windows[MAX_PATH] = "";
    ::GetSystemWindowsDirectoryA(windows, MAX_PATH);
    return windows;
}

bool IsBelowFolder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() + 1 && path[folder.size()] == '\\' &&
           platform::EqualsNoCase(path.substr(0, folder.size()), folder);
}

}  // namespace

TEST(ProcessProtection, ByPlaceInTheSystemFoldersAndTheShellOnly) {
    const std::string w = SystemWindowsFolder();
    ASSERT_FALSE(w.empty());
    ScratchFolder scratch;
    struct Case {
        std::string imagePath;
        bool isProtected;
    };
    const Case cases[] = {
        {w + "\\System32\\svchost.exe", true},
        {w + "\\SYSTEM32\\DLLHOST.EXE", true},
        {w + "\\system32\\wbem\\WmiPrvSE.exe", true},          // below the system folder too
        {w + "\\SysWOW64\\RuntimeBroker.exe", true},          // the 32-bit system folder of a 64-bit system
        {w + "\\System32\\zq-anything.exe", true},            // the place decides, not a list of names
        {w + "\\explorer.exe", true},                         // the shell
        {w + "\\EXPLORER.EXE", true},
        {w + "\\Temp\\svchost.exe", false},                   // a pest disguised by its name
        {w + "\\Temp\\explorer.exe", false},
        {w + "\\notepad.exe", false},                         // the Windows folder itself protects nothing else
        {w + "\\explorer.exe.exe", false},
        {w + "\\System32x\\svchost.exe", false},              // a folder whose name only begins like it
        {w + "\\System32\\..\\Temp\\svchost.exe", false},     // resolved before it is compared
        {w + "\\System32", false},
        {scratch / "svchost.exe", false},
        {scratch / "explorer.exe", false},
        {scratch / "System32\\lsass.exe", false},
        {scratch / "Windows\\explorer.exe", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsProtectedProcess(c.imagePath), c.isProtected) << c.imagePath;
}

TEST(ProcessProtection, EveryProgramTheSystemRunsFromItsSystemFolderIsProtected) {
    const std::string system32 = SystemWindowsFolder() + "\\System32";
    std::size_t seen = 0;
    for (const platform::RunningProcess& process : platform::RunningProcesses()) {
        if (!IsBelowFolder(process.imagePath, system32)) continue;
        ++seen;
        EXPECT_TRUE(IsProtectedProcess(process.imagePath)) << process.imagePath;
    }
    EXPECT_GE(seen, 2u) << "the system runs services of its own";
}

TEST(EndingProcesses, NothingRunningIsNothingToEnd) {
    ScratchFolder scratch;
    std::size_t ended = 99;
    EXPECT_TRUE(EndProcessesByPath(scratch / "zq-not-running.exe", &ended));
    EXPECT_EQ(ended, 0u);
}

TEST(EndingProcesses, ProgramsNamedLikeTheSystemsAreEndedOutsideItsFolders) {
    ScratchFolder scratch;
    testing_support::MakeFolders(scratch / "System32");
    testing_support::MakeFolders(scratch / "Windows");
    const std::string windowsTemp = SystemWindowsFolder() + "\\Temp";
    testing_support::MakeFolders(windowsTemp);
    const std::string places[] = {
        scratch / "svchost.exe",
        scratch / "explorer.exe",
        scratch / "System32\\lsass.exe",
        scratch / "Windows\\explorer.exe",
        windowsTemp + "\\svchost.exe",  // the Windows folder's temporary folder is no system folder
    };
    for (const std::string& place : places) {
        PlantedProcess pest(place, PlantedProcess::Plant::CopyAndRemove);
        ASSERT_TRUE(pest.Started()) << place;
        std::size_t ended = 0;
        EXPECT_TRUE(EndProcessesByPath(place, &ended)) << place;
        EXPECT_EQ(ended, 1u) << place;
        EXPECT_TRUE(pest.Ended()) << place;
    }
}

TEST(EndingProcesses, AProgramInTheSystemFolderOrThisProgramIsNeverEnded) {
    PlantedProcess system(SystemWindowsFolder() + "\\System32\\zq-vorlund-end-system.exe",
                          PlantedProcess::Plant::CopyAndRemove);
    ASSERT_TRUE(system.Started());
    std::size_t ended = 99;
    EXPECT_FALSE(EndProcessesByPath(system.Path(), &ended));
    EXPECT_EQ(ended, 0u);
    EXPECT_FALSE(system.Ended(200));

    // This test program itself: refused, and it is still here to say so.
    EXPECT_FALSE(EndProcessesByPath(platform::GetModuleFolder(true), &ended));
    EXPECT_EQ(ended, 0u);
}

namespace {

// The seam's swap: the pest's listed id is opened as the bystander's.
DWORD g_pestId = 0;
DWORD g_bystanderId = 0;
unsigned long SwapPestForBystander(unsigned long listedId) { return listedId == g_pestId ? g_bystanderId : listedId; }

}  // namespace

TEST(EndingProcesses, AnIdGivenToAnotherProgramEndsNothing) {
    ScratchFolder scratch;
    PlantedProcess pest(scratch / "zq-id-pest.exe");
    PlantedProcess bystander(scratch / "zq-id-bystander.exe");
    ASSERT_TRUE(pest.Started());
    ASSERT_TRUE(bystander.Started());

    g_pestId = pest.Id();
    g_bystanderId = bystander.Id();
    SetProcessIdSeam(&SwapPestForBystander);
    std::size_t ended = 99;
    const bool result = EndProcessesByPath(pest.Path(), &ended);
    SetProcessIdSeam(nullptr);

    EXPECT_FALSE(result) << "the pest was not ended, and that is said";
    EXPECT_EQ(ended, 0u);
    EXPECT_FALSE(bystander.Ended(200)) << "the program that got the id is read, never ended";
    EXPECT_FALSE(pest.Ended());

    EXPECT_TRUE(EndProcessesByPath(pest.Path(), &ended));  // without the swap the pest is found again
    EXPECT_EQ(ended, 1u);
    EXPECT_TRUE(pest.Ended());
    EXPECT_FALSE(bystander.Ended());
}
