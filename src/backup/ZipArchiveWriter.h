#pragma once
// Writes a zip archive with zlib's minizip. Every file is deflated at the
// default level, without dates, attributes, extra fields or comments. A folder
// added as a whole keeps its layout: each file is stored under its path
// relative to that folder ("sub/b.txt"), and each sub-folder gets a directory
// entry of its own ("sub/"), so that empty folders survive too.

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
    // Adds everything below `folder` whose name (and whose folders' names)
    // does not begin with ".", under paths relative to `folder` with "/"
    // between the levels. Every file is tried; false when no archive is open
    // or any file could not be added.
    bool AddFolderToArchive(const std::string& folder);
    // Adds one file under `entryName`; false when no archive is open, the file
    // can't be opened exclusively, or the zip writer failed.
    bool AddFileToArchive(const std::string& path, const std::string& entryName);
    // Adds one file under its bare name.
    bool AddFileToArchive(const std::string& path);
    // Finishes the archive; true when none was open or it was written.
    bool Close();

    int filesAdded() const { return filesAdded_; }
    int foldersWalked() const { return foldersWalked_; }
    uint64_t bytesRead() const { return bytesRead_; }

private:
    // Adds the contents of `folder` with `prefix` ("" or "sub/") before each name.
    bool AddFolderContents(const std::string& folder, const std::string& prefix);
    bool AddDirectoryEntry(const std::string& entryName);

    void* zip_ = nullptr;  // minizip's zipFile
    int filesAdded_ = 0;
    int foldersWalked_ = 0;
    uint64_t bytesRead_ = 0;
};
