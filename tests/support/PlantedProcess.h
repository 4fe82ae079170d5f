#pragma once
// A running stand-in for a pest's program: a copy of the build's helper
// program (vorlund_sleeper.exe, which sleeps for a minute) at a path the test
// chooses, started from there.

#include <windows.h>

#include <string>

#include "platform/UniqueHandle.h"

namespace testing_support {

class PlantedProcess {
public:
    // Where the program comes from: a fresh copy of the helper, or the file
    // already at the path (another copy of a program planted before).
    enum class Plant { CopyHelper, FileThere };

    // Copies the helper to `exePath` (its folder must exist) unless told the
    // file is there, and starts it from that path.
    explicit PlantedProcess(std::string exePath, Plant plant = Plant::CopyHelper);
    // Ends the process if it still runs and waits for it, so that the copy
    // can be deleted with its scratch folder (declare this after the folder).
    ~PlantedProcess();
    PlantedProcess(const PlantedProcess&) = delete;
    PlantedProcess& operator=(const PlantedProcess&) = delete;

    bool Started() const { return static_cast<bool>(process_); }
    const std::string& Path() const { return path_; }
    // True once the process has ended, waiting at most `timeoutMs`.
    bool Ended(DWORD timeoutMs = 0) const;

private:
    std::string path_;
    platform::UniqueHandleObject process_;
};

}  // namespace testing_support
