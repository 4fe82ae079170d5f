// The whole program, started as its own process and driven by window messages
// to the control ids of its main window; outcomes are read from the registry,
// the files and the action log.

#include <gtest/gtest.h>

#include <windows.h>

#include <zip.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "database/ThreatDatabase.h"
#include "e2e/ProgramDriver.h"
#include "framework/Product.h"
#include "platform/Registry.h"
#include "resource.h"
#include "support/PlantedProcess.h"
#include "support/Scratch.h"
#include "support/ScratchCookies.h"

using testing_support::ScratchFolder;
using testing_support::ScratchRegistryKey;
using namespace e2e;

namespace {

const char kScanRunning[] = "Scan is under progress. Click on Stop Scan button to proceed.";

}  // namespace

TEST(Program, ScansAtStartAndRemovesWhatItFoundWhenAsked) {
    ScratchFolder scratch;
    ProgramSettings settings;
    ScratchRegistryKey pestKey(kPestKey);
    pestKey.Write("x", "1");
    ScratchRegistryKey runKey("Software\\Vorlund E2E Run");
    runKey.Write("VorlundE2EPestRun", "pest.exe");
    runKey.Write("Neighbour", "fine.exe");
    scratch.WriteFile("pestfolder\\inner\\a.txt", "a");
    testing_support::ScratchCookies cookies;
    ASSERT_FALSE(cookies.Folder().empty());
    const std::string cookie = cookies.Write("user@vorlunde2ecookie[1].txt");

    // Every kind of item: a file, a folder, a key, a value and a cookie.
    std::string doc = "<NA><SW NAME=\"E2E Pest\"><DIRECTORIES><DIR NAME=\"pestfolder\" PATH=\"" + scratch.Path() +
                      "\"/></DIRECTORIES><FILES><FILE NAME=\"vorlund-e2e-pest.dll\" PATH=\"" + scratch / "pest" +
                      "\"/></FILES><COOKIES><COOKIE NAME=\"Vorlund E2E Cookie\"/></COOKIES><REGISTRY><KEYS>"
                      "<REGKEY MAIN=\"HKEY_CURRENT_USER\" SUB=\"Software\" VALUE=\"Vorlund E2E Pest\"/></KEYS><VALUES>"
                      "<REGVALUE MAIN=\"HKEY_CURRENT_USER\" SUB=\"Software\\Vorlund E2E Run\" VALUE=\"VorlundE2EPestRun\"/>"
                      "</VALUES></REGISTRY></SW></NA>";
    scratch.WriteFile("pest\\vorlund-e2e-pest.dll", "pest");
    ScrambleBytes(doc);
    settings.Set("db", scratch.WriteFile("all.db", doc));
    settings.Set("log", scratch / "log");
    settings.Set("ssa", "true");
    settings.Set("rsa", "true");
    settings.Set("cloes", "true");

    RunningProgram program;
    ASSERT_NE(program.Main(), nullptr);
    // The options the program saves at exit are gone from the registry once it is up.
    settings.Clear("ras");
    settings.Clear("ssa");
    std::string count;
    ASSERT_TRUE(WaitFor([&] { return settings.Get("lastscanresult", count); }, 60000));
    EXPECT_EQ(count, "5");
    // Removal after the scan ends with its message.
    EXPECT_EQ(program.AnswerMessageBox(IDOK), "All selected items have been removed from your system successfully.");
    auto gone = [](const std::string& path) { return ::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES; };
    EXPECT_TRUE(gone(scratch / "pest\\vorlund-e2e-pest.dll"));
    EXPECT_TRUE(gone(scratch / "pestfolder"));
    EXPECT_TRUE(gone(cookie));
    EXPECT_FALSE(testing_support::KeyPresent(HKEY_CURRENT_USER, kPestKey));
    std::string text;
    EXPECT_FALSE(runKey.Read("VorlundE2EPestRun", text));
    EXPECT_TRUE(runKey.Read("Neighbour", text));
    const std::string log = testing_support::AllLogBytes(scratch / "log");
    ASSERT_FALSE(log.empty());
    for (const char* type : {"[TYPE:FILE]", "[TYPE:DIRECTORY]", "[TYPE:COOKIE]", "[TYPE:REGKEY]"}) {
        EXPECT_NE(log.find(type), std::string::npos) << type;
    }
    EXPECT_EQ(log.find("DELETE FAILED"), std::string::npos) << log;

    program.Click(IDC_EXIT);
    EXPECT_TRUE(program.Exited(20000));
    std::string saved;  // written back at exit
    EXPECT_TRUE(settings.Get("ras", saved));
    EXPECT_EQ(saved, "false");
    EXPECT_TRUE(settings.Get("ssa", saved));
    EXPECT_EQ(saved, "true");
}

