#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "database/ThreatDatabase.h"
#include "platform/Crypto.h"
#include "platform/Registry.h"
#include "platform/UniqueHandle.h"
#include "support/DevelopmentKeys.h"
#include "support/LocalHttpServer.h"
#include "support/Pump.h"
#include "support/ScopedEnvironment.h"
#include "support/Scratch.h"
#include "update/DatabaseUpdate.h"
#include "update/UpdateWording.h"
#include "update/VendorSignature.h"

using testing_support::DevelopmentKey;
using testing_support::DevelopmentSignature;
using testing_support::LocalHttpServer;
using testing_support::ReadFileBytes;
using testing_support::ScopedEnvironment;
using testing_support::ScratchFolder;

namespace {

constexpr const char* kFreshDocument =
    "<?xml version=\"1.0\"?>\n<NA>\n"
    "<SW NAME=\"Fresh One\"><FILES><FILE NAME=\"one.exe\" PATH=\"WinDir\\one.exe\"/></FILES></SW>\n"
    "<SW NAME=\"Fresh Two\"><COOKIES><COOKIE NAME=\"two\"/></COOKIES></SW>\n"
    "</NA>\n";

std::string Scrambled(std::string text) {
    ScrambleBytes(text);
    return text;
}

const std::string kFreshDatabase = Scrambled(kFreshDocument);
const std::string kOldDatabase = Scrambled("<NA><SW NAME=\"Old\"/></NA>");

// Names of the files and folders directly inside `folder`.
std::set<std::string> FolderEntries(const std::string& folder) {
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    platform::UniqueFind find(::FindFirstFileA((folder + "\\*").c_str(), &data));
    if (!find) return names;
    do {
        const std::string name = data.cFileName;
        if (name != "." && name != "..") names.insert(name);
    } while (::FindNextFileA(find.Get(), &data));
    return names;
}

// Everything the update told its window, and the answer to its question.
struct WindowRecord {
    std::vector<std::string> shown;
    std::vector<int> pauses;
    std::vector<std::string> questions;  // text, caption and style, one line each
    bool answerYes = false;

    UpdateCallbacks Callbacks() {
        UpdateCallbacks callbacks;
        callbacks.showStatus = [this](const std::string& text) { shown.push_back(text); };
        callbacks.pause = [this](int ms) { pauses.push_back(ms); };
        callbacks.askYesNo = [this](const std::string& text, const std::string& caption, unsigned style) {
            questions.push_back(text + "|" + caption + "|" + std::to_string(style));
            return answerYes;
        };
        return callbacks;
    }
};

// How often `part` occurs in `text`.
std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

const std::string kExpectedQuestion = std::string(wording::kAlreadyUpdated) + "|Alert|" +
                                      std::to_string(MB_YESNO | MB_ICONEXCLAMATION | MB_TOPMOST | MB_SETFOREGROUND);

// An update against a real server on 127.0.0.1, with a scratch folder
// standing for the program's folder.
class UpdateAgainstServer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(server.Port(), 0u) << "the HTTP server helper did not start"; }

    CDatabaseUpdate MakeUpdate(const std::string& currentDatabase = "C:\\Program Files\\Vorlund\\pests03-22-04.db") {
        return CDatabaseUpdate(currentDatabase, program.Path(), window.Callbacks());
    }
    std::string PageAddress() const { return server.Address() + kUpdatePagePath; }
    // Publishes an update page whose body is `body`.
    void PublishPage(const std::string& body) const {
        server.Publish(kUpdatePagePath, "<html>\r\n<head><title>Update</title></head>\r\n<body>" + body +
                                            "</body>\r\n</html>\r\n");
    }

    LocalHttpServer server;
    ScratchFolder program;
    WindowRecord window;
};

}  // namespace

