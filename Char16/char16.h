/**
 * @file char16.h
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

/** End of input for readers, end of stream for the traits; a real U+FFFF in
 * input ends a number or a stream as the end of the input does. */
#define CHAR16_EOF ((char16)0xFFFF)

/** @defgroup c16_character_model Character model
 * Classification of the ASCII range only: entry i of __wctype_mapC holds the
 * class bits of unit i (the "C" locale's classes); units from 0x80 up have no
 * class and no case. Read them through <Char16/char16_ctype_inline.h>.
 * @{ */
CHAR16_API extern const unsigned short __wctype_mapC[128];
CHAR16_API extern const char16 __wupper_mapC[128];
CHAR16_API extern const char16 __wlower_mapC[128];

/** @} */

/** @defgroup c16_span_search_tokenizing Span, search, tokenizing
 * Sets are matched on the full 16-bit value of each unit; the NUL ending a
 * set string is never a member. char16_wcstok keeps its position in *saved
 * and may be used from any thread; _char16_wcstok keeps one process-wide
 * position, as strtok does, and is for single-threaded use.
 * @{ */
CHAR16_API char16* char16_wcspbrk(const char16* str, const char16* set);
CHAR16_API size_t char16_wcsspn(const char16* str, const char16* set);
CHAR16_API size_t char16_wcscspn(const char16* str, const char16* set);
CHAR16_API char16* char16_wcstok(char16* str, const char16* delimiters, char16** saved);
CHAR16_API char16* _char16_wcstok(char16* str, const char16* delimiters);

/** @} */

/** @defgroup c16_the_c_string_family The C string family
 * As the C functions of the same names without the prefix, over 16-bit units
 * compared as unsigned values: char16_wcscmp and char16_wcsncmp return the
 * difference of the first differing units (-65535..65535), as
 * char16_wmemcmp does; char16_wcschr and char16_wcsrchr find the NUL when
 * `unit` is 0; char16_wcsstr of an empty needle is the haystack. Copies
 * must not overlap. char16_wcsdup allocates with malloc (release the copy
 * with free) and returns null, errno ENOMEM, when memory runs out.
 * @{ */
CHAR16_API size_t char16_wcslen(const char16* s);
CHAR16_API size_t char16_wcsnlen(const char16* s, size_t max);
CHAR16_API char16* char16_wcscpy(char16* dest, const char16* src);
CHAR16_API char16* char16_wcsncpy(char16* dest, const char16* src, size_t count);
CHAR16_API char16* char16_wcscat(char16* dest, const char16* src);
CHAR16_API char16* char16_wcsncat(char16* dest, const char16* src, size_t count);
CHAR16_API int char16_wcscmp(const char16* a, const char16* b);
CHAR16_API int char16_wcsncmp(const char16* a, const char16* b, size_t count);
CHAR16_API char16* char16_wcschr(const char16* s, char16 unit);
CHAR16_API char16* char16_wcsrchr(const char16* s, char16 unit);
CHAR16_API char16* char16_wcsstr(const char16* haystack, const char16* needle);
CHAR16_API char16* char16_wcsdup(const char16* s);

/** Bounded copies, as C11 Annex K's wcscpy_s, wcsncpy_s and wcscat_s.
 * dest_size counts dest's units, its NUL included. Result 0: the text and a
 * NUL are stored. ERANGE: the text does not fit, and dest[0] = 0. EINVAL: a
 * null dest or src, a dest_size of 0 or above SIZE_MAX >> 1 (then nothing is
 * stored), a count above that (char16_wcsncpy_s), overlapping objects, or a
 * dest that holds no NUL within dest_size (char16_wcscat_s); dest[0] = 0
 * wherever dest and dest_size are usable. Nothing is ever written past
 * dest_size units, and char16_wcsncpy_s reads at most `count` units of src. */
