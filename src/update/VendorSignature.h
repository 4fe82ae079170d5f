#pragma once
// The vendor's signature on a threat database file. The vendor signs every
// database it publishes (dbtool sign) and puts the detached signature beside
// it, at the database's address followed by kSignatureSuffix; the update
// installs a downloaded database only when one of the keys the program
// carries verifies that signature over the downloaded bytes. The scheme and
// the stored forms of keys and signatures are those of platform/Crypto.h:
// RSA, PKCS #1 v1.5, SHA-256.
//
// The program carries the vendor's public keys as resources of type
// kVendorKeyResourceType (any names), one SubjectPublicKeyInfo each. More
// than one may be carried, so that the vendor can sign with a new key while
// programs that know only the old one are still in use: a signature by any
// carried key is accepted. The build decides which keys go in.

#include <cstddef>
#include <string>
#include <vector>

// Appended to a database's address or path to name its signature file.
inline constexpr const char* kSignatureSuffix = ".sig";

// The largest signature file taken, in bytes; a signature of the largest key
// the provider makes (16384 bits) is 2048 bytes.
inline constexpr std::size_t kMaxSignatureBytes = 4096;

// The resource type of the carried public keys.
inline constexpr const char* kVendorKeyResourceType = "VENDORKEY";

// The public keys that `module` carries (null: the program's executable), in
// the order of their resources; empty when it carries none.
std::vector<std::string> CarriedVendorKeys(void* module = nullptr);

// True when one of `keys` verifies `signature` over the bytes whose SHA-256
// digest is `digest`.
bool SignedByOneOf(const std::vector<std::string>& keys, const std::string& digest, const std::string& signature);
