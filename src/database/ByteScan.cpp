#include "database/ByteScan.h"

#include <emmintrin.h>

namespace bytescan {

const bool g_wideSteps = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") != 0;
}();

__attribute__((target("sse2"))) const char* FindWide(const char* begin, const char* end, char wanted) {
    const __m128i pattern = _mm_set1_epi8(wanted);
    const char* at = begin;
    for (; end - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, pattern));
        if (hits != 0) return at + __builtin_ctz(static_cast<unsigned>(hits));
    }
    // The last bytes: one more step that ends at `end` (it may look at some again).
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
    const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, pattern)));
    const unsigned fresh = hits >> (16 - (end - at));
    return fresh != 0 ? at + __builtin_ctz(fresh) : nullptr;
}

namespace {

__attribute__((target("sse2"))) std::size_t XorUntilZeroWide(char* data, std::size_t size, unsigned char key) {
    const __m128i wideKey = _mm_set1_epi8(static_cast<char>(key));
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes =
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)), wideKey);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(data + i), bytes);
        const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero));
        if (zeros != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(zeros)));
    }
    for (; i < size; ++i) {
        data[i] = static_cast<char>(static_cast<unsigned char>(data[i]) ^ key);
        if (data[i] == '\0') return i;
    }
    return size;
}

}  // namespace

std::size_t XorUntilZero(char* data, std::size_t size, unsigned char key) {
    if (HasWideSteps()) return XorUntilZeroWide(data, size, key);
    const uint32_t wideKey = kOnes * key;
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        const uint32_t word = Load(data + i) ^ wideKey;
        std::memcpy(data + i, &word, 4);
        if (ZeroBytes(word) != 0) {
            // One of these four bytes is the first 0.
            while (data[i] != '\0') ++i;
            return i;
        }
    }
    for (; i < size; ++i) {
        data[i] = static_cast<char>(static_cast<unsigned char>(data[i]) ^ key);
        if (data[i] == '\0') return i;
    }
    return size;
}

}  // namespace bytescan
