#pragma once
// Signatures through the system's CryptoAPI: RSA keys and RSASSA-PKCS1-v1_5
// signatures over SHA-256 digests, made and checked by the provider of type
// PROV_RSA_AES (the "Microsoft Enhanced RSA and AES Cryptographic Provider").
// Nothing cryptographic is computed here; every step is a provider call.
//
// The stored forms are standard ones, so other tools read and write them:
// - a public key is a DER-encoded SubjectPublicKeyInfo with an RSA key (what
//   `openssl pkey -pubin -outform DER` writes);
// - a private key is the provider's PRIVATEKEYBLOB (what
//   `openssl rsa -outform MSBLOB` writes);
// - a signature is the PKCS #1 v1.5 signature of the SHA-256 digest, most
//   significant byte first and exactly as long as the key's modulus (what
//   `openssl dgst -sha256 -sign` writes). The provider keeps signatures least
//   significant byte first; the functions here turn them.
//
// Keys shorter than kMinSigningKeyBits are refused everywhere. Every call
// acquires and releases its own provider context, so any thread may call.
// Failures are false results; out-parameters are untouched on failure.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::size_t kSha256Bytes = 32;
inline constexpr unsigned kMinSigningKeyBits = 2048;
inline constexpr unsigned kMaxSigningKeyBits = 16384;

// A SHA-256 digest fed in pieces. A failed step (no provider) makes every
// later step fail, so a caller may check only the result of Finish.
class CSha256 {
public:
    CSha256();
    ~CSha256();
    CSha256(const CSha256&) = delete;
    CSha256& operator=(const CSha256&) = delete;

    // Adds `size` bytes at `data`; false once any step has failed.
    bool Add(const void* data, std::size_t size);
    // The 32-byte digest of everything added; the object takes no more bytes.
    bool Finish(std::string& digest);

private:
    std::uintptr_t provider_ = 0;
    std::uintptr_t hash_ = 0;
    bool failed_ = false;
};

// The SHA-256 digest of `bytes`.
bool Sha256(std::string_view bytes, std::string& digest);

// A new RSA key pair of `bits` bits (kMinSigningKeyBits to kMaxSigningKeyBits,
// a multiple of 8), its private key as PRIVATEKEYBLOB and its public key as
// SubjectPublicKeyInfo. Takes seconds for 3072 bits.
bool GenerateSigningKey(unsigned bits, std::string& privateKey, std::string& publicKey);

// Signs the 32-byte SHA-256 `digest` with `privateKey` (a PRIVATEKEYBLOB of
// an RSA key of at least kMinSigningKeyBits).
bool SignDigest(const std::string& privateKey, const std::string& digest, std::string& signature);

// True only when `signature` is the signature of the 32-byte SHA-256
// `digest` by the key `publicKey`; false as well for a malformed or too short
// key, a digest of another length, and a signature of the wrong length.
bool VerifyDigest(const std::string& publicKey, const std::string& digest, const std::string& signature);

// The modulus length in bits of `publicKey` when it is a usable RSA public
// key (at least kMinSigningKeyBits); false for anything else.
bool PublicKeyBits(const std::string& publicKey, unsigned& bits);

}  // namespace platform
