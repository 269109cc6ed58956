// The UTF-8/UTF-16/UTF-32 transcoders of the string service, shared by the
// baseline unit (string_service.cpp, SSE2) and the AVX2 one
// (string_service_avx2.cpp): the per-character steps that every variant
// falls back to, and the variants' names.
//
// Every transcoder is strict and stops before the first character that is
// ill-formed in the source, has no form in the target or does not fit whole;
// Progress says how far it got. 16-bit sources are NUL-terminated and their
// length is not known: the vector loops read them in aligned blocks (see
// internal/scan_kernels.h), the character steps unit by unit, never past the
// NUL. 8-bit sources come with their length and nothing past it is read.
//
// Everything with code here has internal linkage (see internal/vector.h).
#ifndef CHAR16_PLATFORM_UTF_KERNELS_H
#define CHAR16_PLATFORM_UTF_KERNELS_H

#include <Char16/char16.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "internal/utf8.h"

namespace char16_platform {

struct Progress {
    size_t read;     // source units consumed
    size_t written;  // destination units stored
    bool complete;   // the whole source was converted
};

using DecodeUtf8Fn = Progress (*)(const unsigned char* s, size_t n, char16* d, size_t cap);
using EncodeUtf8Fn = Progress (*)(const char16* s, unsigned char* d, size_t cap);
using EncodeUtf32Fn = Progress (*)(const char16* s, uint32_t* d, size_t cap);

namespace avx2 {
// ValidateUtf8 measures and validates only (d unused, cap unlimited).
Progress DecodeUtf8(const unsigned char* s, size_t n, char16* d, size_t cap);
Progress ValidateUtf8(const unsigned char* s, size_t n, char16* d, size_t cap);
Progress EncodeUtf8(const char16* s, unsigned char* d, size_t cap);
Progress EncodeUtf32(const char16* s, uint32_t* d, size_t cap);
}  // namespace avx2

namespace {

// ---- UTF-8 to UTF-16 ---------------------------------------------------------

// Decodes the character at s[i] (i < n) into d[o], advancing both, when it is
// well-formed by the rules of internal/utf8.h (no overlong form, surrogate,
// value above U+10FFFF, truncation, stray continuation, 0xC0/0xC1/0xF5..0xFF)
// and its units fit before cap; returns whether it did. Without kStore it only measures and validates.
template <bool kStore>
inline bool DecodeUtf8Character(const unsigned char* s, size_t n, size_t& i, char16* d, size_t& o,
                                size_t cap) {
    const char16_internal::Utf8Character c = char16_internal::DecodeUtf8Character(s + i, n - i);
    if (c.length <= 0) return false;
    if (c.code_point < 0x10000) {
        if (o >= cap) return false;
        if (kStore) d[o] = static_cast<char16>(c.code_point);
        ++o;
    } else {
        // Both units or neither: a pair is never cut at the capacity.
        if (cap - o < 2) return false;
        if (kStore) {
            d[o] = char16_internal::HighSurrogate(c.code_point);
            d[o + 1] = char16_internal::LowSurrogate(c.code_point);
        }
        o += 2;
    }
    i += static_cast<size_t>(c.length);
    return true;
}

// Decodes s[i..n) into d[o..cap) from a character boundary, with 16-byte
// (SSE2), 8- and 4-byte steps over ASCII and two characters per load over
// runs of three-byte ones. Inlined into each caller: the short texts of the
// output engine would pay more for the call than for their bytes.
template <bool kStore>
__attribute__((always_inline)) inline Progress DecodeUtf8From(const unsigned char* s, size_t n, char16* d,
                                                              size_t cap, size_t i, size_t o) {
    while (i < n) {
        const unsigned b0 = s[i];
        if (b0 < 0x80) {
#if defined(__SSE2__)
            if (n - i >= 16 && cap - o >= 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
                if (high == 0) {
                    if (kStore) {
                        const __m128i zero = _mm_setzero_si128();
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o), _mm_unpacklo_epi8(v, zero));
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o + 8), _mm_unpackhi_epi8(v, zero));
                    }
                    i += 16;
                    o += 16;
                    continue;
                }
                const unsigned ascii = static_cast<unsigned>(__builtin_ctz(high));
                if (kStore)
                    for (unsigned j = 0; j < ascii; ++j) d[o + j] = s[i + j];
                i += ascii;
                o += ascii;
                continue;
            }
#endif
            // Short texts (the output engine's numbers): eight, then four
            // at a time.
            if (n - i >= 8 && cap - o >= 8) {
                uint64_t w;
                std::memcpy(&w, s + i, sizeof w);
                if ((w & 0x8080808080808080u) == 0) {
                    if (kStore)
                        for (unsigned j = 0; j < 8; ++j) d[o + j] = s[i + j];
                    i += 8;
                    o += 8;
                    continue;
                }
            }
            if (n - i >= 4 && cap - o >= 4) {
                uint32_t w;
                std::memcpy(&w, s + i, sizeof w);
                if ((w & 0x80808080u) == 0) {
                    if (kStore)
                        for (unsigned j = 0; j < 4; ++j) d[o + j] = s[i + j];
                    i += 4;
                    o += 4;
                    continue;
                }
            }
        }
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        else if ((b0 & 0xF0) == 0xE0) {
            // Runs of three-byte characters (most CJK text), two per load.
            const size_t run_start = i;
            while (n - i >= 8 && cap - o >= 2) {
                uint64_t w;
                std::memcpy(&w, s + i, sizeof w);
                if ((w & 0x0000C0C0F0C0C0F0u) != 0x00008080E08080E0u) break;
                const unsigned c0 =
                    static_cast<unsigned>((w & 0x0F) << 12 | (w >> 2 & 0xFC0) | (w >> 16 & 0x3F));
                const unsigned c1 =
                    static_cast<unsigned>((w >> 12 & 0xF000) | (w >> 26 & 0xFC0) | (w >> 40 & 0x3F));
                if (c0 < 0x800 || (c0 & 0xF800) == 0xD800 || c1 < 0x800 || (c1 & 0xF800) == 0xD800) break;
                if (kStore) {
                    d[o] = static_cast<char16>(c0);
                    d[o + 1] = static_cast<char16>(c1);
                }
                i += 6;
                o += 2;
            }
            if (i != run_start) continue;
        }
