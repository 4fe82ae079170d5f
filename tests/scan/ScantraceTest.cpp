#include <gtest/gtest.h>

#include "database/ThreatDatabase.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/UniqueHandle.h"
#include "support/ChildProcess.h"
#include "support/Scratch.h"

namespace {

using testing_support::ScratchFolder;
using testing_support::ScratchRegistryKey;

// Runs scantrace with `arguments` and collects what it prints.
testing_support::ChildResult Scantrace(const std::string& arguments) {
    return testing_support::RunChild("\"" + platform::GetModuleFolder(false) + "\\scantrace.exe\" " + arguments);
}

TEST(Scantrace, PrintsTheEventsTheStatusTextsAndTheListAfterTheScan) {
    ScratchRegistryKey key("Software\\VorlundScanTest\\Present");
    key.Write("", "x");
    ScratchFolder scratch;
    std::string database =
        "<NA><SW NAME=\"Tab\tbed\"><REGISTRY><KEYS>"
        "<REGKEY MAIN=\"HKCU\" SUB=\"Software\\VorlundScanTest\" VALUE=\"Present\"/></KEYS>"
        "<VALUES><REGVALUE MAIN=\"HKEY_CURRENT_USER\" SUB=\"Software\\VorlundScanTest\\Present\" VALUE=\"\"/>"
        "</VALUES></REGISTRY></SW></NA>";
    ScrambleBytes(database);
    const std::string db = scratch.WriteFile("db", database);
    const testing_support::ChildResult run = Scantrace("\"" + db + "\" registry --cookies 0");
    ASSERT_EQ(run.exitCode, 0u) << run.output;

    const std::string k = "Software\\VorlundScanTest";
    std::string printed = run.output;
    platform::ReplaceAll(printed, "\r\n", "\n");  // the console's text mode
    EXPECT_EQ(printed,
              "EventProgress\tCatRegKey\tTab\\x09bed\tHKCU\\" + k + "\\Present\tHKCU\t" + k + "\tPresent\n"
              "EventFinding\tCatRegKey\tTab\\x09bed\tHKCU\\" + k + "\\Present\tHKEY_CURRENT_USER\t" + k + "\tPresent\n"
              "EventPhaseDone\tCatRegKey\t\t\t\t\t\n"
              "status\tRegKey Scan Completed!\n"
              "EventProgress\tCatRegValue\tTab\\x09bed\tHKEY_CURRENT_USER\\" + k + "\\Present\\\tHKEY_CURRENT_USER\t" +
                  k + "\\Present\t\n"
              "EventFinding\tCatRegValue\tTab\\x09bed\tHKEY_CURRENT_USER\\" + k + "\\Present\\\tHKEY_CURRENT_USER\t" +
                  k + "\\Present\t\n"
              "EventPhaseDone\tCatRegValue\t\t\t\t\t\n"
              "status\tScan Completed!\n"
              "finished\n"
              "count 2\n"
              "SW\tTab\\x09bed\tFound\n"
              "REGKEY\tHKEY_CURRENT_USER\t" + k + "\tPresent\t1\n"
              "REGVALUE\tHKEY_CURRENT_USER\t" + k + "\\Present\t\t1\n");
}

TEST(Scantrace, RefusesAFirstRequestWhoseChoiceIsOff) {
    ScratchFolder scratch;
    std::string database = "<NA/>";
    ScrambleBytes(database);
    const std::string db = scratch.WriteFile("db", database);
    EXPECT_EQ(Scantrace("\"" + db + "\" cookies --cookies 0").exitCode, 4u);
    EXPECT_EQ(Scantrace("\"" + db + "\" nothing").exitCode, 3u);
}

}  // namespace
