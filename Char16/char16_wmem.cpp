// Counted block functions. The search and compare loops look at 8 units at a
// time with SSE2 (baseline on x86-64), loading only whole groups inside the
// block, then finish unit by unit; nothing is read past `count`.
#include <Char16/char16.h>

#include <cstring>

#include "internal/wmem.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace char16_internal {

char16* WMemCpy(char16* dest, const char16* src, size_t count) {
    if (count != 0) std::memcpy(dest, src, count * sizeof(char16));
    return dest;
}

char16* WMemMove(char16* dest, const char16* src, size_t count) {
    if (count != 0) std::memmove(dest, src, count * sizeof(char16));
    return dest;
}

char16* WMemSet(char16* dest, char16 unit, size_t count) {
    // Stores units, not bytes: memset would only work for units like 0x4141.
    for (size_t i = 0; i < count; ++i) dest[i] = unit;
    return dest;
}

char16* WMemChr(const char16* block, char16 unit, size_t count) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i needle = _mm_set1_epi16(static_cast<short>(unit));
    for (; i + 8 <= count; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, needle)));
        if (mask != 0) return const_cast<char16*>(block + i + (__builtin_ctz(mask) >> 1));
    }
#endif
    for (; i < count; ++i)
        if (block[i] == unit) return const_cast<char16*>(block + i);
    return nullptr;
}

int WMemCmp(const char16* a, const char16* b, size_t count) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= count; i += 8) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(va, vb)));
        if (same != 0xFFFF) {
            i += __builtin_ctz(~same) >> 1;
            return static_cast<int>(a[i]) - static_cast<int>(b[i]);
        }
    }
#endif
    for (; i < count; ++i)
        if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    return 0;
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