#endif
        if (!DecodeUtf8Character<kStore>(s, n, i, d, o, cap)) break;
    }
    return {i, o, i == n};
}

// ---- UTF-16 to UTF-8 and UTF-32 ----------------------------------------------
// A unit is read only once the one before it is known not to be the NUL; the
// low half of a pair is read after its high half, which is not the NUL either.

// Encodes the character at s[i] into d[o], advancing both, when it is not the
// NUL, has a UTF-8 form and fits before cap; returns whether it did.
inline bool EncodeUtf8Character(const char16* s, size_t& i, unsigned char* d, size_t& o, size_t cap) {
    const unsigned u = s[i];
    if (u - 1 < 0x7F) {  // ASCII but not the NUL
        if (o >= cap) return false;
        d[o++] = static_cast<unsigned char>(u);
        ++i;
    } else if (u == 0) {
        return false;
    } else if (u < 0x800) {
        if (cap - o < 2) return false;
        char16_internal::EncodeUtf8Two(u, d + o);
        ++i;
        o += 2;
    } else if ((u & 0xF800) != 0xD800) {
        if (cap - o < 3) return false;
        char16_internal::EncodeUtf8Three(u, d + o);
        ++i;
        o += 3;
    } else {
        if (u > 0xDBFF) return false;
        const unsigned low = s[i + 1];
        if ((low & 0xFC00) != 0xDC00 || cap - o < 4) return false;
        char16_internal::EncodeUtf8Pair(u, low, d + o);
        i += 2;
        o += 4;
    }
    return true;
}

// Encodes the character at s[i] into d[o], advancing both, when it is not the
// NUL, has a UTF-32 form and o is below cap; returns whether it did.
inline bool EncodeUtf32Character(const char16* s, size_t& i, uint32_t* d, size_t& o, size_t cap) {
    const unsigned u = s[i];
    if (u == 0 || o >= cap) return false;
    if ((u & 0xF800) != 0xD800) {
        d[o++] = u;
        ++i;
        return true;
    }
    if (u > 0xDBFF) return false;
    const unsigned low = s[i + 1];
    if ((low & 0xFC00) != 0xDC00) return false;
    d[o++] = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
    i += 2;
    return true;
}

}  // namespace
}  // namespace char16_platform

#endif  // CHAR16_PLATFORM_UTF_KERNELS_H
