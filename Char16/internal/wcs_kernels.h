// The C string family's scans, written once over a vector width and compiled
// per instruction set (the SSE2 ones in char16_string.cpp, the AVX2 ones in
// char16_string_avx2.cpp).
//
// A NUL-terminated string is read as the span scans read it (and the C
// library its own): unit by unit up to a 16-byte boundary, then (for 32-byte
// vectors) one aligned 16-byte block up to a 32-byte boundary, then aligned
// vectors, each only once the one before it has shown no NUL. Nothing before
// the string is read, and a load covers units past the NUL only inside the
// aligned vector that holds the NUL, which never crosses into another page.
// A comparison reads its second string, which may sit at another offset,
// with unaligned loads, each only after the aligned vector under its first
// unit has shown no NUL from there on, so that it ends inside the vector
// holding the NUL at the latest. A string whose address is odd (no real
// char16 array) never reaches a boundary and is read unit by unit.
#ifndef CHAR16_INTERNAL_WCS_KERNELS_H
#define CHAR16_INTERNAL_WCS_KERNELS_H

#include <Char16/char16.h>

#include <algorithm>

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

// p's byte offset in the aligned vector that holds it.
template <class V>
inline unsigned OffsetInVector(const char16* p) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p) & (V::kBytes - 1));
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

// What ends a scan: a unit (At) and, as a compare result with a unit flagged
// where the scan ends, the aligned vector of W at p (In). Both flag the NUL.
struct NulStop {
    bool At(char16 u) const { return u == 0; }
    template <class W>
    typename W::Reg In(const char16* p) const {
        return W::Equal(LoadHoldingNul<W>(p), W::Zero());
    }
};
struct UnitStop {
    char16 unit;
    bool At(char16 u) const { return u == 0 || u == unit; }
    template <class W>
    typename W::Reg In(const char16* p) const {
        const typename W::Reg v = LoadHoldingNul<W>(p);
        return W::Or(W::Equal(v, W::Zero()), W::Equal(v, W::Splat(unit)));
    }
};

// The first unit from s at which `stop` says the scan ends.
template <class V, class Stop>
inline const char16* Scan(const char16* s, const Stop& stop) {
    if (!IsAligned(s, V128::kBytes)) {
        if ((reinterpret_cast<uintptr_t>(s) & 1) != 0) {  // never on a boundary
            while (!stop.At(*s)) ++s;
            return s;
        }
        for (const char16* const boundary = s + (V128::kBytes - OffsetInVector<V128>(s)) / sizeof(char16);
             s != boundary; ++s)
            if (stop.At(*s)) return s;
    }
    if (V::kBytes > V128::kBytes && !IsAligned(s, V::kBytes)) {
        const __m128i v = stop.template In<V128>(s);
        if (!NoneSet(v)) return s + FirstUnit(V128::Mask(v));
        s += V128::kUnits;
    }
    for (;; s += V::kUnits) {
        const typename V::Reg v = stop.template In<V>(s);
        if (!NoneSet(v)) return s + FirstUnit(V::Mask(v));
    }
}

// Whether [s, end) holds no NUL, end being on a 16-byte boundary and s even:
// read as Scan reads it.
inline bool NoNulBefore(const char16* s, const char16* end) {
    for (; !IsAligned(s, V128::kBytes); ++s)
        if (*s == 0) return false;
    for (; s != end; s += V128::kUnits)
        if (!NoneSet(V128::Equal(LoadHoldingNul<V128>(s), V128::Zero()))) return false;
    return true;
}

// The length, not the NUL's address: the door then jumps straight here.
template <class V>
size_t StringLengthOf(const char16* s) {
    return static_cast<size_t>(Scan<V>(s, NulStop()) - s);
}

template <class V>
const char16* FindInStringOf(const char16* s, char16 unit) {
    s = Scan<V>(s, UnitStop{unit});
    return *s == unit ? s : nullptr;
}

// The last `unit` in the W vector at p of flags `found`, up to the first NUL
// of `nuls`, or `last`; *ended when there was a NUL.
inline const char16* LastBeforeNul(const char16* p, uint32_t nuls, uint32_t found, const char16* last,
                                   bool* ended) {
    *ended = nuls != 0;
    if (nuls != 0) found &= nuls ^ (nuls - 1);  // the units before the NUL
    return found != 0 ? p + (31 - static_cast<unsigned>(__builtin_clz(found))) / 2 : last;
}

template <class V>
const char16* FindLastInStringOf(const char16* s, char16 unit) {
    const char16* last = nullptr;
    for (; !IsAligned(s, V128::kBytes); ++s) {
        if (*s == unit) last = s;
        if (*s == 0) return last;
    }
    bool ended;
    if (V::kBytes > V128::kBytes && !IsAligned(s, V::kBytes)) {
        const __m128i v = LoadHoldingNul<V128>(s);
        last = LastBeforeNul(s, V128::Mask(V128::Equal(v, V128::Zero())),
                             V128::Mask(V128::Equal(v, V128::Splat(unit))), last, &ended);
        if (ended) return last;
        s += V128::kUnits;
    }
    const typename V::Reg u = V::Splat(unit);
    for (;; s += V::kUnits) {
        const typename V::Reg v = LoadHoldingNul<V>(s);
        const typename V::Reg nuls = V::Equal(v, V::Zero()), found = V::Equal(v, u);
        if (NoneSet(V::Or(nuls, found))) continue;  // most vectors
        last = LastBeforeNul(s, V::Mask(nuls), V::Mask(found), last, &ended);
        if (ended) return last;
    }
}

// Only vectors that start before s + max are read: each holds a unit the
// caller lets us read, so a block of max units need not be terminated.
template <class V>
size_t LengthWithinOf(const char16* s, size_t max) {
    size_t n = 0;
    for (; n < max && !IsAligned(s + n, V128::kBytes); ++n)
        if (s[n] == 0) return n;
    if (V::kBytes > V128::kBytes && n < max && !IsAligned(s + n, V::kBytes)) {
        const __m128i v = V128::Equal(LoadHoldingNul<V128>(s + n), V128::Zero());
        if (!NoneSet(v)) return std::min(n + FirstUnit(V128::Mask(v)), max);
        n += V128::kUnits;
    }
    for (; n < max; n += V::kUnits) {
        const typename V::Reg v = V::Equal(LoadHoldingNul<V>(s + n), V::Zero());
        if (!NoneSet(v)) return std::min(n + FirstUnit(V::Mask(v)), max);
    }
    return max;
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
        // The aligned vector after b's, into which the first load runs: b's
        // units up to it hold no NUL (read as a scan reads them: nothing
        // before b).
        const char16* next = b + (V::kBytes - offset) / sizeof(char16);
        // Bounded, a step needs kW units to go, and those cover b's units up to
        // next: with fewer, they may lie past the count and are not read.
        if ((!kBounded || count >= kW) && NoNulBefore(b, next)) {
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
