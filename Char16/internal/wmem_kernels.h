// The long-block loops of char16_wmemchr, char16_wmemcmp and char16_wmemset,
// written once over a vector width and compiled per instruction set (the
// SSE2 ones in char16_wmem.cpp, the AVX2 ones in char16_wmem_avx2.cpp). Each
// handles at least one vector's worth of units. Up to 4 vectors: the first
// half from the start and the second half ending exactly at the end, which
// may overlap. Longer: the first 4 vectors, 8 (then 4) aligned vectors per
// step, and the 4 that end at the end. No load or store leaves
// [block, block + count).
#ifndef CHAR16_INTERNAL_WMEM_KERNELS_H
#define CHAR16_INTERNAL_WMEM_KERNELS_H

#include <Char16/char16.h>

#include "internal/vector.h"

namespace char16_internal {

// The variants the dispatch tables name; each needs count >= its width.
using FindUnitFn = const char16* (*)(const char16* block, char16 unit, size_t count);
using CompareUnitsFn = int (*)(const char16* a, const char16* b, size_t count);
using FillUnitsFn = void (*)(char16* dest, char16 unit, size_t count);

namespace avx2 {
const char16* FindUnit(const char16* block, char16 unit, size_t count);
int CompareUnits(const char16* a, const char16* b, size_t count);
void FillUnits(char16* dest, char16 unit, size_t count);
}  // namespace avx2

namespace {

// Where the main loop starts once the first 4 vectors from p are done:
// p + 4 vectors rounded down to a multiple of 4 vectors, so that each step
// reads whole cache lines (p + 4 vectors when p is not on a unit boundary).
template <class V>
inline const char16* LoopStart(const char16* p) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p + 4 * V::kUnits);
    if ((a & 1) != 0) return p + 4 * V::kUnits;
    return reinterpret_cast<const char16*>(a & ~uintptr_t{4 * V::kBytes - 1});
}

// The first match among the units of `n` vectors at p, or null.
template <class V, int n>
inline const char16* FindIn(const char16* p, typename V::Reg needle) {
    constexpr size_t kW = V::kUnits;
    typename V::Reg e[n];
    for (int k = 0; k < n; ++k) e[k] = V::Equal(V::Load(p + k * kW), needle);
    typename V::Reg any = e[0];
    for (int k = 1; k < n; ++k) any = V::Or(any, e[k]);
    if (__builtin_expect(V::Mask(any) == 0, 1)) return nullptr;
    for (int k = 0;; ++k)
        if (const uint32_t m = V::Mask(e[k])) return p + k * kW + Ctz(m) / 2;
}

template <class V>
const char16* FindUnitLoop(const char16* block, char16 unit, size_t count) {
    constexpr size_t kW = V::kUnits;
    const typename V::Reg needle = V::Splat(unit);
    const char16* const end = block + count;
    const char16* found;
    // The last vectors overlap the first ones; those held no match.
    if (count <= 2 * kW) {
        if ((found = FindIn<V, 1>(block, needle)) != nullptr) return found;
        return FindIn<V, 1>(end - kW, needle);
    }
    if (count <= 4 * kW) {
        if ((found = FindIn<V, 2>(block, needle)) != nullptr) return found;
        return FindIn<V, 2>(end - 2 * kW, needle);
    }
    if ((found = FindIn<V, 4>(block, needle)) != nullptr) return found;
    const char16* p = LoopStart<V>(block);
    if (count >= 12 * kW) {
        for (const char16* const last = end - 8 * kW; p < last; p += 8 * kW)
            if ((found = FindIn<V, 8>(p, needle)) != nullptr) return found;
    }
    for (const char16* const last = end - 4 * kW; p < last; p += 4 * kW)
        if ((found = FindIn<V, 4>(p, needle)) != nullptr) return found;
    return FindIn<V, 4>(end - 4 * kW, needle);
}

// The index of the first unequal pair among `n` vectors of a and b from i,
// or -1.
template <class V, int n>
inline ptrdiff_t DifferenceIn(const char16* a, const char16* b, size_t i) {
    constexpr size_t kW = V::kUnits;
    typename V::Reg e[n];
    a += i;
    b += i;
    for (int k = 0; k < n; ++k) e[k] = V::Equal(V::Load(a + k * kW), V::Load(b + k * kW));
    typename V::Reg all = e[0];
    for (int k = 1; k < n; ++k) all = V::And(all, e[k]);
    if (__builtin_expect(V::Mask(all) == V::kAll, 1)) return -1;
    for (int k = 0;; ++k) {
        const uint32_t m = V::Mask(e[k]);
        if (m != V::kAll) return static_cast<ptrdiff_t>(i + k * kW + Ctz(~m) / 2);
    }
}

template <class V>
int CompareUnitsLoop(const char16* a, const char16* b, size_t count) {
    constexpr size_t kW = V::kUnits;
    ptrdiff_t at;
    if (count <= 2 * kW) {
        if ((at = DifferenceIn<V, 1>(a, b, 0)) < 0) at = DifferenceIn<V, 1>(a, b, count - kW);
    } else if (count <= 4 * kW) {
        if ((at = DifferenceIn<V, 2>(a, b, 0)) < 0) at = DifferenceIn<V, 2>(a, b, count - 2 * kW);
    } else if ((at = DifferenceIn<V, 4>(a, b, 0)) < 0) {
        // Aligned on a, the source that is read first.
        size_t i = static_cast<size_t>(LoopStart<V>(a) - a);
        if (count >= 12 * kW) {
            for (const size_t last = count - 8 * kW; i < last; i += 8 * kW)
                if ((at = DifferenceIn<V, 8>(a, b, i)) >= 0)
                    return static_cast<int>(a[at]) - static_cast<int>(b[at]);
        }
        const size_t last = count - 4 * kW;
        for (; i < last; i += 4 * kW)
            if ((at = DifferenceIn<V, 4>(a, b, i)) >= 0)
                return static_cast<int>(a[at]) - static_cast<int>(b[at]);
        at = DifferenceIn<V, 4>(a, b, last);
    }
    return at < 0 ? 0 : static_cast<int>(a[at]) - static_cast<int>(b[at]);
}

template <class V>
void FillUnitsLoop(char16* dest, char16 unit, size_t count) {
    constexpr size_t kW = V::kUnits;
    const typename V::Reg v = V::Splat(unit);
    char16* const end = dest + count;
    if (count <= 2 * kW) {
        V::Store(dest, v);
        V::Store(end - kW, v);
        return;
    }
    for (size_t k = 0; k < 4; ++k) V::Store(dest + (k * kW < count - kW ? k * kW : count - kW), v);
    if (count <= 4 * kW) return;
    char16* p = const_cast<char16*>(LoopStart<V>(dest));
    for (char16* const last = end - 4 * kW; p < last; p += 4 * kW)
        for (size_t k = 0; k < 4; ++k) V::Store(p + k * kW, v);
    for (size_t k = 0; k < 4; ++k) V::Store(end - (k + 1) * kW, v);
}

}  // namespace
}  // namespace char16_internal

#endif  // CHAR16_INTERNAL_WMEM_KERNELS_H