TEST(UpdatePageText, TakesTheTrimmedLowerCaseBody) {
    struct Case {
        const char* page;
        const char* address;
    };
    const Case cases[] = {
        {"<HTML><Body> \r\n\tHTTP://Www.Example/DB/New-Pests.DB \r\n</BODY></html>", "http://www.example/db/new-pests.db"},
        {"  HTTP://Host/X.db\r\n", "http://host/x.db"},                               // no <body>: the whole page
        {"<head><title>T</title></head><body>http://h/a.db\n", "http://h/a.db"},      // no </body>
        {"<body bgcolor=white> http://h/a.db </body>", "<body bgcolor=white> http://h/a.db </body>"},
        {"x</body><body> y </body> z", "y"},
        {"<body></body>", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DatabaseAddressFromPage(c.page), c.address) << c.page;
}

TEST_F(UpdateAgainstServer, CheckReadsThePageFreshAsTheBrowserAgent) {
    PublishPage("\r\n   HTTP://127.0.0.1:" + std::to_string(server.Port()) + "/Db/New-Pests.DB  \t\r\n");
    CDatabaseUpdate update = MakeUpdate();
    bool pageRead = false;
    EXPECT_TRUE(update.FetchUpdateInfo(PageAddress(), pageRead));
    EXPECT_TRUE(pageRead);
    EXPECT_EQ(update.newDatabaseUrl, server.Address() + "/db/new-pests.db");
    EXPECT_EQ(update.newDatabaseName, "new-pests.db");
    EXPECT_EQ(update.targetPath, program / "new-pests.db");
    EXPECT_TRUE(window.questions.empty());

    const std::string requests = server.Requests();
    EXPECT_NE(requests.find("GET /update/update.htm HTTP/1.1\r\n"), std::string::npos) << requests;
    EXPECT_NE(requests.find("User-Agent: Microsoft Internet Explorer\r\n"), std::string::npos) << requests;
    EXPECT_NE(requests.find("Accept: */*\r\n"), std::string::npos) << requests;
    EXPECT_NE(requests.find("Pragma: no-cache\r\n"), std::string::npos) << requests;

    // A changed page is seen at once: nothing comes from a cache.
    PublishPage("http://127.0.0.1/db/newer.db");
    EXPECT_TRUE(update.FetchUpdateInfo(PageAddress(), pageRead));
    EXPECT_EQ(update.newDatabaseName, "newer.db");
}

TEST_F(UpdateAgainstServer, CheckReadsAPageThatArrivesInPieces) {
    const std::string address = server.Address() + "/" + std::string(600, 'd') + "/pests-2004.db";
    PublishPage(address);
    server.SetRules("/update/update.htm split\n");
    CDatabaseUpdate update = MakeUpdate();
    bool pageRead = false;
    EXPECT_TRUE(update.FetchUpdateInfo(PageAddress(), pageRead));
    EXPECT_EQ(update.newDatabaseUrl, address);
    EXPECT_EQ(update.newDatabaseName, "pests-2004.db");
}

TEST_F(UpdateAgainstServer, SameNameDownloadsAgainOnlyWhenTheUserSaysYes) {
    // The database in use lies in the program's folder under the published name.
    const std::string current = program.WriteFile("Pests-New.DB", kOldDatabase);
    server.PublishSigned("/db/pests-new.db", kFreshDatabase);
    PublishPage(server.Address() + "/db/pests-new.db");

    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "answered Yes" : "answered No");
        window = WindowRecord();
        window.answerYes = yes;
        CDatabaseUpdate update = MakeUpdate(current);
        EXPECT_EQ(update.Run(PageAddress()), yes);
        EXPECT_EQ(window.questions, std::vector<std::string>{kExpectedQuestion});
        if (yes) {
            EXPECT_EQ(window.shown,
                      (std::vector<std::string>{wording::kDownloading, wording::kSettingPaths, wording::kComplete}));
            EXPECT_EQ(window.pauses, (std::vector<int>{wording::kPauseMs, wording::kPauseMs}));
            EXPECT_EQ(ReadFileBytes(current), kFreshDatabase);
        } else {
            EXPECT_EQ(window.shown, std::vector<std::string>{wording::kNotAvailable});
            EXPECT_EQ(window.pauses, std::vector<int>{wording::kPauseMs});
            EXPECT_EQ(ReadFileBytes(current), kOldDatabase);
        }
    }
}

