#include "backup/ZipArchiveReader.h"

#include <windows.h>

#include <unzip.h>

#include "platform/UniqueHandle.h"

namespace {
constexpr unsigned kBlockSize = 16384;
constexpr std::size_t kMaxNameLength = 1024;
}  // namespace

CZipArchiveReader::~CZipArchiveReader() { Close(); }

void CZipArchiveReader::Close() {
    if (zip_ != nullptr) unzClose(zip_);
    zip_ = nullptr;
    names_.clear();
    positions_.clear();
}

bool CZipArchiveReader::Open(const std::string& path) {
    Close();
    zip_ = unzOpen(path.c_str());
    if (zip_ == nullptr) return false;
    int status = unzGoToFirstFile(zip_);
    while (status == UNZ_OK) {
        char name[kMaxNameLength + 1];
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip_, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename > kMaxNameLength) {
            break;
        }
        unz_file_pos position;
        if (unzGetFilePos(zip_, &position) != UNZ_OK) break;
        names_.emplace_back(name, info.size_filename);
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
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == name) return i;
    }
    return npos;
}

template <class Sink>
bool CZipArchiveReader::Stream(std::size_t index, Sink&& sink) {
    if (zip_ == nullptr || index >= positions_.size()) return false;
    unz_file_pos position{positions_[index].directoryOffset, positions_[index].fileNumber};
    if (unzGoToFilePos(zip_, &position) != UNZ_OK || unzOpenCurrentFile(zip_) != UNZ_OK) return false;
    char block[kBlockSize];
    bool ok = true;
    for (;;) {
        const int read = unzReadCurrentFile(zip_, block, kBlockSize);
        if (read < 0) ok = false;
        if (read <= 0) break;
        if (!sink(block, static_cast<std::size_t>(read))) {
            ok = false;
            break;
        }
    }
    // Closing after the last byte checks the entry's checksum.
    const int closed = unzCloseCurrentFile(zip_);
    return ok && closed == UNZ_OK;
}

bool CZipArchiveReader::Read(std::size_t index, std::string& bytes) {
    std::string content;
    if (!Stream(index, [&](const char* data, std::size_t size) {
            content.append(data, size);
            return true;
        })) {
        return false;
    }
    bytes.swap(content);
    return true;
}

bool CZipArchiveReader::Check(std::size_t index) {
    return Stream(index, [](const char*, std::size_t) { return true; });
}

bool CZipArchiveReader::Extract(std::size_t index, const std::string& target) {
    if (zip_ == nullptr || index >= positions_.size()) return false;
    bool written = false;
    {
        platform::UniqueFile file(::CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        written = Stream(index, [&](const char* data, std::size_t size) {
            DWORD done = 0;
            return ::WriteFile(file.Get(), data, static_cast<DWORD>(size), &done, nullptr) && done == size;
        });
    }
    if (!written) ::DeleteFileA(target.c_str());
    return written;
}
