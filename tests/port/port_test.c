/* Code as it is written for a 16-bit wchar_t, compiled with -fshort-wchar
 * over <Char16/wchar16.h>: the porting names' C contracts checked against
 * the C library's own functions (oracle.c, built with its 32-bit wchar_t and
 * linked into the same program) on the same text, and the differences the
 * README lists. */
#include <Char16/wchar16.h>

#include <locale.h>
#include <string.h>
#include <unistd.h>

#include "oracle.h"

/* Runs groups of checks on the 16-bit wide functions and counts the failures here. Most groups
   pass a text to the function under test, widen it with Widen for the 32-bit oracle, and compare
   results and buffers; the rest compare with values written out in the test. main has to set the
   locale before any group runs, because the multibyte conversions depend on it, and it turns the
   count into the exit status. */
static int failures;

/* A failure is reported and counted but does not stop the run, so one run shows the failing cases
   of all groups. */
static void Check(int ok, const char* what, int line, long detail) {
    if (ok) return;
    fprintf(stderr, "port_test.c:%d: %s (case %ld)\n", line, what, detail);
    ++failures;
}
/* The detail number tells table rows apart within one source line: with t * 100 + size, case 403
   is text 4 at size 3. */
#define CHECK(condition, detail) Check((condition) != 0, #condition, __LINE__, (long)(detail))

/* 16-bit text as code points, pairs joined. */
static void Widen(const wchar_t* s, uint32_t* out) {
    /* The caller's array needs room for the code points and the zero written after the loop. */
    for (; *s != 0; ++s, ++out) {
        *out = *s;
        /* Looking at s[1] stays inside the string, since s[0] is not the terminator. The pair D83D
           DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, while a surrogate without its
           partner is copied as it stands. */
        if (s[0] >= 0xD800 && s[0] < 0xDC00 && s[1] >= 0xDC00 && s[1] < 0xE000) {
            *out = 0x10000 + ((uint32_t)(s[0] - 0xD800) << 10) + (s[1] - 0xDC00);
            /* The loop header steps over one unit, so the second half of the pair needs a step of
               its own. */
            ++s;
        }
    }
    *out = 0;
}

