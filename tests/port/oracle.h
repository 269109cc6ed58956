/* The C library's own wide functions, compiled with its 32-bit wchar_t, as
 * oracles for the porting names: text is handed over as 32-bit code points
 * and every result comes back with errno. Declared for both widths. */
#ifndef CHAR16_TESTS_PORT_ORACLE_H
#define CHAR16_TESTS_PORT_ORACLE_H

#include <stddef.h>
#include <stdint.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

long oracle_wcstol(const uint32_t* text, size_t* end, int base, int* error);
unsigned long oracle_wcstoul(const uint32_t* text, size_t* end, int base, int* error);
size_t oracle_wcstombs(char* dest, const uint32_t* src, size_t size, int* error);
size_t oracle_mbstowcs(uint32_t* dest, const char* src, size_t count, int* error);
int oracle_mbtowc(uint32_t* dest, const char* src, size_t n);
int oracle_wctomb(char* dest, uint32_t c);
/* swprintf of "%d|%x|%.3f" into `capacity` units; the text as code points. */
int oracle_swprintf(uint32_t* buffer, size_t capacity, int d, unsigned x, double f);
size_t oracle_wcsftime(uint32_t* buffer, size_t maxsize, const uint32_t* format, const struct tm* t);

#ifdef __cplusplus
}
#endif

#endif
