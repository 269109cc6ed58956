// Counted block functions. Blocks of up to 16 units are handled here: unit
// by unit up to 3, above that with two loads (or stores) of 8 or 16 bytes
// that overlap, so a short block costs no loop and no dispatch. Longer ones
// go to the widest vector loop the CPU runs (internal/wmem_kernels.h).
// Nothing is read or written outside [block, block + count).
#include <Char16/char16.h>

#include <emmintrin.h>

#include <cstring>

#include "internal/dispatch.h"
#include "internal/wmem.h"
#include "internal/wmem_kernels.h"

namespace char16_internal {
namespace {

constexpr size_t kShortBlock = 16;

const char16* FindUnitSse2(const char16* block, char16 unit, size_t count) {
    return FindUnitLoop<V128>(block, unit, count);
}
int CompareUnitsSse2(const char16* a, const char16* b, size_t count) {
    return CompareUnitsLoop<V128>(a, b, count);
}
void FillUnitsSse2(char16* dest, char16 unit, size_t count) { FillUnitsLoop<V128>(dest, unit, count); }

constexpr Dispatched<FindUnitFn> kFindUnit = {{FindUnitSse2, avx2::FindUnit}};
constexpr Dispatched<CompareUnitsFn> kCompareUnits = {{CompareUnitsSse2, avx2::CompareUnits}};
constexpr Dispatched<FillUnitsFn> kFillUnits = {{FillUnitsSse2, avx2::FillUnits}};

// A load of 8 bytes into the low end of a vector.
inline __m128i Load8(const char16* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

// Matches of `needle` in the `bits`/2 units loaded in v, two bits per unit.
inline uint32_t Matches(__m128i v, __m128i needle, uint32_t bits) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, needle))) & ((1u << bits) - 1);
}

// Blocks of up to kTinyBlock units are compared one by one, which costs less
// than a vector.
constexpr size_t kTinyBlock = 3;

// kTinyBlock < count <= kShortBlock: the first and the last stretch of the
// block, which overlap; the first match in either is the first in the block.
const char16* FindUnitShort(const char16* block, char16 unit, size_t count) {
    const __m128i needle = _mm_set1_epi16(static_cast<short>(unit));
    uint32_t m;
    if (count >= 8)
        m = Matches(V128::Load(block), needle, 16) | Matches(V128::Load(block + count - 8), needle, 16)
                                                         << 2 * (count - 8);
    else
        m = Matches(Load8(block), needle, 8) | Matches(Load8(block + count - 4), needle, 8)
                                                   << 2 * (count - 4);
    return m != 0 ? block + Ctz(m) / 2 : nullptr;
}

inline int Difference(const char16* a, const char16* b, size_t i) {
    return static_cast<int>(a[i]) - static_cast<int>(b[i]);
}

// The first differing unit among the 4 at a and b, or -1.
inline int FirstDifferent(const char16* a, const char16* b) {
    uint64_t x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    if (x == y) return -1;
    return static_cast<int>(static_cast<unsigned>(__builtin_ctzll(x ^ y)) / 16);
}

// kTinyBlock < count <= kShortBlock, as FindUnitShort.
int CompareUnitsShort(const char16* a, const char16* b, size_t count) {
    if (count >= 8) {
        uint32_t same = V128::Mask(V128::Equal(V128::Load(a), V128::Load(b)));
        if (same != V128::kAll) return Difference(a, b, Ctz(~same) / 2);
        const size_t tail = count - 8;
        same = V128::Mask(V128::Equal(V128::Load(a + tail), V128::Load(b + tail)));
        return same != V128::kAll ? Difference(a, b, tail + Ctz(~same) / 2) : 0;
    }
    int at = FirstDifferent(a, b);
    if (at >= 0) return Difference(a, b, static_cast<size_t>(at));
    const size_t tail = count - 4;
    at = FirstDifferent(a + tail, b + tail);
    return at >= 0 ? Difference(a, b, tail + static_cast<size_t>(at)) : 0;
}

void FillUnitsShort(char16* dest, char16 unit, size_t count) {
    if (count >= 8) {
        const __m128i v = _mm_set1_epi16(static_cast<short>(unit));
        V128::Store(dest, v);
        V128::Store(dest + count - 8, v);
    } else if (count >= 4) {
        const uint64_t w = unit * 0x0001000100010001u;
        std::memcpy(dest, &w, sizeof w);
        std::memcpy(dest + count - 4, &w, sizeof w);
    } else if (count >= 2) {
        const uint32_t w = unit * 0x00010001u;
        std::memcpy(dest, &w, sizeof w);
        std::memcpy(dest + count - 2, &w, sizeof w);
    } else if (count == 1) {
        dest[0] = unit;
    }
}

}  // namespace

char16* WMemCpy(char16* dest, const char16* src, size_t count) {
    if (count != 0) std::memcpy(dest, src, count * sizeof(char16));
    return dest;
}

char16* WMemMove(char16* dest, const char16* src, size_t count) {
    if (count != 0) std::memmove(dest, src, count * sizeof(char16));
    return dest;
}

// Stores units, not bytes: memset would only work for units like 0x4141.
char16* WMemSet(char16* dest, char16 unit, size_t count) {
    if (count <= kShortBlock)
        FillUnitsShort(dest, unit, count);
    else
        kFillUnits.Get()(dest, unit, count);
    return dest;
}

char16* WMemChr(const char16* block, char16 unit, size_t count) {
    if (count <= kTinyBlock) {
        for (size_t i = 0; i < count; ++i)
            if (block[i] == unit) return const_cast<char16*>(block + i);
        return nullptr;
    }
    const char16* found =
        count <= kShortBlock ? FindUnitShort(block, unit, count) : kFindUnit.Get()(block, unit, count);
    return const_cast<char16*>(found);
}

int WMemCmp(const char16* a, const char16* b, size_t count) {
    if (count <= kTinyBlock) {
        for (size_t i = 0; i < count; ++i)
            if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
        return 0;
    }
    return count <= kShortBlock ? CompareUnitsShort(a, b, count) : kCompareUnits.Get()(a, b, count);
}

}  // namespace char16_internal

extern "C" {

CHAR16_API char16* char16_wmemcpy(char16* dest, const char16* src, size_t count) {
    return char16_internal::WMemCpy(dest, src, count);
}
CHAR16_API char16* char16_wmemmove(char16* dest, const char16* src, size_t count) {
    return char16_internal::WMemMove(dest, src, count);
}
CHAR16_API char16* char16_wmemset(char16* dest, char16 unit, size_t count) {
    return char16_internal::WMemSet(dest, unit, count);
}
CHAR16_API char16* char16_wmemchr(const char16* block, char16 unit, size_t count) {
    return char16_internal::WMemChr(block, unit, count);
}
CHAR16_API int char16_wmemcmp(const char16* a, const char16* b, size_t count) {
    return char16_internal::WMemCmp(a, b, count);
}

}  // extern "C"
