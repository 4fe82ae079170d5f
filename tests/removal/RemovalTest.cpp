#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <iterator>
#include <memory>

#include "platform/FolderTools.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "removal/ActionLog.h"
#include "removal/ProcessTools.h"
#include "removal/ProtectedPaths.h"
#include "removal/Removal.h"
#include "scan/RegistryScan.h"
#include "settings/SettingsStore.h"
#include "support/PlantedProcess.h"
#include "support/ResultsTestHost.h"
#include "support/ResultsTestSettings.h"
#include "support/ScopedEnvironment.h"
#include "support/Scratch.h"

using testing_support::PlantedProcess;
using testing_support::ScratchFolder;
using testing_support::ScratchRegistryKey;

namespace {

const char kAllRemoved[] = "All selected items have been removed from your system successfully.";
const char kSomeFailed[] = "Some selected items could not be removed. Their rows show \"Operation Failed\".";
const char kNoItems[] = "No item found in Spyware/Adware detection list.";

}  // namespace

TEST(RemovalGuards, NothingOutsideResultsModeAndAMessageForAnEmptyList) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    TestResultsHost host;
    host.resultsMode = false;
    host.Add(CatFile, scratch.WriteFile("a.txt", "x"));
    RemoveCheckedItems(host, settings.store);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(PathExists(scratch / "a.txt"));

    TestResultsHost empty;
    RemoveCheckedItems(empty, settings.store);
    EXPECT_EQ(empty.messages, std::vector<std::string>{kNoItems});
}

TEST(RemovalOfRows, UncheckedRowsStayUntouched) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    TestResultsHost host;
    host.Add(CatFile, scratch.WriteFile("a.txt", "x"), false);
    RemoveCheckedItems(host, settings.store);
    EXPECT_EQ(host.messages, std::vector<std::string>{kAllRemoved});
    EXPECT_EQ(host.Status(0), "high risk");
    EXPECT_EQ(host.statusUpdates, 0);
    EXPECT_TRUE(PathExists(scratch / "a.txt"));
    EXPECT_FALSE(PathExists(scratch / "log"));
}

TEST(RemovalOfRows, RemovesEachCategoryAndLogsEachAction) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    ScratchRegistryKey pest("Software\\Vorlund Removal Test Pest");
    ScratchRegistryKey sub(pest.Path() + "\\Sub");
    sub.Write("x", "1");
    ScratchRegistryKey run("Software\\Vorlund Removal Test Run");
    run.Write("PestRun", "evil.exe");
    run.Write("Neighbour", "fine.exe");

    TestResultsHost host;
    const std::string key = "HKEY_CURRENT_USER\\" + pest.Path();
    const std::string value = "HKEY_CURRENT_USER\\" + run.Path() + "\\PestRun";
    const std::string file = scratch.WriteFile("pest.txt", "x");
    scratch.WriteFile("pestdir\\inner\\f.txt", "x");
    const std::string folder = scratch / "pestdir";
    const std::string cookie = scratch.WriteFile("cookies\\user@pest.txt", "x");
    host.AddRegistry(CatRegKey, key, "HKEY_CURRENT_USER", pest.Path());
    host.AddRegistry(CatRegValue, value, "HKEY_CURRENT_USER", run.Path(), "PestRun");
    host.Add(CatFile, file);
    host.Add(CatFolder, folder);
    host.Add(CatCookie, cookie);
    host.Add(CatProcess, "C:\\whatever.exe");

    RemoveCheckedItems(host, settings.store);

    EXPECT_EQ(host.messages, std::vector<std::string>{kAllRemoved});
    for (std::size_t i = 0; i < host.rows.size(); ++i) {
        EXPECT_EQ(host.Status(i), "Deleted") << i;
        EXPECT_EQ(host.rows[i].checked, 1) << i;
    }
    HKEY opened;
    EXPECT_NE(::RegOpenKeyExA(HKEY_CURRENT_USER, pest.Path().c_str(), 0, KEY_READ, &opened), ERROR_SUCCESS);
    std::string text;
    EXPECT_FALSE(run.Read("PestRun", text));
    EXPECT_TRUE(run.Read("Neighbour", text));
    EXPECT_FALSE(PathExists(file));
    EXPECT_FALSE(PathExists(folder));
    EXPECT_FALSE(PathExists(cookie));

    const std::string expected =
        "[TYPE:REGKEY]\r\n[ACTION:DELETED]\r\n[VALUE:" + key + "]\r\n"
        "[TYPE:REGKEY]\r\n[ACTION:DELETED]\r\n[VALUE:" + value + "]\r\n"
        "[TYPE:FILE]\r\n[ACTION:DELETED]\r\n[VALUE:" + file + "]\r\n"
        "[TYPE:DIRECTORY]\r\n[ACTION:DELETED]\r\n[VALUE:" + folder + "]\r\n"
        "[TYPE:COOKIE]\r\n[ACTION:DELETED]\r\n[VALUE:" + cookie + "]\r\n"
        "[TYPE:PROCESS]\r\n[ACTION:DELETED]\r\n[VALUE:C:\\whatever.exe]\r\n";  // nothing runs it
    // Records of different seconds go to different files, named by the second.
    EXPECT_EQ(AllLogBytes(scratch / "log"), expected);
    for (const auto& [name, bytes] : FilesIn(scratch / "log")) {
        EXPECT_EQ(name.substr(name.size() - 5), ").log") << name;
    }
}

