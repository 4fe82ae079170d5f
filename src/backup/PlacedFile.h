#pragma once
// A file put in its place only whole: written under a temporary name beside
// its place, checked by the caller, then moved to the place's name without
// replacing anything. A kill or a power loss before the move leaves at most a
// temporary file ("vor*.tmp" in the same folder), never a half file under the
// place's name; a file that appeared at the place meanwhile stays as it is.

#include <cstddef>
#include <string>

#include "platform/UniqueHandle.h"

class CPlacedFile {
public:
    CPlacedFile() = default;
    ~CPlacedFile();  // removes a temporary file that was not moved to its place
    CPlacedFile(const CPlacedFile&) = delete;
    CPlacedFile& operator=(const CPlacedFile&) = delete;

    // Makes the temporary file in the folder of `place` (which must exist).
    bool Create(const std::string& place);
    bool Write(const char* data, std::size_t size);
    // Writes the file through to the disk, closes it and moves it to the
    // place; false (and the temporary file removed) when any step failed or
    // something exists at the place.
    bool Commit();

    // For tests: called right before the move with the temporary file's
    // path and the place (null: none).
    using BeforeMoveHook = void (*)(const std::string& temporary, const std::string& place);
    static void SetBeforeMoveHook(BeforeMoveHook hook);

private:
    void Discard();

    std::string place_;
    std::string temporary_;
    platform::UniqueFile file_;
};
