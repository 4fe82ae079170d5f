// The whole program, started as its own process: which threat database it
// uses after a new one was applied, fetched or found unreadable, what a stop
// answered late still does, the way back from the settings page, and
// Scan Folder... through the real folder chooser.

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/ProgramDriver.h"
#include "platform/Text.h"
#include "resource.h"
#include "support/DevelopmentKeys.h"
#include "support/LocalHttpServer.h"
#include "support/ScopedEnvironment.h"
#include "support/Scratch.h"
#include "support/ScratchCookies.h"
#include "support/ScratchDrive.h"
#include "update/DatabaseUpdate.h"
#include "update/UpdateWording.h"

using testing_support::LocalHttpServer;
using testing_support::ScopedEnvironment;
using testing_support::ScratchFolder;
using testing_support::ScratchRegistryKey;
using namespace e2e;

namespace {

const char kDatabaseQuestion[] = "Spyware database has been found corrupt or missing.";
const char kRemoved[] = "All selected items have been removed from your system successfully.";

// Scan Folder... of `folder` through the real chooser, then the row count.
std::string ScanFolderCount(RunningProgram& program, ProgramSettings& settings, const std::string& folder) {
    settings.Clear("lastscanresult");
    program.Click(IDC_SCAN_FOLDER);
    if (!program.ChooseFolder(folder)) return "(no folder chooser)";
    std::string count;
    if (!WaitFor([&] { return settings.Get("lastscanresult", count); }, 60000)) return "(no scan end)";
    return count;
}

// Opens the settings page; true once it shows.
bool OpenSettingsPage(RunningProgram& program) {
    program.Click(IDC_SETTINGS);
    return WaitFor([&] { return VisibleDescendant(program.Main(), IDC_DATABASE_PATH) != nullptr; });
}

// A folder to choose with Scan Folder..., reached through a drive letter of
// its own (the chooser selects a path by walking its folder tree down to it,
// and under the test prefix that walk does not get into the temporary
// folder): "<drive>:\\chosen" holds pest\\vorlund-e2e-pest.dll, which the
// database at DatabasePath() names by that drive path.
class FolderToChoose {
public:
    FolderToChoose() : drive_(scratch_.Path()) {
        scratch_.WriteFile("chosen\\pest\\vorlund-e2e-pest.dll", "pest");
        database_ = scratch_.WriteFile(
            "chosen.db", Scrambled(DatabaseDocument("E2E Pest", FileItems(Path() + "\\pest", "vorlund-e2e-pest.dll"))));
    }
    bool Mapped() const { return drive_.Mapped(); }
    std::string Path() const { return drive_.Root() + "chosen"; }
    const std::string& DatabasePath() const { return database_; }
    std::string PestPath() const { return Path() + "\\pest\\vorlund-e2e-pest.dll"; }

private:
    ScratchFolder scratch_;
    testing_support::ScratchDrive drive_;
    std::string database_;
};

// An update site on 127.0.0.1 whose update page names the database
// `fileName`, served with `bytes` and, when `withSignature`, its signature by
// the current development key; the program started meanwhile uses it (the
// child inherits the variable). The fetched file lands beside the program.
class UpdateSite {
public:
    UpdateSite(const std::string& fileName, const std::string& bytes, bool withSignature = true)
        : site_("VORLUND_SITE", server_.Address().c_str()), installed_(fileName) {
        if (withSignature) {
            server_.PublishSigned("/db/" + fileName, bytes);
        } else {
            server_.Publish("/db/" + fileName, bytes);
        }
        server_.Publish(kUpdatePagePath, "<html><body>" + server_.Address() + "/db/" + fileName + "</body></html>");
    }
    bool Running() const { return server_.Port() != 0; }
    // Where the update puts the fetched database.
    const std::string& InstalledPath() const { return installed_.Path(); }

private:
    LocalHttpServer server_;
    ScopedEnvironment site_;
    ProgramFolderFile installed_;
};

}  // namespace

