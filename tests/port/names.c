/* Every name of <Char16/wchar16.h>, each called once, for check_bindings.sh.
 * Valid C and C++. With CHAR16_TEST_AFTER the C library's headers come
 * first, and the names only a first header can keep are left out. */
#ifdef CHAR16_TEST_AFTER
#ifdef __cplusplus
#include <string>
#endif
#include <stdlib.h>
#include <wchar.h>
#endif
#include <Char16/wchar16.h>

/* Calls the wide-character functions of the header and adds what they return into one sum, so that
   the value handed back depends on the calls. The calls run in sequence on a shared buffer, and
   the string functions build on what earlier ones left there. With CHAR16_TEST_AFTER the wide
   scanning calls drop out, and in C++ the search calls as well. */
long UseEveryName(FILE* f, wchar_t* buffer, size_t n, const wchar_t* text, char* bytes, const struct tm* t,
                  va_list args);

/* The sequence from wcscpy to wcsncat needs room in buffer for text twice, two more units and a
   terminator: "abc" grows to 6, then 8 units, so 9 are used. The bytes array must hold 8, the
   limit given to wcstombs. Since text also serves as a format, its conversions have to match args. */
long UseEveryName(FILE* f, wchar_t* buffer, size_t n, const wchar_t* text, char* bytes, const struct tm* t,
                  va_list args) {
    long sum = 0;
    /* Starts at zero because the return adds it even when the scanning calls are left out or
       convert nothing. */
    int i = 0;
    wchar_t* saved = NULL;
    wchar_t* copy;
    sum += swprintf(buffer, n, L"%d", 1);
    sum += vswprintf(buffer, n, text, args);
    sum += fwprintf(f, L"%d", 2);
    sum += vfwprintf(f, text, args);
    sum += wprintf(L"%d", 3);
    sum += vwprintf(text, args);
#ifndef CHAR16_TEST_AFTER
    sum += swscanf(text, L"%d", &i);
    sum += vswscanf(text, text, args);
#endif
    sum += (long)wcstod(text, NULL);
    sum += wcstol(text, NULL, 10);
    sum += (long)wcstoul(text, NULL, 16);
    sum += (long)wcstoll(text, NULL, 10);
    sum += (long)wcstoull(text, NULL, 10);
    sum += (long)wcstof(text, NULL);
    sum += (long)wcstold(text, NULL);
    sum += wcstok(buffer, L",", &saved) != NULL;
    sum += (long)wcsspn(text, L"ab");
    sum += (long)wcscspn(text, L"ab");
    sum += wmemcpy(buffer, text, 2) != NULL;
    sum += wmemmove(buffer + 1, buffer, 2) != NULL;
    sum += wmemset(buffer, L'x', 3) != NULL;
    sum += wmemcmp(buffer, text, 2);
    sum += (long)wcslen(text);
    sum += (long)wcsnlen(text, 4);
    sum += wcscpy(buffer, text) != NULL;
    /* Three units of a longer text bring no terminator with them. The one that wcscpy left is
       still in place, which is what lets wcscat find the end. */
    sum += wcsncpy(buffer, text, 3) != NULL;
    sum += wcscat(buffer, text) != NULL;
    sum += wcsncat(buffer, text, 2) != NULL;
    sum += wcscmp(buffer, text);
    sum += wcsncmp(buffer, text, 2);
#if !defined(CHAR16_TEST_AFTER) || !defined(__cplusplus)
    sum += wcschr(text, L'a') != NULL;
    sum += wcsrchr(text, L'a') != NULL;
    sum += wcspbrk(text, L"ab") != NULL;
    sum += wcsstr(text, L"ab") != NULL;
    sum += wmemchr(text, L'a', 3) != NULL;
#endif
    /* The copy is heap memory that belongs to the caller, hence the free. */
    copy = wcsdup(text);
    free(copy);
    sum += wcscpy_s(buffer, n, text);
    sum += wcsncpy_s(buffer, n, text, 2);
    sum += wcscat_s(buffer, n, text);
    sum += (long)wcsftime(buffer, n, L"%Y", t);
    sum += (long)mbstowcs(buffer, bytes, n);
    sum += (long)wcstombs(bytes, text, 8);
    sum += mbtowc(buffer, bytes, 4);
    sum += wctomb(bytes, L'a');
    sum += (long)fgetwc(f);
    sum += fputws(text, f);
    return sum + i;
}
