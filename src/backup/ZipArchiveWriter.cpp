#include "backup/ZipArchiveWriter.h"

#include <windows.h>

#include <zip.h>

#include "platform/FolderTools.h"
#include "platform/Text.h"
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
    return AddFolderContents(folder, std::string());
}

bool CZipArchiveWriter::AddFolderContents(const std::string& folder, const std::string& prefix) {
    ++foldersWalked_;
    bool allAdded = true;
    ForEachEntryData(folder, [&](const WIN32_FIND_DATAA& data) {
        // A link inside the work folder is never followed (copies hold none).
        if (IsLinkEntry(data)) return true;
        const std::string path = folder + "\\" + data.cFileName;
        const std::string entry = prefix + data.cFileName;
        const bool added = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                               ? AddDirectoryEntry(entry + "/") && AddFolderContents(path, entry + "/")
                               : AddFileToArchive(path, entry);
        allAdded = allAdded && added;
        return true;
    });
    return allAdded;
}

bool CZipArchiveWriter::AddDirectoryEntry(const std::string& entryName) {
    if (zipOpenNewFileInZip(zip_, entryName.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION) != ZIP_OK) {
        return false;
    }
    return zipCloseFileInZip(zip_) == ZIP_OK;
}

bool CZipArchiveWriter::AddFileToArchive(const std::string& path) {
    return AddFileToArchive(path, platform::BareName(path));
}

bool CZipArchiveWriter::AddFileToArchive(const std::string& path, const std::string& entryName) {
    if (zip_ == nullptr) return false;
    platform::UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_READONLY, nullptr));
    if (!file) return false;

    int error = zipOpenNewFileInZip(zip_, entryName.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION);
    if (error != ZIP_OK) return false;
    ++filesAdded_;
    char block[kBlockSize];
    DWORD read = 0;
    bool readFailed = false;
    for (;;) {
        if (!::ReadFile(file.Get(), block, kBlockSize, &read, nullptr)) {
            readFailed = true;
            break;
        }
        if (read == 0) break;
        error = zipWriteInFileInZip(zip_, block, read);
        if (error != ZIP_OK) break;
        bytesRead_ += read;
    }
    const int closed = zipCloseFileInZip(zip_);
    return !readFailed && error == ZIP_OK && closed == ZIP_OK;
}

bool CZipArchiveWriter::Close() {
    if (zip_ == nullptr) return true;
    const int result = zipClose(zip_, nullptr);
    zip_ = nullptr;
    return result == ZIP_OK;
}
