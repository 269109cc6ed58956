// The length of a NUL-terminated 16-bit string, eight units at a time.
#ifndef CHAR16_INTERNAL_UNIT_LENGTH_H
#define CHAR16_INTERNAL_UNIT_LENGTH_H

#include <Char16/char16.h>

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define CHAR16_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CHAR16_ADDRESS_SANITIZER 1
#endif
#endif

namespace char16_internal {

inline size_t UnitLength(const char16* s) {
#if defined(__SSE2__) && !defined(CHAR16_ADDRESS_SANITIZER)
    // Aligned 16-byte loads never cross a page, so reading the whole block
    // that holds the NUL (and the start of the first block, before s) is
    // safe; the address checker would flag it, so it gets the plain loop.
    const uintptr_t address = reinterpret_cast<uintptr_t>(s);
    if ((address & 1) == 0) {
        const __m128i zero = _mm_setzero_si128();
        const char* block = reinterpret_cast<const char*>(address & ~uintptr_t{15});
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(
                            _mm_load_si128(reinterpret_cast<const __m128i*>(block)), zero))) >>
                        (address & 15);
        if (mask != 0) return static_cast<size_t>(__builtin_ctz(mask)) / 2;
        do {
            block += 16;
            mask = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(block)), zero)));
        } while (mask == 0);
        return static_cast<size_t>(block + __builtin_ctz(mask) - reinterpret_cast<const char*>(s)) / 2;
    }
#endif
    size_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

}  // namespace char16_internal

#endif  // CHAR16_INTERNAL_UNIT_LENGTH_H
