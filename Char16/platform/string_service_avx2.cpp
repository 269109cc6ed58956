// The AVX2 variants of the UTF transcoders, reached only through the dispatch
// tables in string_service.cpp when the CPU has AVX2. Built with -mavx2;
// includes nothing that baseline code also compiles out of line.
//
// UTF-8 to UTF-16 works on windows of 32 bytes at a fixed stride, in the
// manner of the published SIMD transcoders (Keiser and Lemire, "Validating
// UTF-8 in less than one instruction per byte", 2021; Lemire and Keiser,
// "Transcoding billions of Unicode characters per second with SIMD
// instructions", 2022): the whole window is validated at once, every byte
// position computes the unit a character starting there would give, and the
// units of the positions where characters start are packed together with a
// shuffle. UTF-16 to UTF-8 and UTF-32 compute the forms of 16 units side by
// side, surrogate pairs included, and pack them the same way. What the vector
// paths do not take (an ill-formed character or a lone surrogate, the NUL,
// the last bytes or units) goes through the same per-character steps as the
// baseline variant, so every variant stops at the same place.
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

inline __m256i Splat8(unsigned b) { return _mm256_set1_epi8(static_cast<char>(b)); }
inline __m256i Splat16(unsigned u) { return _mm256_set1_epi16(static_cast<short>(u)); }

// 32 bytes of table, loaded whole.
struct alignas(32) Lanes {
    unsigned char bytes[32];
};

inline __m256i Load(const Lanes& lanes) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(&lanes));
}
inline uint32_t Mask(__m256i v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }

// ---- UTF-8 to UTF-16 -------------------------------------------------------------

// Windows of 32 bytes, one after the other: the start of the next one never
// waits for the checks of this one. A window takes the characters that start
// in it, with the bytes after it that the last one needs. It checks the
// bytes 3..34 from its start, each against the three before it (a window
// after an ASCII one, or the first, also checks its bytes 0..2; otherwise the
// window before has), so a window whose check passes holds only whole,
// well-formed characters. A window needs its 32 bytes and the 3 after them,
// and room for 32 units and the 8 after them that the packing stores
// overwrite and put back.
constexpr size_t kWindowBytes = 32;
constexpr size_t kWindowReach = kWindowBytes + 3;
constexpr size_t kWindowRoom = 32 + 8;

// The check of a byte against the one before it, as in the lookup method of
// Keiser and Lemire: each kind of fault is a bit, set in three tables
// indexed by the high and the low half of the byte before and the high half
// of the byte itself wherever that half can take part in the fault; a fault
// is where all three have its bit.
enum Fault : unsigned {
    kTooShort = 1 << 0,          // a first byte of two or more, then no continuation byte
    kTooLong = 1 << 1,           // ASCII, then a continuation byte
    kOverlong3 = 1 << 2,         // 0xE0, then 0x80..0x9F
    kTooLarge = 1 << 3,          // 0xF4..0xFF, then 0x90..0xBF
    kSurrogate = 1 << 4,         // 0xED, then 0xA0..0xBF
    kOverlong2 = 1 << 5,         // 0xC0 or 0xC1, then a continuation byte
    kOverlong4Or8 = 1 << 6,      // 0xF0 or 0xF5..0xFF, then 0x80..0x8F
    kTwoContinuations = 1 << 7,  // a continuation byte, then another: right only where
                                 // one is due as a third or fourth byte
};

struct FaultTables {
    Lanes before_high, before_low, high;
};

