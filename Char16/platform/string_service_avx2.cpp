// The AVX2 variants of the UTF transcoders, reached only through the dispatch
// tables in string_service.cpp when the CPU has AVX2. Built with -mavx2;
// includes nothing that baseline code also compiles out of line.
//
// UTF-8 to UTF-16 works on windows of 32 bytes that start on a character
// boundary, in the manner of the published SIMD transcoders (Keiser and
// Lemire, "Validating UTF-8 in less than one instruction per byte", 2021;
// Lemire and Keiser, "Transcoding billions of Unicode characters per
// second", 2022): the whole window is validated at once, every byte position
// computes the unit a character starting there would give, and the units of
// the positions where characters start are packed together with a shuffle.
// UTF-16 to UTF-8 computes the bytes of 16 units side by side and packs them
// the same way. Characters the vector paths do not take (an error, a lone or
// paired surrogate, the NUL, the last bytes or units) go through the same
// per-character steps as the baseline variant, so every variant stops at the
// same place.
#include <immintrin.h>

#include "internal/vector.h"
#include "platform/utf_kernels.h"

namespace char16_platform {
namespace {

using char16_internal::IsAligned;
using char16_internal::LoadHoldingNul;
using char16_internal::V128;
using char16_internal::V256;

// ---- Tables ---------------------------------------------------------------------

// For each set of 16-bit lanes of 8 to keep (bit k: lane k), the byte
// shuffle that moves them, in order, to the front; and how many there are.
struct KeepTable {
    alignas(16) unsigned char shuffle[256][16];
    unsigned char count[256];
};

constexpr KeepTable MakeKeepTable() {
    KeepTable t{};
    for (unsigned keep = 0; keep < 256; ++keep) {
        unsigned n = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            if ((keep >> lane & 1) == 0) continue;
            t.shuffle[keep][2 * n] = static_cast<unsigned char>(2 * lane);
            t.shuffle[keep][2 * n + 1] = static_cast<unsigned char>(2 * lane + 1);
            ++n;
        }
        for (unsigned b = 2 * n; b < 16; ++b) t.shuffle[keep][b] = 0x80;  // zero
        t.count[keep] = static_cast<unsigned char>(n);
    }
    return t;
}

constexpr KeepTable kKeep = MakeKeepTable();

// For four units whose UTF-8 lengths less one are the 2-bit fields of the
// index (unit k in bits 2k..2k+1), the shuffle that takes the first `length`
// bytes of each unit's 32-bit lane, in order; and the bytes that makes.
struct Utf8Table {
    alignas(16) unsigned char shuffle[256][16];
    unsigned char length[256];
};

constexpr Utf8Table MakeUtf8Table() {
    Utf8Table t{};
    for (unsigned index = 0; index < 256; ++index) {
        unsigned n = 0;
        for (unsigned unit = 0; unit < 4; ++unit) {
            const unsigned length = (index >> 2 * unit & 3) + 1;
            for (unsigned b = 0; b < length && b < 3; ++b)
                t.shuffle[index][n++] = static_cast<unsigned char>(4 * unit + b);
        }
        t.length[index] = static_cast<unsigned char>(n);
        for (unsigned b = n; b < 16; ++b) t.shuffle[index][b] = 0x80;
    }
    return t;
}

constexpr Utf8Table kUtf8 = MakeUtf8Table();

inline __m256i Pair(const unsigned char* low, const unsigned char* high) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(high), reinterpret_cast<const __m128i*>(low));
}

inline __m256i Splat8(int b) { return _mm256_set1_epi8(static_cast<char>(b)); }
inline __m256i Splat16(int u) { return _mm256_set1_epi16(static_cast<short>(u)); }
inline uint32_t Mask(__m256i v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }

// ---- UTF-8 to UTF-16 -------------------------------------------------------------

// A window needs its 32 bytes and the 3 after them (the rest of a character
// that starts in it), and room for 32 units and the 8 after them that the
// packing stores overwrite and put back.
constexpr size_t kWindowBytes = 32;
constexpr size_t kWindowReach = kWindowBytes + 3;
constexpr size_t kWindowRoom = 32 + 8;

