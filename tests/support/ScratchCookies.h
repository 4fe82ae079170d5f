#pragma once
// Cookie files written into the user's real cookie folder for the time of a
// test, removed again (with the folder, if the test made it).

#include <string>
#include <vector>

namespace testing_support {

class ScratchCookies {
public:
    ScratchCookies();
    ~ScratchCookies();
    ScratchCookies(const ScratchCookies&) = delete;
    ScratchCookies& operator=(const ScratchCookies&) = delete;

    // The cookie folder; empty when it can't be found.
    const std::string& Folder() const { return folder_; }
    // Writes an empty file at `relative` (parent folders made); its full path.
    // Everything written below "zqtestsub" is removed as a whole.
    std::string Write(const std::string& relative);

private:
    std::string folder_;
    bool createdFolder_ = false;
    std::vector<std::string> files_;
};

}  // namespace testing_support
