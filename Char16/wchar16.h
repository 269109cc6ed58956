/**
 * @file wchar16.h
 * <Char16/wchar16.h>: the standard wide-character functions of code written
 * for a 16-bit wchar_t, bound to Char16. Valid C (C99 and later) and C++
 * (C++11 and later); the code must be compiled with -fshort-wchar, which
 * makes wchar_t 16 bits and L"..." literals UTF-16, as on the platform it
 * came from.
 *
 * Every name below has its ISO C signature and result contract on this host
 * (wcstol returns a 64-bit long, wcstombs counts bytes, swprintf returns -1
 * when the text does not fit, ...), while the wide printf and scanf names
 * keep Char16's format strings: %s and %c take 16-bit text, %d and %ld a
 * 32-bit int. The README's porting section lists every difference.
 *
 *   swprintf vswprintf fwprintf vfwprintf wprintf vwprintf swscanf vswscanf
 *   wcstod wcstof wcstold wcstol wcstoul wcstoll wcstoull wcstok wcspbrk
 *   wcsspn wcscspn wmemcpy wmemmove wmemset wmemchr wmemcmp wcslen wcsnlen
 *   wcscpy wcsncpy wcscat wcsncat wcscmp wcsncmp wcschr wcsrchr wcsstr
 *   wcsdup wcscpy_s wcsncpy_s wcscat_s wcsftime mbstowcs wcstombs mbtowc
 *   wctomb fgetwc fputws
 *
 * The C library's other functions of wide strings (wcscoll, wcscasecmp,
 * fgetws, fwscanf, wcsrtombs, ...) are not bound and take 32-bit text: a
 * port must not call them.
 *
 * The header includes <wchar.h>, <stdlib.h> and <stdio.h> itself. Include it
 * before them, and in C++ before any standard header (or compile with
 * -include Char16/wchar16.h): the C library gives a few names assembler
 * names of its own (swscanf and vswscanf; in C++ the const-correct wcschr,
 * wcsrchr, wcspbrk, wcsstr and wmemchr), which only a header that comes
 * first can keep from it. Included later, this header binds every other name
 * all the same and makes a use of those few a compile-time error that says
 * so; nothing is ever left to reach the C library's 32-bit functions.
 *
 * How the names are bound: each is declared with an assembler name of its
 * own (__char16_port_NAME) and defined here as a weak, hidden function over
 * Char16's exported functions. That works whether or not the C library has
 * declared the name already, at every optimisation level, and with
 * _FORTIFY_SOURCE: a definition replaces the C library's inline fortify
 * wrapper, so the call never goes back to the C library. Hidden and uniquely
 * named, the definitions never leave the program's own modules and never
 * take the place of the C library's functions for code compiled without this
 * header. No macro renames a name: members, types and std:: names that share
 * a standard name are untouched.
 */
#ifndef CHAR16_WCHAR16_H
#define CHAR16_WCHAR16_H

#if !defined(__WCHAR_MAX__) || __WCHAR_MAX__ != 0xFFFF
#error \
    "<Char16/wchar16.h> is for code built with -fshort-wchar (a 16-bit wchar_t); without it wchar_t is 32 bits and Char16's functions cannot take wchar_t text"
#else

#include <Char16/char16.h>

/* The names the C library labels: declared under other names when this
 * header comes first, so that the standard names stay free. */
#if !defined(_WCHAR_H)
#define CHAR16_PORT_LABELS_FREE 1
#define swscanf __char16_libc_swscanf
#define vswscanf __char16_libc_vswscanf
#ifdef __cplusplus
#define wcschr __char16_libc_wcschr
#define wcsrchr __char16_libc_wcsrchr
#define wcspbrk __char16_libc_wcspbrk
#define wcsstr __char16_libc_wcsstr
#define wmemchr __char16_libc_wmemchr
#endif
#include <wchar.h>
#undef swscanf
#undef vswscanf
#ifdef __cplusplus
#undef wcschr
#undef wcsrchr
#undef wcspbrk
#undef wcsstr
#undef wmemchr
#endif
#else
#define CHAR16_PORT_LABELS_FREE 0
#endif

#include <errno.h>
#include <limits.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

/* The C library's macro forms of names bound here (its fortify fallbacks). */
#undef swprintf
#undef fwprintf
#undef wprintf
#undef swscanf
#undef vswscanf

#if WCHAR_MAX != 0xFFFF
#error "<Char16/wchar16.h>: the C library's WCHAR_MAX is not 0xFFFF; build with -fshort-wchar"
#endif

#pragma GCC diagnostic push
/* The C library's declarations are repeated on purpose. */
#pragma GCC diagnostic ignored "-Wredundant-decls"
/* A name the C library has labelled cannot be renamed: never let that pass. */
#pragma GCC diagnostic error "-Wpragmas"

