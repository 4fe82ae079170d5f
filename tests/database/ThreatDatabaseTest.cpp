#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "database/ThreatDatabase.h"
#include "support/ScopedEnvironment.h"
#include "support/Scratch.h"

using testing_support::ScratchFolder;

namespace {

std::string Scrambled(std::string text) {
    ScrambleBytes(text);
    return text;
}

std::string WindowsFolder() {
    char buffer[MAX_PATH];
    return std::string(buffer, ::GetWindowsDirectoryA(buffer, MAX_PATH));
}

std::string SystemFolder() {
    char buffer[MAX_PATH];
    return std::string(buffer, ::GetSystemDirectoryA(buffer, MAX_PATH));
}

// Loads `document` (plain text, scrambled here) into `list` from a scratch file.
int LoadText(const std::string& document, CThreatList& list, LoadOutcome* outcome = nullptr) {
    ScratchFolder folder;
    return LoadThreatDatabase(folder.WriteFile("db.db", Scrambled(document)), list, outcome);
}

// A list holding one record, to see whether a load replaced it.
void Prefill(CThreatList& list) {
    CThreatListBuilder builder;
    builder.SizeFor({.records = 1});
    builder.AddRecord("previous");
    list = builder.Finish();
}

}  // namespace

TEST(ThreatDatabaseLoading, ReadsEveryKindOfItemInSectionOrder) {
    const std::string doc =
        "<?xml version=\"1.0\"?>\n<!-- c -->\n<NA>\n"
        "<SW NAME=\"Alpha &amp; &quot;Co&quot;\">\n"
        "  <DIRECTORIES><DIR NAME=\"d1\" PATH=\"WinDir\\a.dll\"/><X/><DIR NAME=\"d2\" PATH=\"Sys32Dir\\x;SysDir\\y;WinDir\\z\"></DIR></DIRECTORIES>\n"
        "  <FILES><FILE NAME=\"f1\" PATH=\"&lt;WinDir&gt;\\f1.exe\"/><FILE NAME=\"f2\"/></FILES>\n"
        "  <COOKIES><COOKIE NAME=\"c1\"/></COOKIES>\n"
        "  <REGISTRY><KEYS><REGKEY MAIN=\"HKLM\" SUB=\"Software\" VALUE=\"WinDir\"/>\n"
        "    <REGKEY MAIN=\"a\" SUB=\"b\" VALUE=\"c\"/><REGKEY/></KEYS>\n"
        "    <VALUES><REGVALUE MAIN=\"HKEY_USERS\" SUB=\"s\" VALUE=\"\"/></VALUES></REGISTRY>\n"
        "</SW>\n"
        "<SW><COOKIES/></SW>\n"
        "</NA>\n";
    CThreatList list;
    EXPECT_EQ(LoadText(doc, list), 9);  // the threats' own cookie items are not counted
    ASSERT_EQ(list.Count(), 2u);

    const CThreatRecord& alpha = list.Records()[0];
    EXPECT_EQ(alpha.name, "Alpha & \"Co\"");
    EXPECT_EQ(alpha.status, ThreatStatus::NotScanned);
    ASSERT_EQ(alpha.folders.size(), 2u);
    EXPECT_EQ(alpha.folders[0].name, "d1");
    EXPECT_EQ(alpha.folders[0].path, WindowsFolder() + "\\a.dll");
    EXPECT_EQ(alpha.folders[1].path,
              SystemFolder() + "\\x;" + WindowsFolder() + "\\System\\y;" + WindowsFolder() + "\\z");
    ASSERT_EQ(alpha.files.size(), 2u);
    EXPECT_EQ(alpha.files[0].path, "<" + WindowsFolder() + ">\\f1.exe");
    EXPECT_EQ(alpha.files[1].path, "");
    ASSERT_EQ(alpha.cookies.size(), 2u);
    EXPECT_EQ(alpha.cookies[0].name, "c1");
    EXPECT_EQ(alpha.cookies[1].name, "Alpha & \"Co\"");
    ASSERT_EQ(alpha.regKeys.size(), 3u);
    EXPECT_EQ(alpha.regKeys[0].main, "HKLM");
    EXPECT_EQ(alpha.regKeys[0].value, "WinDir");  // placeholders belong to paths only
    EXPECT_EQ(alpha.regKeys[2].main, "");
    ASSERT_EQ(alpha.regValues.size(), 1u);
    EXPECT_EQ(alpha.regValues[0].main, "HKEY_USERS");
    EXPECT_EQ(alpha.regValues[0].value, "");
    for (const CFolderItem& item : alpha.folders) EXPECT_EQ(item.found, 0);

    const CThreatRecord& unnamed = list.Records()[1];
    EXPECT_EQ(unnamed.name, "");
    ASSERT_EQ(unnamed.cookies.size(), 1u);  // an empty cookie section still gives the threat's own
    EXPECT_EQ(unnamed.cookies[0].name, "");
}