constexpr FaultTables MakeFaultTables() {
    FaultTables t{};
    for (unsigned half = 0; half < 16; ++half) {
        unsigned bh = 0, bl = kTooShort | kTooLong | kTwoContinuations, h = 0;
        // The byte before, by its high half.
        if (half < 8) bh = kTooLong;
        if (half >= 8 && half < 12) bh = kTwoContinuations;
        if (half == 12) bh = kTooShort | kOverlong2;
        if (half == 13) bh = kTooShort;
        if (half == 14) bh = kTooShort | kOverlong3 | kSurrogate;
        if (half == 15) bh = kTooShort | kTooLarge | kOverlong4Or8;
        // The byte before, by its low half.
        if (half == 0) bl |= kOverlong2 | kOverlong3 | kOverlong4Or8;
        if (half == 1) bl |= kOverlong2;
        if (half >= 4) bl |= kTooLarge;
        if (half >= 5) bl |= kOverlong4Or8;
        if (half == 13) bl |= kSurrogate;
        // The byte itself, by its high half.
        if (half < 8 || half >= 12) h = kTooShort;
        if (half >= 8 && half < 12) h = kTooLong | kOverlong2 | kTwoContinuations;
        if (half == 8) h |= kOverlong3 | kOverlong4Or8;
        if (half == 9) h |= kOverlong3 | kTooLarge;
        if (half >= 10 && half < 12) h |= kSurrogate | kTooLarge;
        for (unsigned lane = 0; lane < 2; ++lane) {
            t.before_high.bytes[16 * lane + half] = static_cast<unsigned char>(bh);
            t.before_low.bytes[16 * lane + half] = static_cast<unsigned char>(bl);
            t.high.bytes[16 * lane + half] = static_cast<unsigned char>(h);
        }
    }
    return t;
}

constexpr FaultTables kFaults = MakeFaultTables();

// The faults of the bytes x, p1..p3 being the bytes 1..3 before each: zero
// where none.
inline __m256i Faults(__m256i x, __m256i p1, __m256i p2, __m256i p3) {
    const __m256i low4 = Splat8(0x0F);
    const __m256i special = _mm256_and_si256(
        _mm256_and_si256(
            _mm256_shuffle_epi8(Load(kFaults.before_high), _mm256_and_si256(_mm256_srli_epi16(p1, 4), low4)),
            _mm256_shuffle_epi8(Load(kFaults.before_low), _mm256_and_si256(p1, low4))),
        _mm256_shuffle_epi8(Load(kFaults.high), _mm256_and_si256(_mm256_srli_epi16(x, 4), low4)));
    // A continuation byte is due as a third or fourth byte where p2 is at
    // least 0xE0 or p3 at least 0xF0: the top bit of the saturated
    // differences.
    const __m256i third_or_fourth = _mm256_and_si256(
        _mm256_or_si256(_mm256_subs_epu8(p2, Splat8(0x60)), _mm256_subs_epu8(p3, Splat8(0x70))),
        Splat8(0x80));
    return _mm256_xor_si256(special, third_or_fourth);
}

// The 32 bytes that end `shift` bytes into b0, the 32 bytes before it being
// `before`.
template <int kShift>
inline __m256i Earlier(__m256i b0, __m256i before) {
    return _mm256_alignr_epi8(b0, _mm256_permute2x128_si256(before, b0, 0x21), 16 - kShift);
}

// Bytes of x at least k (unsigned).
template <unsigned kBound>
inline __m256i AtLeast(__m256i x) {
    return _mm256_cmpeq_epi8(_mm256_max_epu8(x, Splat8(kBound)), x);
}