struct Window {
    uint32_t keep;   // positions that give a unit: characters' first bytes, and the
                     // second byte of a four-byte character (its low surrogate)
    unsigned next;   // bytes to the first character not taken
    uint32_t lead3;  // positions of three- and four-byte characters
    uint32_t lead4;  // positions of four-byte characters
};

// Checks the 32 bytes at p, which start on a character boundary, and the
// characters starting in them. False when any of them is ill-formed: an
// unexpected or missing continuation byte, 0xC0, 0xC1 or 0xF5..0xFF, an
// overlong three- or four-byte form, an encoded surrogate or a value above
// U+10FFFF.
inline bool CheckWindow(const unsigned char* p, __m256i b0, uint32_t high, Window& w) {
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    const __m256i b3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 3));
    // The top bits of each byte: shifting 16-bit lanes left moves bit 6, 5
    // and 4 of both bytes into their own bit 7.
    const uint32_t bit6 = Mask(_mm256_add_epi8(b0, b0));
    const uint32_t bit5 = Mask(_mm256_slli_epi16(b0, 2));
    const uint32_t bit4 = Mask(_mm256_slli_epi16(b0, 3));
    const uint32_t lead2 = high & bit6, lead3 = lead2 & bit5, lead4 = lead3 & bit4;
    const uint32_t continuation = high & ~bit6;
    // Bytes 3..34 from the second load: positions 32..34 may finish
    // characters that start in the window.
    const uint32_t high3 = Mask(b3), bit6_3 = Mask(_mm256_add_epi8(b3, b3));
    const uint64_t continuations = continuation | static_cast<uint64_t>(high3 & ~bit6_3) << 3;
    const uint64_t expected = static_cast<uint64_t>(lead2) << 1 | static_cast<uint64_t>(lead3) << 2 |
                              static_cast<uint64_t>(lead4) << 3;

    // First bytes that never start a character, and second bytes out of
    // range for theirs. Compared as signed bytes: a continuation byte
    // 0x80..0xBF is at least 0xA0 (0x90) when above -97 (-113); a second
    // byte that is no continuation at all is caught by the count above.
    const __m256i second_a0 = _mm256_cmpgt_epi8(b1, Splat8(0x9F));
    const __m256i second_90 = _mm256_cmpgt_epi8(b1, Splat8(0x8F));
    __m256i bad = _mm256_cmpeq_epi8(_mm256_and_si256(b0, Splat8(0xFE)), Splat8(0xC0));
    bad = _mm256_or_si256(bad, _mm256_cmpeq_epi8(_mm256_max_epu8(b0, Splat8(0xF5)), b0));
    bad = _mm256_or_si256(bad, _mm256_andnot_si256(second_a0, _mm256_cmpeq_epi8(b0, Splat8(0xE0))));
    bad = _mm256_or_si256(bad, _mm256_and_si256(second_a0, _mm256_cmpeq_epi8(b0, Splat8(0xED))));
    bad = _mm256_or_si256(bad, _mm256_andnot_si256(second_90, _mm256_cmpeq_epi8(b0, Splat8(0xF0))));
    bad = _mm256_or_si256(bad, _mm256_and_si256(second_90, _mm256_cmpeq_epi8(b0, Splat8(0xF4))));
    // In the window every byte is a continuation exactly where one is due;
    // past it, the bytes due must be continuations (the others belong to
    // characters of the next window).
    const uint64_t wrong = (expected ^ continuations) & 0xFFFFFFFF;
    const uint64_t missing = expected & ~continuations;
    if ((wrong | missing) != 0 || Mask(bad) != 0) return false;

    // The bytes of the last character run into the next window (0 to 3 of
    // them, as continuation bytes at 32, 33, 34).
    const unsigned spill = static_cast<unsigned>(expected >> 32);
    w.next = kWindowBytes + static_cast<unsigned>(__builtin_ctz(~spill));
    w.keep = ~continuation | lead4 << 1;
    w.lead3 = lead3;
    w.lead4 = lead4;
    // A four-byte character at 31 would put its low surrogate at 32, outside
    // the window: it goes to the next one.
    if ((lead4 >> 31) != 0) {
        w.keep &= 0x7FFFFFFF;
        w.next = kWindowBytes - 1;
    }
    return true;
}