TEST(Program, ScanNowRecordsTheFindingsAndDeleteAsksNothingElse) {
    ScratchFolder scratch;
    ProgramSettings settings;
    ScratchRegistryKey pestKey(kPestKey);
    pestKey.Write("x", "1");
    settings.Set("db", WriteDatabase(scratch));
    settings.Set("log", scratch / "log");

    RunningProgram program;
    ASSERT_NE(program.Main(), nullptr);
    // No scan at start: the program waits in start mode.
    EXPECT_TRUE(Visible(program.Main(), IDC_SCAN_NOW));
    EXPECT_FALSE(Visible(program.Main(), IDC_STOP_SCAN));
    ASSERT_EQ(ScanNowCount(program, settings), "2");                        // the file at its known place and the key
    EXPECT_TRUE(testing_support::KeyPresent(HKEY_CURRENT_USER, kPestKey));  // nothing is removed unless asked

    // Backup... through the real save dialog: the archive holds the key's export.
    program.Click(IDC_BACKUP);
    const std::string chosen = scratch / "backup";
    ASSERT_TRUE(program.AnswerFileDialog("Save As", chosen));
    EXPECT_EQ(program.AnswerMessageBox(IDOK),
              "All selected items have been successfully added to the backup file\n" + chosen + ".zip");
    EXPECT_NE(::GetFileAttributesA((chosen + ".zip").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(testing_support::KeyPresent(HKEY_CURRENT_USER, kPestKey));  // a backup removes nothing

    program.Click(IDC_DELETE);
    EXPECT_EQ(program.AnswerMessageBox(IDOK), "All selected items have been removed from your system successfully.");
    EXPECT_FALSE(testing_support::KeyPresent(HKEY_CURRENT_USER, kPestKey));
    // The removal is over when its message shows: no log unless the settings ask for one.
    EXPECT_FALSE(PathExists(scratch / "log"));

    program.Click(IDC_BACK);
    program.Click(IDC_DELETE);  // start mode: nothing happens
    // Settings... behind it: once its page shows, Delete has been handled.
    program.Click(IDC_SETTINGS);
    ASSERT_TRUE(WaitFor([&] { return VisibleDescendant(program.Main(), IDC_DATABASE_PATH) != nullptr; }));
    EXPECT_EQ(program.FindDialog(kProductName, program.Main()), nullptr);
}

TEST(Program, ScanNowFindsARunningPestWithItsFilesAndDeleteEndsAndRemovesThem) {
    ScratchFolder scratch;
    ProgramSettings settings;
    const std::string library = scratch.WriteFile("pest\\vorlund-e2e-pest.dll", "pest");
    testing_support::PlantedProcess pest(scratch / "pest\\vorlund-e2e-proc.exe");
    ASSERT_TRUE(pest.Started());
    std::string doc = "<NA><SW NAME=\"E2E Running Pest\"><FILES>"
                      "<FILE NAME=\"vorlund-e2e-proc.exe\" PATH=\"" + scratch / "pest" + "\"/>"
                      "<FILE NAME=\"vorlund-e2e-pest.dll\" PATH=\"" + scratch / "pest" + "\"/>"
                      "</FILES></SW></NA>";
    ScrambleBytes(doc);
    settings.Set("db", scratch.WriteFile("running.db", doc));
    settings.Set("log", scratch / "log");
    settings.Set("cloes", "true");

    RunningProgram program;
    ASSERT_NE(program.Main(), nullptr);
    // With the ticks a new user starts with: the running program, and both files at their place.
    ASSERT_EQ(ScanNowCount(program, settings), "3");
    EXPECT_FALSE(pest.Ended());  // nothing is removed unless asked

    program.Click(IDC_DELETE);
    EXPECT_EQ(program.AnswerMessageBox(IDOK), "All selected items have been removed from your system successfully.");
    EXPECT_TRUE(pest.Ended());
    EXPECT_EQ(::GetFileAttributesA(pest.Path().c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(::GetFileAttributesA(library.c_str()), INVALID_FILE_ATTRIBUTES);
    const std::string log = testing_support::AllLogBytes(scratch / "log");
    EXPECT_EQ(log.find("[TYPE:PROCESS]\r\n[ACTION:DELETED]\r\n[VALUE:" + pest.Path() + "]\r\n"), 0u) << log;
    EXPECT_NE(log.find("[TYPE:FILE]\r\n[ACTION:DELETED]\r\n[VALUE:" + pest.Path() + "]\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("DELETE FAILED"), std::string::npos) << log;
}

namespace {

// A folder beside the program, off the system drive, so that the search of
// the system drive in the scan at start-up does not see the programs in it:
// only the memory phase looks at them. Emptied when made and when it goes.
class ProgramSideFolder {
public:
    explicit ProgramSideFolder(const std::string& name) : path_(platform::GetModuleFolder(false) + "\\" + name) {
        testing_support::RemoveTree(path_);
        testing_support::MakeFolders(path_);
    }
    ~ProgramSideFolder() { testing_support::RemoveTree(path_); }
    ProgramSideFolder(const ProgramSideFolder&) = delete;
    ProgramSideFolder& operator=(const ProgramSideFolder&) = delete;
    std::string operator/(const std::string& relative) const { return path_ + "\\" + relative; }

private:
    std::string path_;
};

}  // namespace

// With "remove after scan" on, the scan at start-up ends the programs of the
// pest's exact name or path, every instance, and nothing whose name only
// ends or begins with it.
TEST(Program, RemoveAfterScanEndsOnlyTheExactPestsPrograms) {
    ScratchFolder scratch;
    ProgramSettings settings;
    ProgramSideFolder side("vorlund-e2e-processes");
    for (const char* folder : {"a", "b", "c", "d"}) testing_support::MakeFolders(side / folder);
    using testing_support::PlantedProcess;
    PlantedProcess byName(side / "a\\vorlund-e2e-exact.exe");
    PlantedProcess byNameAgain(byName.Path(), PlantedProcess::Plant::StartOnly);
    PlantedProcess byNameElsewhere(side / "b\\VORLUND-E2E-EXACT.EXE");
    PlantedProcess byPath(side / "c\\vorlund-e2e-placed.exe");
    PlantedProcess suffix(side / "a\\x-vorlund-e2e-exact.exe");
    PlantedProcess longer(side / "a\\vorlund-e2e-exact.exe.exe");
    PlantedProcess placedName(side / "d\\vorlund-e2e-placed.exe");
    const PlantedProcess* exact[] = {&byName, &byNameAgain, &byNameElsewhere, &byPath};
    const PlantedProcess* others[] = {&suffix, &longer, &placedName};
    for (const PlantedProcess* p : exact) ASSERT_TRUE(p->Started()) << p->Path();
    for (const PlantedProcess* p : others) ASSERT_TRUE(p->Started()) << p->Path();
    std::string doc = "<NA><SW NAME=\"E2E Exact Pest\"><FILES>"
                      "<FILE NAME=\"vorlund-e2e-exact.exe\" PATH=\"\"/>"
                      "<FILE NAME=\"vorlund-e2e-placed.exe\" PATH=\"" + side / "c" + "\"/>"
                      "</FILES></SW></NA>";
    ScrambleBytes(doc);
    settings.Set("db", scratch.WriteFile("exact.db", doc));
    settings.Set("log", scratch / "log");
    settings.Set("ssa", "true");
    settings.Set("rsa", "true");
    settings.Set("cloes", "true");

    RunningProgram program;
    ASSERT_NE(program.Main(), nullptr);
    std::string count;
    ASSERT_TRUE(WaitFor([&] { return settings.Get("lastscanresult", count); }, 120000));
    EXPECT_EQ(count, "5");  // four processes, and the placed pest's file at its place
    EXPECT_EQ(program.AnswerMessageBox(IDOK), "All selected items have been removed from your system successfully.");

    for (const PlantedProcess* p : exact) EXPECT_TRUE(p->Ended()) << p->Path();
    for (const PlantedProcess* p : others) EXPECT_FALSE(p->Ended()) << p->Path();
    EXPECT_FALSE(PathExists(byPath.Path()));
    for (const PlantedProcess* p : others) EXPECT_TRUE(PathExists(p->Path())) << p->Path();
    const std::string log = testing_support::AllLogBytes(scratch / "log");
    EXPECT_EQ(Occurrences(log, "[TYPE:PROCESS]\r\n[ACTION:DELETED]\r\n"), 4u) << log;
    EXPECT_EQ(Occurrences(log, "[TYPE:FILE]\r\n[ACTION:DELETED]\r\n[VALUE:" + byPath.Path() + "]\r\n"), 1u) << log;
    EXPECT_EQ(log.find("DELETE FAILED"), std::string::npos) << log;
}

// On a terminal server the system gives a program that is not marked aware
// of it a private Windows folder of the user's, in which no system program
// lives; the program must see the machine's.
TEST(ProgramFile, IsMarkedTerminalServerAware) {
    const std::string bytes = testing_support::ReadFileBytes(platform::GetModuleFolder(false) + "\\vorlund.exe");
    ASSERT_GE(bytes.size(), sizeof(IMAGE_DOS_HEADER));
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, bytes.data(), sizeof(dos));
    ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
    ASSERT_GE(bytes.size(), static_cast<std::size_t>(dos.e_lfanew) + sizeof(IMAGE_NT_HEADERS32));
    IMAGE_NT_HEADERS32 nt;
    std::memcpy(&nt, bytes.data() + dos.e_lfanew, sizeof(nt));
    ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
    ASSERT_EQ(nt.OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    EXPECT_NE(nt.OptionalHeader.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE, 0);
}

TEST(Program, RestoreFromBackupBringsBackWhatDeleteRemoved) {
    ScratchFolder scratch;
    ProgramSettings settings;
    ScratchRegistryKey pestKey(kPestKey);
    pestKey.Write("x", "key data");
    ScratchRegistryKey runKey("Software\\Vorlund E2E Run");
    runKey.Write("VorlundE2EPestRun", "pest.exe /run");
    const std::string file = scratch.WriteFile("pest\\vorlund-e2e-pest.dll", "pest bytes");
    scratch.WriteFile("pestfolder\\inner\\a.txt", "inner bytes");
    std::string doc = "<NA><SW NAME=\"E2E Pest\"><DIRECTORIES><DIR NAME=\"pestfolder\" PATH=\"" + scratch.Path() +
                      "\"/></DIRECTORIES><FILES><FILE NAME=\"vorlund-e2e-pest.dll\" PATH=\"" + scratch / "pest" +
                      "\"/></FILES><REGISTRY><KEYS><REGKEY MAIN=\"HKEY_CURRENT_USER\" SUB=\"Software\" "
                      "VALUE=\"Vorlund E2E Pest\"/></KEYS><VALUES><REGVALUE MAIN=\"HKEY_CURRENT_USER\" "
                      "SUB=\"Software\\Vorlund E2E Run\" VALUE=\"VorlundE2EPestRun\"/></VALUES></REGISTRY></SW></NA>";
    ScrambleBytes(doc);
    settings.Set("db", scratch.WriteFile("restore.db", doc));
    settings.Set("log", scratch / "log");
    settings.Set("ssa", "true");
    settings.Set("cloes", "true");

    RunningProgram program;
    ASSERT_NE(program.Main(), nullptr);
    std::string count;
    ASSERT_TRUE(WaitFor([&] { return settings.Get("lastscanresult", count); }, 60000));
    ASSERT_EQ(count, "4");

    program.Click(IDC_BACKUP);
    const std::string chosen = scratch / "before-delete";
    ASSERT_TRUE(program.AnswerFileDialog("Save As", chosen));
    EXPECT_EQ(program.AnswerMessageBox(IDOK),
              "All selected items have been successfully added to the backup file\n" + chosen + ".zip");
    program.Click(IDC_DELETE);
    EXPECT_EQ(program.AnswerMessageBox(IDOK), "All selected items have been removed from your system successfully.");
    std::string text;
    ASSERT_FALSE(PathExists(file) || PathExists(scratch / "pestfolder") || testing_support::KeyPresent(HKEY_CURRENT_USER, kPestKey) ||
                 runKey.Read("VorlundE2EPestRun", text));

    // "Restore from Backup..." of the system menu, the real open dialog, the question.
    ::PostMessageA(program.Main(), WM_SYSCOMMAND, 0x0020, 0);
    ASSERT_TRUE(program.AnswerFileDialog("Open", chosen + ".zip"));
    EXPECT_EQ(program.AnswerMessageBox(IDYES),
              "Restore 1 files, 1 folders, 0 cookies and 2 registry exports to their original places?");
    EXPECT_EQ(program.AnswerMessageBox(IDOK), "All items of the backup have been restored to their original places.");

    EXPECT_EQ(testing_support::ReadFileBytes(file), "pest bytes");
    EXPECT_EQ(testing_support::ReadFileBytes(scratch / "pestfolder\\inner\\a.txt"), "inner bytes");
    ASSERT_TRUE(pestKey.Read("x", text));
    EXPECT_EQ(text, "key data");
    ASSERT_TRUE(runKey.Read("VorlundE2EPestRun", text));
    EXPECT_EQ(text, "pest.exe /run");
    const std::string log = testing_support::AllLogBytes(scratch / "log");
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.find("[TYPE:FILE]\r\n[ACTION:RESTORED]\r\n[VALUE:" + file + "]\r\n"), std::string::npos) << log;
}

// An archive crafted elsewhere (mailed as "your backup"), naming a file for
// the user's start-up: refused through the real dialogs, nothing written.
TEST(Program, RestoreRefusesAnArchiveThisProgramDidNotMake) {
    ScratchFolder scratch;
    ProgramSettings settings;
    settings.Set("db", WriteDatabase(scratch));
    const std::string planted = scratch / "Startup\\vorlund-e2e-planted.exe";
    const std::string archive = scratch / "your backup.zip";
    const std::string manifest = "[TYPE:FILE]\r\n[NAME:Pest]\r\n[PATH:" + planted + "]\r\n[ARCHIVE:planted.exe]\r\n";
    zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"Config.ini", manifest},
                                      std::pair<std::string, std::string>{"planted.exe", "MZ not yours"}}) {
        ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(zip);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);

    RunningProgram program;
    ASSERT_NE(program.Main(), nullptr);
    ::PostMessageA(program.Main(), WM_SYSCOMMAND, 0x0020, 0);
    ASSERT_TRUE(program.AnswerFileDialog("Open", archive));
    const std::string refusal = program.AnswerMessageBox(IDOK);
    EXPECT_EQ(
        refusal.rfind(
            "Nothing was restored from\n" + archive + "\n\nIt was not made by this program on this Windows account", 0),
        0u)
        << refusal;
    EXPECT_FALSE(WaitFor([&] { return program.FindDialog(kProductName, program.Main()) != nullptr; }, 1000))
        << "no question follows a refusal";
    EXPECT_FALSE(PathExists(scratch / "Startup"));
}

TEST(Program, RestoreDeleteAndBackupNeverRunInsideEachOther) {
    ScratchFolder scratch;
    ProgramSettings settings;
    ScratchRegistryKey pestKey(kPestKey);
    pestKey.Write("x", "1");
    settings.Set("db", WriteDatabase(scratch));
    settings.Set("ssa", "true");
    RunningProgram program;
    ASSERT_NE(program.Main(), nullptr);
    std::string count;
    ASSERT_TRUE(WaitFor([&] { return settings.Get("lastscanresult", count); }, 60000));
    const auto restoreAsked = [&] { ::PostMessageA(program.Main(), WM_SYSCOMMAND, 0x0020, 0); };

    // Restore while Backup's save dialog is open, and while Delete's message shows: refused.
    program.Click(IDC_BACKUP);
    HWND save = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (save = program.FindDialog("Save As", program.Main())) != nullptr; }));
    restoreAsked();
    EXPECT_FALSE(WaitFor([&] { return program.FindDialog("Open", program.Main()) != nullptr; }, 1500));
    ::PostMessageA(save, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(save); }));

    // Delete and Backup while Restore's open dialog is up: refused.
    restoreAsked();
    HWND open = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (open = program.FindDialog("Open", program.Main())) != nullptr; }));
    program.Click(IDC_DELETE);
    program.Click(IDC_BACKUP);
    EXPECT_FALSE(WaitFor(
        [&] {
            return program.FindDialog(kProductName, program.Main()) != nullptr ||
                   program.FindDialog("Save As", program.Main()) != nullptr;
        },
        1500));
    EXPECT_TRUE(pestKey.Exists());
    ::PostMessageA(open, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(open); }));

    program.Click(IDC_DELETE);
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = program.FindDialog(kProductName, program.Main())) != nullptr; }));
    restoreAsked();
    EXPECT_FALSE(WaitFor([&] { return program.FindDialog("Open", program.Main()) != nullptr; }, 1500));
    EXPECT_EQ(program.AnswerMessageBox(IDOK), "All selected items have been removed from your system successfully.");
}

