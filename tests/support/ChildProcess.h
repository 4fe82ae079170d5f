#pragma once
// Runs one of the build's console programs as a child process, for tests of
// the tools (dbtool, scantrace) and of what they print.

#include <windows.h>

#include <string>

namespace testing_support {

struct ChildResult {
    DWORD exitCode = 0xFFFFFFFF;  // or 1000 + n when the child could not be run or did not end
    std::string output;           // standard output and errors together, as written (text mode: CR LF)
};

// Runs `commandLine` in the build folder, its output going to a scratch file,
// and waits for it (at most a minute).
ChildResult RunChild(const std::string& commandLine);

}  // namespace testing_support