// The unit a character starting at each of the 16 positions from p would
// give (and, after a four-byte first byte, the low surrogate), widened to
// 16-bit lanes. `kind` 2: no character longer than two bytes in the window;
// 3: none longer than three; 4: any.
template <int kKind>
inline __m256i Units(const unsigned char* p) {
    const __m256i b0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    const __m256i b1 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)));
    const __m256i low6 = Splat16(0x3F);
    const __m256i c1 = _mm256_and_si256(b1, low6);
    const __m256i two = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(b0, Splat16(0x1F)), 6), c1);
    __m256i r = _mm256_blendv_epi8(b0, two, _mm256_cmpgt_epi16(b0, Splat16(0x7F)));
    if (kKind == 2) return r;
    const __m256i b2 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2)));
    const __m256i c2 = _mm256_and_si256(b2, low6);
    // In 16-bit lanes the shift by 12 keeps only the low 4 bits of b0.
    const __m256i three =
        _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(b0, 12), _mm256_slli_epi16(c1, 6)), c2);
    r = _mm256_blendv_epi8(r, three, _mm256_cmpgt_epi16(b0, Splat16(0xDF)));
    if (kKind == 3) return r;
    // High surrogate 0xD7C0 + (code point >> 10) at the first byte; low
    // surrogate from the third and fourth bytes at the second.
    const __m256i high = _mm256_add_epi16(
        Splat16(0xD7C0),
        _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(b0, Splat16(0x07)), 8),
                                        _mm256_slli_epi16(c1, 2)),
                        _mm256_and_si256(_mm256_srli_epi16(b2, 4), Splat16(0x03))));
    const __m256i low = _mm256_or_si256(
        Splat16(0xDC00), _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(b1, Splat16(0x0F)), 6), c2));
    const __m256i continuation = _mm256_cmpgt_epi16(Splat16(0xC0), b0);  // 0x80..0xBF here
    r = _mm256_blendv_epi8(r, low, _mm256_and_si256(continuation, _mm256_cmpgt_epi16(b0, Splat16(0x7F))));
    return _mm256_blendv_epi8(r, high, _mm256_cmpgt_epi16(b0, Splat16(0xEF)));
}

// Stores the kept units of the window at p into d and returns how many. The
// stores of 8 units overlap and the last may run 8 units past the end; those
// are read first and put back.
template <int kKind>
inline size_t StoreWindow(const unsigned char* p, uint32_t keep, char16* d) {
    const unsigned k[4] = {keep & 0xFF, keep >> 8 & 0xFF, keep >> 16 & 0xFF, keep >> 24};
    const size_t total =
        size_t{kKeep.count[k[0]]} + kKeep.count[k[1]] + kKeep.count[k[2]] + kKeep.count[k[3]];
    const __m128i past = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + total));
    size_t o = 0;
    for (int h = 0; h < 2; ++h) {
        const __m256i packed = _mm256_shuffle_epi8(
            Units<kKind>(p + 16 * h), Pair(kKeep.shuffle[k[2 * h]], kKeep.shuffle[k[2 * h + 1]]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o), _mm256_castsi256_si128(packed));
        o += kKeep.count[k[2 * h]];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o), _mm256_extracti128_si256(packed, 1));
        o += kKeep.count[k[2 * h + 1]];
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + total), past);
    return total;
}

template <bool kStore>
Progress DecodeUtf8Windows(const unsigned char* s, size_t n, char16* d, size_t cap) {
    size_t i = 0, o = 0;
    while (n - i >= kWindowBytes && (!kStore || cap - o >= kWindowRoom)) {
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const uint32_t high = Mask(b0);
        if (high == 0) {  // 32 ASCII bytes
            if (kStore) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + o),
                                    _mm256_cvtepu8_epi16(_mm256_castsi256_si128(b0)));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + o + 16),
                                    _mm256_cvtepu8_epi16(_mm256_extracti128_si256(b0, 1)));
            }
            i += kWindowBytes;
            o += kWindowBytes;
            continue;
        }
        if (n - i < kWindowReach) break;
        Window w;
        if (!CheckWindow(s + i, b0, high, w)) {
            // Something in the window is ill-formed: its characters one at a
            // time, up to the one that is.
            for (const size_t end = i + kWindowBytes; i < end;)
                if (!DecodeUtf8Character<kStore>(s, n, i, d, o, cap)) return {i, o, false};
            continue;
        }
        if (kStore) {
            if (w.lead3 == 0)
                o += StoreWindow<2>(s + i, w.keep, d + o);
            else if (w.lead4 == 0)
                o += StoreWindow<3>(s + i, w.keep, d + o);
            else
                o += StoreWindow<4>(s + i, w.keep, d + o);
        } else {
            o += static_cast<size_t>(__builtin_popcount(w.keep));
        }
        i += w.next;
    }
    return DecodeUtf8From<kStore>(s, n, d, cap, i, o);
}