TEST(Program, MissingDatabaseAsksAndOpensTheSettingsPage) {
    ScratchFolder scratch;
    ProgramSettings settings;
    settings.Set("db", scratch / "missing.db");
    ScratchRegistryKey pestKey(kPestKey);
    pestKey.Write("x", "1");

    RunningProgram program;  // the question comes before the main window shows
    EXPECT_EQ(program.Main(), nullptr);
    const std::string question = program.AnswerMessageBox(IDYES);
    EXPECT_EQ(question.rfind("Spyware database has been found corrupt or missing.", 0), 0u) << question;

    const HWND main = program.WaitForMain();
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(main, IDC_SCAN_NOW)));
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(main, IDC_PAGE_FRAME)));

    // The user types a valid path on the settings page and applies it.
    const std::string valid = WriteDatabase(scratch);
    ASSERT_TRUE(SetDescendantText(main, IDC_DATABASE_PATH, valid));
    ASSERT_TRUE(PressPageButton(main, IDC_APPLY));
    std::string stored;
    EXPECT_TRUE(WaitFor([&] { return settings.Get("db", stored) && stored == valid; }));
    ASSERT_TRUE(WaitFor([&] { return Visible(main, IDC_SCAN_NOW); }));  // back in start mode

    // The scan uses the database just applied: its file and its key are found.
    EXPECT_EQ(ScanNowCount(program, settings), "2");
}

