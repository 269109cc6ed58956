/*
 * Char16: a runtime for 16-bit (UTF-16) wide-character strings on hosts whose
 * wchar_t is 32 bits. Valid C and C++.
 *
 * Every string is a NUL-terminated array of char16 code units. Counts,
 * lengths and capacities are in units unless a declaration says bytes.
 * Surrogate pairs are never paired up except by the encoding conversions.
 */
#ifndef CHAR16_CHAR16_H
#define CHAR16_CHAR16_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <time.h>

#if defined(CHAR16_BUILDING)
#define CHAR16_API __attribute__((visibility("default")))
#else
#define CHAR16_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned short char16;

/* End of input for readers, end of stream for the traits; a real U+FFFF in
 * input ends a number or a stream as the end of the input does. */
#define CHAR16_EOF ((char16)0xFFFF)

/* ---- Character model ------------------------------------------------------
 * Classification of the ASCII range only: entry i of __wctype_mapC holds the
 * class bits of unit i (the "C" locale's classes); units from 0x80 up have no
 * class and no case. Read them through <Char16/char16_ctype_inline.h>. */
CHAR16_API extern const unsigned short __wctype_mapC[128];
CHAR16_API extern const char16 __wupper_mapC[128];
CHAR16_API extern const char16 __wlower_mapC[128];

/* ---- Span, search, tokenizing ---------------------------------------------
 * Sets are matched on the full 16-bit value of each unit; the NUL ending a
 * set string is never a member. char16_wcstok keeps its position in *saved
 * and may be used from any thread; _char16_wcstok keeps one process-wide
 * position, as strtok does, and is for single-threaded use. */
CHAR16_API char16* char16_wcspbrk(const char16* str, const char16* set);
CHAR16_API size_t char16_wcsspn(const char16* str, const char16* set);
CHAR16_API size_t char16_wcscspn(const char16* str, const char16* set);
CHAR16_API char16* char16_wcstok(char16* str, const char16* delimiters, char16** saved);
CHAR16_API char16* _char16_wcstok(char16* str, const char16* delimiters);

/* ---- Memory blocks ---------------------------------------------------------
 * Counted blocks; a NUL unit is an ordinary unit. char16_wmemcmp returns the
 * difference of the first differing units taken as unsigned (-65535..65535). */
CHAR16_API char16* char16_wmemcpy(char16* dest, const char16* src, size_t count);
CHAR16_API char16* char16_wmemmove(char16* dest, const char16* src, size_t count);
CHAR16_API char16* char16_wmemset(char16* dest, char16 unit, size_t count);
CHAR16_API char16* char16_wmemchr(const char16* block, char16 unit, size_t count);
CHAR16_API int char16_wmemcmp(const char16* a, const char16* b, size_t count);

/* ---- Reader protocol and integer parsing ---------------------------------- */
/* A reader delivers units one at a time: ReadGet returns the next unit or
 * CHAR16_EOF at the end, ReadUnget gives back the unit delivered last (one
 * unit of push-back, CHAR16_EOF included), ReadTestEnd is nonzero when the
 * last ReadGet met the end and no ReadUnget followed. Other actions return 0.
 * A parser given max_width reads at most max_width + 1 units (the last one a
 * lookahead it gives back) and consumes at most max_width. */
enum { ReadGet = 0, ReadUnget = 1, ReadTestEnd = 2 };
typedef uint32_t (*ReadProc)(void* context, uint32_t unit, int32_t action);

/* The reader over a NUL-terminated string: set next to the string and at_end
 * to 0, then pass __wStringRead with a pointer to the record. */
typedef struct StringReadContext {
    const char16* next;
    int32_t at_end;
} StringReadContext;
CHAR16_API uint32_t __wStringRead(void* context, uint32_t unit, int32_t action);

