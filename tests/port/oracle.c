/* Built without -fshort-wchar: these are the C library's functions, in the
 * same program as code that includes <Char16/wchar16.h>, which must not
 * take their place. */
#include "oracle.h"

#include <errno.h>
#include <stdlib.h>
#include <wchar.h>

/* Wraps the C library's wide functions so that callers with another wchar_t width can reach them
   through uint32_t buffers. The pointer casts are meaningful only while wchar_t is 4 bytes, which
   this assertion enforces at compile time. The wrappers hold no state of their own, but the
   multibyte ones follow the locale the program has set. */
_Static_assert(sizeof(wchar_t) == 4, "the oracles need the C library's own wchar_t");

/* The end pointer is turned into a count of units from the start, which compares across widths:
   "-17x" in base 10 gives -17 and an end of 3. */
long oracle_wcstol(const uint32_t* text, size_t* end, int base, int* error) {
    wchar_t* e;
    long v;
    /* Library functions do not reset errno on success, so a value left by an earlier call would
       otherwise be reported as this one's. */
    errno = 0;
    v = wcstol((const wchar_t*)text, &e, base);
    *error = errno;
    *end = (size_t)(e - (const wchar_t*)text);
    return v;
}

unsigned long oracle_wcstoul(const uint32_t* text, size_t* end, int base, int* error) {
    wchar_t* e;
    unsigned long v;
    errno = 0;
    v = wcstoul((const wchar_t*)text, &e, base);
    *error = errno;
    *end = (size_t)(e - (const wchar_t*)text);
    return v;
}

size_t oracle_wcstombs(char* dest, const uint32_t* src, size_t size, int* error) {
    size_t r;
    errno = 0;
    r = wcstombs(dest, (const wchar_t*)src, size);
    *error = errno;
    return r;
}

size_t oracle_mbstowcs(uint32_t* dest, const char* src, size_t count, int* error) {
    size_t r;
    errno = 0;
    r = mbstowcs((wchar_t*)dest, src, count);
    *error = errno;
    return r;
}

int oracle_mbtowc(uint32_t* dest, const char* src, size_t n) {
    /* A failed mbtowc stores no character, so the zero here is what the caller then finds in
       *dest. */
    wchar_t c = 0;
    int r;
    mbtowc(NULL, NULL, 0); /* an incomplete character is kept in the shift state */
    r = mbtowc(&c, src, n);
    *dest = (uint32_t)c;
    return r;
}

int oracle_wctomb(char* dest, uint32_t c) { return wctomb(dest, (wchar_t)c); }

/* The format is fixed because a wide literal in the caller would have 16-bit units. A result that
   does not fit in capacity with its terminator gives a negative return. */
int oracle_swprintf(uint32_t* buffer, size_t capacity, int d, unsigned x, double f) {
    return swprintf((wchar_t*)buffer, capacity, L"%d|%x|%.3f", d, x, f);
}

size_t oracle_wcsftime(uint32_t* buffer, size_t maxsize, const uint32_t* format, const struct tm* t) {
    return wcsftime((wchar_t*)buffer, maxsize, (const wchar_t*)format, t);
}
