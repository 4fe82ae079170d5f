#include "backup/ArchiveKit.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <zip.h>

#include <algorithm>
#include <vector>

#include "backup/BackupContents.h"
#include "backup/ZipArchiveWriter.h"

namespace archive_kit {

void WriteZip(const std::string& path, const Entries& entries, int method) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr) << path;
    for (const auto& [name, bytes] : entries) {
        ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, method,
                                        Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK);
        zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

std::string SecretOf(const std::string& settingsKey) {
    std::string secret;
    EXPECT_TRUE(EnsureBackupSecret(settingsKey, secret));
    return secret;
}

void WriteTaggedZip(const std::string& path, const Entries& entries, const std::string& secret) {
    CZipArchiveWriter writer;
    ASSERT_TRUE(writer.Open(path, secret));
    std::string manifest;
    for (const auto& [name, bytes] : entries) {
        ASSERT_TRUE(writer.AddBytes(name, bytes)) << name;
        if (name == kManifestName) manifest = bytes;
    }
    std::string tag;
    ASSERT_TRUE(MakeOriginTag(secret, manifest, writer.Entries(), tag));
    ASSERT_TRUE(writer.AddBytes(kOriginTagName, tag));
    ASSERT_TRUE(writer.Close());
}

std::string Deflate(const std::string& bytes) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

uint32_t Crc32(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

namespace {

// File functions for minizip over a Win32 handle that, while `skipZeros` is
// set, seeks over blocks of zeros instead of writing them: the file gets a hole.
bool skipZeros = false;

voidpf ZCALLBACK OpenFile64(voidpf, const void* name, int) {
    const HANDLE file = ::CreateFileA(static_cast<const char*>(name), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}
uLong ZCALLBACK ReadFile64(voidpf, voidpf file, void* buffer, uLong size) {
    DWORD done = 0;
    return ::ReadFile(file, buffer, size, &done, nullptr) ? done : 0;
}
uLong ZCALLBACK WriteFile64(voidpf, voidpf file, const void* buffer, uLong size) {
    const auto* bytes = static_cast<const char*>(buffer);
    if (skipZeros && size >= 4096 && std::all_of(bytes, bytes + size, [](char c) { return c == 0; })) {
        LARGE_INTEGER distance;
        distance.QuadPart = size;
        return ::SetFilePointerEx(file, distance, nullptr, FILE_CURRENT) ? size : 0;
    }
    DWORD done = 0;
    return ::WriteFile(file, buffer, size, &done, nullptr) ? done : 0;
}
ZPOS64_T ZCALLBACK TellFile64(voidpf, voidpf file) {
    LARGE_INTEGER zero{}, position{};
    return ::SetFilePointerEx(file, zero, &position, FILE_CURRENT) ? static_cast<ZPOS64_T>(position.QuadPart)
                                                                   : static_cast<ZPOS64_T>(-1);
}
long ZCALLBACK SeekFile64(voidpf, voidpf file, ZPOS64_T offset, int origin) {
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    const DWORD method = origin == ZLIB_FILEFUNC_SEEK_SET   ? FILE_BEGIN
                         : origin == ZLIB_FILEFUNC_SEEK_END ? FILE_END
                                                            : FILE_CURRENT;
    return ::SetFilePointerEx(file, distance, nullptr, method) ? 0 : -1;
}
int ZCALLBACK CloseFile64(voidpf, voidpf file) { return ::CloseHandle(file) ? 0 : -1; }
int ZCALLBACK ErrorFile64(voidpf, voidpf) { return 0; }

}  // namespace

void WriteTaggedRawZip(const std::string& path, const std::vector<RawEntry>& entries, const std::string& secret,
                       uint64_t fillerBytes) {
    zlib_filefunc64_def functions{OpenFile64, ReadFile64,  WriteFile64, TellFile64,
                                  SeekFile64, CloseFile64, ErrorFile64, nullptr};
    zipFile zip = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
    ASSERT_NE(zip, nullptr) << path;
    std::vector<CTaggedEntry> tagged;
    std::string manifest;
    auto add = [&](const std::string& name, const std::string& deflated, uint64_t size, uint32_t crc) {
        ASSERT_EQ(zipOpenNewFileInZip2_64(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                          Z_DEFAULT_COMPRESSION, 1, size >= 0xFFFFFFFFull ? 1 : 0),
                  ZIP_OK);
        zipWriteInFileInZip(zip, deflated.data(), static_cast<unsigned>(deflated.size()));
        ASSERT_EQ(zipCloseFileInZipRaw64(zip, size, crc), ZIP_OK);
    };
    if (fillerBytes > 0) {
        ASSERT_EQ(zipOpenNewFileInZip2_64(zip, "filler.bin", nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1, 1),
                  ZIP_OK);
        const std::vector<char> zeros(1 << 20, '\0');
        skipZeros = true;
        for (uint64_t written = 0; written < fillerBytes; written += zeros.size()) {
            zipWriteInFileInZip(zip, zeros.data(), static_cast<unsigned>(zeros.size()));
        }
        skipZeros = false;
        ASSERT_EQ(zipCloseFileInZipRaw64(zip, 0, 0), ZIP_OK);
        CTaggedEntry filler{"filler.bin", 0, 0, std::string()};
        ASSERT_TRUE(EntryMac(secret, std::string(), filler.mac));
        tagged.push_back(filler);
    }
    for (const RawEntry& entry : entries) {
        add(entry.name, entry.deflated, entry.declaredSize, entry.declaredCrc);
        CTaggedEntry listed{entry.name, entry.declaredSize, entry.declaredCrc, std::string()};
        ASSERT_TRUE(EntryMac(secret, entry.macOf, listed.mac));
        tagged.push_back(listed);
        if (entry.name == kManifestName) manifest = entry.macOf;
    }
    std::string tag;
    ASSERT_TRUE(MakeOriginTag(secret, manifest, tagged, tag));
    add(kOriginTagName, Deflate(tag), tag.size(), Crc32(tag));
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

std::string Utf16Export(const std::string& text) {
    std::string bytes = "\xFF\xFE";
    for (char c : text) bytes += std::string{c, '\0'};
    return bytes;
}

std::string Record(const char* type, const std::string& path, const std::string& entry, const std::string& valueName) {
    CBackupItem item;
    const std::string kind = type;
    item.category = kind == "DIRECTORY"  ? CatFolder
                    : kind == "COOKIE"   ? CatCookie
                    : kind == "REGKEY"   ? (valueName.empty() ? CatRegKey : CatRegValue)
                    : kind == "REGVALUE" ? CatRegValue
                                         : CatFile;
    item.name = "Crafted";
    item.path = path;
    item.valueName = valueName;
    item.entry = entry;
    return ComposeManifestRecord(item);
}

}  // namespace archive_kit