#define CHAR16_PORT_NAME(name) __asm__("__char16_port_" #name)
#define CHAR16_PORT_DEFINITION __attribute__((__weak__, __visibility__("hidden")))
#ifdef __cplusplus
#define CHAR16_PORT_NOTHROW __THROW /* as the C library declares them */
#define CHAR16_PORT_UNITS(p) reinterpret_cast<char16*>(p)
#define CHAR16_PORT_CUNITS(p) reinterpret_cast<const char16*>(p)
#define CHAR16_PORT_UNITS_OUT(p) reinterpret_cast<char16**>(p)
#define CHAR16_PORT_WIDE(p) reinterpret_cast<wchar_t*>(p)
#define CHAR16_PORT_CWIDE(p) reinterpret_cast<const wchar_t*>(p)
#define CHAR16_PORT_UNCONST(p) const_cast<wchar_t*>(p)
#else
#define CHAR16_PORT_NOTHROW
#define CHAR16_PORT_UNITS(p) ((char16*)(p))
#define CHAR16_PORT_CUNITS(p) ((const char16*)(p))
#define CHAR16_PORT_UNITS_OUT(p) ((char16**)(p))
#define CHAR16_PORT_WIDE(p) ((wchar_t*)(p))
#define CHAR16_PORT_CWIDE(p) ((const wchar_t*)(p))
#define CHAR16_PORT_UNCONST(p) ((wchar_t*)(p))
#endif
#if defined(__has_attribute)
#if __has_attribute(__unavailable__)
#define CHAR16_PORT_UNAVAILABLE(message) __attribute__((__unavailable__(message)))
#endif
#endif
#ifndef CHAR16_PORT_UNAVAILABLE
#define CHAR16_PORT_UNAVAILABLE(message) __attribute__((__error__(message)))
#endif
#ifdef __cplusplus
#define CHAR16_PORT_TOO_LATE(name)                                                                           \
    "<Char16/wchar16.h> came after <wchar.h> (which C++ standard headers include), so " name                 \
    " is still the C library's 32-bit function: include <Char16/wchar16.h> first, or compile with -include " \
    "Char16/wchar16.h"
#else
#define CHAR16_PORT_TOO_LATE(name)                                                                  \
    "<Char16/wchar16.h> came after <wchar.h>, so " name                                             \
    " is still the C library's 32-bit function: include <Char16/wchar16.h> first, or compile with " \
    "-include Char16/wchar16.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Formatted output and input ---------------------------------------------- */

extern int swprintf(wchar_t* s, size_t n, const wchar_t* format, ...) CHAR16_PORT_NOTHROW
    CHAR16_PORT_NAME(swprintf);
CHAR16_PORT_DEFINITION int swprintf(wchar_t* s, size_t n, const wchar_t* format, ...) CHAR16_PORT_NOTHROW {
    va_list args;
    int r;
    va_start(args, format);
    r = char16_vswprintf(CHAR16_PORT_UNITS(s), n, CHAR16_PORT_CUNITS(format), args);
    va_end(args);
    return r;
}

extern int vswprintf(wchar_t* s, size_t n, const wchar_t* format, va_list args) CHAR16_PORT_NOTHROW
    CHAR16_PORT_NAME(vswprintf);
CHAR16_PORT_DEFINITION int vswprintf(wchar_t* s, size_t n, const wchar_t* format,
                                     va_list args) CHAR16_PORT_NOTHROW {
    return char16_vswprintf(CHAR16_PORT_UNITS(s), n, CHAR16_PORT_CUNITS(format), args);
}

/** The whole text, however long: a text that does not fit Char16's 2048-unit
 * stream buffer is formatted on the heap. */
extern int vfwprintf(FILE* stream, const wchar_t* format, va_list args) CHAR16_PORT_NAME(vfwprintf);
CHAR16_PORT_DEFINITION int vfwprintf(FILE* stream, const wchar_t* format, va_list args) {
    va_list measure;
    size_t units;
    int r;
    va_copy(measure, args);
    units = char16_estimateformatsize(CHAR16_PORT_CUNITS(format), measure);
    va_end(measure);
    if (units <= 2048) return char16_vfwprintf(stream, CHAR16_PORT_CUNITS(format), args);
    {
        char16* text = (char16*)malloc(units * sizeof(char16));
        if (text == NULL) return -1;
        r = char16_vswprintf(text, units, CHAR16_PORT_CUNITS(format), args);
        if (r >= 0 && char16_fputws(text, stream) < 0) r = -1;
        free(text);
    }
    return r;
}

extern int fwprintf(FILE* stream, const wchar_t* format, ...) CHAR16_PORT_NAME(fwprintf);
CHAR16_PORT_DEFINITION int fwprintf(FILE* stream, const wchar_t* format, ...) {
    va_list args;
    int r;
    va_start(args, format);
    r = vfwprintf(stream, format, args);
    va_end(args);
    return r;
}

