// The AVX2 variants of the long-block loops, reached only through the
// dispatch tables in char16_wmem.cpp when the CPU has AVX2. This unit is
// built with -mavx2 and includes nothing that baseline code also compiles
// out of line.
#include "internal/wmem_kernels.h"

namespace char16_internal {
namespace avx2 {

const char16* FindUnit(const char16* block, char16 unit, size_t count) {
    return FindUnitLoop<V256>(block, unit, count);
}

int CompareUnits(const char16* a, const char16* b, size_t count) {
    return CompareUnitsLoop<V256>(a, b, count);
}

void FillUnits(char16* dest, char16 unit, size_t count) { FillUnitsLoop<V256>(dest, unit, count); }

}  // namespace avx2
}  // namespace char16_internal
