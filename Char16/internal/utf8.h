// UTF-8 one character at a time: the rules every UTF-8 path of the library
// follows, in one place. The string service's decoder takes its multi-byte
// steps from here (and both encoders their multi-byte forms), and the
// stream conversion facet decides with them where a buffer of bytes stops
// being text.
#ifndef CHAR16_INTERNAL_UTF8_H
#define CHAR16_INTERNAL_UTF8_H

#include <cstddef>
#include <cstdint>

namespace char16_internal {
// Internal linkage: the AVX2 transcoders include this too, and an inline
// function with external linkage compiled there could be the copy the linker
// keeps for baseline callers.
namespace {

struct Utf8Character {
    // Bytes of the character, 1 to 4; 0 when the bytes there are a valid
    // beginning of a character that the input cuts short; -1 when they can
    // begin no character.
    int length;
    uint32_t code_point;  // when length > 0
};

// The character at s, n > 0 bytes being there. Well-formed means the
// Unicode standard's table of byte ranges: no overlong form (C0, C1, E0
// 80..9F, F0 80..8F), no encoded surrogate (ED A0..BF), nothing above
// U+10FFFF (F4 90..BF, F5..FF), no stray continuation byte. The range test
// on the second byte is what lets a cut-short beginning be told from bytes
// that are already wrong.
inline Utf8Character DecodeUtf8Character(const unsigned char* s, size_t n) {
    constexpr Utf8Character kIllFormed = {-1, 0}, kCutShort = {0, 0};
    const unsigned b0 = s[0];
    if (b0 < 0x80) return {1, b0};
    if (b0 < 0xE0) {
        if (b0 < 0xC2) return kIllFormed;
        if (n < 2) return kCutShort;
        const unsigned b1 = s[1];
        if ((b1 & 0xC0) != 0x80) return kIllFormed;
        return {2, (b0 & 0x1F) << 6 | (b1 & 0x3F)};
    }
    if (b0 < 0xF0) {
        if (n < 2) return kCutShort;
        const unsigned b1 = s[1];
        const unsigned low = b0 == 0xE0 ? 0xA0 : 0x80, high = b0 == 0xED ? 0x9F : 0xBF;
        if (b1 - low > high - low) return kIllFormed;
        if (n < 3) return kCutShort;
        const unsigned b2 = s[2];
        if ((b2 & 0xC0) != 0x80) return kIllFormed;
        return {3, (b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F)};
    }
    if (b0 > 0xF4) return kIllFormed;
    if (n < 2) return kCutShort;
    const unsigned b1 = s[1];
    const unsigned low = b0 == 0xF0 ? 0x90 : 0x80, high = b0 == 0xF4 ? 0x8F : 0xBF;
    if (b1 - low > high - low) return kIllFormed;
    if (n < 3) return kCutShort;
    const unsigned b2 = s[2];
    if ((b2 & 0xC0) != 0x80) return kIllFormed;
    if (n < 4) return kCutShort;
    const unsigned b3 = s[3];
    if ((b3 & 0xC0) != 0x80) return kIllFormed;
    return {4, (b0 & 0x07) << 18 | (b1 & 0x3F) << 12 | (b2 & 0x3F) << 6 | (b3 & 0x3F)};
}

// The two UTF-16 units of a supplementary code point.
inline uint16_t HighSurrogate(uint32_t cp) { return static_cast<uint16_t>(0xD7C0 + (cp >> 10)); }
inline uint16_t LowSurrogate(uint32_t cp) { return static_cast<uint16_t>(0xDC00 | (cp & 0x3FF)); }

// The two bytes of a unit from U+0080 to U+07FF, and the three of one from
// U+0800 to U+FFFF that is no surrogate.
inline void EncodeUtf8Two(unsigned u, unsigned char* d) {
    d[0] = static_cast<unsigned char>(0xC0 | u >> 6);
    d[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
}
inline void EncodeUtf8Three(unsigned u, unsigned char* d) {
    d[0] = static_cast<unsigned char>(0xE0 | u >> 12);
    d[1] = static_cast<unsigned char>(0x80 | (u >> 6 & 0x3F));
    d[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
}

// The four bytes of the supplementary character of a surrogate pair.
inline void EncodeUtf8Pair(unsigned high, unsigned low, unsigned char* d) {
    const unsigned cp = 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
    d[0] = static_cast<unsigned char>(0xF0 | cp >> 18);
    d[1] = static_cast<unsigned char>(0x80 | (cp >> 12 & 0x3F));
    d[2] = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F));
    d[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
}

}  // namespace
}  // namespace char16_internal

#endif  // CHAR16_INTERNAL_UTF8_H