TEST(ProgramDuringAScan, StopScanAndSettingsAskFirst) {
    ScratchFolder scratch;
    ProgramSettings settings;
    settings.Set("db", WriteSlowDatabase(scratch));

    RunningProgram program;
    ASSERT_NE(program.Main(), nullptr);
    program.Click(IDC_SCAN_NOW);
    ASSERT_TRUE(WaitFor([&] { return SlowScanRunning(program.Main()); }));

    // Restore from Backup... and Scan Folder... wait for the scan to be stopped:
    // they only say so, and open no dialog. The next command's message shows
    // only once the command before has been handled, so its dialog would be there.
    ::PostMessageA(program.Main(), WM_SYSCOMMAND, 0x0020, 0);
    EXPECT_EQ(program.AnswerMessageBox(IDOK), kScanRunning);
    program.Click(IDC_SCAN_FOLDER);
    HWND box = program.WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(program.OpenedDialog("Open"), nullptr) << "Restore from Backup... opened its dialog";
    EXPECT_EQ(program.AnswerMessageBox(IDOK), kScanRunning);

    // Settings... answered No changes nothing: the scan goes on, in results mode.
    program.Click(IDC_SETTINGS);
    box = program.WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(program.FolderChooser(), nullptr) << "Scan Folder... opened the chooser";
    EXPECT_EQ(program.AnswerMessageBox(IDNO).rfind("Scan is under progress.", 0), 0u);
    ASSERT_TRUE(program.Barrier());
    EXPECT_TRUE(Visible(program.Main(), IDC_STOP_SCAN));
    EXPECT_EQ(VisibleDescendant(program.Main(), IDC_DATABASE_PATH), nullptr) << "the settings page shows";
    const std::string shown = ProgressLine(program.Main());
    EXPECT_TRUE(WaitFor([&] { return ProgressLine(program.Main()) != shown && SlowScanRunning(program.Main()); }))
        << "the scan did not go on: " << ProgressLine(program.Main());

    // Stop Scan answered Yes ends the scan at once, in results mode.
    program.Click(IDC_STOP_SCAN);
    EXPECT_EQ(program.AnswerMessageBox(IDYES).rfind("Scan is under progress.", 0), 0u);
    std::string count;
    ASSERT_TRUE(WaitFor([&] { return settings.Get("lastscanresult", count); }, 10000));
    EXPECT_EQ(count, "0");
    EXPECT_TRUE(Visible(program.Main(), IDC_BACK));

    // A new scan, then Settings... answered Yes: start mode with the settings page.
    program.Click(IDC_SCAN_NOW);
    ASSERT_TRUE(WaitFor([&] { return SlowScanRunning(program.Main()); }));
    program.Click(IDC_SETTINGS);
    EXPECT_EQ(program.AnswerMessageBox(IDYES).rfind("Scan is under progress.", 0), 0u);
    // Start mode without Scan Now: the settings page is in the page frame.
    EXPECT_TRUE(WaitFor([&] {
        const HWND main = program.Main();
        return !Visible(main, IDC_STOP_SCAN) && !Visible(main, IDC_SCAN_NOW) && Visible(main, IDC_PAGE_FRAME) &&
               VisibleDescendant(main, IDC_DATABASE_PATH) != nullptr;
    }));
}

