// The C string family's scans, written once over a vector width and compiled
// per instruction set (the SSE2 ones in char16_string.cpp, the AVX2 ones in
// char16_string_avx2.cpp).
//
// A NUL-terminated string is read in aligned vectors, from the one that holds
// its first unit (the units before the string in it are masked off) to the
// one that holds its NUL, and a vector only once the one before it has shown
// no NUL: no load crosses into another page and none goes past the NUL's
// vector. A comparison reads its second string, which may sit at another
// offset, unaligned, but only after the aligned vector under that load's
// first unit has shown no NUL from there on, so that load ends inside the
// vector holding the NUL at the latest. Text whose address is odd (no real
// char16 array) is read unit by unit.
#ifndef CHAR16_INTERNAL_WCS_KERNELS_H
#define CHAR16_INTERNAL_WCS_KERNELS_H

#include <Char16/char16.h>

#include "internal/vector.h"

namespace char16_internal {

// The variants the dispatch tables name.
using StringLengthFn = size_t (*)(const char16* s);
using FindInStringFn = const char16* (*)(const char16* s, char16 unit);      // first `unit` (not 0), or null
using FindLastInStringFn = const char16* (*)(const char16* s, char16 unit);  // last `unit` (not 0), or null
using LengthWithinFn = size_t (*)(const char16* s, size_t max);
using CompareStringsFn = int (*)(const char16* a, const char16* b, size_t count);
// The first p in [from, last] with p[0] == first and p[gap] == final, or
// null; every unit from `from` to last + gap is readable.
using FindPairFn = const char16* (*)(const char16* from, const char16* last, char16 first, char16 final,
                                     size_t gap);

namespace avx2 {
size_t StringLength(const char16* s);
const char16* FindInString(const char16* s, char16 unit);
const char16* FindLastInString(const char16* s, char16 unit);
size_t LengthWithin(const char16* s, size_t max);
int CompareStrings(const char16* a, const char16* b, size_t count);
const char16* FindPair(const char16* from, const char16* last, char16 first, char16 final, size_t gap);
}  // namespace avx2

namespace {

// The unaligned vector at p, which may hold units past a NUL (see above).
template <class V>
CHAR16_READS_PAST_NUL inline typename V::Reg LoadUnalignedHoldingNul(const void* p) {
    return V::Load(p);
}

inline bool IsOdd(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 1) != 0; }

// The aligned vector that holds p, and p's byte offset in it.
template <class V>
inline const char16* VectorHolding(const char16* p) {
    return reinterpret_cast<const char16*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t{V::kBytes - 1});
}
template <class V>
inline unsigned OffsetInVector(const char16* p) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p) & (V::kBytes - 1));
}

// Two bits per unit of the aligned vector at p: its NULs.
template <class V>
inline uint32_t Nuls(const char16* p) {
    return V::Mask(V::Equal(LoadHoldingNul<V>(p), V::Zero()));
}

// The index of the first unit a mask flags.
inline size_t FirstUnit(uint32_t mask) { return Ctz(mask) / 2; }

// Whether a compare result flags no unit: AVX2 tests the register itself,
// a cheaper test than moving its mask out, which SSE2 must do.
inline bool NoneSet(__m128i v) { return _mm_movemask_epi8(v) == 0; }
#if defined(__AVX2__)
inline bool NoneSet(__m256i v) { return _mm256_testz_si256(v, v) != 0; }
#endif

// Flags the units that are zero in x or in y: AVX2 has an unsigned minimum.
inline __m128i ZeroInEither(__m128i x, __m128i y) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_or_si128(_mm_cmpeq_epi16(x, zero), _mm_cmpeq_epi16(y, zero));
}
#if defined(__AVX2__)
inline __m256i ZeroInEither(__m256i x, __m256i y) {
    return _mm256_cmpeq_epi16(_mm256_min_epu16(x, y), _mm256_setzero_si256());
}
#endif

// The first unit from s at which `stops(p)`, the compare result for the
// aligned vector at p, flags a unit (it must flag the NUL). One vector a
// step: each is read only after the one before it has shown no NUL.
template <class V, class Stops>
inline const char16* Scan(const char16* s, const Stops& stops) {
    constexpr size_t kW = V::kUnits;
    const char16* p = VectorHolding<V>(s);
    const uint32_t m = V::Mask(stops(p)) >> OffsetInVector<V>(s);
    if (m != 0) return s + FirstUnit(m);
    for (p += kW;; p += kW) {
        const typename V::Reg v = stops(p);
        if (!NoneSet(v)) return p + FirstUnit(V::Mask(v));
    }
}

