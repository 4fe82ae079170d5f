#include "backup/ZipArchiveReader.h"

#include <unzip.h>
// After it: iowin32.h needs the declarations it brings.
#include <iowin32.h>

namespace {
constexpr unsigned kBlockSize = 65536;
}  // namespace

CZipArchiveReader::~CZipArchiveReader() { Close(); }

void CZipArchiveReader::Close() {
    if (zip_ != nullptr) unzClose(zip_);
    zip_ = nullptr;
    entries_.clear();
    positions_.clear();
}

bool CZipArchiveReader::Open(const std::string& path) {
    Close();
    // The system's own 64-bit file calls: the C library's, as minizip calls
    // them on this platform, cut positions to 32 bits.
    zlib_filefunc64_def files;
    fill_win32_filefunc64A(&files);
    zip_ = unzOpen2_64(path.c_str(), &files);
    if (zip_ == nullptr) return false;
    std::size_t nameBytes = 0;
    int status = unzGoToFirstFile(zip_);
    while (status == UNZ_OK) {
        char name[kMaxNameLength + 1];
        unz_file_info64 info;
        if (entries_.size() >= kMaxEntries ||
            unzGetCurrentFileInfo64(zip_, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename > kMaxNameLength || (nameBytes += info.size_filename) > kMaxNameBytes) {
            break;
        }
        unz64_file_pos position;
        if (unzGetFilePos64(zip_, &position) != UNZ_OK) break;
        entries_.push_back(
            {std::string(name, info.size_filename), info.uncompressed_size, static_cast<uint32_t>(info.crc)});
        positions_.push_back({position.pos_in_zip_directory, position.num_of_file});
        status = unzGoToNextFile(zip_);
    }
    // Only a list read to its end is the archive's whole list.
    if (status != UNZ_END_OF_LIST_OF_FILE) {
        Close();
        return false;
    }
    return true;
}

std::size_t CZipArchiveReader::Find(const std::string& name) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].name == name) return i;
    }
    return npos;
}

std::size_t CZipArchiveReader::Count(const std::string& name) const {
    std::size_t count = 0;
    for (const CZipEntry& entry : entries_) count += entry.name == name ? 1 : 0;
    return count;
}

bool CZipArchiveReader::Stream(std::size_t index, const std::function<bool(const char*, std::size_t)>& sink) {
    if (zip_ == nullptr || index >= positions_.size()) return false;
    unz64_file_pos position{positions_[index].directoryOffset, positions_[index].fileNumber};
    if (unzGoToFilePos64(zip_, &position) != UNZ_OK || unzOpenCurrentFile(zip_) != UNZ_OK) return false;
    // The reader never inflates past the declared size; a shorter stream
    // shows as fewer bytes than declared.
    std::vector<char> block(kBlockSize);
    uint64_t total = 0;
    bool ok = true;
    for (;;) {
        const int read = unzReadCurrentFile(zip_, block.data(), kBlockSize);
        if (read < 0) ok = false;
        if (read <= 0) break;
        total += static_cast<uint64_t>(read);
        if (!sink(block.data(), static_cast<std::size_t>(read))) {
            ok = false;
            break;
        }
    }
    // Closing after the last declared byte checks the CRC-32 (only then).
    const int closed = unzCloseCurrentFile(zip_);
    return ok && total == entries_[index].size && closed == UNZ_OK;
}

bool CZipArchiveReader::Read(std::size_t index, std::size_t maxSize, std::string& bytes) {
    if (index >= entries_.size() || entries_[index].size > maxSize) return false;
    std::string content;
    content.reserve(static_cast<std::size_t>(entries_[index].size));
    if (!Stream(index, [&](const char* data, std::size_t size) {
            content.append(data, size);
            return true;
        })) {
        return false;
    }
    bytes.swap(content);
    return true;
}