TEST(RemovalOfRows, FailuresShowOperationFailedAndTheFailureMessage) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    TestResultsHost host;
    const std::string readOnly = scratch.WriteFile("ro.txt", "x");
    ::SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    scratch.WriteFile("rodir\\locked.txt", "x");
    ::SetFileAttributesA((scratch / "rodir\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    host.Add(CatFile, readOnly);
    host.Add(CatFolder, scratch / "rodir");
    const std::string cookie = scratch.WriteFile("cookies\\user@ro[1].txt", "x");
    ::SetFileAttributesA(cookie.c_str(), FILE_ATTRIBUTE_READONLY);
    host.Add(CatCookie, cookie);
    host.Add(CatFolder, scratch / "gone-folder");  // already gone: counts as deleted

    RemoveCheckedItems(host, settings.store);

    EXPECT_EQ(host.messages, std::vector<std::string>{kSomeFailed});
    EXPECT_EQ(host.Status(0), "Operation Failed");
    EXPECT_EQ(host.Status(1), "Operation Failed");
    EXPECT_EQ(host.Status(2), "Operation Failed");
    EXPECT_EQ(host.Status(3), "Deleted");
    EXPECT_TRUE(PathExists(readOnly));
    const std::string log = AllLogBytes(scratch / "log");
    EXPECT_NE(log.find("[TYPE:FILE]\r\n[ACTION:DELETE FAILED]\r\n[VALUE:" + readOnly + "]\r\n"), std::string::npos);
    EXPECT_NE(log.find("[TYPE:DIRECTORY]\r\n[ACTION:DELETE FAILED]\r\n"), std::string::npos);
    EXPECT_NE(log.find("[TYPE:COOKIE]\r\n[ACTION:DELETE FAILED]\r\n"), std::string::npos);
    ::SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::SetFileAttributesA((scratch / "rodir\\locked.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    ::SetFileAttributesA(cookie.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(RemovalOfRows, RegistryFailuresAreReportedAsFailed) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    ScratchRegistryKey kept("Software\\Vorlund Removal Test Kept");
    kept.Write("v", "1");
    TestResultsHost host;
    host.AddRegistry(CatRegKey, "HKEY_CURRENT_USER\\Software\\Vorlund Never Existed Key", "HKEY_CURRENT_USER",
                     "Software\\Vorlund Never Existed Key");  // absent: already removed
    host.AddRegistry(CatRegKey, "HKEY_CURRENT_USER\\Software", "HKEY_CURRENT_USER", "Software");  // a whole branch
    host.AddRegistry(CatRegKey, "HKEY_CURRENT_USER\\Software\\", "HKEY_CURRENT_USER", "Software\\");
    host.AddRegistry(CatRegValue, "HKEY_CURRENT_USER\\Software\\Vorlund No Such Key\\value", "HKEY_CURRENT_USER",
                     "Software\\Vorlund No Such Key", "value");  // key absent: the value is gone
    // A root that is none of the five, or no record of where the scan found
    // the item: nothing is done anywhere, and the row says so.
    host.AddRegistry(CatRegKey, "HKCU\\" + kept.Path(), "HKCU", kept.Path());
    host.Add(CatRegKey, "HKEY_CURRENT_USER\\" + kept.Path());
    host.AddRegistry(CatRegValue, "HKEY_CURRENT_USER\\" + kept.Path() + "\\v", "", kept.Path(), "v");
    RemoveCheckedItems(host, settings.store);

    const std::vector<std::string> expected = {"Deleted",          "Operation Failed", "Operation Failed", "Deleted",
                                               "Operation Failed", "Operation Failed", "Operation Failed"};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(host.Status(i), expected[i]) << host.rows[i].value;
    EXPECT_EQ(host.messages, std::vector<std::string>{kSomeFailed});
    HKEY software;
    ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &software), ERROR_SUCCESS);
    ::RegCloseKey(software);
    std::string text;
    EXPECT_TRUE(kept.Read("v", text));
    EXPECT_NE(AllLogBytes(scratch / "log").find("[TYPE:REGKEY]\r\n[ACTION:DELETE FAILED]\r\n[VALUE:HKEY_CURRENT_USER\\Software]\r\n"),
              std::string::npos);
}

// The places of the system and of the program are only ever asked about
// here: a regression must not be able to delete them from the test machine.
TEST(ProtectedPlaces, AreTheSystemsAndTheProgramsOwnAndWhatHoldsThem) {
    const auto folder = [](UINT(WINAPI * get)(LPSTR, UINT)) {
        char buffer[MAX_PATH];
        return std::string(buffer, get(buffer, MAX_PATH));
    };
    const std::string windows = folder(&::GetWindowsDirectoryA);
    const std::string system = folder(&::GetSystemDirectoryA);
    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    const std::string programFolder = platform::GetModuleFolder(false);
    ScratchFolder scratch;
    struct FolderCase {
        std::string path;
        bool isProtected;
    };
    const FolderCase folders[] = {
        {windows, true},
        {windows + "\\", true},
        {system, true},
        {"C:\\", true},
        {"C:", true},
        {"c:\\", true},
        {"", true},  // no path at all: nothing may be done
        {temp, true},
        {programFolder, true},
        {programFolder.substr(0, programFolder.rfind('\\')), true},  // holds the program
        {windows + "\\zq-pest-folder", false},                       // a pest may hide in the Windows folder
        {windows + "x", false},                                      // a name that only begins like it
        {scratch / "pestdir", false},                                // inside the temporary folder
    };
    for (const FolderCase& c : folders) EXPECT_EQ(IsProtectedFolder(c.path), c.isProtected) << "folder " << c.path;

    const std::string database = scratch.WriteFile("current.db", "db");
    struct FileCase {
        std::string path;
        std::string database;
        bool isProtected;
    };
    const FileCase files[] = {
        {platform::GetModuleFolder(true), "", true},  // the program itself
        {database, database, true},
        {scratch / "CURRENT.DB", database, true},  // the same file
        {scratch / "other.db", database, false},
        {database, "", false},
    };
    for (const FileCase& c : files) {
        EXPECT_EQ(IsProtectedFile(c.path, c.database), c.isProtected)
            << "file " << c.path << ", database " << c.database;
    }
}

// Removal refuses rows that name protected places, here made of scratch
// items: the database in use, and a folder that holds the temporary folder.
TEST(RemovalOfRows, ProtectedPlacesAreRefused) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    settings.store.databasePath = scratch.WriteFile("current.db", "db");
    scratch.WriteFile("home\\temp\\work.tmp", "x");
    testing_support::ScopedEnvironment tmp("TMP", (scratch / "home\\temp").c_str());
    testing_support::ScopedEnvironment temp("TEMP", (scratch / "home\\temp").c_str());
    const std::string neighbour = scratch.WriteFile("neighbour.txt", "x");

    TestResultsHost host;
    host.Add(CatFile, settings.store.databasePath);
    host.Add(CatCookie, settings.store.databasePath);
    host.Add(CatFolder, scratch / "home");
    host.Add(CatFolder, scratch / "home\\temp");
    host.Add(CatFile, neighbour);  // not protected: removed as usual
    RemoveCheckedItems(host, settings.store);

    const std::vector<std::string> expected = {"Operation Failed", "Operation Failed", "Operation Failed",
                                               "Operation Failed", "Deleted"};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(host.Status(i), expected[i]) << host.rows[i].value;
    EXPECT_EQ(host.messages, std::vector<std::string>{kSomeFailed});
    EXPECT_TRUE(PathExists(settings.store.databasePath));
    EXPECT_TRUE(PathExists(scratch / "home\\temp\\work.tmp"));
    EXPECT_FALSE(PathExists(neighbour));
}

