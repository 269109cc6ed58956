// The value of a run of ASCII decimal digits in 16-bit text, eight units at
// a time, for the parsers' string doors. A door first finds where the run
// ends, one unit at a time, and only then reads it here, so every load lies
// inside the run: none passes the end of the text.
#ifndef CHAR16_INTERNAL_DIGIT_RUN_H
#define CHAR16_INTERNAL_DIGIT_RUN_H

#include <Char16/char16.h>

#include <stddef.h>
#include <stdint.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace char16_internal {

// m followed by the n < 4 digit units at p: m x 10^n + their value, modulo
// 2^64.
inline uint64_t AppendDigits(uint64_t m, const char16* p, size_t n) {
    for (; n != 0; --n, ++p) m = m * 10 + static_cast<uint32_t>(*p - '0');
    return m;
}

// The value of the last k (1 to 8) of the eight digit units at p, the
// first most significant: the lanes before them count as zeros.
inline uint32_t LastDigitsOfEight(const char16* p, int k) {
#if defined(__SSE2__)
    static const int16_t kKeep[16] = {0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1};
    __m128i v = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi16('0'));
    v = _mm_and_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeep + k)));
    v = _mm_madd_epi16(v, _mm_setr_epi16(10, 1, 10, 1, 10, 1, 10, 1));  // pairs, below 100
    v = _mm_madd_epi16(_mm_packs_epi32(v, v), _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));  // below 10^4
    v = _mm_madd_epi16(_mm_packs_epi32(v, v), _mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
#else
    uint32_t value = 0;
    for (int i = 8 - k; i < 8; ++i) value = value * 10 + static_cast<uint32_t>(p[i] - '0');
    return value;
#endif
}

// m followed by the n digit units at p, when the run they end has at least
// eight digits, that is when the eight units before p + n are digits too:
// m x 10^n + their value, modulo 2^64. The loads stay inside those units.
inline uint64_t AppendLongRun(uint64_t m, const char16* p, size_t n) {
    static const uint32_t kPow10[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    const char16* const end = p + n;
    for (; n >= 8; n -= 8, p += 8) m = m * 100000000 + LastDigitsOfEight(p, 8);
    if (n != 0) m = m * kPow10[n] + LastDigitsOfEight(end - 8, static_cast<int>(n));
    return m;
}

}  // namespace char16_internal

#endif  // CHAR16_INTERNAL_DIGIT_RUN_H
