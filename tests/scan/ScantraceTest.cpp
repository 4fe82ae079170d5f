#include <gtest/gtest.h>

#include "database/ThreatDatabase.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/UniqueHandle.h"
#include "support/Scratch.h"

namespace {

using testing_support::ScratchFolder;
using testing_support::ScratchRegistryKey;

// Runs scantrace with `arguments`, its output going to `outputPath`; returns its exit code.
DWORD RunScantrace(const std::string& arguments, const std::string& outputPath) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    platform::UniqueFile output(::CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!output) return 1000;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output.Get();
    startup.hStdError = output.Get();
    std::string command = "\"" + platform::GetModuleFolder(false) + "\\scantrace.exe\" " + arguments;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        return 1001;
    }
    platform::UniqueHandleObject thread(process.hThread);
    platform::UniqueHandleObject child(process.hProcess);
    if (::WaitForSingleObject(child.Get(), 60000) != WAIT_OBJECT_0) return 1002;
    DWORD code = 0;
    ::GetExitCodeProcess(child.Get(), &code);
    return code;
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
    const std::string out = scratch / "out.txt";
    ASSERT_EQ(RunScantrace("\"" + db + "\" registry --cookies 0", out), 0u) << testing_support::ReadFileBytes(out);

    const std::string k = "Software\\VorlundScanTest";
    std::string printed = testing_support::ReadFileBytes(out);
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
    EXPECT_EQ(RunScantrace("\"" + db + "\" cookies --cookies 0", scratch / "out.txt"), 4u);
    EXPECT_EQ(RunScantrace("\"" + db + "\" nothing", scratch / "out.txt"), 3u);
}

}  // namespace