extern int vwprintf(const wchar_t* format, va_list args) CHAR16_PORT_NAME(vwprintf);
CHAR16_PORT_DEFINITION int vwprintf(const wchar_t* format, va_list args) {
    return vfwprintf(stdout, format, args);
}

extern int wprintf(const wchar_t* format, ...) CHAR16_PORT_NAME(wprintf);
CHAR16_PORT_DEFINITION int wprintf(const wchar_t* format, ...) {
    va_list args;
    int r;
    va_start(args, format);
    r = vfwprintf(stdout, format, args);
    va_end(args);
    return r;
}

#if CHAR16_PORT_LABELS_FREE
extern int swscanf(const wchar_t* s, const wchar_t* format, ...) CHAR16_PORT_NOTHROW
    CHAR16_PORT_NAME(swscanf);
CHAR16_PORT_DEFINITION int swscanf(const wchar_t* s, const wchar_t* format, ...) CHAR16_PORT_NOTHROW {
    va_list args;
    int r;
    va_start(args, format);
    r = char16_vswscanf(CHAR16_PORT_CUNITS(s), CHAR16_PORT_CUNITS(format), args);
    va_end(args);
    return r;
}

extern int vswscanf(const wchar_t* s, const wchar_t* format, va_list args) CHAR16_PORT_NOTHROW
    CHAR16_PORT_NAME(vswscanf);
CHAR16_PORT_DEFINITION int vswscanf(const wchar_t* s, const wchar_t* format,
                                    va_list args) CHAR16_PORT_NOTHROW {
    return char16_vswscanf(CHAR16_PORT_CUNITS(s), CHAR16_PORT_CUNITS(format), args);
}
#else
extern int swscanf(const wchar_t* s, const wchar_t* format, ...) CHAR16_PORT_NOTHROW
    CHAR16_PORT_UNAVAILABLE(CHAR16_PORT_TOO_LATE("swscanf"));
extern int vswscanf(const wchar_t* s, const wchar_t* format, va_list args) CHAR16_PORT_NOTHROW
    CHAR16_PORT_UNAVAILABLE(CHAR16_PORT_TOO_LATE("vswscanf"));
#endif

/* ---- Numbers ------------------------------------------------------------------ */

extern double wcstod(const wchar_t* nptr, wchar_t** endptr) CHAR16_PORT_NOTHROW CHAR16_PORT_NAME(wcstod);
CHAR16_PORT_DEFINITION double wcstod(const wchar_t* nptr, wchar_t** endptr) CHAR16_PORT_NOTHROW {
    return char16_wcstod(CHAR16_PORT_CUNITS(nptr), CHAR16_PORT_UNITS_OUT(endptr));
}

/** 64 bits through the reader-level parser, clamped as C clamps. */
extern long wcstol(const wchar_t* nptr, wchar_t** endptr, int base) CHAR16_PORT_NOTHROW
    CHAR16_PORT_NAME(wcstol);
CHAR16_PORT_DEFINITION long wcstol(const wchar_t* nptr, wchar_t** endptr, int base) CHAR16_PORT_NOTHROW {
    StringReadContext context;
    int32_t scanned, negative, overflow;
    uint64_t magnitude;
    context.next = CHAR16_PORT_CUNITS(nptr);
    context.at_end = 0;
    magnitude = __wcstoull(base, INT32_MAX, __wStringRead, &context, &scanned, &negative, &overflow);
    if (endptr != NULL) *endptr = CHAR16_PORT_UNCONST(nptr) + scanned;
    if (overflow || magnitude > (negative ? (uint64_t)LONG_MAX + 1 : (uint64_t)LONG_MAX)) {
        errno = ERANGE;
        return negative ? LONG_MIN : LONG_MAX;
    }
    if (!negative) return (long)magnitude;
    return magnitude == 0 ? 0 : -(long)(magnitude - 1) - 1;
}

extern unsigned long wcstoul(const wchar_t* nptr, wchar_t** endptr, int base) CHAR16_PORT_NOTHROW
    CHAR16_PORT_NAME(wcstoul);
CHAR16_PORT_DEFINITION unsigned long wcstoul(const wchar_t* nptr, wchar_t** endptr,
                                             int base) CHAR16_PORT_NOTHROW {
    StringReadContext context;
    int32_t scanned, negative, overflow;
    uint64_t magnitude;
    context.next = CHAR16_PORT_CUNITS(nptr);
    context.at_end = 0;
    magnitude = __wcstoull(base, INT32_MAX, __wStringRead, &context, &scanned, &negative, &overflow);
    if (endptr != NULL) *endptr = CHAR16_PORT_UNCONST(nptr) + scanned;
    if (overflow) {
        errno = ERANGE;
        return ULONG_MAX;
    }
    return negative ? 0 - magnitude : magnitude;
}

/** long long is long on this host; the C++ standard library's std::stoll,
 * std::stof and std::stold call these for wide strings. */
