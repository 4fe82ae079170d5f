#pragma once
// HMAC-SHA-256 through the system's cryptography (CNG, bcrypt.dll). Nothing
// cryptographic is computed here: every step is a provider call. Failures are
// false results; out-parameters are untouched on failure. Any thread may
// use its own object.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::size_t kHmacSha256Bytes = 32;

// An HMAC-SHA-256 fed in pieces. A failed step (no provider) makes every later
// step fail, so a caller may check only the result of Finish.
class CHmacSha256 {
public:
    explicit CHmacSha256(std::string_view key);
    ~CHmacSha256();
    CHmacSha256(const CHmacSha256&) = delete;
    CHmacSha256& operator=(const CHmacSha256&) = delete;

    // Adds `size` bytes at `data`; false once any step has failed.
    bool Add(const void* data, std::size_t size);
    bool Add(std::string_view bytes) { return Add(bytes.data(), bytes.size()); }
    // The 32-byte code of everything added; the object takes no more bytes.
    bool Finish(std::string& mac);

private:
    void* algorithm_ = nullptr;  // BCRYPT_ALG_HANDLE
    void* hash_ = nullptr;       // BCRYPT_HASH_HANDLE
    bool failed_ = false;
};

// The HMAC-SHA-256 of `bytes` under `key`.
bool HmacSha256(std::string_view key, std::string_view bytes, std::string& mac);

// True when both codes are equal; takes the same time wherever they differ,
// so a forger learns nothing from how long a comparison took.
bool SameMac(std::string_view a, std::string_view b);

}  // namespace platform