/* Magnitude parsers: optional ASCII white space, an optional sign, digits of
 * base 2..36 (0: "0x" selects 16, a leading "0" selects 8, else 10). They
 * store the units consumed (0 when there is no number), whether a '-' was
 * seen and whether the magnitude overflowed, and return the magnitude modulo
 * 2^32 or 2^64 without applying the sign. Invalid bases and widths below 1
 * fail at once without reading. Only units up to 0x7F can be digits or space;
 * a unit 0xFFFF ends the number as the end of the input does. */
CHAR16_API uint32_t __wcstoul(int32_t base, int32_t max_width, ReadProc read_proc, void* read_context,
                              int32_t* chars_scanned, int32_t* negative, int32_t* overflow);
CHAR16_API uint64_t __wcstoull(int32_t base, int32_t max_width, ReadProc read_proc, void* read_context,
                               int32_t* chars_scanned, int32_t* negative, int32_t* overflow);

/* As wcstol/wcstoul with 32-bit results: out of range sets errno to ERANGE
 * and clamps (char16_wcstoul: 0xFFFFFFFF; a '-' negates modulo 2^32, so "-1"
 * is 0xFFFFFFFF without an error). No number or an invalid base: 0, *endptr =
 * str, errno untouched. errno is never set to anything but ERANGE, never
 * cleared. char16_wtol is char16_wcstol in base 10 without an end pointer. */
CHAR16_API int32_t char16_wcstol(const char16* str, char16** endptr, int32_t base);
CHAR16_API uint32_t char16_wcstoul(const char16* str, char16** endptr, int32_t base);
CHAR16_API int32_t char16_wtol(const char16* str);

/* ---- Decimal engine ------------------------------------------------------- */
/* A DecimalRecord carries a number between binary and decimal. Public form:
 * `length` (1 to 32) ASCII digits, most significant first, and the decimal
 * exponent of the last digit, so the value is (-1)^sign x digits x
 * 10^exponent (digits "125", exponent -3: 0.125). A first character 'I' is
 * an infinity and 'N' a NaN. Zero is a string of '0' digits. */
typedef struct DecimalRecord {
    uint8_t sign;
    int16_t exponent;
    uint8_t length;
    unsigned char digits[32];
} DecimalRecord;
/* `digit_count`: 1 to 32 gives exactly that many significant digits (rounded
 * half to even, or padded with zeros); above 32 means 32; 0 or less gives
 * every digit the engine has, as they come. `style` is not read. */
typedef struct DecimalForm {
    uint8_t style;
    int16_t digit_count;
} DecimalForm;
/* The decimal digits of x through the engine's 32-digit arithmetic: exact
 * whenever x's expansion is that short (0.5, 123.25, integers to 2^53);
 * otherwise the last one or two of 32 digits may differ from the correctly
 * rounded expansion, far below what 17 digits need. NaN payloads are not
 * kept. Never fails, never allocates. */
CHAR16_API void __num2dec(const DecimalForm* form, double x, DecimalRecord* result);
/* The double nearest to a public-form record (ties to the even significand),
 * at the engine's 32-digit precision. Length 0 or a first digit '0' is zero;
 * "I" an infinity; "N" a NaN, quiet unless up to 13 hex payload digits follow.
 * Above 1.7976931348623158079372871405303e308: infinity; down to that: at
 * most the largest double. Underflow gives zero or a subnormal. Sets no
 * errno; the digits are not validated. */
CHAR16_API double __dec2num(const DecimalRecord* record);

