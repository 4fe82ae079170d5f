#include "platform/Crypto.h"

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/UniqueHandle.h"

namespace platform {

namespace {

struct ProviderTraits {
    using Handle = HCRYPTPROV;
    static Handle Empty() { return 0; }
    static void Close(Handle handle) { ::CryptReleaseContext(handle, 0); }
};
struct KeyTraits {
    using Handle = HCRYPTKEY;
    static Handle Empty() { return 0; }
    static void Close(Handle handle) { ::CryptDestroyKey(handle); }
};
struct HashTraits {
    using Handle = HCRYPTHASH;
    static Handle Empty() { return 0; }
    static void Close(Handle handle) { ::CryptDestroyHash(handle); }
};
using UniqueProvider = UniqueHandle<ProviderTraits>;
using UniqueKey = UniqueHandle<KeyTraits>;
using UniqueHash = UniqueHandle<HashTraits>;

// What CryptDecodeObjectEx allocated with CRYPT_DECODE_ALLOC_FLAG.
struct LocalMemoryTraits {
    using Handle = void*;
    static Handle Empty() { return nullptr; }
    static void Close(Handle handle) { ::LocalFree(handle); }
};
using UniqueLocalMemory = UniqueHandle<LocalMemoryTraits>;

// A context of the RSA and AES provider that holds no stored keys: the keys
// it uses are imported or generated for this context alone.
UniqueProvider AcquireProvider() {
    UniqueProvider provider;
    if (!::CryptAcquireContextA(provider.Receive(), nullptr, nullptr, PROV_RSA_AES,
                                CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) {
        provider.Release();  // nothing was acquired
    }
    return provider;
}

const BYTE* Bytes(const std::string& text) { return reinterpret_cast<const BYTE*>(text.data()); }

// A SHA-256 hash object of `provider` that holds `digest` as its value.
UniqueHash HashWithValue(HCRYPTPROV provider, const std::string& digest) {
    UniqueHash hash;
    if (digest.size() != kSha256Bytes || !::CryptCreateHash(provider, CALG_SHA_256, 0, 0, hash.Receive())) {
        hash.Release();
        return UniqueHash();
    }
    if (!::CryptSetHashParam(hash.Get(), HP_HASHVAL, Bytes(digest), 0)) hash.Reset();
    return hash;
}

// The key's modulus length in bits; 0 when it can't be read.
DWORD KeyBits(HCRYPTKEY key) {
    DWORD bits = 0;
    DWORD size = sizeof(bits);
    return ::CryptGetKeyParam(key, KP_KEYLEN, reinterpret_cast<BYTE*>(&bits), &size, 0) ? bits : 0;
}

// Imports a SubjectPublicKeyInfo holding an RSA key into `provider`; an empty
// key for anything else or a key shorter than kMinSigningKeyBits.
UniqueKey ImportPublicKey(HCRYPTPROV provider, const std::string& publicKey, DWORD& bits) {
    UniqueLocalMemory decoded;
    DWORD decodedSize = 0;
    if (publicKey.empty() || publicKey.size() > 0xFFFF ||
        !::CryptDecodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, Bytes(publicKey),
                               static_cast<DWORD>(publicKey.size()), CRYPT_DECODE_ALLOC_FLAG, nullptr,
                               decoded.Receive(), &decodedSize)) {
        decoded.Release();
        return UniqueKey();
    }
    auto* info = static_cast<CERT_PUBLIC_KEY_INFO*>(decoded.Get());
    if (!info->Algorithm.pszObjId || std::strcmp(info->Algorithm.pszObjId, szOID_RSA_RSA) != 0) return UniqueKey();
    UniqueKey key;
    if (!::CryptImportPublicKeyInfo(provider, X509_ASN_ENCODING, info, key.Receive())) {
        key.Release();
        return UniqueKey();
    }
    bits = KeyBits(key.Get());
    if (bits < kMinSigningKeyBits || bits > kMaxSigningKeyBits) return UniqueKey();
    return key;
}

// Modulus length in bytes of a key of `bits` bits: the length of its signatures.
std::size_t SignatureBytes(DWORD bits) { return (bits + 7) / 8; }

// The SubjectPublicKeyInfo of the RSA key `key` (rsaEncryption, NULL
// parameters, the PKCS #1 RSAPublicKey as the key bits).
bool EncodePublicKeyInfo(HCRYPTKEY key, std::string& publicKey) {
    DWORD blobSize = 0;
    if (!::CryptExportKey(key, 0, PUBLICKEYBLOB, 0, nullptr, &blobSize)) return false;
    std::vector<BYTE> blob(blobSize);
    if (!::CryptExportKey(key, 0, PUBLICKEYBLOB, 0, blob.data(), &blobSize)) return false;

    DWORD rsaSize = 0;
    if (!::CryptEncodeObjectEx(X509_ASN_ENCODING, RSA_CSP_PUBLICKEYBLOB, blob.data(), 0, nullptr, nullptr, &rsaSize)) {
        return false;
    }
    std::vector<BYTE> rsa(rsaSize);
    if (!::CryptEncodeObjectEx(X509_ASN_ENCODING, RSA_CSP_PUBLICKEYBLOB, blob.data(), 0, nullptr, rsa.data(),
                               &rsaSize)) {
        return false;
    }
    static BYTE kNullParameters[] = {0x05, 0x00};
    CERT_PUBLIC_KEY_INFO info{};
    info.Algorithm.pszObjId = const_cast<char*>(szOID_RSA_RSA);
    info.Algorithm.Parameters.cbData = sizeof(kNullParameters);
    info.Algorithm.Parameters.pbData = kNullParameters;
    info.PublicKey.cbData = rsaSize;
    info.PublicKey.pbData = rsa.data();

    DWORD infoSize = 0;
    if (!::CryptEncodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, &info, 0, nullptr, nullptr, &infoSize)) {
        return false;
    }
    std::string encoded(infoSize, '\0');
    if (!::CryptEncodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, &info, 0, nullptr, encoded.data(),
                               &infoSize)) {
        return false;
    }
    encoded.resize(infoSize);
    publicKey = std::move(encoded);
    return true;
}

}  // namespace

