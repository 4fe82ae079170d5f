#pragma once
// A drive letter mapped to a folder for the time of a test, so that code
// that walks drive roots ("Y:\") can be run on a scratch tree.

#include <string>

namespace testing_support {

class ScratchDrive {
public:
    // Maps the first free letter from Y: down to M: to `folder`; Mapped() is
    // false when no letter could be mapped.
    explicit ScratchDrive(const std::string& folder);
    // Removes the mapping again.
    ~ScratchDrive();
    ScratchDrive(const ScratchDrive&) = delete;
    ScratchDrive& operator=(const ScratchDrive&) = delete;

    bool Mapped() const { return letter_ != 0; }
    // The drive root, e.g. "Y:\".
    std::string Root() const { return std::string(1, letter_) + ":\\"; }

private:
    char letter_ = 0;
    bool wine_ = false;
};

}  // namespace testing_support