/* ---- Floating-point parsing ----------------------------------------------- */
/* Decimal numbers only: optional ASCII white space, an optional sign, digits
 * with an optional point (at least one digit), an optional exponent ('e' or
 * 'E', an optional sign, at least one digit). No hexadecimal form and no
 * inf/nan spellings. Significant digits past the 20th are cut, not rounded.
 *
 * __wcstold reads through a reader; max_width limits the units of the number
 * (leading white space does not count). It stores the units consumed, white
 * space included (0 when there is no number), sets *overflow on a range
 * error, and returns the value with its sign; the value is always a double's.
 * Range errors: a decimal exponent outside -32768..32767 (judged on the
 * exponent together with the shift the digits' position gives; a zero of the
 * sign below, an infinity above), a value above the largest double (an
 * infinity), and a nonzero value below the smallest normal double (a zero of
 * the sign: subnormals are never returned). A number whose digits are all
 * zero is a zero of its sign and no range error, whatever its exponent.
 *
 * char16_wcstod is the string door: *endptr = str + units consumed (str when
 * there is no number), errno = ERANGE on a range error, errno otherwise
 * untouched. After a failed parse the value is that of what was read before
 * the failing unit ("1.5e" gives 1.5, "-" gives -0.0). */
CHAR16_API long double __wcstold(int32_t max_width, ReadProc read_proc, void* read_context,
                                 int32_t* chars_scanned, int32_t* overflow);
CHAR16_API double char16_wcstod(const char16* str, char16** endptr);

/* ---- Formatted output ----------------------------------------------------- */

/* ---- Formatted input ------------------------------------------------------
 * As swscanf over 16-bit text, with these rules. White space is the ASCII
 * tab, LF, VT, FF, CR and space only; a white-space unit of the format skips
 * any amount of it in the input, any other unit but '%' must match itself.
 * Directives: %[*][width][hh|h|l|ll|L]conversion, width 1 to 2147483647.
 *   d i o u x X  integers (i: "0x" hex, "0" octal, else decimal; "0x" must be
 *                followed by a hex digit). No length and l: int32_t*, ll:
 *                int64_t*, h: 16 bits, hh: 8 bits. Out of range wraps modulo
 *                the target's width, never clamps. A width counts the leading
 *                white space. L is invalid.
 *   a e E f g G  plain decimal numbers as char16_wcstod reads them (a double's
 *                value); float*, l: double*, L or ll: long double*; hh parses
 *                and counts an assignment but stores nothing; h is invalid.
 *                Leading white space does not count toward a width.
 *   c            width units (1 without one), white space included, no
 *                terminator; l: char16*.
 *   s            skips white space, then a run of other units; l: char16*.
 *   [set]        a run of members: "^" first negates, "]" first (or after
 *                "^") is a member, a-z a range (z below a: the a alone), "-"
 *                last is a member; l: char16*. %s and %[ store a terminator.
 *   p            a hexadecimal integer stored as a void*.
 *   n            int32_t* (hh, h, ll as for integers): units consumed so far,
 *                counted in no result; %Ln stores nothing.
 *   %%           skips input white space, then matches a '%'.
 * Narrow character targets (c, s, [ without l) get each unit's bytes in the
 * system encoding (see char16_wctomb): up to 3 bytes a unit. A unit with no
 * representation there ends the scan, leaving what was stored before it.
 * An invalid directive (an unknown letter, a modifier the letter does not
 * take, width 0, a %[ the format does not close) ends the scan, and so does
 * any mismatch.
 * Result: the values stored. It is -1 instead when the scan ended at the end
 * of the input before any conversion completed (a suppressed one counts as
 * completed); a conversion that fails on a unit it gives back is no end.
 * char16_swscanf and char16_vswscanf return -1 for a null or empty input
 * without touching the arguments. __wsformatter is the engine over any
 * reader. No errno, no allocation. */
CHAR16_API int32_t __wsformatter(ReadProc read_proc, void* read_context, const char16* format, va_list args);
CHAR16_API int char16_swscanf(const char16* input, const char16* format, ...);
CHAR16_API int char16_vswscanf(const char16* input, const char16* format, va_list args);