TEST_F(UpdateAgainstServer, WithoutServerAsksToConnect) {
    server.Stop();  // nothing listens on the port any more
    CDatabaseUpdate update = MakeUpdate();
    bool pageRead = true;
    EXPECT_FALSE(update.FetchUpdateInfo(PageAddress(), pageRead));
    EXPECT_FALSE(pageRead);

    EXPECT_FALSE(update.Run(PageAddress()));
    EXPECT_EQ(window.shown, std::vector<std::string>{wording::kNoConnection});
    EXPECT_EQ(window.pauses, std::vector<int>{wording::kPauseMs});
    EXPECT_TRUE(FolderEntries(program.Path()).empty());
}

TEST_F(UpdateAgainstServer, SignedDownloadReplacesTheTargetWithAValidDatabase) {
    struct Case {
        const char* name;
        const char* rules;  // how the server answers for /cN/new-pests.db and its signature
        const char* servedFrom;
        DevelopmentKey key;
    };
    const Case cases[] = {
        {"plain", "", "/c0/new-pests.db", DevelopmentKey::Current},
        {"redirected", "/c1/new-pests.db 302 /elsewhere/fresh.db\n", "/elsewhere/fresh.db", DevelopmentKey::Current},
        {"in pieces", "/c2/new-pests.db split\n/c2/new-pests.db.sig split\n", "/c2/new-pests.db", DevelopmentKey::Current},
        {"signature redirected", "/c3/new-pests.db.sig 302 /elsewhere/c3.sig\n", "/c3/new-pests.db",
         DevelopmentKey::Current},
        // The second key the program carries, as after the vendor changed keys.
        {"signed with the next key", "", "/c4/new-pests.db", DevelopmentKey::Next},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = program.WriteFile("new-pests.db", kOldDatabase);
        const std::string path = "/c" + std::to_string(index++) + "/new-pests.db";
        const std::string signature = DevelopmentSignature(kFreshDatabase, c.key);
        ASSERT_FALSE(signature.empty()) << "no development key";
        server.Publish(c.servedFrom, kFreshDatabase);
        server.Publish(path + ".sig", signature);
        server.Publish("/elsewhere/c3.sig", signature);
        server.SetRules(c.rules);
        PublishPage(server.Address() + path);
        window = WindowRecord();

        CDatabaseUpdate update = MakeUpdate();
        EXPECT_TRUE(update.Run(PageAddress()));
        EXPECT_EQ(update.targetPath, target);
        EXPECT_EQ(window.shown,
                  (std::vector<std::string>{wording::kDownloading, wording::kSettingPaths, wording::kComplete}));
        EXPECT_EQ(window.pauses, (std::vector<int>{wording::kPauseMs, wording::kPauseMs}));
        EXPECT_EQ(ReadFileBytes(target), kFreshDatabase);
        // No temporary file is left behind.
        EXPECT_EQ(FolderEntries(program.Path()), std::set<std::string>{"new-pests.db"});
    }
    EXPECT_NE(server.Requests().find("GET /c0/new-pests.db.sig HTTP/1.1\r\n"), std::string::npos);
}