static void Integers(void) {
    /* Besides signs, blanks and prefixes, the table holds the limits of the 64-bit types and the
       values one past them, where the result has to clamp. */
    static const wchar_t* const texts[] = {L"0",
                                           L"  42",
                                           L"-17x",
                                           L"+9",
                                           L"\t\n 12 3",
                                           L"z",
                                           L"",
                                           L"  -",
                                           L"-0",
                                           L"0777",
                                           L"0x1f",
                                           L"9223372036854775807",
                                           L"9223372036854775808",
                                           L"-9223372036854775808",
                                           L"-9223372036854775809",
                                           L"18446744073709551615",
                                           L"18446744073709551616",
                                           L"-18446744073709551615",
                                           L"-1",
                                           L"0x7fffffffffffffff",
                                           L"0XFFFFFFFFFFFFFFFF1",
                                           L"zzzzzzzzzzzzzz",
                                           L"1010"};
    /* Base 0 lets the prefix choose between octal, decimal and hex, and base 36 accepts every
       ASCII letter as a digit, so "z" is a number there. */
    static const int bases[] = {0, 2, 8, 10, 16, 36};
    size_t t, b;
    for (t = 0; t < sizeof texts / sizeof *texts; ++t) {
        uint32_t wide[64];
        Widen(texts[t], wide);
        for (b = 0; b < sizeof bases / sizeof *bases; ++b) {
            const long row = (long)(t * 100 + b);
            wchar_t* end;
            size_t oracle_end;
            int oracle_error;
            long v;
            unsigned long u;
            errno = 0;
            v = wcstol(texts[t], &end, bases[b]);
            CHECK(v == oracle_wcstol(wide, &oracle_end, bases[b], &oracle_error), row);
            /* These texts are ASCII, one unit to a code point, so an offset in 16-bit units equals
               the oracle's offset in 32-bit ones. */
            CHECK((size_t)(end - texts[t]) == oracle_end, row);
            CHECK(errno == oracle_error, row);
            CHECK(wcstoll(texts[t], NULL, bases[b]) == v, row); /* long long is long here */
            errno = 0;
            u = wcstoul(texts[t], &end, bases[b]);
            CHECK(u == oracle_wcstoul(wide, &oracle_end, bases[b], &oracle_error), row);
            CHECK((size_t)(end - texts[t]) == oracle_end, row);
            CHECK(errno == oracle_error, row);
            CHECK(wcstoull(texts[t], NULL, bases[b]) == u, row);
        }
    }
    /* float: ERANGE when a finite double overflows or underflows to zero. */
    errno = 0;
    CHECK(wcstof(L"0.5", NULL) == 0.5f && errno == 0, 0);
    /* 1e39 is beyond the largest float, about 3.4028e38, so the result is negative infinity, which
       lies below the bound tested here. */
    CHECK(wcstof(L"-1e39", NULL) < -3.4e38f && errno == ERANGE, 0);
    /* The overflow above left ERANGE behind; without the reset the underflow check could pass on
       that old value. */
    errno = 0;
    /* 1e-50 is an ordinary double but lies below the smallest float subnormal, about 1.4e-45. */
    CHECK(wcstof(L"1e-50", NULL) == 0 && errno == ERANGE, 0);
    CHECK(wcstold(L"2.5", NULL) == 2.5L, 0);
    /* Char16's own rules: "0x" needs a hex digit, only ASCII is space. */
    {
        const wchar_t* text = L"0xg";
        wchar_t* end;
        /* The end stays at the start of the text: even the leading 0 is not taken as a number. The
           C library takes that 0 and stops at the x, so this text cannot go through the oracle
           table. */
        CHECK(wcstol(text, &end, 16) == 0 && end == text, 0);
        text =
            L"\u3000"
            L"5";
        CHECK(wcstol(text, &end, 10) == 0 && end == text, 0);
    }
}

/* The fifth text holds a surrogate pair and the last a high surrogate on its own, which has no
   UTF-8 form. */
static const wchar_t* const kTexts[] = {
    L"", L"abc", L"\u00e9t\u00e9", L"\u4e2d\u6587", L"a\U0001F600b", L"x\xD800y"};

static void ToMultibyte(void) {
    size_t t, size;
    for (t = 0; t < sizeof kTexts / sizeof *kTexts; ++t) {
        uint32_t wide[16];
        int oracle_error;
        /* With no destination the size is ignored and the length of the whole conversion comes
           back, without the terminator. */
        const size_t whole = wcstombs(NULL, kTexts[t], 0);
        Widen(kTexts[t], wide);
        CHECK(whole == oracle_wcstombs(NULL, wide, 0, &oracle_error), t);
        /* The sizes run from nothing to more than the longest text needs, and so fall inside
           multibyte characters too. For "a", U+1F600, "b" the sizes 2 to 4 have no room for the
           four-byte character, and one byte is written. */
        for (size = 0; size <= 12; ++size) {
            char ours[16], theirs[16];
            size_t r;
            /* Both arrays start with the same filler, so comparing all 16 bytes also shows a stray
               write beyond the converted text. */
            memset(ours, 0x55, sizeof ours);
            memset(theirs, 0x55, sizeof theirs);
            errno = 0;
            r = wcstombs(ours, kTexts[t], size);
            CHECK(r == oracle_wcstombs(theirs, wide, size, &oracle_error), t * 100 + size);
            CHECK(errno == oracle_error, t * 100 + size);
            CHECK(memcmp(ours, theirs, sizeof ours) == 0, t * 100 + size); /* nothing past size */
        }
    }
}

