#pragma once
// Byte searches over large texts, sixteen or four bytes at a step, and
// comparisons of short texts. The C library's memchr and memcmp of the runtime the program
// runs on may test one byte at a time, behind a call into another module;
// the reader and the loader search and compare a whole database with these
// instead.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace bytescan {

inline constexpr uint32_t kOnes = 0x01010101u;
inline constexpr uint32_t kHighs = 0x80808080u;

// The high bit of every byte of `word` that is 0, and of no other byte.
inline uint32_t ZeroBytes(uint32_t word) { return ~(((word & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | word) & kHighs; }

inline uint32_t Load(const char* at) {
    uint32_t word;
    std::memcpy(&word, at, sizeof(word));
    return word;
}

// Whether the processor has SSE2, which the long searches use 16 bytes at a
// step; set as the program starts (false before that: every search is then
// done four bytes at a step, which finds the same).
extern const bool g_wideSteps;
inline bool HasWideSteps() { return g_wideSteps; }

// Find for processors with SSE2; `end - begin` is at least 16.
const char* FindWide(const char* begin, const char* end, char wanted);

// The first byte equal to `wanted` in [begin, end), or null.
inline const char* Find(const char* begin, const char* end, char wanted) {
    if (end - begin >= 16 && HasWideSteps()) return FindWide(begin, end, wanted);
    const uint32_t pattern = kOnes * static_cast<unsigned char>(wanted);
    const char* at = begin;
    for (; end - at >= 4; at += 4) {
        if (ZeroBytes(Load(at) ^ pattern) != 0) break;
    }
    for (; at < end; ++at) {
        if (*at == wanted) return at;
    }
    return nullptr;
}

// XORs the `size` bytes at `data` with `key` up to and including the first
// byte that becomes 0, and returns that byte's offset (`size` when none does).
// Bytes after it may be XORed or not.
std::size_t XorUntilZero(char* data, std::size_t size, unsigned char key);

// Whether the `size` bytes at `a` and at `b` are the same.
inline bool Equal(const char* a, const char* b, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

inline bool Equal(std::string_view a, std::string_view b) { return a.size() == b.size() && Equal(a.data(), b.data(), a.size()); }

}  // namespace bytescan
