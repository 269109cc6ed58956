/* The public header must be valid C on its own, and its functions link. */
#include <Char16/char16.h>
#include <Char16/char16_ctype_inline.h>

#include <string.h>

/* Calls the library's C functions one after another and exits with 1 at the first unexpected
   result, or 0 when all hold. The buffers are shared between steps, so order matters:
   char16_wcstok cuts `text` before char16_wcscspn measures it, and `number` is parsed and
   converted before the formatted text overwrites it. */
int main(void) {
    char16 text[] = {'a', ',', 'b', 0};
    const char16 comma[] = {',', 0};
    char16* saved = 0;
    const char16* first = char16_wcstok(text, comma, &saved);
    const char16* second = char16_wcstok(0, comma, &saved);
    if (first == 0 || second == 0 || *second != 'b') return 1;
    if (!char16_isdigit('7') || char16_isalpha(0x0141)) return 1;
    if (char16_wcscspn(text, comma) != 1) return 1; /* text is now "a" */

    char16 number[16];
    char utf8[16];
    char16* end = 0;
    char16_convertfromchar8(number, "-2.5e1x", 15);
    if (char16_wcstod(number, &end) != -25.0 || *end != 'x') return 1;
    if (char16_wcstol(number, 0, 10) != -2) return 1;
    char16_converttochar8(number, utf8, sizeof utf8 - 1);
    if (strcmp(utf8, "-2.5e1x") != 0) return 1;

    {
        const char16 format[] = {'%', 'd', '|', '%', '.', '2', 'f', 0};
        if (char16_swprintf(number, 16, format, 42, 2.5) != 7) return 1;
        char16_converttochar8(number, utf8, sizeof utf8 - 1);
        if (strcmp(utf8, "42|2.50") != 0) return 1;
        const char16 line[] = {'c', ':', ' ', '%', 'd', '|', '%', '.', '2', 'f', '\n', 0};
        /* 0.125 is exact in binary, so rounding it to two decimals is a tie, and the expected text
           takes the even digit, 0.12. */
        if (char16_wprintf(line, 7, 0.125) != 10) return 1; /* "c: 7|0.12" and a newline */
    }
    /* struct tm from <time.h> through the C declaration. */
    {
        struct tm t;
        const char16 year[] = {'%', 'Y', 0};
        char16 out[8];
        memset(&t, 0, sizeof t);
        t.tm_year = 109;
        t.tm_mday = 15;
        /* tm_year counts from 1900, so 109 is written as 2009. */
        if (char16_wcsftime(out, 7, year, &t) != 4 || out[0] != '2' || out[3] != '9') return 1;
    }
    return 0;
}
