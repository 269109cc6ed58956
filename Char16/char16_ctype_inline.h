/**
 * @file char16_ctype_inline.h
 * Class and case tests on single units, read from the three ASCII tables.
 * Only units up to 0x7F have a class or a case: the range check comes before
 * the table read, on the full unsigned value, so 0x0141 is never 'A'.
 */
#ifndef CHAR16_CHAR16_CTYPE_INLINE_H
#define CHAR16_CHAR16_CTYPE_INLINE_H

#include <Char16/char16.h>

#define CHAR16_CLASS_ALPHA 0x0001
#define CHAR16_CLASS_BLANK 0x0002
#define CHAR16_CLASS_CNTRL 0x0004
#define CHAR16_CLASS_DIGIT 0x0008
#define CHAR16_CLASS_GRAPH 0x0010
#define CHAR16_CLASS_LOWER 0x0020
#define CHAR16_CLASS_PRINT 0x0040
#define CHAR16_CLASS_PUNCT 0x0080
#define CHAR16_CLASS_SPACE 0x0100
#define CHAR16_CLASS_UPPER 0x0200
#define CHAR16_CLASS_XDIGIT 0x0400

#ifdef __cplusplus
#define CHAR16_INLINE inline
#else
#define CHAR16_INLINE static inline
#endif

/** Takes a 32-bit value so that reader results (which may be CHAR16_EOF or
 * wider) are tested without truncation. */
CHAR16_INLINE int char16_isclass(uint32_t unit, unsigned mask) {
    return unit <= 0x7F && (__wctype_mapC[unit] & mask) != 0;
}
CHAR16_INLINE int char16_isalpha(uint32_t u) { return char16_isclass(u, CHAR16_CLASS_ALPHA); }
CHAR16_INLINE int char16_isblank(uint32_t u) { return char16_isclass(u, CHAR16_CLASS_BLANK); }
CHAR16_INLINE int char16_iscntrl(uint32_t u) { return char16_isclass(u, CHAR16_CLASS_CNTRL); }
CHAR16_INLINE int char16_isgraph(uint32_t u) { return char16_isclass(u, CHAR16_CLASS_GRAPH); }
CHAR16_INLINE int char16_islower(uint32_t u) { return char16_isclass(u, CHAR16_CLASS_LOWER); }
CHAR16_INLINE int char16_isprint(uint32_t u) { return char16_isclass(u, CHAR16_CLASS_PRINT); }
CHAR16_INLINE int char16_ispunct(uint32_t u) { return char16_isclass(u, CHAR16_CLASS_PUNCT); }
CHAR16_INLINE int char16_isupper(uint32_t u) { return char16_isclass(u, CHAR16_CLASS_UPPER); }
CHAR16_INLINE int char16_isxdigit(uint32_t u) { return char16_isclass(u, CHAR16_CLASS_XDIGIT); }

/** The parsers' two tests, in every digit loop: the digit bit is set for exactly
 * '0'-'9' and the space bit for exactly 0x09-0x0D and 0x20, so a compare does
 * what the table read does (tests/ctype_test.cpp checks every unit). */
CHAR16_INLINE int char16_isdigit(uint32_t u) { return u - '0' < 10; }
CHAR16_INLINE int char16_isspace(uint32_t u) { return u == ' ' || u - 0x09 < 5; }

CHAR16_INLINE uint32_t char16_toupper(uint32_t unit) { return unit <= 0x7F ? __wupper_mapC[unit] : unit; }
CHAR16_INLINE uint32_t char16_tolower(uint32_t unit) { return unit <= 0x7F ? __wlower_mapC[unit] : unit; }

#undef CHAR16_INLINE

#endif /* CHAR16_CHAR16_CTYPE_INLINE_H */