// The machine's Windows folder, where the system's own programs live.
std::string SystemWindowsFolder() {
    char windows[MAX_PATH] = "";
    ::GetSystemWindowsDirectoryA(windows, MAX_PATH);
    return windows;
}

TEST(RemovalOfExecutables, ARunningProgramIsEndedInEveryInstanceOfExactlyItsFileAndDeleted) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log", false);
    testing_support::MakeFolders(scratch / "other");
    PlantedProcess first(scratch / "Pest Helper.EXE");
    PlantedProcess second(first.Path(), PlantedProcess::Plant::StartOnly);
    // Programs that only share the name, or whose names contain it, run on.
    PlantedProcess namesake(scratch / "other\\Pest Helper.EXE");
    PlantedProcess longer(scratch / "xPest Helper.EXE");
    PlantedProcess extended(scratch / "Pest Helper.EXE.exe");
    for (const PlantedProcess* p : {&first, &second, &namesake, &longer, &extended}) ASSERT_TRUE(p->Started()) << p->Path();

    TestResultsHost host;
    std::string lowered = first.Path();
    for (char& c : lowered) c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
    host.Add(CatFile, lowered);  // case does not matter
    RemoveCheckedItems(host, settings.store);

    EXPECT_TRUE(first.Ended());  // ended before removal returned
    EXPECT_TRUE(second.Ended());
    EXPECT_FALSE(namesake.Ended(200));
    EXPECT_FALSE(longer.Ended());
    EXPECT_FALSE(extended.Ended());
    EXPECT_EQ(host.Status(0), "Deleted");
    EXPECT_FALSE(PathExists(first.Path()));
    EXPECT_FALSE(PathExists(scratch / "log"));  // no log when the settings say so
}