// A file that is there but holds no usable database is asked about at start
// like a missing one, and Yes opens the settings page.
TEST(ProgramDatabase, UnusableDatabaseAsksLikeAMissingOne) {
    ScratchFolder scratch;
    std::string noise;
    for (unsigned i = 1; i <= 600; ++i) noise += static_cast<char>((i * 7919u + 13u) % 251u + 1u);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"readable text of a database", PestDocument(scratch)},
        {"random bytes", noise},
        {"a document without threats", Scrambled("<NA></NA>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramSettings settings;
        settings.Set("db", scratch.WriteFile("unusable.db", c.bytes));

        RunningProgram program;
        ASSERT_EQ(program.Main(), nullptr) << "the program started without asking";
        const HWND box = program.WaitForMessageBox();
        ASSERT_NE(box, nullptr) << "no question came";
        EXPECT_EQ(MessageBoxText(box).rfind(kDatabaseQuestion, 0), 0u) << MessageBoxText(box);
        Press(box, IDYES);
        const HWND main = program.WaitForMain();
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(WaitFor([&] { return VisibleDescendant(main, IDC_DATABASE_PATH) != nullptr; }));
        EXPECT_FALSE(Visible(main, IDC_SCAN_NOW));
    }
}

// Database A (its pest absent) is loaded at start; the settings page applies
// database B, whose pest is planted: the next scan finds B's pest.
TEST(ProgramDatabase, AppliedDatabaseIsUsedByTheNextScan) {
    ScratchFolder scratch;
    ProgramSettings settings;
    settings.Set("db", scratch.WriteFile("a.db", OneFilePest(scratch, "a", false)));
    const std::string databaseB = scratch.WriteFile("b.db", OneFilePest(scratch, "b", true));

    RunningProgram program;
    ASSERT_NE(program.Main(), nullptr);
    ASSERT_TRUE(OpenSettingsPage(program));
    ASSERT_TRUE(SetDescendantText(program.Main(), IDC_DATABASE_PATH, databaseB));
    ASSERT_TRUE(PressPageButton(program.Main(), IDC_APPLY));
    ASSERT_TRUE(WaitFor([&] { return Visible(program.Main(), IDC_SCAN_NOW); }));

    EXPECT_EQ(ScanNowCount(program, settings), "1") << "the scan did not use the applied database";
}

// The program started with a database whose pest is absent, and an update
// site that serves a database naming a planted pest of its own.
class ProgramWithAnUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(site.Running()) << "the HTTP server helper did not start";
#ifdef VORLUND_PROGRAM_HAS_RELEASE_KEYS
        GTEST_SKIP() << "this build's program trusts release keys only; the site signs with the development key";
#endif
        ASSERT_TRUE(testing_support::ProgramTrustsDevelopmentKey(ProgramPath()))
            << "vorlund.exe does not carry the development key";
        settings.Set("db", scratch.WriteFile("a.db", OneFilePest(scratch, "a", false)));
        program = std::make_unique<RunningProgram>();
        ASSERT_NE(program->Main(), nullptr);
    }

    ScratchFolder scratch;
    UpdateSite site{"vorlund-e2e-fetched.db", OneFilePest(scratch, "fetched", true)};
    ProgramSettings settings;
    std::unique_ptr<RunningProgram> program;
};

// Get Update fetches the new database: the next scan uses it.
TEST_F(ProgramWithAnUpdate, FetchedDatabaseIsUsedByTheNextScan) {
    program->Click(IDC_GET_UPDATE);
    ASSERT_TRUE(program->WaitForUpdateWindow());
    ASSERT_TRUE(PathExists(site.InstalledPath())) << "the update did not put the database in place";

    EXPECT_EQ(ScanNowCount(*program, settings), "1") << "the scan did not use the fetched database";
}

