#pragma once
// Reads a zip archive with zlib's minizip: the list of its entries, and each
// entry's bytes into memory or into a new file. Entry names are the bytes
// stored in the archive (folders end with "/").

#include <cstddef>
#include <string>
#include <vector>

class CZipArchiveReader {
public:
    CZipArchiveReader() = default;
    ~CZipArchiveReader();  // closes an open archive
    CZipArchiveReader(const CZipArchiveReader&) = delete;
    CZipArchiveReader& operator=(const CZipArchiveReader&) = delete;

    // Opens the archive at `path` and reads its list of entries; false (and
    // nothing open) when the file is no readable zip archive.
    bool Open(const std::string& path);
    void Close();

    // The entries' names in archive order; equal names may repeat.
    const std::vector<std::string>& Names() const { return names_; }
    // The position of the first entry called `name` (exact bytes); npos when none.
    std::size_t Find(const std::string& name) const;

    // The whole content of entry `index`; false when it can't be read or its
    // checksum does not match.
    bool Read(std::size_t index, std::string& bytes);
    // Reads entry `index` through to its end; true when its checksum matches.
    bool Check(std::size_t index);
    // Writes entry `index` into a new file at `target`. Never replaces a file:
    // false when something exists there already. A file left incomplete by a
    // read or write failure is removed again.
    bool Extract(std::size_t index, const std::string& target);

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    // Streams entry `index` to `sink(const char*, size)`, which returns false to stop.
    template <class Sink>
    bool Stream(std::size_t index, Sink&& sink);

    struct Position {
        unsigned long directoryOffset;
        unsigned long fileNumber;
    };
    void* zip_ = nullptr;  // minizip's unzFile
    std::vector<std::string> names_;
    std::vector<Position> positions_;
};