static void FromMultibyte(void) {
    /* UTF-8 of the texts above without a lone surrogate, and invalid input. */
    static const char* const texts[] = {
        "", "abc", "\xc3\xa9t\xc3\xa9", "\xe4\xb8\xad\xe6\x96\x87", "a\xc3(", "\xed\xa0\x80", "\xc0\x80"};
    size_t t, count;
    for (t = 0; t < sizeof texts / sizeof *texts; ++t) {
        int oracle_error;
        CHECK(mbstowcs(NULL, texts[t], 0) == oracle_mbstowcs(NULL, texts[t], 0, &oracle_error), t);
        for (count = 0; count <= 6; ++count) {
            wchar_t ours[8];
            uint32_t theirs[8];
            size_t r, i;
            /* 0x5555 fits both unit widths, so slots that neither side wrote compare equal. */
            for (i = 0; i < 8; ++i) ours[i] = 0x5555, theirs[i] = 0x5555;
            errno = 0;
            r = mbstowcs(ours, texts[t], count);
            CHECK(r == oracle_mbstowcs(theirs, texts[t], count, &oracle_error), t * 100 + count);
            CHECK(errno == oracle_error, t * 100 + count);
            for (i = 0; i < 8; ++i) CHECK(ours[i] == theirs[i], t * 100 + count); /* nothing past count */
        }
    }
    /* A supplementary character takes two units and is never cut in half. */
    {
        wchar_t units[5] = {9, 9, 9, 9, 9};
        /* After 'a' one unit of room is left and the pair needs two, so the conversion stops at 1
           and puts a terminator in the free slot. */
        CHECK(mbstowcs(units,
                       "a\xf0\x9f\x98\x80"
                       "b",
                       2) == 1 &&
                  units[0] == 'a' && units[1] == 0,
              0);
        /* Four units fit exactly: 'a', D83D, DE00 and 'b'. No room is left for a terminator, and
           the check below finds the filler 9 still in units[4]. */
        CHECK(mbstowcs(units,
                       "a\xf0\x9f\x98\x80"
                       "b",
                       4) == 4 &&
                  units[1] == 0xD83D && units[3] == 'b',
              0);
        CHECK(units[4] == 9, 0);
        /* Counting without a destination also counts units, so the four-byte character adds 2 to
           the total of 4. */
        CHECK(mbstowcs(NULL,
                       "a\xf0\x9f\x98\x80"
                       "b",
                       0) == 4,
              0);
    }
}

static void Characters(void) {
    /* Next to whole characters the table has a lead byte cut off from its continuation, a
       continuation byte alone, and the three-byte form of a surrogate. */
    static const char* const sequences[] = {"A", "\xc3\xa9", "\xe4\xb8\xad", "\xc3", "\x80", "\xed\xa0\x80",
                                            ""};
    static const wchar_t units[] = {'A', 0xE9, 0x4E2D, 0, 0xD800, 0xDFFF, 0xFFFF};
    size_t s, n, u;
    for (s = 0; s < sizeof sequences / sizeof *sequences; ++s)
        for (n = 1; n <= 4; ++n) {
            wchar_t ours = 0x5555;
            uint32_t theirs = 0x5555;
            const int r = mbtowc(&ours, sequences[s], n);
            CHECK(r == oracle_mbtowc(&theirs, sequences[s], n), s * 100 + n);
            /* The value is compared only on success: after a failure the oracle reports 0, while
               nothing is required of the other side's variable. */
            if (r >= 0) CHECK(ours == theirs, s * 100 + n);
        }
    CHECK(mbtowc(NULL, NULL, 0) == 0, 0); /* no shift state */
    {
        wchar_t c;
        CHECK(mbtowc(&c, "\xf0\x9f\x98\x80", 4) == -1 && errno == EILSEQ, 0); /* no single unit */
    }
    for (u = 0; u < sizeof units / sizeof *units; ++u) {
        char ours[8], theirs[8];
        int r;
        memset(ours, 0x55, sizeof ours);
        memset(theirs, 0x55, sizeof theirs);
        r = wctomb(ours, units[u]);
        CHECK(r == oracle_wctomb(theirs, units[u]), u);
        CHECK(memcmp(ours, theirs, sizeof ours) == 0, u); /* the bytes alone, no NUL after them */
    }
    /* A null destination asks whether the encoding has shift states; 0 says that it has none. */
    CHECK(wctomb(NULL, L'a') == 0, 0);
}

