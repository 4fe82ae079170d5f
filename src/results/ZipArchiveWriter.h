#pragma once
// Writes a zip archive with zlib's minizip: every file is stored under its bare
// name, deflated at the default level, without dates, attributes, extra fields
// or comments.

#include <cstdint>
#include <string>

class CZipArchiveWriter {
public:
    CZipArchiveWriter() = default;
    ~CZipArchiveWriter();  // closes an open archive
    CZipArchiveWriter(const CZipArchiveWriter&) = delete;
    CZipArchiveWriter& operator=(const CZipArchiveWriter&) = delete;

    // Creates a new archive at `path` (replacing any file there), closing the
    // previous one first.
    bool Open(const std::string& path);
    // Adds every file below `folder` whose name (and whose folders' names)
    // does not begin with "."; true unless no archive is open.
    bool AddFolderToArchive(const std::string& folder);
    // Adds one file under its bare name; false when no archive is open, the
    // file can't be opened exclusively, or the zip writer failed.
    bool AddFileToArchive(const std::string& path);
    // Finishes the archive; true when none was open or it was written.
    bool Close();

    int filesAdded() const { return filesAdded_; }
    int foldersWalked() const { return foldersWalked_; }
    uint64_t bytesRead() const { return bytesRead_; }

private:
    void* zip_ = nullptr;  // minizip's zipFile
    int filesAdded_ = 0;
    int foldersWalked_ = 0;
    uint64_t bytesRead_ = 0;
};