TEST(RemovalOfExecutables, AShortSpellingOfTheFileIsTheSameFile) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log", false);
    PlantedProcess pest(scratch / "Long Pest Helper.exe");
    ASSERT_TRUE(pest.Started());
    char shortPath[MAX_PATH] = "";
    ASSERT_NE(::GetShortPathNameA(pest.Path().c_str(), shortPath, MAX_PATH), 0u);
    ASSERT_NE(std::string(shortPath), pest.Path());

    TestResultsHost host;
    host.Add(CatFile, shortPath);
    RemoveCheckedItems(host, settings.store);

    EXPECT_TRUE(pest.Ended());
    EXPECT_EQ(host.Status(0), "Deleted");
    EXPECT_FALSE(PathExists(pest.Path()));
}

TEST(RemovalOfExecutables, NothingIsEndedWhenTheFileCannotBeDeletedAnyway) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    PlantedProcess pest(scratch / "zq-readonly-pest.exe");
    ASSERT_TRUE(pest.Started());
    ::SetFileAttributesA(pest.Path().c_str(), FILE_ATTRIBUTE_READONLY);

    TestResultsHost host;
    host.Add(CatFile, pest.Path());
    RemoveCheckedItems(host, settings.store);

    EXPECT_EQ(host.Status(0), "Operation Failed");
    EXPECT_FALSE(pest.Ended(200)) << "a read-only file is not in use: its program is left alone";
    EXPECT_TRUE(PathExists(pest.Path()));
    EXPECT_NE(AllLogBytes(scratch / "log").find("[TYPE:FILE]\r\n[ACTION:DELETE FAILED]\r\n"), std::string::npos);
    ::SetFileAttributesA(pest.Path().c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(ProcessRemoval, EndsEveryProcessOfExactlyTheImageAndLeavesItsFile) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    testing_support::MakeFolders(scratch / "other");
    PlantedProcess first(scratch / "zq-removal-pest.exe");
    PlantedProcess second(first.Path(), PlantedProcess::Plant::StartOnly);  // the same program once more
    PlantedProcess namesake(scratch / "other\\zq-removal-pest.exe");      // same name, other folder
    PlantedProcess longer(scratch / "xzq-removal-pest.exe");
    for (const PlantedProcess* p : {&first, &second, &namesake, &longer}) ASSERT_TRUE(p->Started()) << p->Path();

    TestResultsHost host;
    host.Add(CatProcess, first.Path());
    RemoveCheckedItems(host, settings.store);

    EXPECT_TRUE(first.Ended());  // ended before removal returned
    EXPECT_TRUE(second.Ended());
    EXPECT_FALSE(namesake.Ended(200));
    EXPECT_FALSE(longer.Ended());
    EXPECT_EQ(host.Status(0), "Deleted");
    EXPECT_EQ(host.messages, std::vector<std::string>{kAllRemoved});
    EXPECT_TRUE(PathExists(first.Path())) << "a process row ends the program; its file is a row of its own";
    EXPECT_EQ(AllLogBytes(scratch / "log"), "[TYPE:PROCESS]\r\n[ACTION:DELETED]\r\n[VALUE:" + first.Path() + "]\r\n");
}