// ---- UTF-16 to UTF-8 ---------------------------------------------------------------

// The room a block of 16 units needs: its longest form, 48 bytes, and the 16
// after it that the packing stores overwrite and put back.
constexpr size_t kEncodeRoom = 16 * 3 + 16;

// The first kGroups groups of four of the 16 units in v, none a surrogate
// nor the NUL, as UTF-8 at d; returns the bytes written. Each unit's bytes
// are computed in a 32-bit lane, and each group's are packed with a shuffle
// and stored 16 at a time over the end of the group before; what the last
// store puts past the end is read first and put back.
template <int kGroups>
inline size_t EncodeBmp(__m256i v, unsigned char* d) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ascii = _mm256_cmpeq_epi16(_mm256_and_si256(v, Splat16(0xFF80)), zero);
    const __m256i short_form = _mm256_cmpeq_epi16(_mm256_and_si256(v, Splat16(0xF800)), zero);
    const __m256i low6 = Splat16(0x3F), tail = Splat16(0x80);
    const __m256i lead = _mm256_blendv_epi8(
        _mm256_blendv_epi8(_mm256_or_si256(Splat16(0xE0), _mm256_srli_epi16(v, 12)),
                           _mm256_or_si256(Splat16(0xC0), _mm256_srli_epi16(v, 6)), short_form),
        v, ascii);
    const __m256i last = _mm256_or_si256(tail, _mm256_and_si256(v, low6));
    const __m256i middle = _mm256_or_si256(tail, _mm256_and_si256(_mm256_srli_epi16(v, 6), low6));
    const __m256i first_two =
        _mm256_or_si256(lead, _mm256_slli_epi16(_mm256_blendv_epi8(middle, last, short_form), 8));
    // Lanes of units 0-3 and 8-11, and of 4-7 and 12-15.
    const __m256i lo = _mm256_unpacklo_epi16(first_two, last);
    const __m256i hi = _mm256_unpackhi_epi16(first_two, last);
    // Length less one of unit k in bits 2k..2k+1: (unit >= 0x80) + (unit >= 0x800).
    const uint32_t codes = (~Mask(ascii) & 0x55555555u) + (~Mask(short_form) & 0x55555555u);
    const unsigned g[4] = {codes & 0xFF, codes >> 8 & 0xFF, codes >> 16 & 0xFF, codes >> 24};
    size_t total = 0;
    for (int k = 0; k < kGroups; ++k) total += kUtf8.length[g[k]];
    const __m128i past = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + total));
    const __m256i packed_lo = _mm256_shuffle_epi8(lo, Pair(kUtf8.shuffle[g[0]], kUtf8.shuffle[g[2]]));
    const __m256i packed_hi = _mm256_shuffle_epi8(hi, Pair(kUtf8.shuffle[g[1]], kUtf8.shuffle[g[3]]));
    size_t o = 0;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(packed_lo));
    o += kUtf8.length[g[0]];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o), _mm256_castsi256_si128(packed_hi));
    if (kGroups == 4) {
        o += kUtf8.length[g[1]];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o), _mm256_extracti128_si256(packed_lo, 1));
        o += kUtf8.length[g[2]];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o), _mm256_extracti128_si256(packed_hi, 1));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + total), past);
    return total;
}