static void Formatting(void) {
    size_t capacity, i;
    for (capacity = 0; capacity <= 16; ++capacity) {
        wchar_t ours[16];
        uint32_t theirs[16], wide[16];
        /* The text is "-5|ff|2.500", 11 units, so 12 is the first capacity that holds it with its
           terminator, and smaller ones must fail on both sides. */
        const int r = swprintf(ours, capacity, L"%d|%x|%.3f", -5, 255u, 2.5);
        CHECK(r == oracle_swprintf(theirs, capacity, -5, 255u, 2.5), capacity);
        /* After a failure the buffers have no agreed contents, so they are compared only when the
           call succeeded. The loop runs to r itself to take in the terminator. */
        if (r >= 0) {
            Widen(ours, wide);
            for (i = 0; i <= (size_t)r; ++i) CHECK(wide[i] == theirs[i], capacity);
        }
    }
    /* %s takes 16-bit text, as on platforms with a 16-bit wchar_t. */
    {
        wchar_t text[16];
        CHECK(swprintf(text, 16, L"[%s|%c]", L"\u00e9t\u00e9", 'x') == 7 &&
                  wcscmp(text, L"[\u00e9t\u00e9|x]") == 0,
              0);
    }
}

static void Time(void) {
    static const wchar_t format[] = L"%Y-%m-%d";
    struct tm t;
    size_t maxsize;
    uint32_t wide_format[16];
    memset(&t, 0, sizeof t);
    /* tm_year counts from 1900 and tm_mon from 0, so these fields mean February 2009. */
    t.tm_year = 109;
    t.tm_mon = 1;
    t.tm_mday = 5;
    t.tm_hour = 12;
    Widen(format, wide_format);
    for (maxsize = 0; maxsize <= 12; ++maxsize) {
        wchar_t ours[16];
        uint32_t theirs[16];
        const size_t r = wcsftime(ours, maxsize, format, &t);
        /* The date takes 10 units and a terminator, so the limits 0 to 10 return 0, and 11 and 12
           return 10. */
        CHECK(r == oracle_wcsftime(theirs, maxsize, wide_format, &t), maxsize);
        if (r != 0) CHECK(wcscmp(ours, L"2009-02-05") == 0, maxsize);
        /* The C standard leaves the buffer unspecified when the text does not fit; here it must be
           an empty string. A limit of 0 is left out, since there is no unit to write to. */
        if (r == 0 && maxsize != 0) CHECK(ours[0] == 0, maxsize);
    }
}

static void Files(void) {
    char path[] = "/tmp/char16-port-XXXXXX";
    /* mkstemp creates the file under a name of its own and opens it. That descriptor is closed,
       and the test reopens the path as a stream for each pass. */
    const int fd = mkstemp(path);
    FILE* f;
    wchar_t long_text[3001];
    size_t i, bytes;
    CHECK(fd >= 0, 0);
    close(fd);

    f = fopen(path, "w");
    CHECK(fputws(L"\u00e9\U0001F600\n\uFFFF", f) >= 0, 0);
    CHECK(fwprintf(f, L"%d%s", 7, L"!") == 2, 0);
    fclose(f);
    f = fopen(path, "r");
    {
        /* The character outside the 16-bit range comes back as two units from two calls. The unit
           0xFFFF must stay distinct from WEOF, which then repeats once the file is used up. */
        static const wint_t expect[] = {0xE9, 0xD83D, 0xDE00, '\n', 0xFFFF, '7', '!', WEOF, WEOF};
        for (i = 0; i < sizeof expect / sizeof *expect; ++i) CHECK(fgetwc(f) == expect[i], i);
    }
    fclose(f);

    /* The whole text, however long: 3000 units, not a 2047-unit cut. */
    for (i = 0; i < 3000; ++i) long_text[i] = (wchar_t)('a' + i % 26);
    long_text[3000] = 0;
    f = fopen(path, "w");
    CHECK(fwprintf(f, L"%s", long_text) == 3000, 0);
    /* The text is ASCII, one byte to a unit, so the file position gives the number of units that
       reached the file. */
    bytes = (size_t)ftell(f);
    fclose(f);
    CHECK(bytes == 3000, bytes);
    unlink(path);
}