CHAR16_API int char16_wcscpy_s(char16* dest, size_t dest_size, const char16* src);
CHAR16_API int char16_wcsncpy_s(char16* dest, size_t dest_size, const char16* src, size_t count);
CHAR16_API int char16_wcscat_s(char16* dest, size_t dest_size, const char16* src);

/** @} */

/** @defgroup c16_memory_blocks Memory blocks
 * Counted blocks; a NUL unit is an ordinary unit. char16_wmemcmp returns the
 * difference of the first differing units taken as unsigned (-65535..65535).
 * @{ */
CHAR16_API char16* char16_wmemcpy(char16* dest, const char16* src, size_t count);
CHAR16_API char16* char16_wmemmove(char16* dest, const char16* src, size_t count);
CHAR16_API char16* char16_wmemset(char16* dest, char16 unit, size_t count);
CHAR16_API char16* char16_wmemchr(const char16* block, char16 unit, size_t count);
CHAR16_API int char16_wmemcmp(const char16* a, const char16* b, size_t count);

/** @} */

/** @defgroup c16_reader_protocol_and_integer_parsing Reader protocol and integer parsing
 * @{ */
/** A reader delivers units one at a time: ReadGet returns the next unit or
 * CHAR16_EOF at the end, ReadUnget gives back the unit delivered last (one
 * unit of push-back, CHAR16_EOF included), ReadTestEnd is nonzero when the
 * last ReadGet met the end and no ReadUnget followed. Other actions return 0.
 * A parser given max_width reads at most max_width + 1 units (the last one a
 * lookahead it gives back) and consumes at most max_width. */
enum { ReadGet = 0, ReadUnget = 1, ReadTestEnd = 2 };
typedef uint32_t (*ReadProc)(void* context, uint32_t unit, int32_t action);

/** The reader over a NUL-terminated string: set next to the string and at_end
 * to 0, then pass __wStringRead with a pointer to the record. */
typedef struct StringReadContext {
    const char16* next;
    int32_t at_end;
} StringReadContext;
CHAR16_API uint32_t __wStringRead(void* context, uint32_t unit, int32_t action);

/** Magnitude parsers: optional ASCII white space, an optional sign, digits of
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

/** As wcstol/wcstoul with 32-bit results: out of range sets errno to ERANGE
 * and clamps (char16_wcstoul: 0xFFFFFFFF; a '-' negates modulo 2^32, so "-1"
 * is 0xFFFFFFFF without an error). No number or an invalid base: 0, *endptr =
 * str, errno untouched (no EINVAL). errno is never set to anything but
 * ERANGE, never cleared. A "0x" prefix (bases 0 and 16) needs a hexadecimal
 * digit after it: "0x" and "0xg" are no number (glibc takes the "0"). Only
 * ASCII white space, signs and digits count: U+FF10, U+00A0, U+3000 and units
 * whose low byte looks like a digit end the number. char16_wtol is
 * char16_wcstol in base 10 without an end pointer (atol). */
CHAR16_API int32_t char16_wcstol(const char16* str, char16** endptr, int32_t base);
CHAR16_API uint32_t char16_wcstoul(const char16* str, char16** endptr, int32_t base);
CHAR16_API int32_t char16_wtol(const char16* str);

/** @} */

/** @defgroup c16_decimal_engine Decimal engine
 * @{ */
/** A DecimalRecord carries a number between binary and decimal. Public form:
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
/** `digit_count`: 1 to 32 gives exactly that many significant digits (rounded
 * half to even, or padded with zeros); above 32 means 32; 0 or less gives
 * every digit of the exact value up to 32. `style` is not read. */
typedef struct DecimalForm {
    uint8_t style;
    int16_t digit_count;
} DecimalForm;
/** The digits of x, correctly rounded: a digit_count of 1 to 32 gives that many,
 * the exact value of x rounded half to even (the digits of glibc's "%.*e" at
 * that count); above 32 means 32; 0 or less gives every digit when the exact
 * expansion has at most 32 (1.0 is "1", 1e23 its 23 digits), else the 32
 * rounded ones. NaN payloads are not kept. Never fails, never allocates, does
 * not depend on the rounding mode. */