// Units that stop a vector block: the NUL and the surrogates.
template <typename Reg>
inline bool HasSpecial(Reg v);
template <>
inline bool HasSpecial(__m128i v) {
    const __m128i special =
        _mm_or_si128(_mm_cmpeq_epi16(v, _mm_setzero_si128()),
                     _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xF800))),
                                     _mm_set1_epi16(static_cast<short>(0xD800))));
    return _mm_movemask_epi8(special) != 0;
}
template <>
inline bool HasSpecial(__m256i v) {
    const __m256i special =
        _mm256_or_si256(_mm256_cmpeq_epi16(v, _mm256_setzero_si256()),
                        _mm256_cmpeq_epi16(_mm256_and_si256(v, Splat16(0xF800)), Splat16(0xD800)));
    return Mask(special) != 0;
}

Progress EncodeUtf8Blocks(const char16* s, unsigned char* d, size_t cap) {
    size_t i = 0, o = 0;
    for (;;) {
        // One character at a time to a 16-byte boundary, and for good once
        // the room no longer holds a block.
        while (!IsAligned(s + i, V128::kBytes) || cap - o < kEncodeRoom)
            if (!EncodeUtf8Character(s, i, d, o, cap)) return {i, o, s[i] == 0};
        size_t block;
        if (!IsAligned(s + i, V256::kBytes)) {  // 8 units to a 32-byte boundary
            block = 8;
            const __m128i v = LoadHoldingNul<V128>(s + i);
            if (!HasSpecial(v)) {
                o += EncodeBmp<2>(_mm256_zextsi128_si256(v), d + o);
                i += 8;
                continue;
            }
        } else {
            block = 16;
            const __m256i v = LoadHoldingNul<V256>(s + i);
            if (!HasSpecial(v)) {
                if (Mask(_mm256_cmpeq_epi16(_mm256_and_si256(v, Splat16(0xFF80)), _mm256_setzero_si256())) ==
                    0xFFFFFFFF) {
                    const __m256i bytes = _mm256_packus_epi16(v, v);  // in-lane: units 0-7 and 8-15
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o),
                                     _mm256_castsi256_si128(_mm256_permute4x64_epi64(bytes, 0x08)));
                    o += 16;
                } else {
                    o += EncodeBmp<4>(v, d + o);
                }
                i += 16;
                continue;
            }
        }
        // The NUL or a surrogate among them: one character at a time (a pair
        // may end past the block).
        for (const size_t stop = i + block; i < stop;)
            if (!EncodeUtf8Character(s, i, d, o, cap)) return {i, o, s[i] == 0};
    }
}

// ---- UTF-16 to UTF-32 --------------------------------------------------------------

Progress EncodeUtf32Blocks(const char16* s, uint32_t* d, size_t cap) {
    size_t i = 0, o = 0;
    for (;;) {
        while (!IsAligned(s + i, V128::kBytes) || cap - o < 16)
            if (!EncodeUtf32Character(s, i, d, o, cap)) return {i, o, s[i] == 0};
        size_t block;
        if (!IsAligned(s + i, V256::kBytes)) {
            block = 8;
            const __m128i v = LoadHoldingNul<V128>(s + i);
            if (!HasSpecial(v)) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + o), _mm256_cvtepu16_epi32(v));
                i += 8;
                o += 8;
                continue;
            }
        } else {
            block = 16;
            const __m256i v = LoadHoldingNul<V256>(s + i);
            if (!HasSpecial(v)) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + o),
                                    _mm256_cvtepu16_epi32(_mm256_castsi256_si128(v)));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + o + 8),
                                    _mm256_cvtepu16_epi32(_mm256_extracti128_si256(v, 1)));
                i += 16;
                o += 16;
                continue;
            }
        }
        for (const size_t stop = i + block; i < stop;)
            if (!EncodeUtf32Character(s, i, d, o, cap)) return {i, o, s[i] == 0};
    }
}

}  // namespace

namespace avx2 {

Progress DecodeUtf8(const unsigned char* s, size_t n, char16* d, size_t cap) {
    return DecodeUtf8Windows<true>(s, n, d, cap);
}
Progress ValidateUtf8(const unsigned char* s, size_t n, char16* d, size_t cap) {
    return DecodeUtf8Windows<false>(s, n, d, cap);
}
Progress EncodeUtf8(const char16* s, unsigned char* d, size_t cap) { return EncodeUtf8Blocks(s, d, cap); }
Progress EncodeUtf32(const char16* s, uint32_t* d, size_t cap) { return EncodeUtf32Blocks(s, d, cap); }

}  // namespace avx2
}  // namespace char16_platform
