#pragma once
// The ".htm" file association of HKEY_CLASSES_ROOT, replaced for one scope by
// tests of the browser fallback of web pages, and a stand-in browser that
// records how it was started.

#include <string>

#include "support/ScopedEnvironment.h"
#include "support/Scratch.h"

namespace testing_support {

// Points HKEY_CLASSES_ROOT\.htm at a file type of the tests' own for one
// scope, and puts the previous association back afterwards.
class HtmAssociation {
public:
    static constexpr const char* kType = "VorlundTest.Page";

    // `command` null: the type has no open command.
    explicit HtmAssociation(const char* command);
    ~HtmAssociation();
    HtmAssociation(const HtmAssociation&) = delete;
    HtmAssociation& operator=(const HtmAssociation&) = delete;

private:
    bool hadPrevious_ = false;
    std::string previous_;
};

// Registers the helper record_command_line.exe as the ".htm" program with the
// command line `helper -page "%1"` for one scope; the helper writes the
// command line it got into a scratch file.
class RecordingBrowser {
public:
    RecordingBrowser();
    ~RecordingBrowser();
    RecordingBrowser(const RecordingBrowser&) = delete;
    RecordingBrowser& operator=(const RecordingBrowser&) = delete;

    // Waits for the helper's record and removes it, so that the next start
    // is seen afresh; "" when none came within the time.
    std::string WaitForCommandLine() const;

private:
    ScratchFolder scratch_;
    std::string record_;
    HtmAssociation association_;
    ScopedEnvironment recordFile_;  // tells the helper where to write
};

}  // namespace testing_support