// The length, not the NUL's address: the door then jumps straight here.
template <class V>
size_t StringLengthOf(const char16* s) {
    const char16* end = s;
    if (IsOdd(s)) {
        while (*end != 0) ++end;
    } else {
        end = Scan<V>(s, [](const char16* p) { return V::Equal(LoadHoldingNul<V>(p), V::Zero()); });
    }
    return static_cast<size_t>(end - s);
}

template <class V>
const char16* FindInStringOf(const char16* s, char16 unit) {
    if (IsOdd(s)) {
        while (*s != unit && *s != 0) ++s;
    } else {
        const typename V::Reg u = V::Splat(unit);
        s = Scan<V>(s, [u](const char16* p) {
            const typename V::Reg v = LoadHoldingNul<V>(p);
            return V::Or(V::Equal(v, V::Zero()), V::Equal(v, u));
        });
    }
    return *s == unit ? s : nullptr;
}

template <class V>
const char16* FindLastInStringOf(const char16* s, char16 unit) {
    const char16* last = nullptr;
    if (IsOdd(s)) {
        for (; *s != 0; ++s)
            if (*s == unit) last = s;
        return last;
    }
    constexpr size_t kW = V::kUnits;
    const typename V::Reg u = V::Splat(unit);
    const char16* p = VectorHolding<V>(s);
    const char16* base = s;  // the unit of bit 0
    unsigned shift = OffsetInVector<V>(s);
    for (;; p += kW, base = p, shift = 0) {
        const typename V::Reg v = LoadHoldingNul<V>(p);
        const typename V::Reg nuls = V::Equal(v, V::Zero()), found = V::Equal(v, u);
        if (NoneSet(V::Or(nuls, found))) continue;  // most vectors
        const uint32_t n = V::Mask(nuls) >> shift;
        uint32_t f = V::Mask(found) >> shift;
        if (n != 0) f &= n ^ (n - 1);  // the units before the NUL
        if (f != 0) last = base + (31 - static_cast<unsigned>(__builtin_clz(f))) / 2;
        if (n != 0) return last;
    }
}

template <class V>
size_t LengthWithinOf(const char16* s, size_t max) {
    if (max == 0) return 0;
    if (IsOdd(s)) {
        size_t n = 0;
        while (n < max && s[n] != 0) ++n;
        return n;
    }
    constexpr size_t kW = V::kUnits;
    const uintptr_t at = reinterpret_cast<uintptr_t>(s);
    const uintptr_t limit =
        max > (UINTPTR_MAX - at) / sizeof(char16) ? UINTPTR_MAX : at + max * sizeof(char16);
    const char16* p = VectorHolding<V>(s);
    uint32_t m = Nuls<V>(p) >> OffsetInVector<V>(s);
    size_t n = m != 0 ? FirstUnit(m) : SIZE_MAX;
    // Only vectors that start before s + max: each holds a unit the caller
    // lets us read.
    for (p += kW; n == SIZE_MAX && reinterpret_cast<uintptr_t>(p) < limit; p += kW) {
        const typename V::Reg nuls = V::Equal(LoadHoldingNul<V>(p), V::Zero());
        if (!NoneSet(nuls)) n = static_cast<size_t>(p - s) + FirstUnit(V::Mask(nuls));
    }
    return n < max ? n : max;
}

inline int UnitDifference(const char16* a, const char16* b) {
    return static_cast<int>(*a) - static_cast<int>(*b);
}

// At most `count` units of a and b, unit by unit.
inline int CompareUnitByUnit(const char16* a, const char16* b, size_t count) {
    for (; count != 0; --count, ++a, ++b)
        if (*a != *b || *a == 0) return UnitDifference(a, b);
    return 0;
}

// Zero where va and vb differ or va holds a NUL: va where they are equal.
template <class V>
inline typename V::Reg Kept(typename V::Reg va, typename V::Reg vb) {
    return V::And(va, V::Equal(va, vb));
}
template <class V>
inline typename V::Reg StopsIn(typename V::Reg va, typename V::Reg vb) {
    return V::Equal(Kept<V>(va, vb), V::Zero());
}
template <class V>
inline int DifferenceAt(const char16* a, const char16* b, typename V::Reg stops) {
    const size_t i = FirstUnit(V::Mask(stops));
    return UnitDifference(a + i, b + i);
}