// Every way a download can lack the vendor's signature: the update ends with
// its own text, and nothing is put beside the program.
TEST_F(UpdateAgainstServer, DownloadWithoutAVerifiedSignatureIsNotInstalled) {
    const std::string fresh = kFreshDatabase;
    const std::string good = DevelopmentSignature(fresh);
    ASSERT_EQ(good.size(), 384u) << "no development key";
    std::string changed = fresh;
    changed[changed.size() / 2] ^= 0x20;  // still a database, one byte different
    std::string strangerPrivate, strangerPublic, strangerSignature, digest;
    ASSERT_TRUE(platform::GenerateSigningKey(3072, strangerPrivate, strangerPublic));
    ASSERT_TRUE(platform::Sha256(fresh, digest));
    ASSERT_TRUE(platform::SignDigest(strangerPrivate, digest, strangerSignature));
    std::string garbage;
    for (unsigned i = 0; i < good.size(); ++i) garbage += static_cast<char>((i * 7919u + 13u) % 256u);

    struct Case {
        const char* name;
        std::string database;   // what the database address serves
        bool published;         // whether a signature file is there at all
        std::string signature;  // what it serves
        const char* rule;       // action for the signature's path
    };
    const Case cases[] = {
        {"no signature", fresh, false, "", ""},
        {"empty signature", fresh, true, "", ""},
        {"garbage of a signature's length", fresh, true, garbage, ""},
        {"garbage, short", fresh, true, "not a signature\r\n", ""},
        {"signature of other bytes", fresh, true, DevelopmentSignature(kOldDatabase), ""},
        {"signature by a key the program does not carry", fresh, true, strangerSignature, ""},
        {"database changed by one byte after signing", changed, true, good, ""},
        {"signature followed by more bytes", fresh, true, good + std::string(kMaxSignatureBytes, '\0'), ""},
        {"oversized signature of unannounced length", fresh, true, good + std::string(1 << 20, 'x'), "unsized"},
        {"signature answered with a server error", fresh, true, good, "500"},
        {"signature connection cut", fresh, true, good, "cut"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = program.WriteFile("new-pests.db", kOldDatabase);
        const std::string path = "/unsigned" + std::to_string(index++) + "/new-pests.db";
        server.Publish(path, c.database);
        if (c.published) server.Publish(path + ".sig", c.signature);
        server.SetRules(*c.rule ? path + ".sig " + c.rule + "\n" : std::string());
        PublishPage(server.Address() + path);
        window = WindowRecord();

        EXPECT_FALSE(MakeUpdate().Run(PageAddress()));
        EXPECT_EQ(window.shown, (std::vector<std::string>{wording::kDownloading, wording::kNotVerified}));
        EXPECT_EQ(window.pauses, std::vector<int>{wording::kPauseMs});
        EXPECT_EQ(ReadFileBytes(target), kOldDatabase);
        EXPECT_EQ(FolderEntries(program.Path()), std::set<std::string>{"new-pests.db"});
        EXPECT_NE(server.Requests().find("GET " + path + ".sig HTTP/1.1\r\n"), std::string::npos);
    }
}

TEST_F(UpdateAgainstServer, SignedDownloadThatIsNoDatabaseChangesNothing) {
    const std::string fresh = kFreshDatabase;
    struct Case {
        const char* name;
        std::string served;  // empty: nothing published
        const char* rule;    // action for the database's path
    };
    const Case cases[] = {
        {"missing (404)", "", ""},
        {"server error page", fresh, "500"},
        {"garbage", "\x01\x02 this is not a database \xff", ""},
        {"unscrambled document", kFreshDocument, ""},
        {"root other than NA", Scrambled("<XX><SW NAME=\"a\"/></XX>"), ""},
        {"NA without SW", Scrambled("<NA><NOTSW NAME=\"a\"/></NA>"), ""},
        {"cut-off file", fresh.substr(0, fresh.size() / 2), ""},
        {"connection cut", fresh, "cut"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = program.WriteFile("new-pests.db", kOldDatabase);
        const std::string path = "/bad" + std::to_string(index++) + "/new-pests.db";
        // Signed, so that only the file's content stands in the way.
        if (!c.served.empty()) server.PublishSigned(path, c.served);
        server.SetRules(*c.rule ? path + " " + c.rule + "\n" : std::string());
        PublishPage(server.Address() + path);
        window = WindowRecord();

        EXPECT_FALSE(MakeUpdate().Run(PageAddress()));
        EXPECT_EQ(window.shown, (std::vector<std::string>{wording::kDownloading, wording::kDownloadFailed}));
        EXPECT_EQ(window.pauses, std::vector<int>{wording::kPauseMs});
        EXPECT_EQ(ReadFileBytes(target), kOldDatabase);
        EXPECT_EQ(FolderEntries(program.Path()), std::set<std::string>{"new-pests.db"});
    }
}

TEST_F(UpdateAgainstServer, DownloadLargerThanADatabaseIsRefusedBeforeItIsRead) {
    // A good database followed by blanks: what refuses it is its size alone.
    const std::string target = program.WriteFile("new-pests.db", kOldDatabase);
    std::string huge = kFreshDatabase;
    huge.resize(static_cast<std::size_t>(kLargestDatabaseBytes) + 1, static_cast<char>(' ' ^ kDatabaseKey));
    server.Publish("/db/new-pests.db", huge);
    huge.clear();
    PublishPage(server.Address() + "/db/new-pests.db");

    EXPECT_FALSE(MakeUpdate().Run(PageAddress()));
    EXPECT_EQ(window.shown, (std::vector<std::string>{kUpdateDownloadingText, kUpdateTooLargeText}));
    EXPECT_EQ(ReadFileBytes(target), kOldDatabase);
    EXPECT_EQ(FolderEntries(program.Path()), std::set<std::string>{"new-pests.db"});
}

TEST_F(UpdateAgainstServer, AddressWithoutPlainFileNameFailsTheDownload) {
    // The traversal address would place the file in the program folder's parent.
    char parent[MAX_PATH];
    ::GetTempPathA(sizeof(parent), parent);
    const std::string escaped = std::string(parent) + "vorlund-escaped.db";
    ::DeleteFileA(escaped.c_str());
    server.Publish("/vorlund-escaped.db", kFreshDatabase);
    server.Publish("/db/vorlund-escaped.db", kFreshDatabase);

    const std::string bodies[] = {
        "",                                                        // empty page: empty address
        server.Address() + "/db/",                                 // address ending in a slash
        server.Address() + "/db\\..\\..\\vorlund-escaped.db",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        PublishPage(body);
        window = WindowRecord();
        EXPECT_FALSE(MakeUpdate().Run(PageAddress()));
        EXPECT_TRUE(window.questions.empty());
        EXPECT_EQ(window.shown, (std::vector<std::string>{wording::kDownloading, wording::kDownloadFailed}));
        EXPECT_TRUE(FolderEntries(program.Path()).empty());
    }
    EXPECT_EQ(::GetFileAttributesA(escaped.c_str()), INVALID_FILE_ATTRIBUTES);
    ::DeleteFileA(escaped.c_str());
}

TEST_F(UpdateAgainstServer, SilentServerEndsTheUpdateWithItsFailureText) {
    // The server takes each request and then says nothing (or stops halfway
    // through the file); a short wait limit stands for the product's.
    const std::string fresh = kFreshDatabase;
    struct Case {
        const char* name;
        const char* rules;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"silent update page", "/update/update.htm silent\n", {wording::kNoConnection}},
        {"update page stops halfway", "/update/update.htm stall\n", {wording::kNoConnection}},
        {"download stops halfway", "/db/new-pests.db stall\n", {wording::kDownloading, wording::kDownloadFailed}},
        {"silent download", "/db/new-pests.db silent\n", {wording::kDownloading, wording::kDownloadFailed}},
        {"silent signature", "/db/new-pests.db.sig silent\n", {wording::kDownloading, wording::kNotVerified}},
    };
    server.PublishSigned("/db/new-pests.db", fresh);
    PublishPage(server.Address() + "/db/new-pests.db");
    std::size_t silentConnections = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = program.WriteFile("new-pests.db", kOldDatabase);
        server.SetRules(c.rules);
        window = WindowRecord();

        CDatabaseUpdate update = MakeUpdate();
        update.networkTimeoutMs = 1500;
        EXPECT_FALSE(update.Run(PageAddress()));
        EXPECT_EQ(window.shown, c.shown);
        EXPECT_EQ(ReadFileBytes(target), kOldDatabase);
        EXPECT_EQ(FolderEntries(program.Path()), std::set<std::string>{"new-pests.db"});
        // The update let go of the connection it gave up on.
        ++silentConnections;
        EXPECT_TRUE(testing_support::WaitUntil(
            [&] { return CountOf(server.Requests(), "closed by the client") >= silentConnections; }));
    }
}

