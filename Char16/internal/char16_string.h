// Small string routines of the output engine, inline so its scanning loops
// stay in registers. All of them go unit by unit and stop at the NUL: the
// units after it belong to the caller and may not be ours to read.
#ifndef CHAR16_INTERNAL_CHAR16_STRING_H
#define CHAR16_INTERNAL_CHAR16_STRING_H

#include <Char16/char16.h>

#include <cstddef>

#include "internal/unit_length.h"

namespace char16_internal {

// The first unit of s equal to `unit`, or s's NUL.
inline const char16* FindUnitOrEnd(const char16* s, char16 unit) {
    // A unit above `unit` is neither it nor the NUL: one compare for most
    // text when `unit` is small, as "%" is.
    for (;; ++s) {
        const char16 c = *s;
        if (c > unit) continue;
        if (c == unit || c == 0) return s;
    }
}

// The units of s before its first NUL, but at most `max`: no unit past the
// NUL or past the first `max` is read.
inline size_t BoundedLength(const char16* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n] != 0) ++n;
    return n;
}

}  // namespace char16_internal

#endif  // CHAR16_INTERNAL_CHAR16_STRING_H
