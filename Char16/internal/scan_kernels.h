// Scans of NUL-terminated strings, written once over a vector width and
// compiled per instruction set (the SSE2 ones in char16_string.cpp, the AVX2
// ones in char16_string_avx2.cpp).
//
// The length of such a string is not known, so a scan reads it the way the C
// library's string functions do: unit by unit up to a 16-byte boundary, then
// (for 32-byte vectors) one 16-byte block up to a 32-byte boundary, then
// whole aligned vectors. No load starts before the string, and a load covers
// units past the NUL only inside the aligned vector that holds the NUL, which
// never crosses into another page.
#ifndef CHAR16_INTERNAL_SCAN_KERNELS_H
#define CHAR16_INTERNAL_SCAN_KERNELS_H

#include <Char16/char16.h>

#include "internal/vector.h"

namespace char16_internal {

// Sets of up to this many units are matched with one vector compare per
// unit; longer ones go into a bitmap.
inline constexpr size_t kVectorSetMax = 16;

// The first unit of s, or its NUL, whose membership in the `length` units of
// `set` (none of them the NUL) equals `member`.
using SpanEndFn = const char16* (*)(const char16* s, const char16* set, size_t length, bool member);

namespace avx2 {
const char16* SpanEnd(const char16* s, const char16* set, size_t length, bool member);
}  // namespace avx2

namespace {

// The first unit of s at which a scan ends. `narrow` and `wide` say where:
// At(unit) for one unit, In(vector) as a mask with two bits per unit for 16
// and V::kBytes bytes. A scan always ends at the NUL.
template <class V, class Narrow, class Wide>
const char16* ScanString(const char16* s, const Narrow& narrow, const Wide& wide) {
    // A string that is not even on a unit boundary is read unit by unit.
    while (!IsAligned(s, V128::kBytes)) {
        if (narrow.At(*s)) return s;
        ++s;
    }
    uint32_t m;
    if (V::kBytes > V128::kBytes && !IsAligned(s, V::kBytes)) {  // 16 bytes to a 32-byte boundary
        if ((m = narrow.In(LoadHoldingNul<V128>(s))) != 0) return s + Ctz(m) / 2;
        s += V128::kUnits;
    }
    for (;; s += V::kUnits)
        if ((m = wide.In(LoadHoldingNul<V>(s))) != 0) return s + Ctz(m) / 2;
}

// Where a span ends: at the first member (kMember) or non-member of K set
// units, or of the `length` given when K is kAnyLength. The NUL is never a
// member, so a span of members ends there by itself.
inline constexpr size_t kAnyLength = kVectorSetMax + 1;

template <class V, size_t K, bool kMember>
class SpanStop {
public:
    SpanStop(const char16* set, size_t length) : set_(set), length_(K == kAnyLength ? length : K) {
        for (size_t i = 0; i < Length(); ++i) units_[i] = V::Splat(set[i]);
    }

    bool At(char16 unit) const {
        if (kMember && unit == 0) return true;
        bool found = false;
        for (size_t i = 0; i < Length(); ++i) found |= set_[i] == unit;
        return found == kMember;
    }

    uint32_t In(typename V::Reg v) const {
        typename V::Reg members = kMember ? V::Equal(v, V::Zero()) : V::Zero();
        for (size_t i = 0; i < Length(); ++i) members = V::Or(members, V::Equal(v, units_[i]));
        const uint32_t m = V::Mask(members);
        return kMember ? m : ~m & V::kAll;
    }

private:
    size_t Length() const { return K == kAnyLength ? length_ : K; }

    const char16* set_;
    size_t length_;
    typename V::Reg units_[K == kAnyLength ? kVectorSetMax : K + (K == 0)];
};

template <class V, size_t K, bool kMember>
const char16* SpanEndOf(const char16* s, const char16* set, size_t length) {
    const SpanStop<V128, K, kMember> narrow(set, length);
    if constexpr (V::kBytes == V128::kBytes) {
        return ScanString<V>(s, narrow, narrow);
    } else {
        return ScanString<V>(s, narrow, SpanStop<V, K, kMember>(set, length));
    }
}

template <class V, size_t K>
const char16* SpanEndOf(const char16* s, const char16* set, size_t length, bool member) {
    return member ? SpanEndOf<V, K, true>(s, set, length) : SpanEndOf<V, K, false>(s, set, length);
}

// length <= kVectorSetMax. Sets of up to 4 units, the common ones, have their
// compares unrolled.
template <class V>
const char16* SpanEndLoop(const char16* s, const char16* set, size_t length, bool member) {
    switch (length) {
        case 0:
            return member ? SpanEndOf<V, 0>(s, set, 0, true) : s;
        case 1:
            return SpanEndOf<V, 1>(s, set, 1, member);
        case 2:
            return SpanEndOf<V, 2>(s, set, 2, member);
        case 3:
            return SpanEndOf<V, 3>(s, set, 3, member);
        case 4:
            return SpanEndOf<V, 4>(s, set, 4, member);
        default:
            return SpanEndOf<V, kAnyLength>(s, set, length, member);
    }
}

}  // namespace
}  // namespace char16_internal

#endif  // CHAR16_INTERNAL_SCAN_KERNELS_H