// At most `count` units of a and b; wcscmp passes SIZE_MAX as kUnbounded,
// which drops the count from the loops.
inline constexpr size_t kUnbounded = SIZE_MAX;

template <class V, bool kBounded>
int CompareStringsOf(const char16* a, const char16* b, size_t count) {
    constexpr size_t kW = V::kUnits;
    // Unit by unit until a sits on a vector boundary (never, for an odd a).
    for (; !IsAligned(a, V::kBytes); --count, ++a, ++b) {
        if (kBounded && count == 0) return 0;
        if (*a != *b || *a == 0) return UnitDifference(a, b);
    }
    const unsigned offset = OffsetInVector<V>(b);
    if (offset == 0) {
        // Two vectors a step, each still read only after the one before.
        for (; !kBounded || count >= 2 * kW; count -= 2 * kW, a += 2 * kW, b += 2 * kW) {
            typename V::Reg stops = StopsIn<V>(LoadHoldingNul<V>(a), LoadHoldingNul<V>(b));
            if (!NoneSet(stops)) return DifferenceAt<V>(a, b, stops);
            stops = StopsIn<V>(LoadHoldingNul<V>(a + kW), LoadHoldingNul<V>(b + kW));
            if (!NoneSet(stops)) return DifferenceAt<V>(a + kW, b + kW, stops);
        }
        if (count >= kW) {
            const typename V::Reg stops = StopsIn<V>(LoadHoldingNul<V>(a), LoadHoldingNul<V>(b));
            if (!NoneSet(stops)) return DifferenceAt<V>(a, b, stops);
            count -= kW, a += kW, b += kW;
        }
    } else if ((offset & 1) == 0) {
        // The unaligned vector at b runs into the aligned one after b's:
        // read it only while b's units up to there hold no NUL. Each step
        // also looks for a NUL in the aligned vector that the next step's
        // load runs into, and one test tells both apart from the common case.
        const char16* next = VectorHolding<V>(b) + kW;
        if ((Nuls<V>(next - kW) >> offset) == 0) {
            // Whether the step at a + i is clear: no difference, no NUL in
            // a, and none in the vector the step after it runs into.
            const auto clear = [a, b, next](size_t i) {
                const typename V::Reg kept =
                    Kept<V>(LoadHoldingNul<V>(a + i), LoadUnalignedHoldingNul<V>(b + i));
                return NoneSet(ZeroInEither(kept, LoadHoldingNul<V>(next + i)));
            };
            size_t i = 0;
            if (kBounded) {
                while (count - i >= kW && clear(i)) i += kW;
            } else {
                while (clear(i) && clear(i + kW)) i += 2 * kW;
                if (clear(i)) i += kW;  // the second one stopped
            }
            a += i, b += i, count -= i;
            if (count >= kW) {
                const typename V::Reg stops =
                    V::Equal(Kept<V>(LoadHoldingNul<V>(a), LoadUnalignedHoldingNul<V>(b)), V::Zero());
                if (!NoneSet(stops)) return DifferenceAt<V>(a, b, stops);
                count -= kW, a += kW, b += kW;  // b ends within the next kW units
            }
        }
    }
    // The rest: fewer than kW units to compare, or b ends within kW units,
    // or b's address is odd.
    return CompareUnitByUnit(a, b, count);
}

template <class V>
const char16* FindPairOf(const char16* from, const char16* last, char16 first, char16 final, size_t gap) {
    constexpr size_t kW = V::kUnits;
    const typename V::Reg f = V::Splat(first), l = V::Splat(final);
    const char16* p = from;
    for (; last - p >= static_cast<ptrdiff_t>(kW) - 1; p += kW) {
        const uint32_t m = V::Mask(V::And(V::Equal(V::Load(p), f), V::Equal(V::Load(p + gap), l)));
        if (m != 0) return p + FirstUnit(m);
    }
    for (; p <= last; ++p)
        if (p[0] == first && p[gap] == final) return p;
    return nullptr;
}

}  // namespace
}  // namespace char16_internal

#endif  // CHAR16_INTERNAL_WCS_KERNELS_H