extern long long wcstoll(const wchar_t* nptr, wchar_t** endptr, int base) CHAR16_PORT_NOTHROW
    CHAR16_PORT_NAME(wcstoll);
CHAR16_PORT_DEFINITION long long wcstoll(const wchar_t* nptr, wchar_t** endptr,
                                         int base) CHAR16_PORT_NOTHROW {
    return wcstol(nptr, endptr, base);
}

extern unsigned long long wcstoull(const wchar_t* nptr, wchar_t** endptr, int base) CHAR16_PORT_NOTHROW
    CHAR16_PORT_NAME(wcstoull);
CHAR16_PORT_DEFINITION unsigned long long wcstoull(const wchar_t* nptr, wchar_t** endptr,
                                                   int base) CHAR16_PORT_NOTHROW {
    return wcstoul(nptr, endptr, base);
}

/** The double rounded to float; one that overflows to an infinity or
 * underflows to zero sets ERANGE, as C has it. */
extern float wcstof(const wchar_t* nptr, wchar_t** endptr) CHAR16_PORT_NOTHROW CHAR16_PORT_NAME(wcstof);
CHAR16_PORT_DEFINITION float wcstof(const wchar_t* nptr, wchar_t** endptr) CHAR16_PORT_NOTHROW {
    const double d = char16_wcstod(CHAR16_PORT_CUNITS(nptr), CHAR16_PORT_UNITS_OUT(endptr));
    const float f = (float)d;
    if (d - d == 0 && (f - f != 0 || (f == 0 && d != 0))) errno = ERANGE; /* finite to infinity, or to zero */
    return f;
}

extern long double wcstold(const wchar_t* nptr, wchar_t** endptr) CHAR16_PORT_NOTHROW
    CHAR16_PORT_NAME(wcstold);
CHAR16_PORT_DEFINITION long double wcstold(const wchar_t* nptr, wchar_t** endptr) CHAR16_PORT_NOTHROW {
    return char16_wcstod(CHAR16_PORT_CUNITS(nptr), CHAR16_PORT_UNITS_OUT(endptr));
}

/* ---- Tokens, spans, blocks ------------------------------------------------------ */

extern wchar_t* wcstok(wchar_t* s, const wchar_t* delimiters, wchar_t** saved) CHAR16_PORT_NOTHROW
    CHAR16_PORT_NAME(wcstok);
CHAR16_PORT_DEFINITION wchar_t* wcstok(wchar_t* s, const wchar_t* delimiters,
                                       wchar_t** saved) CHAR16_PORT_NOTHROW {
    return CHAR16_PORT_WIDE(
        char16_wcstok(CHAR16_PORT_UNITS(s), CHAR16_PORT_CUNITS(delimiters), CHAR16_PORT_UNITS_OUT(saved)));
}

extern size_t wcsspn(const wchar_t* s, const wchar_t* set) CHAR16_PORT_NOTHROW CHAR16_PORT_NAME(wcsspn);
CHAR16_PORT_DEFINITION size_t wcsspn(const wchar_t* s, const wchar_t* set) CHAR16_PORT_NOTHROW {
    return char16_wcsspn(CHAR16_PORT_CUNITS(s), CHAR16_PORT_CUNITS(set));
}

extern size_t wcscspn(const wchar_t* s, const wchar_t* set) CHAR16_PORT_NOTHROW CHAR16_PORT_NAME(wcscspn);
CHAR16_PORT_DEFINITION size_t wcscspn(const wchar_t* s, const wchar_t* set) CHAR16_PORT_NOTHROW {
    return char16_wcscspn(CHAR16_PORT_CUNITS(s), CHAR16_PORT_CUNITS(set));
}

extern wchar_t* wmemcpy(wchar_t* dest, const wchar_t* src, size_t n) CHAR16_PORT_NOTHROW
    CHAR16_PORT_NAME(wmemcpy);
CHAR16_PORT_DEFINITION wchar_t* wmemcpy(wchar_t* dest, const wchar_t* src, size_t n) CHAR16_PORT_NOTHROW {
    return CHAR16_PORT_WIDE(char16_wmemcpy(CHAR16_PORT_UNITS(dest), CHAR16_PORT_CUNITS(src), n));
}

extern wchar_t* wmemmove(wchar_t* dest, const wchar_t* src, size_t n) CHAR16_PORT_NOTHROW
    CHAR16_PORT_NAME(wmemmove);
CHAR16_PORT_DEFINITION wchar_t* wmemmove(wchar_t* dest, const wchar_t* src, size_t n) CHAR16_PORT_NOTHROW {
    return CHAR16_PORT_WIDE(char16_wmemmove(CHAR16_PORT_UNITS(dest), CHAR16_PORT_CUNITS(src), n));
}