CHAR16_API void __num2dec(const DecimalForm* form, double x, DecimalRecord* result);
/** The double nearest to the exact value of a public-form record (all its
 * digits, up to 32), ties to the even significand, as strtod. Length 0 or a
 * first digit '0' is a signed zero; "I" an infinity; "N" a NaN, quiet unless
 * up to 13 hex payload digits follow ("N1" is signaling). From the midpoint
 * between the largest double and 2^1024 up: infinity; below it at most the
 * largest double. Underflow gives zero or a subnormal. Sets no errno; the
 * digits are not validated. */
CHAR16_API double __dec2num(const DecimalRecord* record);

/** @} */

/** @defgroup c16_floating_point_parsing Floating-point parsing
 * @{ */
/** Decimal numbers only: optional ASCII white space, an optional sign, digits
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

/** @} */

/** @defgroup c16_formatted_output Formatted output
 * printf directives over 16-bit formats: flags "-0+ #", a width, a precision
 * ("*" for either takes an int argument), the lengths hh h l ll L and the
 * letters d i o u x X e E f F g G c s n p, each directive optionally followed
 * by an argument index "^k". On this host no length and l take 32-bit int
 * arguments, ll and L 64-bit ones; h takes the low 16 bits, hh does not
 * narrow. %s and %ls take char16 strings (a null pointer is empty; with "#"
 * the first unit's low byte counts the units that follow it); %c takes a byte
 * of the system encoding, %lc one unit; %p prints "0x" and at least eight
 * lower-case hex digits; %n stores the units produced so far (hh stores
 * nothing). Floating-point digits come from __num2dec: 32 significant digits
 * at most, zeros after them; long double arguments are narrowed to double;
 * infinities print as inf, INF, -inf, -INF and NaNs as NaN.
 * Widths, precisions and integer texts above 509 units, unknown letters and
 * a format cut inside a directive are no error: the rest of the format, from
 * that directive's "%", is written as it stands and formatting ends.
 * Results count units without the NUL; -1 when the text was cut to fit (the
 * buffer then holds capacity - 1 units and a NUL) or could not be produced.
 * @{ */

/** The sink protocol: take `count` units (valid only during the call) and
 * return non-null, or null to stop formatting. */
typedef void* (*WriteProc)(void* context, const char16* units, uint32_t count);
/** The string sink's record: units are stored at buffer + count as far as
 * capacity allows and counted beyond it. A null buffer with capacity
 * 0xFFFFFFFF only counts; 0xFFFFFFFF with a buffer means no limit. */
typedef struct StringWriteContext {
    char16* buffer;
    uint32_t capacity;
    uint32_t count;
} StringWriteContext;
/** Returns the address it stored at (units in counting mode); never fails
 * with a buffer, silently dropping what does not fit. */
CHAR16_API void* __wStringWrite(void* context, const char16* units, uint32_t count);
/** capacity counts the NUL: the text and a NUL are stored when the text is
 * shorter than capacity, else the first capacity - 1 units and a NUL, and -1
 * is returned (capacity 0: nothing is stored). */
CHAR16_API int char16_swprintf(char16* buffer, size_t capacity, const char16* format, ...);
CHAR16_API int char16_vswprintf(char16* buffer, size_t capacity, const char16* format, va_list args);
/** No limit: the buffer must hold the text and its NUL (see below). */
CHAR16_API int char16_wsprintf(char16* buffer, const char16* format, ...);
/** The units the text needs, its NUL included; nothing is stored, but %n
 * directives still store their counts. */
CHAR16_API size_t char16_estimateformatsize(const char16* format, va_list args);
/** Formats into a 2048-unit buffer of its own and writes the UTF-8 form of the
 * text (up to a NUL it may contain, and before a lone surrogate) to stdout.
 * Returns the units formatted, or -1 when the text was cut to its first 2047
 * units (they are still written) or stdout reported a write error. */
