// Runs of ASCII decimal digits in 16-bit text, for the parsers' string
// doors: where a run ends, found a vector at a time, and its value, four or
// eight units at a time. The value is read only once the run's end is known,
// so those loads lie inside the run; the search for the end loads whole
// aligned vectors, none past the one that holds the end.
#ifndef CHAR16_INTERNAL_DIGIT_RUN_H
#define CHAR16_INTERNAL_DIGIT_RUN_H

#include <Char16/char16.h>

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vector.h"

namespace char16_internal {

// The value of the four digit units at p (d0 d1 d2 d3, most significant
// first).
inline uint32_t FourDigits(const char16* p) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint64_t v;
    memcpy(&v, p, sizeof v);  // d0 in the low lane
    v -= 0x0030003000300030u;
    v = v * 10 + (v >> 16);  // lane 0: d0 d1, lane 2: d2 d3 (each below 100: no carry)
    return static_cast<uint32_t>((v & 0xFFFF) * 100 + ((v >> 32) & 0xFFFF));
#else
    return ((p[0] - '0') * 10u + (p[1] - '0')) * 100u + (p[2] - '0') * 10u + (p[3] - '0');
#endif
}

// The value of the two digit units at p.
inline uint32_t TwoDigits(const char16* p) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint32_t v;
    memcpy(&v, p, sizeof v);
    v -= 0x00300030u;
    return (v & 0xFFFF) * 10 + (v >> 16);
#else
    return (p[0] - '0') * 10u + (p[1] - '0');
#endif
}

// How many units from p on are ASCII digits, counted at least up to `room`
// (the count may pass it). Whole aligned vectors are tested, each loaded only
// once the one before it held nothing but digits, so no load passes the
// aligned vector that holds the run's end, a NUL included; the first begins
// up to seven units before p, in the same aligned 16 bytes and so the same
// page. One vector test replaces a branch per digit whose exit, at a length
// that differs from number to number, the CPU cannot predict.
inline size_t DigitRunLength(const char16* p, size_t room) {
#if defined(__SSE2__)
    const uintptr_t offset = reinterpret_cast<uintptr_t>(p) & 15;
    if (__builtin_expect((offset & 1) == 0, 1)) {
        const __m128i* block = reinterpret_cast<const __m128i*>(reinterpret_cast<uintptr_t>(p) - offset);
        const __m128i zero = _mm_set1_epi16('0'), nine = _mm_set1_epi16(9), none = _mm_setzero_si128();
        // Two bits per unit that is no digit: unit - '0', wrapping, is above 9.
        auto others = [&](const __m128i* b) {
            const __m128i above = _mm_subs_epu16(_mm_sub_epi16(LoadHoldingNul<V128>(b), zero), nine);
            return static_cast<uint32_t>(~_mm_movemask_epi8(_mm_cmpeq_epi16(above, none))) & 0xFFFF;
        };
        uint32_t other = others(block) >> offset;  // from p on
        size_t n = 0, in_block = (16 - offset) / 2;
        while (other == 0) {
            n += in_block;
            if (n >= room) return n;
            other = others(++block);
            in_block = 8;
        }
        return n + static_cast<size_t>(__builtin_ctz(other)) / 2;
    }
#endif
    size_t n = 0;
    while (n < room && static_cast<uint32_t>(p[n] - '0') < 10) ++n;
    return n;
}

// m followed by the n digit units at p: m x 10^n + their value, modulo 2^64.
inline uint64_t AppendDigits(uint64_t m, const char16* p, size_t n) {
    for (; n >= 8; n -= 8, p += 8) m = m * 100000000 + FourDigits(p) * uint64_t{10000} + FourDigits(p + 4);
    if (n & 4) {
        m = m * 10000 + FourDigits(p);
        p += 4;
    }
    if (n & 2) {
        m = m * 100 + TwoDigits(p);
        p += 2;
    }
    if (n & 1) m = m * 10 + static_cast<uint32_t>(*p - '0');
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
