// The AVX2 variants of the string family's scans (spans, and the C string
// family), reached only through the dispatch tables in char16_string.cpp
// when the CPU has AVX2. Built with -mavx2; includes nothing that baseline
// code also compiles out of line.
#include "internal/scan_kernels.h"
#include "internal/wcs_kernels.h"

namespace char16_internal {
namespace avx2 {

const char16* SpanEnd(const char16* s, const char16* set, size_t length, bool member) {
    return SpanEndLoop<V256>(s, set, length, member);
}

size_t StringLength(const char16* s) { return StringLengthOf<V256>(s); }

const char16* FindInString(const char16* s, char16 unit) { return FindInStringOf<V256>(s, unit); }

const char16* FindLastInString(const char16* s, char16 unit) { return FindLastInStringOf<V256>(s, unit); }

size_t LengthWithin(const char16* s, size_t max) { return LengthWithinOf<V256>(s, max); }

int CompareStrings(const char16* a, const char16* b, size_t count) {
    return count == kUnbounded ? CompareStringsOf<V256, false>(a, b, count)
                               : CompareStringsOf<V256, true>(a, b, count);
}

const char16* FindPair(const char16* from, const char16* last, char16 first, char16 final, size_t gap) {
    return FindPairOf<V256>(from, last, first, final, gap);
}

}  // namespace avx2
}  // namespace char16_internal