CHAR16_API int char16_wprintf(const char16* format, ...);

/** @} */

/** @defgroup c16_formatted_input Formatted input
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
 * reader. No errno, no allocation.
 * @{ */
CHAR16_API int32_t __wsformatter(ReadProc read_proc, void* read_context, const char16* format, va_list args);
CHAR16_API int char16_swscanf(const char16* input, const char16* format, ...);
CHAR16_API int char16_vswscanf(const char16* input, const char16* format, va_list args);

/** @} */

/** @defgroup c16_encoding_conversion Encoding conversion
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
 * beginning that fits; invalid UTF-8 or a lone surrogate ends the text there.
 * @{ */
CHAR16_API int32_t char16_mbstowcs(char16* dest, const char* src, size_t capacity);
CHAR16_API int32_t char16_mbtowc(char16* dest, const char* src, size_t capacity);
CHAR16_API size_t char16_wcstombs(char* dest, const char16* src, size_t size);
CHAR16_API int char16_wcstombs_s(size_t* count_out, char* dest, size_t dest_size, const char16* src,
                                 size_t count);
CHAR16_API int char16_wctomb(char* dest, char16 unit);
CHAR16_API void char16_convertfromchar8(char16* dest, const char* src, size_t capacity);
CHAR16_API void char16_converttochar8(const char16* src, char* dest, size_t capacity);
CHAR16_API void char16_converttochar32(const char16* src, uint32_t* dest, size_t capacity);

/** The C library's mbstowcs, wcstombs and mbtowc for 16-bit units in the
 * system encoding, for <Char16/wchar16.h>. __char16_mbstowcs stores at most
 * `count` units (never half a surrogate pair) and __char16_wcstombs at most
 * `size` bytes (whole characters), each followed by a NUL only where there
 * is room; they return the units or bytes stored, the NUL not counted, and
 * with a null dest the number the whole text needs. __char16_mbtowc
 * converts the one character that starts src, within n bytes, and returns
 * its bytes (0 for the NUL, 0 for a null src: there is no shift state).
 * Text that is not valid or has no representation, and a character beyond
 * U+FFFF for __char16_mbtowc: (size_t)-1 or -1, errno EILSEQ. */
CHAR16_API size_t __char16_mbstowcs(char16* dest, const char* src, size_t count);
CHAR16_API size_t __char16_wcstombs(char* dest, const char16* src, size_t size);
CHAR16_API int __char16_mbtowc(char16* dest, const char* src, size_t n);

/** @} */

/** @defgroup c16_time_formatting Time formatting
 * char16_wcsftime formats the instant that *timeptr gives (tm_year, tm_mon,
 * tm_mday, tm_hour, tm_min, tm_sec; tm_wday only for %w) read as wall time in
 * the default time zone, through the locale's date formatter. Month, day,
 * hour and minute are taken modulo 256 as signed 8-bit values; values out of
 * their range roll over into the next larger field (tm_yday and tm_isdst are
 * ignored, and a wall time in a daylight-saving gap is read with the offset
 * before the gap).
 *
 * The first call captures the default time zone (TZ, else the system's) and
 * the locale of LC_TIME (the application's, else the environment's LC_ALL,
 * LC_TIME or LANG; "C" and "POSIX" are en_US_POSIX) for every later pattern
 * conversion of the process. Conversions, as Unicode TR35 patterns ("%#"
 * gives the second form):
 *   %a EEE   %A EEEE   %b MMM   %B MMMM   %d dd, d   %H HH, H   %I hh, h
 *   %j DDD, D   %m MM, M   %M mm, m   %p a   %S ss, s   %U ww, w   %y yy
 *   %Y yyyy   %z Z   %Z ZZZZ
 * %c, %x and %X are the current locale's medium (with '#': full) date and
 * time, date, and time styles. %w is tm_wday in decimal, unchecked; %W
 * writes nothing; any other unit after '%' (or "%#") is written as itself,
 * so %% is '%'. A '%' or "%#" at the end of the format writes nothing.
 *
 * The text is cut silently at `capacity` units (possibly inside a surrogate
 * pair) and the NUL stored after it: the buffer holds capacity + 1. Returns
 * the units stored before the NUL.
 * @{ */
