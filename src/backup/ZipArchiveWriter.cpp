#include "backup/ZipArchiveWriter.h"

#include <windows.h>

#include <memory>

#include <zip.h>
// After it: iowin32.h needs the declarations it brings.
#include <iowin32.h>

#include "platform/FolderTools.h"
#include "platform/Text.h"
#include "platform/UniqueHandle.h"

namespace {
constexpr DWORD kBlockSize = 2048;
constexpr uint64_t kZip32Limit = 0xFFFFFFFFull;

// An entry being written: its listing and the code of its bytes so far.
struct CEntryInProgress {
    CTaggedEntry entry;
    std::unique_ptr<CEntryMac> mac;
    uLong crc = 0;

    CEntryInProgress(const std::string& name, const std::string& secret) {
        entry.name = name;
        crc = crc32(0, Z_NULL, 0);
        if (!secret.empty()) mac = std::make_unique<CEntryMac>(secret);
    }
    void Add(const char* data, DWORD size) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), size);
        entry.size += size;
        if (mac) mac->Add(data, size);
    }
    bool Finish() {
        entry.crc = static_cast<uint32_t>(crc);
        return !mac || mac->Finish(entry.mac);
    }
};

}  // namespace

CZipArchiveWriter::~CZipArchiveWriter() { Close(); }

bool CZipArchiveWriter::Open(const std::string& path, const std::string& secret) {
    Close();
    // The system's own 64-bit file calls: the C library's, as minizip calls
    // them on this platform, cut positions to 32 bits.
    zlib_filefunc64_def files;
    fill_win32_filefunc64A(&files);
    zip_ = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &files);
    secret_ = secret;
    entries_.clear();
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

bool CZipArchiveWriter::OpenEntry(const std::string& entryName, bool large) {
    return zipOpenNewFileInZip64(zip_, entryName.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION, large ? 1 : 0) == ZIP_OK;
}

bool CZipArchiveWriter::CloseEntry(CTaggedEntry& entry, bool ok) {
    const bool closed = zipCloseFileInZip(zip_) == ZIP_OK;
    if (!ok || !closed) return false;
    entries_.push_back(entry);
    return true;
}

bool CZipArchiveWriter::AddDirectoryEntry(const std::string& entryName) {
    if (!OpenEntry(entryName, false)) return false;
    CEntryInProgress entry(entryName, secret_);
    return CloseEntry(entry.entry, entry.Finish());
}

bool CZipArchiveWriter::AddFileToArchive(const std::string& path) {
    return AddFileToArchive(path, platform::BareName(path));
}

bool CZipArchiveWriter::AddFileToArchive(const std::string& path, const std::string& entryName) {
    if (zip_ == nullptr) return false;
    platform::UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_READONLY, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size)) return false;
    // An entry that may pass 4 GiB needs its 64-bit fields from the start.
    if (!OpenEntry(entryName, static_cast<uint64_t>(size.QuadPart) >= kZip32Limit)) return false;
    ++filesAdded_;
    CEntryInProgress entry(entryName, secret_);
    char block[kBlockSize];
    DWORD read = 0;
    bool ok = true;
    for (;;) {
        if (!::ReadFile(file.Get(), block, kBlockSize, &read, nullptr)) {
            ok = false;
            break;
        }
        if (read == 0) break;
        if (zipWriteInFileInZip(zip_, block, read) != ZIP_OK) {
            ok = false;
            break;
        }
        entry.Add(block, read);
        bytesRead_ += read;
    }
    ok = entry.Finish() && ok;
    return CloseEntry(entry.entry, ok);
}

bool CZipArchiveWriter::AddBytes(const std::string& entryName, const std::string& bytes) {
    if (zip_ == nullptr || !OpenEntry(entryName, bytes.size() >= kZip32Limit)) return false;
    CEntryInProgress entry(entryName, secret_);
    bool ok = true;
    for (std::size_t at = 0; at < bytes.size() && ok; at += kBlockSize) {
        const DWORD part = static_cast<DWORD>(bytes.size() - at < kBlockSize ? bytes.size() - at : kBlockSize);
        ok = zipWriteInFileInZip(zip_, bytes.data() + at, part) == ZIP_OK;
        if (ok) entry.Add(bytes.data() + at, part);
    }
    ok = entry.Finish() && ok;
    return CloseEntry(entry.entry, ok);
}

bool CZipArchiveWriter::Close() {
    if (zip_ == nullptr) return true;
    const int result = zipClose(zip_, nullptr);
    zip_ = nullptr;
    return result == ZIP_OK;
}