extern wchar_t* wmemset(wchar_t* dest, wchar_t c, size_t n) CHAR16_PORT_NOTHROW CHAR16_PORT_NAME(wmemset);
CHAR16_PORT_DEFINITION wchar_t* wmemset(wchar_t* dest, wchar_t c, size_t n) CHAR16_PORT_NOTHROW {
    return CHAR16_PORT_WIDE(char16_wmemset(CHAR16_PORT_UNITS(dest), (char16)c, n));
}

extern int wmemcmp(const wchar_t* a, const wchar_t* b, size_t n) CHAR16_PORT_NOTHROW
    CHAR16_PORT_NAME(wmemcmp);
CHAR16_PORT_DEFINITION int wmemcmp(const wchar_t* a, const wchar_t* b, size_t n) CHAR16_PORT_NOTHROW {
    return char16_wmemcmp(CHAR16_PORT_CUNITS(a), CHAR16_PORT_CUNITS(b), n);
}

/* ---- Strings -------------------------------------------------------------------- */

extern size_t wcslen(const wchar_t* s) CHAR16_PORT_NOTHROW CHAR16_PORT_NAME(wcslen);
CHAR16_PORT_DEFINITION size_t wcslen(const wchar_t* s) CHAR16_PORT_NOTHROW {
    return char16_wcslen(CHAR16_PORT_CUNITS(s));
}

extern size_t wcsnlen(const wchar_t* s, size_t max) CHAR16_PORT_NOTHROW CHAR16_PORT_NAME(wcsnlen);
CHAR16_PORT_DEFINITION size_t wcsnlen(const wchar_t* s, size_t max) CHAR16_PORT_NOTHROW {
    return char16_wcsnlen(CHAR16_PORT_CUNITS(s), max);
}

extern wchar_t* wcscpy(wchar_t* dest, const wchar_t* src) CHAR16_PORT_NOTHROW CHAR16_PORT_NAME(wcscpy);
CHAR16_PORT_DEFINITION wchar_t* wcscpy(wchar_t* dest, const wchar_t* src) CHAR16_PORT_NOTHROW {
    return CHAR16_PORT_WIDE(char16_wcscpy(CHAR16_PORT_UNITS(dest), CHAR16_PORT_CUNITS(src)));
}

extern wchar_t* wcsncpy(wchar_t* dest, const wchar_t* src, size_t n) CHAR16_PORT_NOTHROW
    CHAR16_PORT_NAME(wcsncpy);
CHAR16_PORT_DEFINITION wchar_t* wcsncpy(wchar_t* dest, const wchar_t* src, size_t n) CHAR16_PORT_NOTHROW {
    return CHAR16_PORT_WIDE(char16_wcsncpy(CHAR16_PORT_UNITS(dest), CHAR16_PORT_CUNITS(src), n));
}

extern wchar_t* wcscat(wchar_t* dest, const wchar_t* src) CHAR16_PORT_NOTHROW CHAR16_PORT_NAME(wcscat);
CHAR16_PORT_DEFINITION wchar_t* wcscat(wchar_t* dest, const wchar_t* src) CHAR16_PORT_NOTHROW {
    return CHAR16_PORT_WIDE(char16_wcscat(CHAR16_PORT_UNITS(dest), CHAR16_PORT_CUNITS(src)));
}

extern wchar_t* wcsncat(wchar_t* dest, const wchar_t* src, size_t n) CHAR16_PORT_NOTHROW
    CHAR16_PORT_NAME(wcsncat);
CHAR16_PORT_DEFINITION wchar_t* wcsncat(wchar_t* dest, const wchar_t* src, size_t n) CHAR16_PORT_NOTHROW {
    return CHAR16_PORT_WIDE(char16_wcsncat(CHAR16_PORT_UNITS(dest), CHAR16_PORT_CUNITS(src), n));
}

extern int wcscmp(const wchar_t* a, const wchar_t* b) CHAR16_PORT_NOTHROW CHAR16_PORT_NAME(wcscmp);
CHAR16_PORT_DEFINITION int wcscmp(const wchar_t* a, const wchar_t* b) CHAR16_PORT_NOTHROW {
    return char16_wcscmp(CHAR16_PORT_CUNITS(a), CHAR16_PORT_CUNITS(b));
}

extern int wcsncmp(const wchar_t* a, const wchar_t* b, size_t n) CHAR16_PORT_NOTHROW
    CHAR16_PORT_NAME(wcsncmp);
CHAR16_PORT_DEFINITION int wcsncmp(const wchar_t* a, const wchar_t* b, size_t n) CHAR16_PORT_NOTHROW {
    return char16_wcsncmp(CHAR16_PORT_CUNITS(a), CHAR16_PORT_CUNITS(b), n);
}

/** malloc'd, as the C library's: release the copy with free. */
extern wchar_t* wcsdup(const wchar_t* s) CHAR16_PORT_NOTHROW CHAR16_PORT_NAME(wcsdup);
CHAR16_PORT_DEFINITION wchar_t* wcsdup(const wchar_t* s) CHAR16_PORT_NOTHROW {
    return CHAR16_PORT_WIDE(char16_wcsdup(CHAR16_PORT_CUNITS(s)));
}

