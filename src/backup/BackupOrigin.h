#pragma once
// Where a backup archive comes from. Every archive the program writes holds
// an entry "Origin.tag" that proves it was made by this program on this
// Windows account, and restore puts back nothing from an archive whose tag
// does not check out.
//
// The account's backup secret is 32 random bytes, made at the first backup
// and kept under the settings key as the REG_BINARY value "origin", protected
// for this account with the system's data protection (so another account,
// or the same files on another machine, can't use it).
//
// The tag's text, ASCII with CR LF line ends:
//   line 1       "Vorlund v3.2 backup origin 1"
//   one line     per entry of the archive other than the tag, in archive
//                order: 64 hex digits, the HMAC-SHA-256 of the entry's bytes
//   last line    64 hex digits: the HMAC-SHA-256 over the manifest's bytes
//                and, for every entry in archive order, its name, size,
//                CRC-32 and the code of its bytes.
// Both codes are keyed by the secret and fed a fixed prefix first, so no
// entry's bytes can ever pass for a whole archive's tag. With the codes of
// the entries' bytes, an entry edited to keep its size and CRC-32 is caught
// when it is read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class CHmacSha256;
}

inline constexpr char kOriginTagName[] = "Origin.tag";

// The account's secret from under HKEY_CURRENT_USER\`settingsKey`; false when
// there is none or it can't be unprotected on this account.
bool LoadBackupSecret(const std::string& settingsKey, std::string& secret);

// The account's secret, made (and stored) first when there is no usable one.
// False when none could be made or stored.
bool EnsureBackupSecret(const std::string& settingsKey, std::string& secret);

// An archive entry as the tag covers it.
struct CTaggedEntry {
    std::string name;   // the bytes stored as the entry's name
    uint64_t size = 0;  // uncompressed
    uint32_t crc = 0;
    std::string mac;  // the code of its bytes (32 bytes)
};

// The code of one entry's bytes, fed in pieces.
class CEntryMac {
public:
    explicit CEntryMac(const std::string& secret);
    ~CEntryMac();
    CEntryMac(const CEntryMac&) = delete;
    CEntryMac& operator=(const CEntryMac&) = delete;

    bool Add(const void* data, std::size_t size);
    bool Finish(std::string& mac);

private:
    std::unique_ptr<platform::CHmacSha256> hmac_;
};

// The code of `bytes` as one entry's content.
bool EntryMac(const std::string& secret, const std::string& bytes, std::string& mac);

// The exact size of the tag of an archive with `count` entries besides the tag.
uint64_t OriginTagSize(std::size_t count);

// The tag's text for an archive whose manifest holds `manifest` and whose
// other entries are `entries` (macs filled), in archive order.
bool MakeOriginTag(const std::string& secret, const std::string& manifest, const std::vector<CTaggedEntry>& entries,
                   std::string& tag);

// True when `tag` is the tag of an archive with this manifest and these
// entries (names, sizes and CRCs as the archive lists them, in archive
// order, the tag's own entry left out) made with `secret`. On success each
// entry's mac is set from the tag, to be compared when its bytes are read.
bool CheckOriginTag(const std::string& secret, const std::string& manifest, std::vector<CTaggedEntry>& entries,
                    const std::string& tag);
