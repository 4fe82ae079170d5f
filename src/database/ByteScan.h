#pragma once
// Byte searches over large texts, four bytes at a step. The C library's
// memchr of the runtime the program runs on may test one byte at a time;
// the loader searches a whole database with these instead.

#include <cstdint>
#include <cstring>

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

// The first byte equal to `wanted` in [begin, end), or null.
inline const char* Find(const char* begin, const char* end, char wanted) {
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

}  // namespace bytescan
