#pragma once
// Writes a zip archive with zlib's minizip. Every file is deflated at the
// default level, without dates, attributes or comments. A folder added as a
// whole keeps its layout: each file is stored under its path relative to that
// folder ("sub/b.txt"), and each sub-folder gets a directory entry of its own
// ("sub/"), so that empty folders survive too. Archives and files past 4 GiB
// are written in the zip's 64-bit form (only where a size or a position needs
// it; everything else is written as in a plain zip).
//
// The writer lists every entry it wrote with its name, size, CRC-32 and, when
// given the account's backup secret, the code of its bytes (BackupOrigin.h),
// so that the archive's origin tag can be made without reading anything twice.

#include <cstdint>
#include <string>
#include <vector>

#include "backup/BackupOrigin.h"

class CZipArchiveWriter {
public:
    CZipArchiveWriter() = default;
    ~CZipArchiveWriter();  // closes an open archive
    CZipArchiveWriter(const CZipArchiveWriter&) = delete;
    CZipArchiveWriter& operator=(const CZipArchiveWriter&) = delete;

    // Creates a new archive at `path` (replacing any file there), closing the
    // previous one first. With a `secret`, each entry's bytes get their code.
    bool Open(const std::string& path, const std::string& secret = std::string());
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
    // Adds `bytes` as entry `entryName`.
    bool AddBytes(const std::string& entryName, const std::string& bytes);
    // Finishes the archive; true when none was open or it was written.
    bool Close();

    // The entries written so far, in archive order.
    const std::vector<CTaggedEntry>& Entries() const { return entries_; }
    int filesAdded() const { return filesAdded_; }
    int foldersWalked() const { return foldersWalked_; }
    uint64_t bytesRead() const { return bytesRead_; }

private:
    // Adds the contents of `folder` with `prefix` ("" or "sub/") before each name.
    bool AddFolderContents(const std::string& folder, const std::string& prefix);
    bool AddDirectoryEntry(const std::string& entryName);
    // Opens a new entry; `large` when its bytes may pass 4 GiB.
    bool OpenEntry(const std::string& entryName, bool large);
    // Closes the open entry and lists it; false when any step failed.
    bool CloseEntry(CTaggedEntry& entry, bool ok);

    void* zip_ = nullptr;  // minizip's zipFile
    std::string secret_;
    std::vector<CTaggedEntry> entries_;
    int filesAdded_ = 0;
    int foldersWalked_ = 0;
    uint64_t bytesRead_ = 0;
};