// Stores the units of the characters that start in a window (b0, and b1
// and b2 the bytes from 1 and 2 on) at d and returns how many. Each position
// computes the low and the high byte of the unit a character starting there
// would give (after a four-byte first byte, the low surrogate); `keep` picks
// the positions that give one, and a shuffle packs them, 8 positions at a
// time. The stores of 8 units overlap and the last may run 8 units past the
// end; those are read first and put back. `kind` 2: no character longer than
// two bytes in the window; 3: none longer than three; 4: any.
//
// The byte shifts are 16-bit ones masked to the bits that stay in the byte.
template <int kKind>
inline size_t StoreWindow(__m256i b0, __m256i b1, __m256i b2, uint32_t keep, char16* d) {
    const __m256i low6 = Splat8(0x3F), top2 = Splat8(0xC0);
    // Two bytes, 110aaabb 10cccccc: high 00000aaa, low bbcccccc. Bytes with
    // the top bit clear (ASCII) stay as they are, with a high byte of 0.
    __m256i lo =
        _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(b0, 6), top2), _mm256_and_si256(b1, low6));
    __m256i hi = _mm256_and_si256(_mm256_srli_epi16(b0, 2), Splat8(0x07));
    lo = _mm256_blendv_epi8(b0, lo, b0);
    hi = _mm256_blendv_epi8(_mm256_setzero_si256(), hi, b0);
    // Three bytes, 1110aaaa 10bbbbcc 10dddddd: high aaaabbbb, low ccdddddd.
    const __m256i lo3 =
        _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(b1, 6), top2), _mm256_and_si256(b2, low6));
    if (kKind >= 3) {
        const __m256i three = _mm256_cmpeq_epi8(_mm256_and_si256(b0, Splat8(0xE0)), Splat8(0xE0));
        const __m256i hi3 = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(b0, 4), Splat8(0xF0)),
                                            _mm256_and_si256(_mm256_srli_epi16(b1, 2), Splat8(0x0F)));
        lo = _mm256_blendv_epi8(lo, lo3, three);
        hi = _mm256_blendv_epi8(hi, hi3, three);
    }
    if (kKind == 4) {
        // Four bytes, 11110ppp 10ppqqqq 10qqrrrr 10rrrrrr with plane pppp
        // (1..16): high surrogate 110110ss ssqqqqqq where ssss is the plane
        // less one, at the first byte; low surrogate 110111qq rrrrrrrr from
        // the third and fourth bytes, at the second byte.
        const __m256i plane =
            _mm256_sub_epi8(_mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(b0, 2), Splat8(0x1C)),
                                            _mm256_and_si256(_mm256_srli_epi16(b1, 4), Splat8(0x03))),
                            Splat8(0x01));
        const __m256i high_hi =
            _mm256_or_si256(Splat8(0xD8), _mm256_and_si256(_mm256_srli_epi16(plane, 2), Splat8(0x03)));
        const __m256i high_lo =
            _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(plane, 6), top2),
                                            _mm256_and_si256(_mm256_slli_epi16(b1, 2), Splat8(0x3C))),
                            _mm256_and_si256(_mm256_srli_epi16(b2, 4), Splat8(0x03)));
        const __m256i low_hi =
            _mm256_or_si256(Splat8(0xDC), _mm256_and_si256(_mm256_srli_epi16(b1, 2), Splat8(0x03)));
        // Continuation bytes 0x80..0xBF are the bytes below -64 as signed.
        const __m256i continuation = _mm256_cmpgt_epi8(Splat8(0xC0), b0);
        const __m256i four = _mm256_cmpeq_epi8(_mm256_and_si256(b0, Splat8(0xF8)), Splat8(0xF0));
        lo = _mm256_blendv_epi8(_mm256_blendv_epi8(lo, lo3, continuation), high_lo, four);
        hi = _mm256_blendv_epi8(_mm256_blendv_epi8(hi, low_hi, continuation), high_hi, four);
    }
    // Units of positions 0-7 and 16-23, and of 8-15 and 24-31.
    const __m256i units_a = _mm256_unpacklo_epi8(lo, hi), units_b = _mm256_unpackhi_epi8(lo, hi);
    const unsigned k[4] = {keep & 0xFF, keep >> 8 & 0xFF, keep >> 16 & 0xFF, keep >> 24};
    const size_t total =
        size_t{kKeep.count[k[0]]} + kKeep.count[k[1]] + kKeep.count[k[2]] + kKeep.count[k[3]];
    const __m128i past = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + total));
    const __m256i packed_a = _mm256_shuffle_epi8(units_a, Pair(kKeep.shuffle[k[0]], kKeep.shuffle[k[2]]));
    const __m256i packed_b = _mm256_shuffle_epi8(units_b, Pair(kKeep.shuffle[k[1]], kKeep.shuffle[k[3]]));
    size_t o = 0;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(packed_a));
    o += kKeep.count[k[0]];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o), _mm256_castsi256_si128(packed_b));
    o += kKeep.count[k[1]];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o), _mm256_extracti128_si256(packed_a, 1));
    o += kKeep.count[k[2]];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o), _mm256_extracti128_si256(packed_b, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + total), past);
    return total;
}