// Update (the button at the top) while the settings page shows: the page
// shows the fetched database's path, and Apply stores that path.
TEST_F(ProgramWithAnUpdate, UpdateWhileTheSettingsPageShowsPutsTheNewPathOnThePage) {
    ASSERT_TRUE(OpenSettingsPage(*program));
    program->Click(IDC_UPDATE);
    ASSERT_TRUE(program->WaitForUpdateWindow());
    ASSERT_TRUE(PathExists(site.InstalledPath())) << "the update did not put the database in place";

    const HWND main = program->Main();
    EXPECT_TRUE(WaitFor([&] {
        return platform::EqualsNoCase(DescendantText(main, IDC_DATABASE_PATH), site.InstalledPath());
    }, 5000)) << "the page shows " << DescendantText(main, IDC_DATABASE_PATH);
    ASSERT_TRUE(PressPageButton(main, IDC_APPLY));
    ASSERT_TRUE(WaitFor([&] { return Visible(main, IDC_SCAN_NOW); }));
    std::string stored;
    ASSERT_TRUE(settings.Get("db", stored));
    EXPECT_TRUE(platform::EqualsNoCase(stored, site.InstalledPath())) << "stored " << stored;
}

// An update site that publishes no signatures: the update says the download
// could not be verified, nothing lands beside the program, and the database
// in use (whose pest is planted) stays in use and in the settings.
TEST(ProgramUpdate, UnsignedDownloadIsRefusedAndTheOldDatabaseStaysInUse) {
    ScratchFolder scratch;
    UpdateSite site{"vorlund-e2e-unsigned.db", OneFilePest(scratch, "unsigned", false), false};
    ASSERT_TRUE(site.Running()) << "the HTTP server helper did not start";
    ProgramSettings settings;
    const std::string current = scratch.WriteFile("a.db", OneFilePest(scratch, "a", true));
    settings.Set("db", current);
    {
        RunningProgram program;
        ASSERT_NE(program.Main(), nullptr);
        program.Click(IDC_GET_UPDATE);
        std::vector<std::string> shown;
        ASSERT_TRUE(program.WaitForUpdateWindow(&shown));
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), wording::kNotVerified);
        EXPECT_FALSE(PathExists(site.InstalledPath())) << "the unsigned database was put in place";

        EXPECT_EQ(ScanNowCount(program, settings), "1") << "the scan did not use the database in use before";
    }
    std::string stored;
    ASSERT_TRUE(settings.Get("db", stored));
    EXPECT_EQ(stored, current);
}

// Stop Scan asked while the scan runs, answered Yes only after the scan has
// ended by itself: the end was handled once (count and removal after the
// scan), and the late Yes adds nothing.
TEST(ProgramDuringAScan, StopAnsweredAfterTheScanEndedDoesNothingMore) {
    ScratchFolder scratch;
    ScratchRegistryKey runKey("Software\\Vorlund E2E Run");
    runKey.Write("VorlundE2EPestRun", "pest.exe");
    // Cookie files that match nothing: the last phase shows each for a while.
    testing_support::ScratchCookies cookies;
    ASSERT_FALSE(cookies.Folder().empty());
    for (int i = 0; i < 40; ++i) cookies.Write("user@vorlunde2elast" + std::to_string(i) + "[1].txt");
    ProgramSettings settings;
    settings.Set("log", scratch / "log");
    settings.Set("cloes", "true");
    settings.Set("rsa", "true");
    // Slow files first; the one finding, a registry value, in the phase
    // before the cookies; a cookie item so that the cookie phase shows its files.
    settings.Set("db", WriteSlowDatabase(scratch, 100,
                                         "<SW NAME=\"E2E Run Value\"><COOKIES><COOKIE NAME=\"Vorlund E2E Never\"/>"
                                         "</COOKIES><REGISTRY><VALUES><REGVALUE MAIN=\"HKEY_CURRENT_USER\" "
                                         "SUB=\"Software\\Vorlund E2E Run\" VALUE=\"VorlundE2EPestRun\"/></VALUES>"
                                         "</REGISTRY></SW>"));

    RunningProgram program;
    ASSERT_NE(program.Main(), nullptr);
    const HWND main = program.Main();
    program.Click(IDC_SCAN_NOW);
    ASSERT_TRUE(WaitFor([&] { return SlowScanRunning(main); }));
    program.Click(IDC_STOP_SCAN);
    const HWND question = program.WaitForMessageBox();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(MessageBoxText(question).rfind("Scan is under progress.", 0), 0u);

    // The question stays open through the cookie phase, the last one, to the scan's end.
    ASSERT_TRUE(WaitFor([&] { return ProgressLine(main).find("vorlunde2elast") != std::string::npos; }, 120000))
        << "no cookie phase: " << ProgressLine(main);
    ASSERT_TRUE(WaitFor([&] { return ProgressLine(main) == "Scan Completed!"; }, 30000)) << ProgressLine(main);
    Press(question, IDYES);

    // Every message that comes is answered: the removal's, which the scan's
    // end brings (while the question was open or after it), until the
    // question has gone and the program has handled what was posted meanwhile.
    std::vector<std::string> messages;
    const auto answerShown = [&] {
        while (const HWND box = program.WaitForMessageBox(0, question)) {
            messages.push_back(MessageBoxText(box));
            Press(box, IDOK);
            WaitFor([&] { return !::IsWindow(box); });
        }
    };
    ASSERT_TRUE(WaitFor([&] {
        answerShown();
        return !::IsWindow(question);
    }));
    ASSERT_TRUE(program.Barrier());
    answerShown();
    EXPECT_EQ(messages, std::vector<std::string>{kRemoved});
    std::string count;
    EXPECT_TRUE(settings.Get("lastscanresult", count));
    EXPECT_EQ(count, "1");
    std::string text;
    EXPECT_FALSE(runKey.Read("VorlundE2EPestRun", text));
    EXPECT_EQ(Occurrences(testing_support::AllLogBytes(scratch / "log"), "VorlundE2EPestRun]"), 1u) << testing_support::AllLogBytes(scratch / "log");
}