CHAR16_API size_t char16_wcsftime(char16* buffer, size_t capacity, const char16* format,
                                  const struct tm* timeptr);

/** @} */

/** @defgroup c16_file_and_console_helpers File and console helpers
 * 16-bit names and text go to the system as UTF-8 (a lone surrogate ends
 * them); system failures come back unchanged, errno as the system set it,
 * and a temporary copy that cannot be allocated fails the call the same way.
 *
 * char16_fgetwc: the system's fgetwc in 16 bits; a character above U+FFFF
 * comes as its surrogate pair over two calls (the low half waits in the
 * stream's push-back); end of file or an error gives CHAR16_EOF.
 * char16_fputws: fputs of the text; non-negative, or EOF.
 * char16_fwprintf: as char16_wprintf, to `stream`: formats into 2048 units
 * and writes their UTF-8 text as plain text. Returns the units formatted, or
 * -1 when the text was cut to its first 2047 units (they are still written)
 * or the stream reported a write error. char16_vfwprintf is the same with
 * an argument list (char16_vfwprintf(stdout, ...) is char16_wprintf).
 * char16_tempnam: a name for a temporary file that does not exist yet, in
 * TMPDIR (unless the program runs with raised privileges), else `directory`,
 * else P_tmpdir, else /tmp, the first that is a directory, starting with at
 * most five bytes of `prefix` (whole UTF-8 characters; "file" when null or
 * empty). Either argument may be null. Release the result with free; null
 * on failure.
 * char16_wopen: open(path, flags, 0644), the mode reduced by the umask.
 * char16_fwopen: fopen.
 * @{ */
CHAR16_API char16 char16_fgetwc(FILE* stream);
CHAR16_API int char16_fputws(const char16* text, FILE* stream);
CHAR16_API int char16_fwprintf(FILE* stream, const char16* format, ...);
CHAR16_API int char16_vfwprintf(FILE* stream, const char16* format, va_list args);
CHAR16_API char16* char16_tempnam(const char16* directory, const char16* prefix);
CHAR16_API int char16_wopen(const char16* path, int flags);
CHAR16_API FILE* char16_fwopen(const char16* path, const char16* mode);

/** @} */

/** @defgroup c16_literals Literals
 * char16_literal returns its argument (null included): the one wrapper
 * through which 16-bit constant texts are named.
 * @{ */
CHAR16_API const char16* char16_literal(const char16* s);

/** @} */

#ifdef __cplusplus
} /* extern "C" */
#endif

#ifdef __cplusplus
/** @defgroup c16_literals_c_only Literals, C++ only
 * @{ */
/** Joins the pieces, each up to its own NUL, unit for unit; null pieces are
 * skipped. Every call returns a new string that stays valid until the process
 * ends (never free it). Throws std::bad_alloc when memory runs out. */
CHAR16_API const char16* char16_literalcombine(const char16* p1, const char16* p2 = nullptr,
                                               const char16* p3 = nullptr, const char16* p4 = nullptr,
                                               const char16* p5 = nullptr, const char16* p6 = nullptr,
                                               const char16* p7 = nullptr, const char16* p8 = nullptr,
                                               const char16* p9 = nullptr, const char16* p10 = nullptr,
                                               const char16* p11 = nullptr, const char16* p12 = nullptr,
                                               const char16* p13 = nullptr, const char16* p14 = nullptr);

/** Names 16-bit literals as u"...": the same units, handed to the exported
 * function. */
inline const char16* char16_literal(const char16_t* s) {
    return char16_literal(reinterpret_cast<const char16*>(s));
}

/** @} */

#endif

#endif /* CHAR16_CHAR16_H */