// The character boundary next to i, the window before i having been checked
// and converted: past the end of its last character (whose bytes past i were
// checked as well), or, when that is a four-byte one that starts at i - 1
// and gave only its high surrogate, back at its first byte, with o less
// that unit.
inline void ToBoundary(const unsigned char* s, size_t& i, size_t& o) {
    size_t j = i - 1;
    while ((s[j] & 0xC0) == 0x80) --j;  // at most 3 bytes, all checked
    const unsigned lead = s[j];
    const size_t end = j + (lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4);
    if (lead >= 0xF0 && j + 1 == i) {
        --i;
        --o;
    } else if (end > i) {
        i = end;
    }
}

template <bool kStore>
Progress DecodeUtf8Windows(const unsigned char* s, size_t n, char16* d, size_t cap) {
    size_t i = 0, o = 0;
    __m256i before = _mm256_setzero_si256();  // the window before (nothing: ASCII)
    bool head_checked = false;                // the window before checked bytes 0..2 of this one
    bool low_due = false;                     // it ended with a four-byte character's first byte
    while (n - i >= kWindowReach && (!kStore || cap - o >= kWindowRoom)) {
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        // 32 ASCII bytes. (The window before does not end inside a
        // character: it found continuation bytes past it.)
        if (Mask(b0) == 0) {
            if (kStore) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + o),
                                    _mm256_cvtepu8_epi16(_mm256_castsi256_si128(b0)));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + o + 16),
                                    _mm256_cvtepu8_epi16(_mm256_extracti128_si256(b0, 1)));
            }
            before = b0;
            head_checked = false;
            i += kWindowBytes;
            o += kWindowBytes;
            continue;
        }
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 1));
        const __m256i b2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 2));
        const __m256i b3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 3));
        __m256i faults = Faults(b3, b2, b1, b0);
        if (!head_checked)
            faults = _mm256_or_si256(
                faults, Faults(b0, Earlier<1>(b0, before), Earlier<2>(b0, before), Earlier<3>(b0, before)));
        if (_mm256_testz_si256(faults, faults) == 0) break;
        // Units from the characters' first bytes, and from the byte after a
        // four-byte first byte (the low surrogate).
        const uint32_t continuation = Mask(_mm256_cmpgt_epi8(Splat8(0xC0), b0));
        const uint32_t four = Mask(AtLeast<0xF0>(b0));
        const uint32_t keep = ~continuation | four << 1 | static_cast<uint32_t>(low_due);
        if (kStore) {
            if ((four | static_cast<uint32_t>(low_due)) != 0)
                o += StoreWindow<4>(b0, b1, b2, keep, d + o);
            else if (Mask(AtLeast<0xE0>(b0)) != 0)
                o += StoreWindow<3>(b0, b1, b2, keep, d + o);
            else
                o += StoreWindow<2>(b0, b1, b2, keep, d + o);
        } else {
            o += static_cast<size_t>(__builtin_popcount(keep));
        }
        before = b0;
        head_checked = true;
        low_due = (four >> 31) != 0;
        i += kWindowBytes;
    }
    // From a character boundary one character at a time: up to an
    // ill-formed one if a window stopped on it, or to the end.
    if (i != 0) ToBoundary(s, i, o);
    return DecodeUtf8From<kStore>(s, n, d, cap, i, o);
}

// ---- UTF-16 to UTF-8 and UTF-32 ----------------------------------------------------

// The NUL, and the surrogates: high (0xD800..0xDBFF) and low (0xDC00..0xDFFF).
struct Classes {
    uint32_t nul, high, low;  // two bits per unit
};

