#pragma once
// Archives for the backup and restore tests: plain zips with exactly the
// entries a test names (for archives the program would never write), and
// archives tagged with an account's backup secret by the program's own writer
// and tag (for archives that pass as the program's own, whatever they name).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "backup/BackupOrigin.h"

namespace archive_kit {

using Entries = std::vector<std::pair<std::string, std::string>>;  // name, bytes

// A zip with exactly the given entries; `method` 0 stores the bytes as they are.
void WriteZip(const std::string& path, const Entries& entries, int method = 8);

// The backup secret of the account's settings key `settingsKey` (made when missing).
std::string SecretOf(const std::string& settingsKey);

// A zip holding `entries` in order (one of them should be the manifest) and
// then the origin tag made with `secret`, as a backup would write it.
void WriteTaggedZip(const std::string& path, const Entries& entries, const std::string& secret);

// An entry whose stored sizes and checksum need not match its bytes.
struct RawEntry {
    std::string name;
    std::string deflated;  // raw deflate data as stored
    uint64_t declaredSize = 0;
    uint32_t declaredCrc = 0;
    std::string macOf;  // the bytes the tag claims for it
};

// The raw deflate form of `bytes`.
std::string Deflate(const std::string& bytes);
uint32_t Crc32(const std::string& bytes);

// A tagged zip whose entries are written as given (sizes and checksums as
// declared), for damaged or lying entries inside a genuine-looking archive.
// With `fillerBytes`, a first entry "filler.bin" of that many stored zero
// bytes (a hole in the file, so it costs no disk) pushes the others that far
// into the archive; it declares no content of its own.
void WriteTaggedRawZip(const std::string& path, const std::vector<RawEntry>& entries, const std::string& secret,
                       uint64_t fillerBytes = 0);

// A registry export: `text` (ASCII, "\r\n" line ends) as UTF-16 with its byte-order mark.
std::string Utf16Export(const std::string& text);

// One manifest record.
std::string Record(const char* type, const std::string& path, const std::string& entry,
                   const std::string& valueName = std::string());

}  // namespace archive_kit