TEST(ProcessRemoval, RowsOfProtectedProgramsFailAndTheyRunOn) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    // A helper in the system folder stands for the system's programs: only
    // its place protects it.
    PlantedProcess system(SystemWindowsFolder() + "\\System32\\zq-vorlund-removal-system.exe",
                          PlantedProcess::Plant::CopyAndRemove);
    ASSERT_TRUE(system.Started());

    TestResultsHost host;
    host.Add(CatProcess, platform::GetModuleFolder(true), true, "Crafted");
    host.Add(CatProcess, system.Path(), true, "Crafted");
    host.Add(CatFile, system.Path(), true, "Crafted");  // a file in use there is not freed by ending its program
    RemoveCheckedItems(host, settings.store);

    for (std::size_t i = 0; i < host.rows.size(); ++i) EXPECT_EQ(host.Status(i), "Operation Failed") << i;
    EXPECT_FALSE(system.Ended(200));
    EXPECT_EQ(host.messages, std::vector<std::string>{kSomeFailed});
    EXPECT_NE(AllLogBytes(scratch / "log").find("[TYPE:PROCESS]\r\n[ACTION:DELETE FAILED]\r\n[VALUE:" +
                                                platform::GetModuleFolder(true) + "]\r\n"),
              std::string::npos);
}