inline Classes Classify(__m256i v) {
    const __m256i top = _mm256_and_si256(v, Splat16(0xFC00));
    return {Mask(_mm256_cmpeq_epi16(v, _mm256_setzero_si256())),
            Mask(_mm256_cmpeq_epi16(top, Splat16(0xD800))), Mask(_mm256_cmpeq_epi16(top, Splat16(0xDC00)))};
}

// Whether every surrogate of the 16 units at s is half of a pair: each high
// one followed by a low one, each low one preceded by a high one, the 16
// being preceded by a high half when `high_before`. When the last unit is a
// high half (the unit after the block, which is not past the NUL, is then
// its low half), sets `high_last`.
inline bool Paired(const char16* s, const Classes& c, bool high_before, bool& high_last) {
    const uint64_t lows_due = static_cast<uint64_t>(c.high) << 2 | (high_before ? 3 : 0);
    if (static_cast<uint32_t>(lows_due) != c.low) return false;
    high_last = (lows_due >> 32) != 0;
    return !high_last || (s[16] & 0xFC00) == 0xDC00;
}

// The units moved up (lane j gets unit j-1, lane 0 the last unit of
// `before`) or down (lane j gets unit j+1, lane 15 `after`), across the two
// 128-bit halves.
inline __m256i Previous(__m256i v, __m256i before) {
    return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(before, v, 0x21), 14);
}
inline __m256i Next(__m256i v, char16 after) {
    return _mm256_insert_epi16(_mm256_alignr_epi8(_mm256_permute2x128_si256(v, v, 0x81), v, 2),
                               static_cast<short>(after), 15);
}

// The room a block of 16 units needs: its longest form, 48 bytes, and the 16
// after it that the packing stores overwrite and put back.
constexpr size_t kEncodeRoom = 16 * 3 + 16;

// For 8 units below 0x800 of which those in the index's bits take two
// bytes, the shuffle that takes the first byte of each unit's 16-bit lane and
// the second of the two-byte ones, in order; and the bytes that makes.
struct TwoByteTable {
    alignas(16) unsigned char shuffle[256][16];
    unsigned char length[256];
};

constexpr TwoByteTable MakeTwoByteTable() {
    TwoByteTable t{};
    for (unsigned index = 0; index < 256; ++index) {
        unsigned n = 0;
        for (unsigned unit = 0; unit < 8; ++unit) {
            t.shuffle[index][n++] = static_cast<unsigned char>(2 * unit);
            if ((index >> unit & 1) != 0) t.shuffle[index][n++] = static_cast<unsigned char>(2 * unit + 1);
        }
        t.length[index] = static_cast<unsigned char>(n);
        for (unsigned b = n; b < 16; ++b) t.shuffle[index][b] = 0x80;
    }
    return t;
}

constexpr TwoByteTable kTwoBytes = MakeTwoByteTable();

// 16 units below 0x800, none the NUL, as UTF-8 at d; returns the bytes
// written. The two bytes of each unit are computed in its 16-bit lane and a
// shuffle drops the empty second byte of the ASCII ones.
inline size_t EncodeShortUnits(__m256i v, __m256i ascii, unsigned char* d) {
    const __m256i two = _mm256_or_si256(
        _mm256_or_si256(Splat16(0xC0), _mm256_srli_epi16(v, 6)),
        _mm256_slli_epi16(_mm256_or_si256(Splat16(0x80), _mm256_and_si256(v, Splat16(0x3F))), 8));
    const __m256i bytes = _mm256_blendv_epi8(two, v, ascii);
    // One bit per unit: bits 0-7 for units 0-7, bits 16-23 for units 8-15.
    const uint32_t wide = ~Mask(_mm256_packs_epi16(ascii, ascii));
    const unsigned k0 = wide & 0xFF, k1 = wide >> 16 & 0xFF;
    const size_t total = size_t{kTwoBytes.length[k0]} + kTwoBytes.length[k1];
    const __m128i past = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + total));
    const __m256i packed = _mm256_shuffle_epi8(bytes, Pair(kTwoBytes.shuffle[k0], kTwoBytes.shuffle[k1]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + kTwoBytes.length[k0]),
                     _mm256_extracti128_si256(packed, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + total), past);
    return total;
}