TEST_F(UpdateAgainstServer, TargetThatCantBeWrittenIsReported) {
    // A folder of the database's name stands where the file should go.
    ASSERT_TRUE(::CreateDirectoryA((program / "new-pests.db").c_str(), nullptr));
    server.PublishSigned("/db/new-pests.db", kFreshDatabase);
    PublishPage(server.Address() + "/db/new-pests.db");

    EXPECT_FALSE(MakeUpdate().Run(PageAddress()));
    EXPECT_EQ(window.shown, (std::vector<std::string>{wording::kDownloading, wording::kCreateFailed}));
    EXPECT_EQ(window.pauses, std::vector<int>{wording::kPauseMs});
    EXPECT_EQ(FolderEntries(program.Path()), std::set<std::string>{"new-pests.db"});
    EXPECT_NE(::GetFileAttributesA((program / "new-pests.db").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST(VendorKeys, TheProgramCarriesBothDevelopmentKeys) {
    const std::vector<std::string> carried = CarriedVendorKeys();
    std::vector<std::string> expected;
    for (const DevelopmentKey key : {DevelopmentKey::Current, DevelopmentKey::Next}) {
        expected.push_back(ReadFileBytes(testing_support::DevelopmentKeyPath(key, false)));
        unsigned bits = 0;
        EXPECT_TRUE(platform::PublicKeyBits(expected.back(), bits));
        EXPECT_EQ(bits, 3072u);
    }
    EXPECT_EQ(carried, expected);
}

TEST(VendorSite, EnvironmentReplacesTheBuiltInAddress) {
    {
        ScopedEnvironment unset("VORLUND_SITE", nullptr);
        EXPECT_EQ(UpdatePageAddress(), VORLUND_SITE "/update/update.htm");
    }
    ScopedEnvironment mirror("VORLUND_SITE", "http://mirror.example:8080/");
    EXPECT_EQ(UpdatePageAddress(), "http://mirror.example:8080/update/update.htm");
}

TEST_F(UpdateAgainstServer, UpdatesFromTheSiteInTheEnvironmentBesideTheProgram) {
    ScopedEnvironment site("VORLUND_SITE", server.Address().c_str());
    const std::string name = "update-test-" + std::to_string(::GetCurrentProcessId()) + ".db";
    const std::string programFolder = platform::GetModuleFolder(false);
    const std::string expectedTarget = programFolder + "\\" + name;
    ::DeleteFileA(expectedTarget.c_str());
    server.PublishSigned("/db/" + name, kFreshDatabase);
    PublishPage(server.Address() + "/db/" + name);

    CDatabaseUpdate update(programFolder + "\\pests03-22-04.db", programFolder, window.Callbacks());
    EXPECT_TRUE(update.Run(UpdatePageAddress()));
    EXPECT_EQ(update.targetPath, expectedTarget);
    CThreatList list;
    EXPECT_EQ(LoadThreatDatabase(update.targetPath, list), 2);
    EXPECT_EQ(list.Count(), 2u);
    ::DeleteFileA(expectedTarget.c_str());
}