// Libraries and controls are handed to the system's unregistering first,
// which runs on its own; their files go at once, like any other file.
TEST(RemovalOfRows, LibraryAndControlFilesAreDeletedAtOnce) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    TestResultsHost host;
    const std::string library = scratch.WriteFile("pest.dll", "not really a library");
    const std::string control = scratch.WriteFile("pest.OCX", "nor a control");
    host.Add(CatFile, library);
    host.Add(CatFile, control);
    RemoveCheckedItems(host, settings.store);
    EXPECT_EQ(host.Status(0), "Deleted");
    EXPECT_EQ(host.Status(1), "Deleted");
    EXPECT_FALSE(PathExists(library));
    EXPECT_FALSE(PathExists(control));
    EXPECT_EQ(host.messages, std::vector<std::string>{kAllRemoved});
    const std::string record = "[TYPE:FILE]\r\n[ACTION:DELETED]\r\n[VALUE:";
    EXPECT_EQ(AllLogBytes(scratch / "log"), record + library + "]\r\n" + record + control + "]\r\n");
}

TEST(ActionLogFiles, NamesFollowTheUtcSecond) {
    // The system's UTC time read before and after the name, within one second.
    const auto sameSecond = [](const SYSTEMTIME& a, const SYSTEMTIME& b) {
        return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
               a.wMinute == b.wMinute && a.wSecond == b.wSecond;
    };
    SYSTEMTIME before{}, after{};
    std::string name;
    for (int tries = 0; tries < 10; ++tries) {
        ::GetSystemTime(&before);
        name = TimestampName("log");
        ::GetSystemTime(&after);
        if (sameSecond(before, after)) break;
    }
    ASSERT_TRUE(sameSecond(before, after));
    // Every number without leading zeros ("5", never "05"); a 0 stands alone.
    EXPECT_EQ(name, platform::Format("\\%d-%d-%d (%d-%d-%d).log", before.wDay, before.wMonth, before.wYear,
                                     before.wHour, before.wMinute, before.wSecond));
}

TEST(ActionLogFiles, RecordsOfOneSecondShareAFile) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    std::string before, after;
    do {
        before = TimestampName("log");
        AppendActionLog(settings.store, "one\r\n");
        AppendActionLog(settings.store, "two\r\n");
        after = TimestampName("log");
        if (before != after) testing_support::RemoveTree(scratch / "log");
    } while (before != after);
    const auto files = FilesIn(scratch / "log");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ("\\" + files[0].first, before);
    EXPECT_EQ(files[0].second, "one\r\ntwo\r\n");
}

namespace {

// Writes a REG_SZ value, creating the key; the test's scratch keys clean up.
void Plant(HKEY root, const std::string& key, const std::string& name, const char* text) {
    HKEY opened;
    ASSERT_EQ(::RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr),
              ERROR_SUCCESS)
        << key;
    ::RegSetValueExA(opened, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                     static_cast<DWORD>(std::strlen(text) + 1));
    ::RegCloseKey(opened);
}

// A row made the way the scan makes it: the real check resolves the item's
// root spelling, and the row keeps the root the item was found under.
void AddScannedKey(TestResultsHost& host, const std::string& main, const std::string& sub, const std::string& name) {
    std::string itemMain = main, root;
    ASSERT_TRUE(RegistryKeyExists(itemMain, sub, name, &root)) << main << "\\" << sub << "\\" << name;
    host.AddRegistry(CatRegKey, main + "\\" + sub + "\\" + name, root, sub + "\\" + name);
}

void AddScannedValue(TestResultsHost& host, const std::string& main, const std::string& sub, const std::string& name) {
    std::string root;
    ASSERT_TRUE(RegistryValueExists(main, sub, name, &root)) << main << "\\" << sub << " [" << name << "]";
    host.AddRegistry(CatRegValue, main + "\\" + sub + "\\" + name, root, sub, name);
}

}  // namespace

