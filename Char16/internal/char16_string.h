// The string family as the library itself calls it: hidden twins of the
// exported char16_wcs* functions, whose exported names are doors to these;
// and small inline routines of the output engine, which go unit by unit so
// its scanning loops stay in registers (they stop at the NUL: the units
// after it belong to the caller and may not be ours to read).
#ifndef CHAR16_INTERNAL_CHAR16_STRING_H
#define CHAR16_INTERNAL_CHAR16_STRING_H

#include <Char16/char16.h>

#include <cstddef>

#include "internal/unit_length.h"

namespace char16_internal {

size_t WcsLen(const char16* s);
size_t WcsNLen(const char16* s, size_t max);
char16* WcsCpy(char16* dest, const char16* src);
char16* WcsNCpy(char16* dest, const char16* src, size_t count);
char16* WcsCat(char16* dest, const char16* src);
char16* WcsNCat(char16* dest, const char16* src, size_t count);
int WcsCmp(const char16* a, const char16* b);
int WcsNCmp(const char16* a, const char16* b, size_t count);
char16* WcsChr(const char16* s, char16 unit);
char16* WcsRChr(const char16* s, char16 unit);
char16* WcsStr(const char16* haystack, const char16* needle);
char16* WcsDup(const char16* s);  // malloc'd
int WcsCpyS(char16* dest, size_t dest_size, const char16* src);
int WcsNCpyS(char16* dest, size_t dest_size, const char16* src, size_t count);
int WcsCatS(char16* dest, size_t dest_size, const char16* src);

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