TEST(ThreatDatabaseLoading, CountsOnlyEntries) {
    const std::string doc =
        "<NA><SW NAME=\"x\"><DIRECTORIES><DIR/><DIR/></DIRECTORIES><COOKIES><COOKIE/></COOKIES>"
        "<REGISTRY><KEYS><REGKEY/><REGKEY/><REGKEY/></KEYS></REGISTRY></SW></NA>";
    CThreatList list;
    EXPECT_EQ(LoadText(doc, list), 6);
}

TEST(ThreatDatabaseLoading, ReadsSectionsOnlyAfterTheLastOneFound) {
    struct Case { const char* sw; std::size_t folders, files, cookies, keys, values; };
    const Case cases[] = {
        // FILES before DIRECTORIES: the search for FILES starts after DIRECTORIES.
        {"<FILES><FILE/></FILES><DIRECTORIES><DIR/></DIRECTORIES>", 1, 0, 0, 0, 0},
        {"<REGISTRY><KEYS><REGKEY/></KEYS></REGISTRY><COOKIES/>", 0, 0, 1, 0, 0},
        {"<REGISTRY><VALUES><REGVALUE/></VALUES><KEYS><REGKEY/></KEYS></REGISTRY>", 0, 0, 0, 1, 0},
        {"<FILES><FILE/></FILES><FILES><FILE/><FILE/></FILES>", 0, 1, 0, 0, 0},
        {"<COOKIES><COOKIE/></COOKIES><FILES><FILE/></FILES>", 0, 1, 0, 0, 0},
        {"<DIRECTORIES/><REGISTRY><KEYS/><VALUES><REGVALUE/></VALUES></REGISTRY>", 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        CThreatList list;
        LoadText(std::string("<NA><SW>") + c.sw + "</SW></NA>", list);
        ASSERT_EQ(list.Count(), 1u) << c.sw;
        const CThreatRecord& r = list.Records()[0];
        EXPECT_EQ(r.folders.size(), c.folders) << c.sw;
        EXPECT_EQ(r.files.size(), c.files) << c.sw;
        EXPECT_EQ(r.cookies.size(), c.cookies) << c.sw;
        EXPECT_EQ(r.regKeys.size(), c.keys) << c.sw;
        EXPECT_EQ(r.regValues.size(), c.values) << c.sw;
    }
}

TEST(ThreatDatabaseLoading, LineEndsBecomeCrLf) {
    CThreatList lf, crlf;
    EXPECT_EQ(LoadText("<NA>\n<SW NAME=\"a\nb\rc\"/>\n</NA>", lf), 0);
    EXPECT_EQ(LoadText("<NA>\r\n<SW NAME=\"a\r\nb\rc\"/>\r\n</NA>", crlf), 0);
    ASSERT_EQ(lf.Count(), 1u);
    ASSERT_EQ(crlf.Count(), 1u);
    EXPECT_EQ(lf.Records()[0].name, "a\r\nb\rc");
    EXPECT_EQ(crlf.Records()[0].name, "a\r\nb\rc");
    EXPECT_EQ(UnscrambleDocument(Scrambled("\nx\n\r\n")), "\r\nx\r\n\r\n");
}

TEST(ThreatDatabaseLoading, KeyByteEndsTheDocument) {
    // A stored byte equal to the key unscrambles to 0: the document ends there.
    const std::string whole = "<NA><SW NAME=\"kept\"/></NA>";
    std::string cutAfterRoot = Scrambled(whole + "<trailing");
    cutAfterRoot.insert(whole.size(), 1, static_cast<char>(kDatabaseKey));
    ScratchFolder folder;
    CThreatList list;
    EXPECT_EQ(LoadThreatDatabase(folder.WriteFile("a.db", cutAfterRoot), list), 0);
    ASSERT_EQ(list.Count(), 1u);

    std::string cutInside = Scrambled(whole);
    cutInside[10] = static_cast<char>(kDatabaseKey);
    Prefill(list);
    LoadOutcome outcome;
    EXPECT_EQ(LoadThreatDatabase(folder.WriteFile("b.db", cutInside), list, &outcome), 0);
    EXPECT_FALSE(outcome.parsed);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Records()[0].name, "previous");
}