TEST(RemovalOfRegistryRows, RemovesEachItemUnderTheRootItWasFoundUnder) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    const std::string sub = "Software\\Vorlund Root Test";
    const std::string users = ".DEFAULT\\" + sub;  // a path below HKEY_USERS
    ScratchRegistryKey machine(sub, HKEY_LOCAL_MACHINE), classes(sub, HKEY_CLASSES_ROOT), user(sub),
        usersBranch(users, HKEY_USERS), userDecoys(".DEFAULT");  // HKEY_CURRENT_USER has no .DEFAULT of its own
    struct Case {
        const char* main;  // as the database spells the root
        HKEY plantedUnder;
        std::string sub;
        const char* name;
        bool value;
        bool decoy;  // the same item under HKEY_CURRENT_USER, which must survive
    };
    const Case cases[] = {
        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE, sub, "FullKey", false, true},
        {"hkey_local_machine", HKEY_LOCAL_MACHINE, sub, "LowerKey", false, true},
        {"HKLM", HKEY_LOCAL_MACHINE, sub, "ShortKey", false, false},
        {"HKCR", HKEY_CLASSES_ROOT, sub, "ClassesKey", false, true},
        {"", HKEY_USERS, users, "EmptyRootKey", false, false},
        {"hkey_users", HKEY_USERS, users, "UsersKey", false, true},
        {"HKLM", HKEY_LOCAL_MACHINE, sub, "ShortValue", true, false},
        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE, sub, "FullValue", true, true},
        {"", HKEY_USERS, users, "EmptyRootValue", true, false},
        {"HKCR", HKEY_CLASSES_ROOT, sub, "ClassesValue", true, true},
    };
    for (const Case& c : cases) {
        const std::string key = c.value ? c.sub : c.sub + "\\" + c.name;
        const std::string value = c.value ? c.name : "x";
        Plant(c.plantedUnder, key, value, "pest");
        if (c.decoy) Plant(HKEY_CURRENT_USER, key, value, "keep");
    }
    TestResultsHost host;
    for (const Case& c : cases) {
        if (c.value) {
            AddScannedValue(host, c.main, c.sub, c.name);
        } else {
            AddScannedKey(host, c.main, c.sub, c.name);
        }
    }
    ASSERT_EQ(host.rows.size(), std::size(cases));
    RemoveCheckedItems(host, settings.store);

    EXPECT_EQ(host.messages, std::vector<std::string>{kAllRemoved});
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string label = std::string("[") + c.main + "] " + c.name;
        const std::string key = c.value ? c.sub : c.sub + "\\" + c.name;
        const std::string value = c.value ? c.name : "x";
        EXPECT_EQ(host.Status(i), "Deleted") << label;
        EXPECT_FALSE(testing_support::ValuePresent(c.plantedUnder, key, value)) << label;
        if (c.decoy) {
            EXPECT_TRUE(testing_support::ValuePresent(HKEY_CURRENT_USER, key, value)) << label;
        }
    }
}

TEST(RemovalOfRegistryRows, AValueNameWithABackslashIsTheValueNotAKeyPath) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    ScratchRegistryKey pest("Software\\Vorlund Backslash Test");
    pest.Write("a\\b", "pest");
    ScratchRegistryKey neighbour(pest.Path() + "\\a");
    neighbour.Write("b", "keep");  // where the shown text, taken apart, would point

    TestResultsHost host;
    AddScannedValue(host, "HKCU", pest.Path(), "a\\b");
    RemoveCheckedItems(host, settings.store);

    EXPECT_EQ(host.Status(0), "Deleted");
    std::string text;
    EXPECT_FALSE(pest.Read("a\\b", text));
    EXPECT_TRUE(neighbour.Read("b", text));
}

