#include "results/ZipArchiveWriter.h"

#include <windows.h>

#include <zip.h>

#include "platform/Text.h"
#include "results/FolderTools.h"
#include "platform/UniqueHandle.h"

namespace {
constexpr DWORD kBlockSize = 2048;
}

CZipArchiveWriter::~CZipArchiveWriter() { Close(); }

bool CZipArchiveWriter::Open(const std::string& path) {
    Close();
    zip_ = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    filesAdded_ = 0;
    foldersWalked_ = 0;
    bytesRead_ = 0;
    return zip_ != nullptr;
}

bool CZipArchiveWriter::AddFolderToArchive(const std::string& folder) {
    if (zip_ == nullptr) return false;
    ++foldersWalked_;
    ForEachEntry(folder, [&](const std::string& name, bool isFolder) {
        const std::string entry = folder + "\\" + name;
        if (isFolder) {
            AddFolderToArchive(entry);
        } else {
            AddFileToArchive(entry);
        }
        return true;
    });
    return true;
}

bool CZipArchiveWriter::AddFileToArchive(const std::string& path) {
    if (zip_ == nullptr) return false;
    const std::size_t slash = platform::FindLastChar(path, '\\');
    const std::string name = slash == platform::npos ? path : path.substr(slash + 1);

    platform::UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_READONLY, nullptr));
    if (!file) return false;

    int error = zipOpenNewFileInZip(zip_, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION);
    if (error == ZIP_OK) {
        ++filesAdded_;
        char block[kBlockSize];
        DWORD read = 0;
        while (::ReadFile(file.Get(), block, kBlockSize, &read, nullptr) && read > 0) {
            error = zipWriteInFileInZip(zip_, block, read);
            if (error != ZIP_OK) break;
            bytesRead_ += read;
        }
    }
    const int closed = zipCloseFileInZip(zip_);
    return error == ZIP_OK && closed == ZIP_OK;
}

bool CZipArchiveWriter::Close() {
    if (zip_ == nullptr) return true;
    const int result = zipClose(zip_, nullptr);
    zip_ = nullptr;
    return result == ZIP_OK;
}