// The program started with the database of a folder to choose.
class ProgramWithAFolderToChoose : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Mapped()) << "no drive letter for the folder";
        settings.Set("db", folder.DatabasePath());
        program = std::make_unique<RunningProgram>();
        ASSERT_NE(program->Main(), nullptr);
    }

    FolderToChoose folder;
    ProgramSettings settings;
    std::unique_ptr<RunningProgram> program;
};

// Scan Folder... walks the folder chosen in the real chooser and finds the
// planted file inside it; Delete then removes that file.
TEST_F(ProgramWithAFolderToChoose, ScanFolderFindsAPlantedFileInTheChosenFolder) {
    EXPECT_EQ(ScanFolderCount(*program, settings, folder.Path()), "1");
    program->Click(IDC_DELETE);
    EXPECT_EQ(program->AnswerMessageBox(IDOK), kRemoved);
    EXPECT_FALSE(PathExists(folder.PestPath()));
}

// The way back from the settings page is to where it was opened from: after
// a scan, Settings..., then Scan Folder... and Back leave the results; the
// settings page opened from start mode and cancelled returns to start mode.
TEST_F(ProgramWithAFolderToChoose, SettingsCancelledReturnsToStartModeAfterAScanFolderFromThePage) {
    const HWND main = program->Main();
    ASSERT_EQ(ScanFolderCount(*program, settings, folder.Path()), "1");
    ASSERT_TRUE(Visible(main, IDC_BACK));  // results mode
    ASSERT_TRUE(OpenSettingsPage(*program));

    ASSERT_EQ(ScanFolderCount(*program, settings, folder.Path() + "\\pest"), "1");
    program->Click(IDC_BACK);
    ASSERT_TRUE(WaitFor([&] { return Visible(main, IDC_SCAN_NOW); }));

    ASSERT_TRUE(OpenSettingsPage(*program));
    ASSERT_TRUE(PressPageButton(main, IDC_CANCEL_CHANGES));
    ASSERT_TRUE(WaitFor([&] { return VisibleDescendant(main, IDC_DATABASE_PATH) == nullptr; }));
    EXPECT_TRUE(Visible(main, IDC_SCAN_NOW)) << "not in start mode";
    EXPECT_FALSE(Visible(main, IDC_BACK));
}