TEST(RemovalOfRegistryRows, ProtectedKeysAreRefusedAndTheirValuesAndDeeperKeysRemovable) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    const std::string runKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    Plant(HKEY_CURRENT_USER, runKey, "Vorlund Protected Test", "pest.exe");
    const std::string toolbar = "Software\\Classes\\CLSID\\{5A1E0F0D-7E57-4B0D-9A11-0000DEADBEEF}";
    ScratchRegistryKey clsid(toolbar);
    clsid.Write("", "pest toolbar");

    TestResultsHost host;
    host.AddRegistry(CatRegKey, "HKEY_CURRENT_USER\\" + runKey, "HKEY_CURRENT_USER", runKey);
    host.AddRegistry(CatRegValue, "HKEY_CURRENT_USER\\" + runKey + "\\Vorlund Protected Test", "HKEY_CURRENT_USER",
                     runKey, "Vorlund Protected Test");
    host.AddRegistry(CatRegKey, "HKEY_CURRENT_USER\\" + toolbar, "HKEY_CURRENT_USER", toolbar);
    RemoveCheckedItems(host, settings.store);

    EXPECT_EQ(host.Status(0), "Operation Failed");
    EXPECT_EQ(host.Status(1), "Deleted");
    EXPECT_EQ(host.Status(2), "Deleted");
    HKEY key;
    ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, runKey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    ::RegCloseKey(key);
    EXPECT_FALSE(testing_support::ValuePresent(HKEY_CURRENT_USER, runKey, "Vorlund Protected Test"));
    EXPECT_FALSE(clsid.Exists());
    ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Classes\\CLSID", 0, KEY_READ, &key), ERROR_SUCCESS);
    ::RegCloseKey(key);
}

TEST(RemovalOfRows, TwoRowsForOneCookieAreBothDeleted) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    const std::string cookie = scratch.WriteFile("cookies\\user@pest[1].txt", "x");
    TestResultsHost host;
    host.Add(CatCookie, cookie, true, "Pest One");
    host.Add(CatCookie, cookie, true, "Pest Two");
    host.Add(CatFile, scratch / "already-gone.exe");
    RemoveCheckedItems(host, settings.store);

    EXPECT_EQ(host.messages, std::vector<std::string>{kAllRemoved});
    EXPECT_EQ(host.Status(0), "Deleted");
    EXPECT_EQ(host.Status(1), "Deleted");
    EXPECT_EQ(host.Status(2), "Deleted");
    EXPECT_FALSE(PathExists(cookie));
    const std::string record = "[TYPE:COOKIE]\r\n[ACTION:DELETED]\r\n[VALUE:" + cookie + "]\r\n";
    const std::string log = AllLogBytes(scratch / "log");
    EXPECT_EQ(log.find(record + record), log.find(record)) << log;
    EXPECT_EQ(log.find("DELETE FAILED"), std::string::npos) << log;
}

TEST(RemovalOfRows, ASecondRunSkipsRowsAlreadyDeleted) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    TestResultsHost host;
    host.Add(CatFile, scratch.WriteFile("first.txt", "x"));
    RemoveCheckedItems(host, settings.store);
    ASSERT_EQ(host.Status(0), "Deleted");
    host.Add(CatFile, scratch.WriteFile("second.txt", "x"));  // a row found after the first run
    const std::string before = AllLogBytes(scratch / "log");
    RemoveCheckedItems(host, settings.store);

    EXPECT_EQ(host.Status(1), "Deleted");
    EXPECT_EQ(AllLogBytes(scratch / "log").size() - before.size(),
              std::string("[TYPE:FILE]\r\n[ACTION:DELETED]\r\n[VALUE:" + (scratch / "second.txt") + "]\r\n").size());
}

TEST(RemovalOfRows, AFolderRowHoldingAFileIsNotReportedDeleted) {
    ScratchFolder scratch;
    TestSettings settings(scratch / "log");
    TestResultsHost host;
    const std::string file = scratch.WriteFile("looks-like-a-folder", "x");
    host.Add(CatFolder, file);
    RemoveCheckedItems(host, settings.store);
    EXPECT_EQ(host.Status(0), "Operation Failed");
    EXPECT_TRUE(PathExists(file));
}
