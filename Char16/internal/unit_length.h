// The length of a NUL-terminated 16-bit string.
#ifndef CHAR16_INTERNAL_UNIT_LENGTH_H
#define CHAR16_INTERNAL_UNIT_LENGTH_H

#include <Char16/char16.h>

#include <cstddef>

namespace char16_internal {

// Unit by unit on purpose: a block-wise scan would read the units after the
// NUL, which belong to the caller and may not be ours to read.
inline size_t UnitLength(const char16* s) {
    size_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

}  // namespace char16_internal

#endif  // CHAR16_INTERNAL_UNIT_LENGTH_H