/* 16-bit semantics through the standard names, their addresses included. */
static void Strings(void) {
    size_t (*length)(const wchar_t*) = wcslen;
    /* The checks below rely on these positions: k 0, = 1, v 2, ; 3, 0xD800 4, = 5, 0xFFFF 6. */
    wchar_t text[] = L"k=v;\xD800=\xFFFF";
    wchar_t small[4];
    wchar_t* saved = NULL;
    wchar_t* copy;
    CHECK(length(L"\xD800\xFFFFx") == 3, 0);
    /* Units compare as unsigned values, so 0xFFFF sorts after 'a'. The limit of 1 hides the
       difference between b and c. */
    CHECK(wcscmp(L"\xFFFF", L"a") > 0 && wcsncmp(L"ab", L"ac", 1) == 0, 0);
    CHECK(wcschr(text, 0xFFFF) == text + 6 && wcsrchr(text, L'=') == text + 5, 0);
    CHECK(wcsstr(text, L"\xD800=") == text + 4 && wcspbrk(text, L";") == text + 3, 0);
    CHECK(wcsspn(text, L"k=") == 2 && wcscspn(text, L"\xD800") == 4, 0);
    CHECK(wmemchr(text, 0xD800, 5) == text + 4 && wmemcmp(text, L"k=w", 3) < 0, 0);
    CHECK(wcsnlen(text, 3) == 3, 0);
    /* wcstok writes terminators into text, so the searches by position have to come before it.
       saved carries the place from one call to the next. */
    CHECK(wcscmp(wcstok(text, L";=", &saved), L"k") == 0, 0);
    CHECK(wcscmp(wcstok(NULL, L";=", &saved), L"v") == 0, 0);
    CHECK(wcstok(NULL, L";=", &saved)[0] == 0xD800, 0);
    copy = wcsdup(L"dup");
    CHECK(copy != NULL && wcscmp(copy, L"dup") == 0, 0);
    free(copy);
    /* "abc" and its terminator fill the four units, so adding one more fails with ERANGE and
       leaves an empty string. */
    CHECK(wcscpy_s(small, 4, L"abc") == 0 && wcscat_s(small, 4, L"d") == ERANGE && small[0] == 0, 0);
    CHECK(wcsncpy_s(small, 4, L"abcdef", 2) == 0 && wcscmp(small, L"ab") == 0, 0);
    CHECK(wcstod(L" 2.5e1", NULL) == 25.0, 0);
    {
        wchar_t buffer[8];
        wmemset(buffer, L'x', 7);
        buffer[7] = 0;
        wmemmove(buffer + 1, buffer, 3);
        wmemcpy(buffer, L"ab", 2);
        /* Copying "c" with a count of 2 also writes the terminator, which turns "abxxxxx" into
           "abc", a zero, and the x units behind it. */
        wcsncpy(buffer + 2, L"c", 2);
        CHECK(wcscmp(buffer, L"abc") == 0 && buffer[3] == 0 && buffer[4] == L'x', 0);
        wcscpy(buffer, L"ab");
        wcscat(buffer, L"c");
        wcsncat(buffer, L"def", 1);
        CHECK(wcscmp(buffer, L"abcd") == 0, 0);
    }
}

/* The time zone and locale are fixed first, so that the results do not depend on the machine's
   settings. */
int main(void) {
    setenv("TZ", "UTC", 1);
    /* The multibyte functions follow the current locale; in the startup "C" locale the oracles
       would not convert the UTF-8 texts as the tests need. */
    if (setlocale(LC_ALL, "C.UTF-8") == NULL) {
        fprintf(stderr, "no C.UTF-8 locale\n");
        return 1;
    }
    Integers();
    ToMultibyte();
    FromMultibyte();
    Characters();
    Formatting();
    Time();
    Files();
    Strings();
    if (failures == 0) printf("port_test: ok\n");
    /* The status is 0 or 1 and not the count, because an exit status keeps only 8 bits and 256
       failures would look like success. */
    return failures != 0;
}