CSha256::CSha256() {
    UniqueProvider provider = AcquireProvider();
    UniqueHash hash;
    if (!provider || !::CryptCreateHash(provider.Get(), CALG_SHA_256, 0, 0, hash.Receive())) {
        hash.Release();
        failed_ = true;
        return;
    }
    hash_ = hash.Release();
    provider_ = provider.Release();
}

CSha256::~CSha256() {
    if (hash_) ::CryptDestroyHash(static_cast<HCRYPTHASH>(hash_));
    if (provider_) ::CryptReleaseContext(static_cast<HCRYPTPROV>(provider_), 0);
}

bool CSha256::Add(const void* data, std::size_t size) {
    const BYTE* bytes = static_cast<const BYTE*>(data);
    while (!failed_ && size > 0) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        if (!::CryptHashData(static_cast<HCRYPTHASH>(hash_), bytes, piece, 0)) failed_ = true;
        bytes += piece;
        size -= piece;
    }
    return !failed_;
}

bool CSha256::Finish(std::string& digest) {
    if (failed_) return false;
    failed_ = true;  // the hash object takes no more data once its value was read
    std::string value(kSha256Bytes, '\0');
    DWORD size = static_cast<DWORD>(value.size());
    if (!::CryptGetHashParam(static_cast<HCRYPTHASH>(hash_), HP_HASHVAL, reinterpret_cast<BYTE*>(value.data()), &size,
                             0) ||
        size != kSha256Bytes) {
        return false;
    }
    digest = std::move(value);
    return true;
}

bool Sha256(std::string_view bytes, std::string& digest) {
    CSha256 hash;
    hash.Add(bytes.data(), bytes.size());
    return hash.Finish(digest);
}