// The first kGroups groups of four of the 16 units in v, none the NUL, as
// UTF-8 at d; returns the bytes written. With kPairs the surrogates among
// them are halves of pairs (Paired), the unit before them being the last of
// `before`; otherwise there are none.
// Each unit's bytes are computed in a 32-bit lane: one to three for a unit
// of the BMP, and two for each half of a pair (the high one gives the first
// two bytes of its character, the low one the last two). Each group's are
// packed with a shuffle and stored 16 at a time over the end of the group
// before; what the last store puts past the end is read first and put back.
template <int kGroups, bool kPairs>
inline size_t EncodeUnits(__m256i v, __m256i before, unsigned char* d) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ascii = _mm256_cmpeq_epi16(_mm256_and_si256(v, Splat16(0xFF80)), zero);
    const __m256i short_form = _mm256_cmpeq_epi16(_mm256_and_si256(v, Splat16(0xF800)), zero);
    const __m256i low6 = Splat16(0x3F), tail = Splat16(0x80);
    __m256i lead = _mm256_blendv_epi8(
        _mm256_blendv_epi8(_mm256_or_si256(Splat16(0xE0), _mm256_srli_epi16(v, 12)),
                           _mm256_or_si256(Splat16(0xC0), _mm256_srli_epi16(v, 6)), short_form),
        v, ascii);
    const __m256i last = _mm256_or_si256(tail, _mm256_and_si256(v, low6));
    const __m256i middle = _mm256_or_si256(tail, _mm256_and_si256(_mm256_srli_epi16(v, 6), low6));
    __m256i second = _mm256_blendv_epi8(middle, last, short_form);
    // Length less one of unit k in bits 2k..2k+1 (the top bits of its two
    // bytes): 0 for ASCII, 1 below 0x800 and for each half of a pair, 2
    // above.
    __m256i code =
        _mm256_andnot_si256(ascii, _mm256_blendv_epi8(Splat16(0x8000), Splat16(0x0080), short_form));
    if (kPairs) {
        // Code point 0x10000 + (h << 10) + l of high half h and low half l
        // (10 bits each) is w << 10 | l with w = h + 0x40: 11110www 10wwwwww
        // from the high half's lane, 10wwllll 10llllll from the low half's.
        const __m256i top = _mm256_and_si256(v, Splat16(0xFC00));
        const __m256i high = _mm256_cmpeq_epi16(top, Splat16(0xD800));
        const __m256i low = _mm256_cmpeq_epi16(top, Splat16(0xDC00));
        const __m256i w = _mm256_add_epi16(_mm256_and_si256(v, Splat16(0x3FF)), Splat16(0x40));
        const __m256i high_lead = _mm256_or_si256(Splat16(0xF0), _mm256_srli_epi16(w, 8));
        const __m256i high_second = _mm256_or_si256(tail, _mm256_and_si256(_mm256_srli_epi16(w, 2), low6));
        const __m256i low_lead = _mm256_or_si256(
            _mm256_or_si256(tail, _mm256_slli_epi16(_mm256_and_si256(Previous(v, before), Splat16(0x03)), 4)),
            _mm256_and_si256(_mm256_srli_epi16(v, 6), Splat16(0x0F)));
        lead = _mm256_blendv_epi8(_mm256_blendv_epi8(lead, high_lead, high), low_lead, low);
        second = _mm256_blendv_epi8(_mm256_blendv_epi8(second, high_second, high), last, low);
        code = _mm256_blendv_epi8(code, Splat16(0x0080), _mm256_or_si256(high, low));
    }
    const uint32_t codes = Mask(code);
    const __m256i first_two = _mm256_or_si256(lead, _mm256_slli_epi16(second, 8));
    // Lanes of units 0-3 and 8-11, and of 4-7 and 12-15.
    const __m256i lo = _mm256_unpacklo_epi16(first_two, last);
    const __m256i hi = _mm256_unpackhi_epi16(first_two, last);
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