/* The searches. C++ has const-correct pairs of them, below. */
#ifndef __cplusplus
extern wchar_t* wcschr(const wchar_t* s, wchar_t c) CHAR16_PORT_NAME(wcschr);
CHAR16_PORT_DEFINITION wchar_t* wcschr(const wchar_t* s, wchar_t c) {
    return CHAR16_PORT_WIDE(char16_wcschr(CHAR16_PORT_CUNITS(s), c));
}

extern wchar_t* wcsrchr(const wchar_t* s, wchar_t c) CHAR16_PORT_NAME(wcsrchr);
CHAR16_PORT_DEFINITION wchar_t* wcsrchr(const wchar_t* s, wchar_t c) {
    return CHAR16_PORT_WIDE(char16_wcsrchr(CHAR16_PORT_CUNITS(s), c));
}

extern wchar_t* wcspbrk(const wchar_t* s, const wchar_t* set) CHAR16_PORT_NAME(wcspbrk);
CHAR16_PORT_DEFINITION wchar_t* wcspbrk(const wchar_t* s, const wchar_t* set) {
    return CHAR16_PORT_WIDE(char16_wcspbrk(CHAR16_PORT_CUNITS(s), CHAR16_PORT_CUNITS(set)));
}

extern wchar_t* wcsstr(const wchar_t* haystack, const wchar_t* needle) CHAR16_PORT_NAME(wcsstr);
CHAR16_PORT_DEFINITION wchar_t* wcsstr(const wchar_t* haystack, const wchar_t* needle) {
    return CHAR16_PORT_WIDE(char16_wcsstr(CHAR16_PORT_CUNITS(haystack), CHAR16_PORT_CUNITS(needle)));
}

extern wchar_t* wmemchr(const wchar_t* s, wchar_t c, size_t n) CHAR16_PORT_NAME(wmemchr);
CHAR16_PORT_DEFINITION wchar_t* wmemchr(const wchar_t* s, wchar_t c, size_t n) {
    return CHAR16_PORT_WIDE(char16_wmemchr(CHAR16_PORT_CUNITS(s), c, n));
}
#endif

/* ---- Time, multibyte text, files ---------------------------------------------- */

/** maxsize counts the NUL; 0, with an empty string, when the text does not
 * fit. Char16 fills exactly maxsize - 1 units both when the text has that
 * length and when it is cut there; only then is it formatted once more, into
 * a scratch buffer one unit larger, to tell the two apart. */
extern size_t wcsftime(wchar_t* s, size_t maxsize, const wchar_t* format,
                       const struct tm* t) CHAR16_PORT_NOTHROW CHAR16_PORT_NAME(wcsftime);
CHAR16_PORT_DEFINITION size_t wcsftime(wchar_t* s, size_t maxsize, const wchar_t* format,
                                       const struct tm* t) CHAR16_PORT_NOTHROW {
    size_t n, whole;
    char16* scratch;
    if (maxsize == 0) return 0;
    n = char16_wcsftime(CHAR16_PORT_UNITS(s), maxsize - 1, CHAR16_PORT_CUNITS(format), t);
    if (n < maxsize - 1) return n;
    scratch = maxsize < SIZE_MAX / sizeof(char16) ? (char16*)malloc((maxsize + 1) * sizeof(char16)) : NULL;
    whole = scratch != NULL ? char16_wcsftime(scratch, maxsize, CHAR16_PORT_CUNITS(format), t) : maxsize;
    free(scratch);
    if (whole < maxsize) return n;
    s[0] = 0;
    return 0;
}

extern size_t mbstowcs(wchar_t* dest, const char* src, size_t n) CHAR16_PORT_NOTHROW
    CHAR16_PORT_NAME(mbstowcs);
CHAR16_PORT_DEFINITION size_t mbstowcs(wchar_t* dest, const char* src, size_t n) CHAR16_PORT_NOTHROW {
    return __char16_mbstowcs(CHAR16_PORT_UNITS(dest), src, n);
}

extern size_t wcstombs(char* dest, const wchar_t* src, size_t n) CHAR16_PORT_NOTHROW
    CHAR16_PORT_NAME(wcstombs);
CHAR16_PORT_DEFINITION size_t wcstombs(char* dest, const wchar_t* src, size_t n) CHAR16_PORT_NOTHROW {
    return __char16_wcstombs(dest, CHAR16_PORT_CUNITS(src), n);
}

extern int mbtowc(wchar_t* dest, const char* src, size_t n) CHAR16_PORT_NOTHROW CHAR16_PORT_NAME(mbtowc);
CHAR16_PORT_DEFINITION int mbtowc(wchar_t* dest, const char* src, size_t n) CHAR16_PORT_NOTHROW {
    return __char16_mbtowc(CHAR16_PORT_UNITS(dest), src, n);
}