bool GenerateSigningKey(unsigned bits, std::string& privateKey, std::string& publicKey) {
    if (bits < kMinSigningKeyBits || bits > kMaxSigningKeyBits || bits % 8 != 0) return false;
    UniqueProvider provider = AcquireProvider();
    if (!provider) return false;
    UniqueKey key;
    if (!::CryptGenKey(provider.Get(), AT_SIGNATURE, (static_cast<DWORD>(bits) << 16) | CRYPT_EXPORTABLE,
                       key.Receive())) {
        key.Release();
        return false;
    }
    DWORD size = 0;
    if (!::CryptExportKey(key.Get(), 0, PRIVATEKEYBLOB, 0, nullptr, &size)) return false;
    std::string exported(size, '\0');
    if (!::CryptExportKey(key.Get(), 0, PRIVATEKEYBLOB, 0, reinterpret_cast<BYTE*>(exported.data()), &size)) {
        return false;
    }
    exported.resize(size);
    std::string encodedPublic;
    if (!EncodePublicKeyInfo(key.Get(), encodedPublic)) return false;
    privateKey = std::move(exported);
    publicKey = std::move(encodedPublic);
    return true;
}

bool SignDigest(const std::string& privateKey, const std::string& digest, std::string& signature) {
    // The blob must say what it is before the provider sees it: a private
    // RSA key, for signing or for key exchange (both can sign).
    BLOBHEADER header;
    if (privateKey.size() < sizeof(header) + sizeof(RSAPUBKEY) || privateKey.size() > 0xFFFF) return false;
    std::memcpy(&header, privateKey.data(), sizeof(header));
    if (header.bType != PRIVATEKEYBLOB || (header.aiKeyAlg != CALG_RSA_SIGN && header.aiKeyAlg != CALG_RSA_KEYX)) {
        return false;
    }
    const DWORD keySpec = header.aiKeyAlg == CALG_RSA_SIGN ? AT_SIGNATURE : AT_KEYEXCHANGE;

    UniqueProvider provider = AcquireProvider();
    if (!provider) return false;
    UniqueKey key;
    if (!::CryptImportKey(provider.Get(), Bytes(privateKey), static_cast<DWORD>(privateKey.size()), 0, 0,
                          key.Receive())) {
        key.Release();
        return false;
    }
    const DWORD bits = KeyBits(key.Get());
    if (bits < kMinSigningKeyBits || bits > kMaxSigningKeyBits) return false;
    UniqueHash hash = HashWithValue(provider.Get(), digest);
    if (!hash) return false;
    DWORD size = 0;
    if (!::CryptSignHashA(hash.Get(), keySpec, nullptr, 0, nullptr, &size)) return false;
    std::string produced(size, '\0');
    if (!::CryptSignHashA(hash.Get(), keySpec, nullptr, 0, reinterpret_cast<BYTE*>(produced.data()), &size) ||
        size != SignatureBytes(bits)) {
        return false;
    }
    produced.resize(size);
    std::reverse(produced.begin(), produced.end());  // most significant byte first
    signature = std::move(produced);
    return true;
}

bool VerifyDigest(const std::string& publicKey, const std::string& digest, const std::string& signature) {
    UniqueProvider provider = AcquireProvider();
    if (!provider) return false;
    DWORD bits = 0;
    const UniqueKey key = ImportPublicKey(provider.Get(), publicKey, bits);
    if (!key || signature.size() != SignatureBytes(bits)) return false;
    const UniqueHash hash = HashWithValue(provider.Get(), digest);
    if (!hash) return false;
    std::string reversed(signature.rbegin(), signature.rend());  // the provider's byte order
    return ::CryptVerifySignatureA(hash.Get(), Bytes(reversed), static_cast<DWORD>(reversed.size()), key.Get(),
                                   nullptr, 0) != FALSE;
}

bool PublicKeyBits(const std::string& publicKey, unsigned& bits) {
    UniqueProvider provider = AcquireProvider();
    if (!provider) return false;
    DWORD keyBits = 0;
    if (!ImportPublicKey(provider.Get(), publicKey, keyBits)) return false;
    bits = keyBits;
    return true;
}

}  // namespace platform