TEST(ProgramDuringAScan, ExitEndsTheProcessPromptly) {
    ScratchFolder scratch;
    ProgramSettings settings;
    settings.Set("db", WriteSlowDatabase(scratch));
    settings.Set("ssa", "true");

    RunningProgram program;
    ASSERT_NE(program.Main(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return SlowScanRunning(program.Main()); }));  // the start-up scan runs
    program.Click(IDC_EXIT);
    EXPECT_TRUE(program.Exited(10000));
}

// Databases name roots in many ways: in full, abbreviated, or not at all.
// Delete removes each item under the root where the scan found it.
TEST(Program, DeleteRemovesRegistryFindingsUnderTheRootsTheyWereFoundUnder) {
    ScratchFolder scratch;
    ProgramSettings settings;
    settings.Set("log", scratch / "log");
    settings.Set("cloes", "true");
    ScratchRegistryKey classes("VorlundE2EClasses", HKEY_CLASSES_ROOT);
    ScratchRegistryKey machine("Software\\Vorlund E2E Machine", HKEY_LOCAL_MACHINE);
    ScratchRegistryKey users(".DEFAULT\\Software\\Vorlund E2E Users", HKEY_USERS);
    ScratchRegistryKey classesPest(classes.Path() + "\\Pest", HKEY_CLASSES_ROOT);
    classesPest.Write("x", "1");
    ScratchRegistryKey machinePest(machine.Path() + "\\Pest", HKEY_LOCAL_MACHINE);
    machinePest.Write("x", "1");
    machine.Write("run\\pest", "1");  // a value whose name holds a backslash
    ScratchRegistryKey machineNeighbour(machine.Path() + "\\run", HKEY_LOCAL_MACHINE);
    machineNeighbour.Write("pest", "keep");  // what the shown text would name if taken apart
    ScratchRegistryKey usersPest(users.Path() + "\\Pest", HKEY_USERS);
    usersPest.Write("x", "1");

    std::string doc = "<NA><SW NAME=\"E2E Roots\"><REGISTRY><KEYS>"
                      "<REGKEY MAIN=\"HKCR\" SUB=\"VorlundE2EClasses\" VALUE=\"Pest\"/>"
                      "<REGKEY MAIN=\"HKLM\" SUB=\"Software\\Vorlund E2E Machine\" VALUE=\"Pest\"/>"
                      "<REGKEY MAIN=\"\" SUB=\".DEFAULT\\Software\\Vorlund E2E Users\" VALUE=\"Pest\"/>"
                      "</KEYS><VALUES>"
                      "<REGVALUE MAIN=\"hklm\" SUB=\"Software\\Vorlund E2E Machine\" VALUE=\"run\\pest\"/>"
                      "</VALUES></REGISTRY></SW></NA>";
    ScrambleBytes(doc);
    settings.Set("db", scratch.WriteFile("roots.db", doc));

    RunningProgram program;
    ASSERT_NE(program.Main(), nullptr);
    EXPECT_EQ(ScanNowCount(program, settings), "4");

    program.Click(IDC_DELETE);
    EXPECT_EQ(program.AnswerMessageBox(IDOK), "All selected items have been removed from your system successfully.");
    EXPECT_FALSE(classesPest.Exists());
    EXPECT_FALSE(machinePest.Exists());
    EXPECT_FALSE(usersPest.Exists());
    EXPECT_FALSE(testing_support::ValuePresent(HKEY_LOCAL_MACHINE, machine.Path(), "run\\pest"));
    std::string text;
    EXPECT_TRUE(machineNeighbour.Read("pest", text));
    EXPECT_EQ(testing_support::AllLogBytes(scratch / "log").find("DELETE FAILED"), std::string::npos);
}

