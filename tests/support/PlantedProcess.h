#pragma once
// A running stand-in for a pest's program: a copy of the build's helper
// program (vorlund_sleeper.exe) at a path the test chooses, started from
// there. It runs for ten minutes, longer than any test that looks at it,
// unless something ends it; the object ends it when it goes.

#include <windows.h>

#include <string>

#include "platform/UniqueHandle.h"

namespace testing_support {

class PlantedProcess {
public:
    enum class Plant {
        Copy,           // copy the helper to the path, then start it
        CopyAndRemove,  // the same, and delete the copy when the object goes (a place no scratch folder cleans)
        StartOnly,      // start the file already at the path: one more instance of it
    };

    // Copies the helper to `exePath` (its folder must exist) and starts it,
    // as `how` says.
    explicit PlantedProcess(std::string exePath, Plant how = Plant::Copy);
    // Ends the process if it still runs and waits for it, so that the copy
    // can be deleted with its scratch folder (declare this after the folder).
    ~PlantedProcess();
    PlantedProcess(const PlantedProcess&) = delete;
    PlantedProcess& operator=(const PlantedProcess&) = delete;

    bool Started() const { return static_cast<bool>(process_); }
    const std::string& Path() const { return path_; }
    DWORD Id() const { return id_; }
    // True once the process has ended, waiting at most `timeoutMs`.
    bool Ended(DWORD timeoutMs = 0) const;

private:
    std::string path_;
    bool removeCopy_ = false;
    DWORD id_ = 0;
    platform::UniqueHandleObject process_;
};

}  // namespace testing_support