// Whether 8 units hold the NUL or a surrogate.
inline bool HasSpecial(__m128i v) {
    const __m128i special =
        _mm_or_si128(_mm_cmpeq_epi16(v, _mm_setzero_si128()),
                     _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xF800))),
                                     _mm_set1_epi16(static_cast<short>(0xD800))));
    return _mm_movemask_epi8(special) != 0;
}

// Encodes the 16 units at s (a 32-byte boundary), the 16 before them being
// `before`, into d when the block allows: no NUL, surrogates only in pairs
// (a pair may start in the block before, when `high_before`, or end in the
// one after). Returns the bytes written and sets `high_last` when the last
// unit is a high half, of which it gave the first two bytes; or returns -1.
inline ptrdiff_t EncodeUtf8Block(const char16* s, unsigned char* d, __m256i before, bool high_before,
                                 bool& high_last) {
    const __m256i v = LoadHoldingNul<V256>(s);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i special =
        _mm256_or_si256(_mm256_cmpeq_epi16(v, zero),
                        _mm256_cmpeq_epi16(_mm256_and_si256(v, Splat16(0xF800)), Splat16(0xD800)));
    if (_mm256_testz_si256(special, special) != 0) {  // (so no pair started before)
        high_last = false;
        // Units below 0x800 only (ASCII ones included): one or two bytes each.
        if (_mm256_testz_si256(v, Splat16(0xF800)) != 0)
            return static_cast<ptrdiff_t>(
                EncodeShortUnits(v, _mm256_cmpeq_epi16(_mm256_and_si256(v, Splat16(0xFF80)), zero), d));
        return static_cast<ptrdiff_t>(EncodeUnits<4, false>(v, before, d));
    }
    const Classes c = Classify(v);
    if (c.nul != 0 || !Paired(s, c, high_before, high_last)) return -1;
    return static_cast<ptrdiff_t>(EncodeUnits<4, true>(v, before, d));
}

Progress EncodeUtf8Blocks(const char16* s, unsigned char* d, size_t cap) {
    size_t i = 0, o = 0;
    for (;;) {
        // One character at a time to a 16-byte boundary, and for good once
        // the room no longer holds a block.
        while (!IsAligned(s + i, V128::kBytes) || cap - o < kEncodeRoom)
            if (!EncodeUtf8Character(s, i, d, o, cap)) return {i, o, s[i] == 0};
        if (!IsAligned(s + i, V256::kBytes)) {  // 8 units to a 32-byte boundary
            const __m128i v = LoadHoldingNul<V128>(s + i);
            if (!HasSpecial(v)) {
                o += EncodeUnits<2, false>(_mm256_zextsi128_si256(v), _mm256_setzero_si256(), d + o);
                i += 8;
                continue;
            }
        } else {
            // Blocks of 16 while they allow and the room holds them.
            __m256i before = _mm256_setzero_si256();
            bool high_before = false;
            for (;;) {
                bool high_last;
                const ptrdiff_t written = EncodeUtf8Block(s + i, d + o, before, high_before, high_last);
                if (written < 0) break;
                before = LoadHoldingNul<V256>(s + i);
                high_before = high_last;
                o += static_cast<size_t>(written);
                i += 16;
                if (cap - o < kEncodeRoom) break;
            }
            // Back to the high half of a pair the last block began.
            if (high_before) {
                --i;
                o -= 2;
            }
        }
        // The NUL or a lone surrogate among the next units: one character at
        // a time to past them.
        for (const size_t stop = i + 16; i < stop;)
            if (!EncodeUtf8Character(s, i, d, o, cap)) return {i, o, s[i] == 0};
    }
}