// A scan that ends while Delete's message box or Backup's save dialog is open
// waits for that command; only then come the row count and the removal
// after the scan, which leaves rows already deleted alone.
TEST(ProgramDuringAScan, AScanEndWaitsForAnOpenDeleteOrBackup) {
    ScratchFolder scratch;
    ProgramSettings settings;
    settings.Set("log", scratch / "log");
    settings.Set("cloes", "true");
    settings.Set("rsa", "true");
    const std::string first = "Software\\Vorlund E2E Pest A";
    const std::string last = "Software\\Vorlund E2E Pest B";
    ScratchRegistryKey pestA(first), pestB(last);
    std::string doc = "<NA><SW NAME=\"Slow Pest\"><REGISTRY><KEYS>"
                      "<REGKEY MAIN=\"HKEY_CURRENT_USER\" SUB=\"Software\" VALUE=\"Vorlund E2E Pest A\"/>";
    for (int i = 0; i < 60; ++i) {
        doc += "<REGKEY MAIN=\"HKEY_CURRENT_USER\" SUB=\"Software\" VALUE=\"Vorlund E2E Absent " + std::to_string(i) +
               "\"/>";
    }
    doc += "<REGKEY MAIN=\"HKEY_CURRENT_USER\" SUB=\"Software\" VALUE=\"Vorlund E2E Pest B\"/></KEYS></REGISTRY></SW></NA>";
    ScrambleBytes(doc);
    settings.Set("db", scratch.WriteFile("slow.db", doc));

    RunningProgram program;
    ASSERT_NE(program.Main(), nullptr);
    const auto scanEndedUnder = [&](HWND open) {
        // The scan runs on while `open` is shown; its end must change nothing yet.
        EXPECT_TRUE(WaitFor([&] { return ProgressLine(program.Main()) == "Scan Completed!"; }, 60000));
        // The end of the scan was posted with that line; it has been handled once the barrier has.
        EXPECT_TRUE(program.Barrier());
        std::string count;
        EXPECT_FALSE(settings.Get("lastscanresult", count));
        EXPECT_TRUE(pestB.Exists()) << "no removal inside the open command";
        EXPECT_TRUE(::IsWindow(open));
    };

    // Backup..., its save dialog open when the scan ends, then cancelled.
    pestA.Write("x", "1");
    pestB.Write("x", "1");
    program.Click(IDC_SCAN_NOW);
    ASSERT_TRUE(WaitFor([&] { return SlowScanRunning(program.Main()); }));
    program.Click(IDC_BACKUP);
    HWND save = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (save = program.FindDialog("Save As", program.Main())) != nullptr; }));
    scanEndedUnder(save);
    ::PostMessageA(save, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    std::string count;
    ASSERT_TRUE(WaitFor([&] { return settings.Get("lastscanresult", count); }, 10000));
    EXPECT_EQ(count, "2");
    EXPECT_EQ(program.AnswerMessageBox(IDOK), "All selected items have been removed from your system successfully.");
    EXPECT_FALSE(pestA.Exists());
    EXPECT_FALSE(pestB.Exists());

    // Delete, its message box open when the scan ends.
    settings.Clear("lastscanresult");
    pestA.Write("x", "1");
    pestB.Write("x", "1");
    program.Click(IDC_SCAN_NOW);
    ASSERT_TRUE(WaitFor([&] { return SlowScanRunning(program.Main()); }));
    program.Click(IDC_DELETE);  // removes what was found so far: the first key
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = program.FindDialog(kProductName, program.Main())) != nullptr; }));
    EXPECT_FALSE(pestA.Exists());
    scanEndedUnder(box);
    EXPECT_EQ(program.AnswerMessageBox(IDOK), "All selected items have been removed from your system successfully.");
    ASSERT_TRUE(WaitFor([&] { return settings.Get("lastscanresult", count); }, 10000));
    EXPECT_EQ(count, "2");
    // The removal after the scan: the second key; the first row is already done.
    EXPECT_EQ(program.AnswerMessageBox(IDOK), "All selected items have been removed from your system successfully.");
    EXPECT_FALSE(pestB.Exists());
    const std::string log = testing_support::AllLogBytes(scratch / "log");
    EXPECT_EQ(Occurrences(log, "[VALUE:HKEY_CURRENT_USER\\" + first + "]"), 2u) << log;  // once per scan
    EXPECT_EQ(Occurrences(log, "[VALUE:HKEY_CURRENT_USER\\" + last + "]"), 2u) << log;
}
