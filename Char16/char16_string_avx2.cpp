// The AVX2 variant of the span scans, reached only through the dispatch table
// in char16_string.cpp when the CPU has AVX2. Built with -mavx2; includes
// nothing that baseline code also compiles out of line.
#include "internal/scan_kernels.h"

namespace char16_internal {
namespace avx2 {

const char16* SpanEnd(const char16* s, const char16* set, size_t length, bool member) {
    return SpanEndLoop<V256>(s, set, length, member);
}

}  // namespace avx2
}  // namespace char16_internal