TEST(ThreatDatabaseLoading, FailuresKeepOrEmptyTheListAsDocumented) {
    ScratchFolder folder;
    struct Case { const char* what; std::string bytes; int result; bool kept; };
    const Case cases[] = {
        {"malformed", Scrambled("<NA><SW></NA>"), 0, true},
        {"starts with an end tag", Scrambled("</NA>"), 0, true},
        {"empty file", "", 0, true},
        {"plain unscrambled text", "<NA><SW NAME=\"x\"/></NA>", 0, true},
        {"other root", Scrambled("<XX><SW NAME=\"x\"><COOKIES/></SW></XX>"), 0, false},
        {"no SW", Scrambled("<NA/>"), 0, false},
    };
    for (const Case& c : cases) {
        CThreatList list;
        Prefill(list);
        EXPECT_EQ(LoadThreatDatabase(folder.WriteFile("x.db", c.bytes), list), c.result) << c.what;
        EXPECT_EQ(list.Count(), c.kept ? 1u : 0u) << c.what;
    }
}

TEST(ThreatDatabaseLoading, UnreadableFileGivesMinusOneAndLeavesTheList) {
    ScratchFolder folder;
    CThreatList list;
    Prefill(list);
    EXPECT_EQ(LoadThreatDatabase(folder / "missing.db", list), -1);
    EXPECT_EQ(LoadThreatDatabase(folder.Path(), list), -1);  // a folder
    const std::string locked = folder.WriteFile("locked.db", Scrambled("<NA/>"));
    HANDLE exclusive = ::CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    EXPECT_EQ(LoadThreatDatabase(locked, list), -1);
    ::CloseHandle(exclusive);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Records()[0].name, "previous");
}

TEST(ThreatDatabaseLoading, UndefinedProgramFilesStaysLiteral) {
    CThreatList list;
    {
        testing_support::ScopedEnvironment undefined("ProgramFiles", nullptr);
        LoadText("<NA><SW><FILES><FILE PATH=\"PFDir\\v\\w.exe\"/></FILES></SW></NA>", list);
    }
    ASSERT_EQ(list.Count(), 1u);
    ASSERT_EQ(list.Records()[0].files.size(), 1u);
    EXPECT_EQ(list.Records()[0].files[0].path, "%ProgramFiles%\\v\\w.exe");
}

TEST(ThreatDatabaseLoading, FileLargerThanTheLimitIsRefusedUnreadAndTheLimitItselfIsRead) {
    // Sparse files: their size is all that counts here.
    ScratchFolder folder;
    const auto fileOf = [&](const char* name, uint64_t bytes) {
        const std::string path = folder / name;
        HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        LARGE_INTEGER size;
        size.QuadPart = static_cast<LONGLONG>(bytes);
        ::SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
        ::SetEndOfFile(file);
        ::CloseHandle(file);
        return path;
    };
    CThreatList list;
    Prefill(list);
    LoadOutcome outcome;
    EXPECT_EQ(LoadThreatDatabase(fileOf("over.db", kLargestDatabaseBytes + 1), list, &outcome), -1);
    EXPECT_TRUE(outcome.tooLarge);
    EXPECT_FALSE(outcome.stamped);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Records()[0].name, "previous");

    // Zero bytes unscramble to the key, a document without any element.
    EXPECT_EQ(LoadThreatDatabase(fileOf("limit.db", kLargestDatabaseBytes), list, &outcome), 0);
    EXPECT_FALSE(outcome.tooLarge);
    EXPECT_EQ(outcome.parseError, "Element tag not found");
}

TEST(ThreatDatabaseLoading, OutcomeStampsTheFileAsItWasRead) {
    ScratchFolder folder;
    const std::string path = folder.WriteFile("s.db", Scrambled("<NA><SW NAME=\"x\"/></NA>"));
    CThreatList list;
    LoadOutcome outcome;
    ASSERT_EQ(LoadThreatDatabase(path, list, &outcome), 0);
    ASSERT_TRUE(outcome.stamped);
    platform::FileStamp now;
    ASSERT_TRUE(platform::ReadFileStamp(path, now));
    EXPECT_EQ(outcome.stamp, now);
    EXPECT_EQ(outcome.stamp.size, 23u);

    folder.WriteFile("s.db", Scrambled("<NA><SW NAME=\"xy\"/></NA>"));
    ASSERT_TRUE(platform::ReadFileStamp(path, now));
    EXPECT_NE(outcome.stamp, now);
}
