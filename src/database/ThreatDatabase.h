#pragma once
// The threat database file: an XML document with every byte XORed with one key.

#include <cstdint>
#include <string>

#include "database/ThreatList.h"
#include "platform/FileStamp.h"

// XORing with this byte scrambles a document and unscrambles it again.
inline constexpr unsigned char kDatabaseKey = 0xA7;

// The largest database file the program reads (the full list of 50,000
// threats takes 28 MB); a larger file is refused before it is read.
inline constexpr uint64_t kLargestDatabaseBytes = 64ull * 1024 * 1024;

// XORs every byte of `bytes` with kDatabaseKey, in place.
void ScrambleBytes(std::string& bytes);

// Reads the whole file at `path`; false when it can't be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Loads the database at `path` into `list`. Returns -1 when the file can't be
// opened or read, or is larger than kLargestDatabaseBytes (the list is
// untouched), otherwise the number of DIR, FILE, COOKIE, REGKEY and REGVALUE
// entries read. When the document doesn't parse, returns 0 and the list keeps
// its previous records; once it parses, the list is replaced (and stays
// empty when the root element isn't NA). The previous list is freed then,
// so nobody may still use it (see ScanWorker.h for how a scan keeps its own).
// `outcome`, when given, tells whether the document parsed and, if not, the
// reader's error text (empty for a document that starts with an end tag),
// whether the file was refused for its size, and the stamp of the file as it
// was read.
struct LoadOutcome {
    bool parsed = false;
    std::string parseError;
    bool tooLarge = false;
    bool stamped = false;  // `stamp` was read from the file the load read
    platform::FileStamp stamp;
};
int LoadThreatDatabase(const std::string& path, CThreatList& list, LoadOutcome* outcome = nullptr);

// The document as the loader sees it: the unscrambled bytes cut at the first
// 0 byte, with every LF that does not follow a CR given a CR before it.
std::string UnscrambleDocument(std::string bytes);