/** The character's bytes alone: the NUL char16_wctomb adds goes to scratch. */
extern int wctomb(char* s, wchar_t c) CHAR16_PORT_NOTHROW CHAR16_PORT_NAME(wctomb);
CHAR16_PORT_DEFINITION int wctomb(char* s, wchar_t c) CHAR16_PORT_NOTHROW {
    char bytes[8];
    int n, i;
    if (s == NULL) return 0; /* no shift state */
    if (c == 0) {
        s[0] = 0;
        return 1;
    }
    n = char16_wctomb(bytes, (char16)c);
    for (i = 0; i < n; ++i) s[i] = bytes[i];
    return n;
}

/** WEOF at the end of the stream or on an error; a unit 0xFFFF read from the
 * stream stays a unit. */
extern wint_t fgetwc(FILE* stream) CHAR16_PORT_NAME(fgetwc);
CHAR16_PORT_DEFINITION wint_t fgetwc(FILE* stream) {
    const char16 unit = char16_fgetwc(stream);
    if (unit == CHAR16_EOF && (feof(stream) || ferror(stream))) return WEOF;
    return unit;
}

extern int fputws(const wchar_t* s, FILE* stream) CHAR16_PORT_NAME(fputws);
CHAR16_PORT_DEFINITION int fputws(const wchar_t* s, FILE* stream) {
    return char16_fputws(CHAR16_PORT_CUNITS(s), stream);
}

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ---- The searches in C++: const-correct pairs ----------------------------------- */
#ifdef __cplusplus
#if CHAR16_PORT_LABELS_FREE
inline wchar_t* wcschr(wchar_t* s, wchar_t c) CHAR16_PORT_NOTHROW {
    return CHAR16_PORT_WIDE(char16_wcschr(CHAR16_PORT_CUNITS(s), c));
}
inline const wchar_t* wcschr(const wchar_t* s, wchar_t c) CHAR16_PORT_NOTHROW {
    return CHAR16_PORT_CWIDE(char16_wcschr(CHAR16_PORT_CUNITS(s), c));
}
inline wchar_t* wcsrchr(wchar_t* s, wchar_t c) CHAR16_PORT_NOTHROW {
    return CHAR16_PORT_WIDE(char16_wcsrchr(CHAR16_PORT_CUNITS(s), c));
}
inline const wchar_t* wcsrchr(const wchar_t* s, wchar_t c) CHAR16_PORT_NOTHROW {
    return CHAR16_PORT_CWIDE(char16_wcsrchr(CHAR16_PORT_CUNITS(s), c));
}
inline wchar_t* wcspbrk(wchar_t* s, const wchar_t* set) CHAR16_PORT_NOTHROW {
    return CHAR16_PORT_WIDE(char16_wcspbrk(CHAR16_PORT_CUNITS(s), CHAR16_PORT_CUNITS(set)));
}
inline const wchar_t* wcspbrk(const wchar_t* s, const wchar_t* set) CHAR16_PORT_NOTHROW {
    return CHAR16_PORT_CWIDE(char16_wcspbrk(CHAR16_PORT_CUNITS(s), CHAR16_PORT_CUNITS(set)));
}
inline wchar_t* wcsstr(wchar_t* haystack, const wchar_t* needle) CHAR16_PORT_NOTHROW {
    return CHAR16_PORT_WIDE(char16_wcsstr(CHAR16_PORT_CUNITS(haystack), CHAR16_PORT_CUNITS(needle)));
}
inline const wchar_t* wcsstr(const wchar_t* haystack, const wchar_t* needle) CHAR16_PORT_NOTHROW {
    return CHAR16_PORT_CWIDE(char16_wcsstr(CHAR16_PORT_CUNITS(haystack), CHAR16_PORT_CUNITS(needle)));
}
inline wchar_t* wmemchr(wchar_t* s, wchar_t c, size_t n) CHAR16_PORT_NOTHROW {
    return CHAR16_PORT_WIDE(char16_wmemchr(CHAR16_PORT_CUNITS(s), c, n));
}
inline const wchar_t* wmemchr(const wchar_t* s, wchar_t c, size_t n) CHAR16_PORT_NOTHROW {
    return CHAR16_PORT_CWIDE(char16_wmemchr(CHAR16_PORT_CUNITS(s), c, n));
}
#else
extern "C++" wchar_t* wcschr(wchar_t* s, wchar_t c) CHAR16_PORT_NOTHROW
    CHAR16_PORT_UNAVAILABLE(CHAR16_PORT_TOO_LATE("wcschr"));
extern "C++" const wchar_t* wcschr(const wchar_t* s, wchar_t c) CHAR16_PORT_NOTHROW
    CHAR16_PORT_UNAVAILABLE(CHAR16_PORT_TOO_LATE("wcschr"));
