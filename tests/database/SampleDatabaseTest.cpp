// The sample database that ships with the program, and dbtool run as a child
// process on it.

#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <sstream>
#include <string>

#include "database/ThreatDatabase.h"
#include "platform/Registry.h"
#include "platform/UniqueHandle.h"
#include "support/ChildProcess.h"
#include "support/Scratch.h"

using testing_support::ChildResult;
using testing_support::RunChild;

namespace {

std::string BuildFolder() { return platform::GetModuleFolder(false); }
std::string SampleSource() { return BuildFolder() + "\\data\\pests.xml"; }
std::string SampleDatabase() { return BuildFolder() + "\\pests03-22-04.db"; }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

TEST(SampleDatabase, IsTheScrambledSource) {
    std::string source = testing_support::ReadFileBytes(SampleSource());
    ASSERT_FALSE(source.empty());
    ScrambleBytes(source);
    EXPECT_TRUE(source == testing_support::ReadFileBytes(SampleDatabase()));
}

TEST(SampleDatabase, LoadsEveryThreatWithEveryKindOfItem) {
    CThreatList list;
    LoadOutcome outcome;
    const int count = LoadThreatDatabase(SampleDatabase(), list, &outcome);
    ASSERT_TRUE(outcome.parsed) << outcome.parseError;
    EXPECT_GE(list.Count(), 40u);
    std::size_t folders = 0, files = 0, cookies = 0, keys = 0, values = 0, pathless = 0;
    std::set<std::string> roots;
    for (const auto& r : list.Records()) {
        folders += r.folders.size();
        files += r.files.size();
        cookies += r.cookies.size();
        keys += r.regKeys.size();
        values += r.regValues.size();
        for (const CFileItem& f : r.files) pathless += f.path.empty();
        for (const CFolderItem& f : r.folders) pathless += f.path.empty();
        for (const CRegKeyItem& k : r.regKeys) roots.insert(std::string(k.main));
        for (const CFileItem& f : r.files) EXPECT_EQ(f.path.find("Dir\\"), std::string::npos) << f.path;
    }
    EXPECT_GT(folders, 0u);
    EXPECT_GT(files, 0u);
    EXPECT_GT(cookies, 0u);
    EXPECT_GT(keys, 0u);
    EXPECT_GT(values, 0u);
    EXPECT_GT(pathless, 0u);
    EXPECT_GE(roots.size(), 7u);  // every root, in several spellings, and invalid names
    EXPECT_GT(count, 100);
}

TEST(DbTool, DumpListsEveryThreatInTheLoadersOrder) {
    const ChildResult dump = RunChild(Quoted(BuildFolder() + "\\dbtool.exe") + " dump " + Quoted(SampleDatabase()));
    ASSERT_EQ(dump.exitCode, 0u) << dump.output;

    CThreatList list;
    const int count = LoadThreatDatabase(SampleDatabase(), list);
    std::ostringstream expected;
    expected << "count " << count << "\n";
    for (const auto& r : list.Records()) {
        expected << "SW\t" << r.name << "\n";
        for (const auto& i : r.folders) expected << "DIR\t" << i.name << "\t" << i.path << "\n";
        for (const auto& i : r.files) expected << "FILE\t" << i.name << "\t" << i.path << "\n";
        for (const auto& i : r.cookies) expected << "COOKIE\t" << i.name << "\n";
        for (const auto& i : r.regKeys) expected << "REGKEY\t" << i.main << "\t" << i.sub << "\t" << i.value << "\n";
        for (const auto& i : r.regValues) expected << "REGVALUE\t" << i.main << "\t" << i.sub << "\t" << i.value << "\n";
    }
    // stdout of a console program is text mode: compare with CR LF removed.
    std::string output = dump.output;
    for (std::size_t pos; (pos = output.find("\r\n")) != std::string::npos;) output.erase(pos, 1);
    EXPECT_EQ(output, expected.str());
}

TEST(DbTool, ScrambleRoundTripsAndDumpReportsFailures) {
    testing_support::ScratchFolder folder;
    const std::string dbtool = Quoted(BuildFolder() + "\\dbtool.exe");
    const std::string plain = folder.WriteFile("plain.xml", "<NA><SW NAME=\"tab\there\"/></NA>");

    EXPECT_EQ(RunChild(dbtool + " scramble " + Quoted(plain) + " " + Quoted(folder / "s.db")).exitCode, 0u);
    EXPECT_EQ(RunChild(dbtool + " unscramble " + Quoted(folder / "s.db") + " " + Quoted(folder / "back.xml")).exitCode, 0u);
    EXPECT_EQ(testing_support::ReadFileBytes(folder / "back.xml"), testing_support::ReadFileBytes(plain));

    const ChildResult dump = RunChild(dbtool + " dump " + Quoted(folder / "s.db"));
    EXPECT_EQ(dump.exitCode, 0u);
    EXPECT_NE(dump.output.find("SW\ttab\\x09here"), std::string::npos) << dump.output;

    std::string broken = "<NA><SW></NA>";
    ScrambleBytes(broken);
    const ChildResult bad = RunChild(dbtool + " dump " + Quoted(folder.WriteFile("bad.db", broken)));
    EXPECT_EQ(bad.exitCode, 2u);
    EXPECT_NE(bad.output.find("parse error: End tag does not correspond to SW"), std::string::npos) << bad.output;

    EXPECT_EQ(RunChild(dbtool + " dump " + Quoted(folder / "none.db")).exitCode, 1u);
    EXPECT_EQ(RunChild(dbtool + " scramble " + Quoted(folder / "none.xml") + " x").exitCode, 1u);
    EXPECT_EQ(RunChild(dbtool + " frobnicate").exitCode, 3u);
}
