#pragma once
// Reads a zip archive with zlib's minizip, 64-bit positions and sizes
// included: the list of its entries, and each entry's bytes streamed once.
// Entry names are the bytes stored in the archive (folders end with "/").
//
// Nothing the archive declares is taken on trust: the list is refused when it
// holds more entries or longer names than any backup would, an entry counts
// as read only when exactly its declared size came out and its CRC-32
// matched, and a read into memory is refused above a size the caller names.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct CZipEntry {
    std::string name;
    uint64_t size = 0;  // uncompressed, as declared
    uint32_t crc = 0;   // as declared
};

class CZipArchiveReader {
public:
    // More entries, or more bytes of names in all, and the archive is refused.
    static constexpr std::size_t kMaxEntries = 250000;
    static constexpr std::size_t kMaxNameBytes = 32u << 20;
    static constexpr std::size_t kMaxNameLength = 1024;

    CZipArchiveReader() = default;
    ~CZipArchiveReader();  // closes an open archive
    CZipArchiveReader(const CZipArchiveReader&) = delete;
    CZipArchiveReader& operator=(const CZipArchiveReader&) = delete;

    // Opens the archive at `path` and reads its list of entries; false (and
    // nothing open) when the file is no readable zip archive or its list
    // goes past the limits above.
    bool Open(const std::string& path);
    void Close();

    // The entries in archive order; equal names may repeat.
    const std::vector<CZipEntry>& Entries() const { return entries_; }
    // The position of the first entry called `name` (exact bytes); npos when none.
    std::size_t Find(const std::string& name) const;
    // How many entries are called `name`.
    std::size_t Count(const std::string& name) const;

    // Hands the bytes of entry `index` to `sink` in blocks; a sink that
    // returns false stops the read. True only when the sink took every
    // block, exactly the declared size came out and the CRC-32 matched.
    bool Stream(std::size_t index, const std::function<bool(const char* data, std::size_t size)>& sink);
    // The whole content of entry `index`; false when its declared size is
    // above `maxSize` (nothing is read then) or Stream fails.
    bool Read(std::size_t index, std::size_t maxSize, std::string& bytes);

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    struct Position {
        uint64_t directoryOffset;
        uint64_t fileNumber;
    };
    void* zip_ = nullptr;  // minizip's unzFile
    std::vector<CZipEntry> entries_;
    std::vector<Position> positions_;
};