extern "C++" wchar_t* wcsrchr(wchar_t* s, wchar_t c) CHAR16_PORT_NOTHROW
    CHAR16_PORT_UNAVAILABLE(CHAR16_PORT_TOO_LATE("wcsrchr"));
extern "C++" const wchar_t* wcsrchr(const wchar_t* s, wchar_t c) CHAR16_PORT_NOTHROW
    CHAR16_PORT_UNAVAILABLE(CHAR16_PORT_TOO_LATE("wcsrchr"));
extern "C++" wchar_t* wcspbrk(wchar_t* s, const wchar_t* set) CHAR16_PORT_NOTHROW
    CHAR16_PORT_UNAVAILABLE(CHAR16_PORT_TOO_LATE("wcspbrk"));
extern "C++" const wchar_t* wcspbrk(const wchar_t* s, const wchar_t* set) CHAR16_PORT_NOTHROW
    CHAR16_PORT_UNAVAILABLE(CHAR16_PORT_TOO_LATE("wcspbrk"));
extern "C++" wchar_t* wcsstr(wchar_t* haystack, const wchar_t* needle) CHAR16_PORT_NOTHROW
    CHAR16_PORT_UNAVAILABLE(CHAR16_PORT_TOO_LATE("wcsstr"));
extern "C++" const wchar_t* wcsstr(const wchar_t* haystack, const wchar_t* needle) CHAR16_PORT_NOTHROW
    CHAR16_PORT_UNAVAILABLE(CHAR16_PORT_TOO_LATE("wcsstr"));
extern "C++" wchar_t* wmemchr(wchar_t* s, wchar_t c, size_t n) CHAR16_PORT_NOTHROW
    CHAR16_PORT_UNAVAILABLE(CHAR16_PORT_TOO_LATE("wmemchr"));
extern "C++" const wchar_t* wmemchr(const wchar_t* s, wchar_t c, size_t n) CHAR16_PORT_NOTHROW
    CHAR16_PORT_UNAVAILABLE(CHAR16_PORT_TOO_LATE("wmemchr"));
#endif
#endif

/* ---- Bounded copies (C11 Annex K) -----------------------------------------------
 * The C library has none; results are 0 or an errno code, as Char16's. C++
 * also gets the array forms of the platforms these come from, which take the
 * size from the array. */
#ifdef __cplusplus
inline int wcscpy_s(wchar_t* dest, size_t dest_size, const wchar_t* src) noexcept {
    return char16_wcscpy_s(CHAR16_PORT_UNITS(dest), dest_size, CHAR16_PORT_CUNITS(src));
}
inline int wcsncpy_s(wchar_t* dest, size_t dest_size, const wchar_t* src, size_t count) noexcept {
    return char16_wcsncpy_s(CHAR16_PORT_UNITS(dest), dest_size, CHAR16_PORT_CUNITS(src), count);
}
inline int wcscat_s(wchar_t* dest, size_t dest_size, const wchar_t* src) noexcept {
    return char16_wcscat_s(CHAR16_PORT_UNITS(dest), dest_size, CHAR16_PORT_CUNITS(src));
}
template <size_t N>
inline int wcscpy_s(wchar_t (&dest)[N], const wchar_t* src) noexcept {
    return wcscpy_s(dest, N, src);
}
template <size_t N>
inline int wcsncpy_s(wchar_t (&dest)[N], const wchar_t* src, size_t count) noexcept {
    return wcsncpy_s(dest, N, src, count);
}
template <size_t N>
inline int wcscat_s(wchar_t (&dest)[N], const wchar_t* src) noexcept {
    return wcscat_s(dest, N, src);
}
#else
static inline int wcscpy_s(wchar_t* dest, size_t dest_size, const wchar_t* src) {
    return char16_wcscpy_s(dest, dest_size, src);
}
static inline int wcsncpy_s(wchar_t* dest, size_t dest_size, const wchar_t* src, size_t count) {
    return char16_wcsncpy_s(dest, dest_size, src, count);
}
static inline int wcscat_s(wchar_t* dest, size_t dest_size, const wchar_t* src) {
    return char16_wcscat_s(dest, dest_size, src);
}
#endif

#undef CHAR16_PORT_NAME
#undef CHAR16_PORT_DEFINITION
#undef CHAR16_PORT_NOTHROW
#undef CHAR16_PORT_UNITS
#undef CHAR16_PORT_CUNITS
#undef CHAR16_PORT_UNITS_OUT
#undef CHAR16_PORT_WIDE
#undef CHAR16_PORT_CWIDE
#undef CHAR16_PORT_UNCONST
#undef CHAR16_PORT_UNAVAILABLE
#undef CHAR16_PORT_TOO_LATE
#undef CHAR16_PORT_LABELS_FREE

#pragma GCC diagnostic pop

#endif /* a 16-bit wchar_t */
#endif /* CHAR16_WCHAR16_H */
