#pragma once
// What tells one version of a file from another at the same path: its size,
// its last write time and its identity on its volume (volume serial number
// and file index). A file replaced in place by a rename or a copy differs in
// at least one of them.

#include <cstdint>
#include <string>

namespace platform {

struct FileStamp {
    uint64_t size = 0;
    uint64_t lastWrite = 0;  // FILETIME as one number
    uint32_t volume = 0;
    uint64_t index = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the open file `file` (a HANDLE opened with at least
// FILE_READ_ATTRIBUTES); false, `stamp` untouched, when it can't be read.
bool ReadFileStamp(void* file, FileStamp& stamp);
// The stamp of the file at `path`, read without keeping it open and without
// keeping others from writing, renaming or deleting it.
bool ReadFileStamp(const std::string& path, FileStamp& stamp);

}  // namespace platform
