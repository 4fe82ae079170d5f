#include "platform/Hmac.h"

#include <windows.h>
#include <bcrypt.h>

#include <limits>

namespace platform {

CHmacSha256::CHmacSha256(std::string_view key) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (key.size() > std::numeric_limits<ULONG>::max() ||
        !BCRYPT_SUCCESS(
            ::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG))) {
        failed_ = true;
        return;
    }
    algorithm_ = algorithm;
    // The provider keeps its own copy of the key; the cast drops a const the
    // API lacks, it writes nothing there.
    auto* secret = reinterpret_cast<PUCHAR>(const_cast<char*>(key.data()));
    if (!BCRYPT_SUCCESS(::BCryptCreateHash(algorithm, &hash, nullptr, 0, secret, static_cast<ULONG>(key.size()), 0))) {
        failed_ = true;
        return;
    }
    hash_ = hash;
}

CHmacSha256::~CHmacSha256() {
    if (hash_ != nullptr) ::BCryptDestroyHash(static_cast<BCRYPT_HASH_HANDLE>(hash_));
    if (algorithm_ != nullptr) ::BCryptCloseAlgorithmProvider(static_cast<BCRYPT_ALG_HANDLE>(algorithm_), 0);
}

bool CHmacSha256::Add(const void* data, std::size_t size) {
    if (failed_ || hash_ == nullptr) return false;
    const auto* bytes = static_cast<const UCHAR*>(data);
    while (size > 0) {
        // BCryptHashData takes a ULONG count: large pieces go in parts.
        const ULONG part = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
        if (!BCRYPT_SUCCESS(
                ::BCryptHashData(static_cast<BCRYPT_HASH_HANDLE>(hash_), const_cast<PUCHAR>(bytes), part, 0))) {
            failed_ = true;
            return false;
        }
        bytes += part;
        size -= part;
    }
    return true;
}

bool CHmacSha256::Finish(std::string& mac) {
    if (failed_ || hash_ == nullptr) return false;
    std::string code(kHmacSha256Bytes, '\0');
    failed_ = true;  // finished: no more bytes, no second code
    if (!BCRYPT_SUCCESS(::BCryptFinishHash(static_cast<BCRYPT_HASH_HANDLE>(hash_),
                                           reinterpret_cast<PUCHAR>(code.data()), kHmacSha256Bytes, 0))) {
        return false;
    }
    mac.swap(code);
    return true;
}

bool HmacSha256(std::string_view key, std::string_view bytes, std::string& mac) {
    CHmacSha256 hmac(key);
    return hmac.Add(bytes) && hmac.Finish(mac);
}

bool SameMac(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

}  // namespace platform