/* ---- Encoding conversion --------------------------------------------------
 * 16-bit text to and from 8-bit text in the system encoding (the current
 * locale's codeset, with the "C"/"POSIX" locale taken as UTF-8), UTF-8 and
 * UTF-32 in host byte order. UTF-8 and UTF-32 are strict: no overlong forms,
 * no encoded surrogates, nothing above U+10FFFF; a lone surrogate in 16-bit
 * text has no representation in them. Conversions never stop inside a
 * character and never set errno; UTF-8 and UTF-32 ones never allocate (a
 * thread opens one iconv converter per direction for another codeset).
 *
 * Capacities of char16_mbstowcs, char16_mbtowc and the three convert
 * functions count converted units (bytes, char16 or 32-bit units) and the NUL
 * is stored after them: the destination holds capacity + 1. The size of
 * char16_wcstombs counts the NUL.
 *
 * char16_mbstowcs (char16_mbtowc is the same function): converts the whole
 * NUL-terminated src and returns the units stored. When the text does not
 * fit, it stops before the first character that does not (never inside a
 * surrogate pair). A src that is not valid in the system encoding gives 0 and
 * leaves dest untouched.
 * char16_wcstombs: returns the 16-bit units converted, or (size_t)-1 when a
 * unit cannot be represented or the text does not fit; dest then holds the
 * longest convertible beginning that fits, NUL-terminated (nothing is written
 * when size is 0).
 * char16_wcstombs_s: converts with buffer size min(count, dest_size); EINVAL
 * when dest_size is 0, ERANGE when the conversion fails (*count_out is then
 * left alone), else 0 with the result in *count_out (when not null).
 * char16_wctomb: the bytes of one unit (at most 3 and a NUL are written);
 * 0 for a null dest, -1 for the NUL unit or a unit with no representation
 * (dest then holds an empty string).
 * The convert functions truncate silently to the longest convertible
 * beginning that fits; invalid UTF-8 or a lone surrogate ends the text there. */
CHAR16_API int32_t char16_mbstowcs(char16* dest, const char* src, size_t capacity);
CHAR16_API int32_t char16_mbtowc(char16* dest, const char* src, size_t capacity);
CHAR16_API size_t char16_wcstombs(char* dest, const char16* src, size_t size);
CHAR16_API int char16_wcstombs_s(size_t* count_out, char* dest, size_t dest_size, const char16* src,
                                 size_t count);
CHAR16_API int char16_wctomb(char* dest, char16 unit);
CHAR16_API void char16_convertfromchar8(char16* dest, const char* src, size_t capacity);
CHAR16_API void char16_converttochar8(const char16* src, char* dest, size_t capacity);
CHAR16_API void char16_converttochar32(const char16* src, uint32_t* dest, size_t capacity);

/* ---- Time formatting ------------------------------------------------------ */

/* ---- File and console helpers --------------------------------------------- */

/* ---- Literals -------------------------------------------------------------
 * char16_literal returns its argument (null included): the one wrapper
 * through which 16-bit constant texts are named. */
CHAR16_API const char16* char16_literal(const char16* s);

#ifdef __cplusplus
} /* extern "C" */
#endif

#ifdef __cplusplus
/* ---- Literals, C++ only ---------------------------------------------------- */
/* Joins the pieces, each up to its own NUL, unit for unit; null pieces are
 * skipped. Every call returns a new string that stays valid until the process
 * ends (never free it). Throws std::bad_alloc when memory runs out. */
CHAR16_API const char16* char16_literalcombine(const char16* p1, const char16* p2 = nullptr,
                                               const char16* p3 = nullptr, const char16* p4 = nullptr,
                                               const char16* p5 = nullptr, const char16* p6 = nullptr,
                                               const char16* p7 = nullptr, const char16* p8 = nullptr,
                                               const char16* p9 = nullptr, const char16* p10 = nullptr,
                                               const char16* p11 = nullptr, const char16* p12 = nullptr,
                                               const char16* p13 = nullptr, const char16* p14 = nullptr);

/* Names 16-bit literals as u"...": the same units, handed to the exported
 * function. */
inline const char16* char16_literal(const char16_t* s) {
    return char16_literal(reinterpret_cast<const char16*>(s));
}

#endif

#endif /* CHAR16_CHAR16_H */