// Stores the code points of the 16 units v, whose surrogates are halves of
// pairs (Paired; the low half of the last unit is `after`), at d and returns
// how many: the high half's lane gives the code point's low 16 bits and high
// bits, the low half's lane gives nothing, and a shuffle packs the rest
// before they are widened. The last store may run 8 code points past the
// end; those are read first and put back.
inline size_t EncodeUtf32Pairs(__m256i v, char16 after, uint32_t* d) {
    const __m256i top = _mm256_and_si256(v, Splat16(0xFC00));
    const __m256i high = _mm256_cmpeq_epi16(top, Splat16(0xD800));
    const __m256i low = _mm256_cmpeq_epi16(top, Splat16(0xDC00));
    const __m256i w = _mm256_add_epi16(_mm256_and_si256(v, Splat16(0x3FF)), Splat16(0x40));
    const __m256i pair_low16 =
        _mm256_or_si256(_mm256_slli_epi16(w, 10), _mm256_and_si256(Next(v, after), Splat16(0x3FF)));
    const __m256i low16 = _mm256_blendv_epi8(v, pair_low16, high);
    const __m256i high16 = _mm256_and_si256(high, _mm256_srli_epi16(w, 6));
    // One bit per unit kept (all but low halves): bits 0-7 and 16-23.
    const uint32_t keep = ~Mask(_mm256_packs_epi16(low, low));
    const unsigned k0 = keep & 0xFF, k1 = keep >> 16 & 0xFF;
    const size_t total = size_t{kKeep.count[k0]} + kKeep.count[k1];
    const __m256i shuffle = Pair(kKeep.shuffle[k0], kKeep.shuffle[k1]);
    const __m256i lo = _mm256_shuffle_epi8(low16, shuffle), hi = _mm256_shuffle_epi8(high16, shuffle);
    const __m256i a = _mm256_unpacklo_epi16(lo, hi), b = _mm256_unpackhi_epi16(lo, hi);
    const __m256i past = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + total));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_permute2x128_si256(a, b, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + kKeep.count[k0]),
                        _mm256_permute2x128_si256(a, b, 0x31));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + total), past);
    return total;
}

// As EncodeUtf8Block, to UTF-32: a pair's code point comes with its high
// half, so a block that opens with the low half of a pair begun before
// gives nothing for it.
inline ptrdiff_t EncodeUtf32Block(const char16* s, uint32_t* d, bool high_before, bool& high_last) {
    const __m256i v = LoadHoldingNul<V256>(s);
    const Classes c = Classify(v);
    if ((c.nul | c.high | c.low) == 0) {
        high_last = false;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_cvtepu16_epi32(_mm256_castsi256_si128(v)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 8),
                            _mm256_cvtepu16_epi32(_mm256_extracti128_si256(v, 1)));
        return 16;
    }
    if (c.nul != 0 || !Paired(s, c, high_before, high_last)) return -1;
    return static_cast<ptrdiff_t>(EncodeUtf32Pairs(v, high_last ? s[16] : 0, d));
}

Progress EncodeUtf32Blocks(const char16* s, uint32_t* d, size_t cap) {
    size_t i = 0, o = 0;
    for (;;) {
        // The room for a block and the 8 code points past it that a store of
        // EncodeUtf32Pairs covers.
        while (!IsAligned(s + i, V128::kBytes) || cap - o < 16 + 8)
            if (!EncodeUtf32Character(s, i, d, o, cap)) return {i, o, s[i] == 0};
        if (!IsAligned(s + i, V256::kBytes)) {
            const __m128i v = LoadHoldingNul<V128>(s + i);
            if (!HasSpecial(v)) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + o), _mm256_cvtepu16_epi32(v));
                i += 8;
                o += 8;
                continue;
            }
        } else {
            bool high_before = false;
            for (;;) {
                bool high_last;
                const ptrdiff_t written = EncodeUtf32Block(s + i, d + o, high_before, high_last);
                if (written < 0) break;
                high_before = high_last;
                o += static_cast<size_t>(written);
                i += 16;
                if (cap - o < 16 + 8) break;
            }
            // Past the low half of a pair the last block gave.
            if (high_before) ++i;
        }
        for (const size_t stop = i + 16; i < stop;)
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
