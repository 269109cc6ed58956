// Formatted output: the documented cases through every buffer front end at
// once, the limits that must not wrap, argument indexes, digits beyond the
// engine's 32, values built to fall on false ties, a differential run against
// glibc's snprintf over generated directives, truncation at every capacity,
// the console front end and the engine over a callback sink.
#include <Char16/char16.h>

#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/format.h"
#include "test_util.h"

namespace {

const char16* S(const char16_t* s) { return reinterpret_cast<const char16*>(s); }
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string Utf8(const std::u16string& s) {
    std::string out;
    for (char16_t u : s) {
        if (u < 0x80)
            out += static_cast<char>(u);
        else
            out += "\\u" + std::to_string(static_cast<unsigned>(u));
    }
    return out;
}

size_t Estimate(const char16* format, ...) {
    va_list args;
    va_start(args, format);
    const size_t n = char16_estimateformatsize(format, args);
    va_end(args);
    return n;
}

int VSWPrintf(char16* buffer, size_t capacity, const char16* format, ...) {
    va_list args;
    va_start(args, format);
    const int r = char16_vswprintf(buffer, capacity, format, args);
    va_end(args);
    return r;
}

constexpr char16 kSentinel = 0xBEEF;

// The text of `format` through char16_swprintf into a buffer of exactly the
// text's size plus a sentinel, checked against char16_wsprintf and
// char16_estimateformatsize. The text may hold NUL units.
template <class... A>
std::u16string Format(const char16_t* format, A... args) {
    Str16 f(format);
    std::vector<char16> big(4096);
    const int r = char16_swprintf(big.data(), big.size(), f, args...);
    EXPECT_GE(r, 0) << Utf8(format);
    if (r < 0) return u"<failed>";
    const size_t n = static_cast<size_t>(r);

    std::vector<char16> exact(n + 2, kSentinel);
    EXPECT_EQ(char16_swprintf(exact.data(), n + 1, f, args...), r);
    EXPECT_EQ(exact[n], 0);
    EXPECT_EQ(exact[n + 1], kSentinel);
    std::vector<char16> unlimited(n + 2, kSentinel);
    EXPECT_EQ(char16_wsprintf(unlimited.data(), f, args...), r);
    EXPECT_EQ(unlimited[n + 1], kSentinel);
    EXPECT_TRUE(std::equal(exact.begin(), exact.begin() + static_cast<long>(n) + 1, unlimited.begin()));
    EXPECT_EQ(Estimate(f, args...), n + 1);
    return std::u16string(big.begin(), big.begin() + r);
}

#define EXPECT_FMT(expected, ...) EXPECT_EQ(Utf8(Format(__VA_ARGS__)), Utf8(expected))

// ---- Integers ---------------------------------------------------------------

TEST(Format, Integers) {
    EXPECT_FMT(u"   42", u"%5d", 42);
    EXPECT_FMT(u"42   |", u"%-5d|", 42);
    EXPECT_FMT(u"42   ", u"%-05d", 42);
    EXPECT_FMT(u"42   ", u"%0-5d", 42);
    EXPECT_FMT(u"-0042", u"%05d", -42);
    EXPECT_FMT(u"+5 +5 +5", u"%+d % +d %+ d", 5, 5, 5);
    EXPECT_FMT(u" 5", u"% d", 5);
    EXPECT_FMT(u"5", u"%+u", 5);
    EXPECT_FMT(u"     042", u"%08.3d", 42);  // a precision drops the "0" flag
    EXPECT_FMT(u"0x0 010 0 ||  |", u"%#x %#o %#.0o |%.0d|%2.0d|", 0, 8, 0, 0, 0);
    EXPECT_FMT(u"0xff 0XFF 0x0000ff 377", u"%#x %#X %#08x %o", 255, 255, 255, 255);
    EXPECT_FMT(u"-1 0 300 -56", u"%hd %hu %hhd %hhd", 65535, 65536, 300, -56);
    EXPECT_FMT(u"-9223372036854775808 18446744073709551615", u"%lld %llu", LLONG_MIN, ULLONG_MAX);
    EXPECT_FMT(u"-2147483648 4294967295 ffffffff", u"%d %u %lx", INT_MIN, UINT_MAX, -1);
    EXPECT_FMT(u"-1 7fffffffffffffff", u"%Ld %Lx", -1LL, LLONG_MAX);
    EXPECT_FMT(u"00012 +00012 0x000c", u"%.5i %+06d %#06x", 12, 12, 12);
}

// The most significant digits of every width and base, against glibc.
TEST(Format, IntegerDigitsMatchGlibc) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const uint64_t v = rng() >> (rng() % 64);
        char expected[64];
        const char* c_formats[] = {"%lld", "%llu", "%llo", "%llx", "%llX"};
        const char16_t* formats[] = {u"%lld", u"%llu", u"%llo", u"%llx", u"%llX"};
        for (int k = 0; k < 5; ++k) {
            std::snprintf(expected, sizeof expected, c_formats[k], v);
            char16 text[64];
            Str16 f(formats[k]);
            const int r = char16_swprintf(text, 64, f, v);
            ASSERT_EQ(r, static_cast<int>(std::strlen(expected)));
            for (int j = 0; j <= r; ++j)
                ASSERT_EQ(text[j], static_cast<unsigned char>(expected[j])) << expected;
        }
        std::snprintf(expected, sizeof expected, "%d %x", static_cast<int>(v), static_cast<unsigned>(v));
        EXPECT_EQ(Utf8(Format(u"%d %x", static_cast<int>(v), static_cast<unsigned>(v))), expected);
    }
}

TEST(Format, Pointers) {
    EXPECT_FMT(u"0x00000000", u"%p", static_cast<void*>(nullptr));
    EXPECT_FMT(u"0x0000abcd", u"%p", reinterpret_cast<void*>(0xABCD));
    EXPECT_FMT(u"0x7ffe12345678 |0x00000001  |  0x00000001", u"%p |%-12p|%12p",
               reinterpret_cast<void*>(0x7FFE12345678), reinterpret_cast<void*>(1),
               reinterpret_cast<void*>(1));
    // %p is %#.8lx of the full 64-bit value, with its eight digits kept under
    // a narrow zero fill.
    EXPECT_FMT(u"0x00000001 0x0000000001", u"%05p %012p", reinterpret_cast<void*>(1),
               reinterpret_cast<void*>(1));
    const uintptr_t p = reinterpret_cast<uintptr_t>(&p);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%#.8lx", static_cast<unsigned long>(p));
    EXPECT_EQ(Utf8(Format(u"%p", reinterpret_cast<void*>(p))), expected);
}

// ---- Characters, strings, counts --------------------------------------------

TEST(Format, CharactersAndStrings) {
    EXPECT_FMT(u"A|A|\u263A|", u"%c|%c|%lc|%c", 0x41, 0x141, 0x263A, 0);
    EXPECT_FMT(u"|", u"%c|", 0xE9);  // one byte of UTF-8 that is no character
    EXPECT_FMT(std::u16string(u"<\0>", 3), u"<%lc>", 0);
    EXPECT_FMT(u"  A|A  |", u"%3c|%-3lc|", 'A', 'A');
    EXPECT_FMT(u"|     |", u"|%5s|", static_cast<const char16*>(nullptr));
    EXPECT_FMT(u"-00ab|  -ab|-ab  ", u"%05s|%5ls|%-5s", S(u"-ab"), S(u"-ab"), S(u"-ab"));
    EXPECT_FMT(u"100%d", u"%s", S(u"100%d"));
    // Counted strings: the first unit's low byte is the length.
    const char16 counted[] = {0x0103, 'x', 'y', 'z', 'w', 0};
    EXPECT_FMT(u"xyz|xy|   xyz", u"%#s|%#.2s|%#6s", counted, counted, counted);
    EXPECT_FMT(u"", u"%#s", static_cast<const char16*>(nullptr));
}

TEST(Format, StringPrecisionReadsNoFurther) {
    // Exact-size buffers: a read past the units allowed trips ASan.
    Str16 one(u"a");
    EXPECT_FMT(u"a|a|a", u"%.2s|%.100s|%.*s", one.get(), one.get(), INT_MAX, one.get());
    const std::vector<char16> five = {'a', 'b', 'c', 'd', 'e'};
    std::unique_ptr<char16[]> unterminated(new char16[5]);
    std::copy(five.begin(), five.end(), unterminated.get());
    EXPECT_FMT(u"ab|abcde", u"%.2s|%.5s", unterminated.get(), unterminated.get());
}

TEST(Format, Counts) {
    int32_t n32 = -1, l32 = -1;
    int16_t n16 = -1;
    int64_t n64 = -1;
    signed char n8 = 0x55;
    EXPECT_FMT(u"abc", u"abc%n%ln%hn%lln%hhn", &n32, &l32, &n16, &n64, &n8);
    EXPECT_EQ(n32, 3);
    EXPECT_EQ(l32, 3);
    EXPECT_EQ(n16, 3);
    EXPECT_EQ(n64, 3);
    EXPECT_EQ(n8, 0x55);
    // The count of units produced, not of units stored, and before padding
    // of the next field.
    char16 small[4];
    EXPECT_EQ(char16_swprintf(small, 4, S(u"%5d%n|%Ln"), 1, &n32, &n64), -1);
    EXPECT_EQ(n32, 5);
    EXPECT_EQ(n64, 6);
    // Low 16 bits of a large count.
    std::u16string wide(70000, u'x');
    std::vector<char16> big(70001);
    Str16 w(wide);
    EXPECT_EQ(char16_swprintf(big.data(), big.size(), S(u"%s%hn"), w.get(), &n16), 70000);
    EXPECT_EQ(n16, static_cast<int16_t>(70000 & 0xFFFF));
}

// ---- Floating point ---------------------------------------------------------

TEST(Format, FloatingPoint) {
    EXPECT_FMT(u"1.500000 1.234568e+04 1.234568E+04", u"%f %e %E", 1.5, 12345.678, 12345.678);
    EXPECT_FMT(u"2 4 0 0.12 0.01 0.00 -0.0", u"%.0f %.0f %.0f %.2f %.2f %.2f %.1f", 2.5, 3.5, 0.5, 0.125,
               0.009, 0.0009, -0.01);
    EXPECT_FMT(u"3. 3.e+00 3e+00", u"%#.0f %#.0e %.0e", 3.0, 3.0, 3.0);
    EXPECT_FMT(u"0.000000e+00 -0.000000 1.000000e+100 1.000000e-05", u"%e %f %e %e", 0.0, -0.0, 1e100, 1e-5);
    EXPECT_FMT(u"100000000000000000000.000000", u"%f", 1e20);
    EXPECT_FMT(u"100000 1e+06 0.0001 1e-05 0 0.00000 123.456 1.2e+02 1e+02",
               u"%g %g %g %g %g %#g %g %.2g %.0g", 1e5, 1e6, 1e-4, 1e-5, 0.0, 0.0, 123.456, 123.456, 123.0);
    EXPECT_FMT(u"1.00000 1.E+10 1e+100 4.9e-324 1.79769e+308", u"%#g %#.1G %g %.2g %g", 1.0, 1e10, 1e100,
               4.9406564584124654e-324, DBL_MAX);
    EXPECT_FMT(u"-000003.14|+3.14| 3.14|0.100000|0.100000|0.100000", u"%010.2f|%+.2f|% .2f|%Lf|%lf|%hhf",
               -3.14159, 3.14159, 3.14159, 0.1L, 0.1, 0.1);
    EXPECT_FMT(u"1.0 10.00 0.001 10", u"%.1f %.2f %.3f %.2g", 0.96, 9.996, 0.0005001, 9.96);
    // "#" with "g" after rounding carried into a new power of ten: the
    // precision counts the new digits (glibc prints "1.e+03" and "1.e+02").
    EXPECT_FMT(u"1.00e+03 1.0e+02 100. 1.00000e+06", u"%#.3g %#.2g %#.3g %#g", 999.5, 99.99, 99.99, 999999.5);
    // Ties at the first digit and above it.
    EXPECT_FMT(u"0 1 0 2 1.0e+01", u"%.0f %.0f %.0f %.0f %.1e", 0.5, 0.5000000000000001, 0.49999999999999994,
               1.5, 9.96);
}

TEST(Format, InfinitiesAndNaNs) {
    const double inf = HUGE_VAL, nan = std::nan("");
    EXPECT_FMT(u"inf INF -INF inf -inf", u"%f %F %E %+f %g", inf, inf, -inf, inf, -inf);
    EXPECT_FMT(u"NaN NaN NaN", u"%f %G %e", nan, -nan, std::copysign(nan, -1.0));
    EXPECT_FMT(u"-0000inf|   inf|inf   |0000NaN", u"%08f|%6f|%-6e|%07g", -inf, inf, inf, nan);
}

// Past the engine's 32 significant digits the text has zeros.
TEST(Format, DigitsBeyondTheEngine) {
    const DecimalForm form{0, 32};
    DecimalRecord r;
    __num2dec(&form, 0.1, &r);
    const std::string d(reinterpret_cast<const char*>(r.digits), 32);
    EXPECT_EQ(Utf8(Format(u"%.40f", 0.1)), "0." + d + "00000000");
    const double tiny = 4.9406564584124654e-324;
    __num2dec(&form, tiny, &r);
    const std::string t(reinterpret_cast<const char*>(r.digits), 32);
    EXPECT_EQ(Utf8(Format(u"%.35e", tiny)), t.substr(0, 1) + "." + t.substr(1) + "0000e-324");
    EXPECT_EQ(Utf8(Format(u"%.40g", 0.5)), "0.5");
    EXPECT_EQ(Utf8(Format(u"%.3f", 1e300)).size(), 301u + 4u);
    // An integer part longer than the digits: zeros, then no fraction digit
    // of the string at all.
    __num2dec(&form, DBL_MAX, &r);
    const std::string m(reinterpret_cast<const char*>(r.digits), 32);
    EXPECT_EQ(Utf8(Format(u"%.2f", DBL_MAX)), m + std::string(277, '0') + ".00");
    EXPECT_EQ(Utf8(Format(u"%#.0f", -1e300)).size(), 1u + 301u + 1u);
}

// Doubles whose 32-digit expansion is a kept digit string, a "5" and zeros
// while the exact value lies just above or below that midpoint: cutting the
// 32 digits again would tie, and ties to even would go the wrong way. Made
// from m x 2^e = (N + 1/2) x 10^j + delta x 2^(j-1) (and the analogue below
// one), solved for m in 53 bits, checked with exact rational arithmetic.
TEST(Format, NoDoubleRounding) {
    struct Case {
        uint64_t m;
        int e;
        const char* format;
    };
    const Case cases[] = {
        {5854044883122123, 78, "%.16e"},   // above, N even
        {6066884071956002, 78, "%.16e"},   // below, N odd
        {7477185495528063, 80, "%.16e"},   // below, N odd
        {7071400342426578, 82, "%.17e"},   // above, N even
        {4849528612651547, 82, "%.17e"},   // below, N odd
        {4632253022774051, -77, "%.24f"},  // above, N even
        {7420230448681790, -77, "%.24f"},  // below, N odd
        {6013376396187565, -80, "%.25f"},  // above, N even
        {7804523975503479, -80, "%.26f"},  // below, N odd
    };
    for (const Case& c : cases) {
        const double x = std::ldexp(static_cast<double>(c.m), c.e);
        char expected[96];
        std::snprintf(expected, sizeof expected, c.format, x);
        std::u16string format(c.format, c.format + std::strlen(c.format));
        EXPECT_EQ(Utf8(Format(format.c_str(), x)), expected) << c.m << " x 2^" << c.e;
        // The same digits through "g", at the same number of significant digits.
        const int digits = c.format[std::strlen(c.format) - 1] == 'e' ? std::atoi(c.format + 2) + 1 : 0;
        if (digits != 0) {
            std::string g = "%." + std::to_string(digits) + "g";
            std::snprintf(expected, sizeof expected, g.c_str(), x);
            EXPECT_EQ(Utf8(Format(std::u16string(g.begin(), g.end()).c_str(), x)), expected);
        }
    }
}

// ---- Invalid directives and limits --------------------------------------------

TEST(Format, InvalidDirectivesWriteTheRest) {
    const char16_t* cases[] = {
        u"ab%q",
        u"ab%",
        u"%-",
        u"%5% x",
        u"%-%",
        u"%hc",
        u"%hs",
        u"%.2c",
        u"%Lc",
        u"%hhe",
        u"%hhg",
        u"%hf",
        u"%llf",
        u"%a",
        u"%A",
        u"%510d",
        u"%510dxy",
        u"%.510f",
        u"%.508d",
        u"%0508d",
        u"%lls",
        u"%k^2 %d",
        u"%4294967297d",
        u"%.99999999999f",
        u"%99999999999999999999d",
        u"%.2147483648e",
    };
    for (const char16_t* c : cases) EXPECT_FMT(c, c, 1, 2, 3);
    // Formatting ends there: what came before stays, nothing after is taken.
    EXPECT_FMT(u"1 %y %d", u"%d %y %d", 1, 2);
    EXPECT_FMT(u"7 %.600d and %s", u"%d %.600d and %s", 7, 1, S(u"never read"));
}

// Width and precision values of any size stay beyond the limit instead of
// wrapping, and the 509 checks cannot overflow.
TEST(Format, LimitsDoNotWrap) {
    EXPECT_FMT(u"%*d", u"%*d", INT_MIN, 5);
    EXPECT_FMT(u"%*d", u"%*d", 510, 5);
    EXPECT_FMT(u"%-*d", u"%-*d", -510, 5);
    EXPECT_FMT(u"%.*d", u"%.*d", INT_MAX, 5);
    EXPECT_FMT(u"%.*f", u"%.*f", INT_MAX, 1.0);
    EXPECT_FMT(u"%.*e", u"%.*e", 510, 1.0);
    EXPECT_FMT(u"5", u"%.*d", -1, 5);  // negative: as if not given
    EXPECT_FMT(u"1.000000", u"%.*f", INT_MIN, 1.0);
    EXPECT_FMT(u"5" + std::u16string(508, u' '), u"%*d", -509, 5);
    EXPECT_EQ(Format(u"%509d", 5), std::u16string(508, u' ') + u"5");
    EXPECT_EQ(Format(u"%.507d", 5), std::u16string(506, u'0') + u"5");
    EXPECT_EQ(Format(u"%+.507d", 5), u"+" + std::u16string(506, u'0') + u"5");
    EXPECT_EQ(Format(u"%#.507x", 5), u"0x" + std::u16string(506, u'0') + u"5");
    EXPECT_EQ(Format(u"%-0509d|", -5), u"-5" + std::u16string(507, u' ') + u"|");
    // Zero fill makes the width the precision, which the limit counts.
    EXPECT_EQ(Format(u"%0507d", 5), std::u16string(506, u'0') + u"5");
    EXPECT_EQ(Format(u"%0508d", 5), u"%0508d");
    EXPECT_EQ(Format(u"%0508d", -5), u"-" + std::u16string(506, u'0') + u"5");
    EXPECT_EQ(Format(u"%0509d", -5), u"%0509d");
    EXPECT_EQ(Format(u"%.499d", 1000000000), u"%.499d");
    EXPECT_EQ(Format(u"%.499d", 100000000), std::u16string(490, u'0') + u"100000000");
    // Floating-point texts up to the limit are produced whole: "f" 820
    // units, "e" 517.
    EXPECT_EQ(Format(u"%.509f", -DBL_MAX).size(), 820u);
    EXPECT_EQ(Format(u"%.509e", -4.9406564584124654e-324).size(), 517u);
    EXPECT_EQ(Format(u"%.509f", 0.0), u"0." + std::u16string(509, u'0'));
}

// ---- Argument indexes -----------------------------------------------------------

TEST(Format, ArgumentIndexes) {
    EXPECT_FMT(u"Y X", u"%s^2 %s^1", S(u"X"), S(u"Y"));
    EXPECT_FMT(u"X^x %^2", u"%s^x %%^2", S(u"X"));
    // The smallest index is the first argument.
    EXPECT_FMT(u"2 1", u"%d^6 %d^5", 1, 2);
    EXPECT_FMT(u"1 2", u"%d^5 %d^6", 1, 2);
    // Skipped arguments take the types of the directives before, in format
    // order: doubles travel apart from integers, long doubles in memory.
    EXPECT_FMT(u"1.500000 9 7", u"%f^1 %d^3 %d^2", 1.5, 7, 9);
    EXPECT_FMT(u"1.500000 9 7", u"%Lf^1 %d^3 %d^2", 1.5L, 7, 9);
    EXPECT_FMT(u"c 2.500000e+00 a", u"%s^3 %e^2 %s^1", S(u"a"), 2.5, S(u"c"));
    EXPECT_FMT(u"30 10 20 8589934592", u"%d^3 %d^1 %d^2 %lld^4", 10, 20, 30, 1LL << 33);
    // "%%" stays in the list and takes nothing, so "^3" skips nothing here
    // and lands on the first argument, as "^2" does.
    EXPECT_FMT(u"%10 10", u"%%%d^3 %d^2", 10, 20);
    // A directive without an index goes on after the indexed one.
    EXPECT_FMT(u"20 30 10", u"%d^2 %d %d^1", 10, 20, 30);
    // A huge index skips the whole list and no further.
    EXPECT_FMT(u"13", u"%d^1%.0d^99999999999", 1, 2, 3);
}

// More directives than the engine keeps the argument kinds of: skipping past
// them parses the format again.
TEST(Format, ManyDirectives) {
    std::u16string format, expected;
    for (int i = 1; i <= 40; ++i) {
        format += u"%d,";
        expected += Widen(std::to_string(i)) + u",";
    }
    EXPECT_FMT(expected, format.c_str(), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
               20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40);
    // The last directive skips the 40 before it.
    const std::u16string indexed = u"%d^1," + format.substr(3 * 1) + u"%d^41";
    EXPECT_FMT(expected + u"41", indexed.c_str(), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
               18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,
               41);
    // Stars read in the first pass from a copy of the arguments (here 600,
    // a width beyond the limit) may parse a directive differently from the
    // output pass, and stop elsewhere; the output pass's own parse wins.
    EXPECT_FMT(u"600|  007|8", u"%d|%*.3d|%d", 600, 5, 7, 8);
    std::u16string stars, expected_stars;
    for (int i = 0; i < 20; ++i) stars += u"%*d|", expected_stars += u" 7|";
    EXPECT_FMT(expected_stars, stars.c_str(), 2, 7, 2, 7, 2, 7, 2, 7, 2, 7, 2, 7, 2, 7, 2, 7, 2, 7, 2, 7, 2,
               7, 2, 7, 2, 7, 2, 7, 2, 7, 2, 7, 2, 7, 2, 7, 2, 7, 2, 7);
}

// ---- Differential: generated directives against glibc --------------------------

// One directive with its argument, in Char16's syntax and in C's.
struct Directive {
    std::string c_format;
    std::u16string format;
    int stars = 0;
    int star_values[2] = {0, 0};
};

class Generator {
public:
    explicit Generator(uint64_t seed) : rng_(seed) {}

    int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
    bool Coin(int percent) { return Pick(100) < percent; }

    // Flags, width and precision; "*" values bounded so that nothing passes
    // the 509 limits. `precision_cap` bounds the precision (-1: none given).
    // A "0" flag is left out with widths near the limit, where zero fill
    // would make the width an integer's precision beyond it.
    std::string Head(Directive* d, const char* flags, int precision_cap, int* precision) {
        std::string h = "%";
        for (int n = Pick(4); n > 0; --n) h += flags[Pick(static_cast<int>(std::strlen(flags)))];
        if (Coin(20)) {
            h += "*";
            d->star_values[d->stars++] = Pick(121) - 60;
        } else if (Coin(60)) {
            const int width = Coin(3) ? 400 + Pick(110) : Pick(40);
            if (width >= 480) h.erase(std::remove(h.begin(), h.end(), '0'), h.end());
            h += std::to_string(width);
        }
        *precision = -1;
        if (precision_cap >= 0 && Coin(70)) {
            if (Coin(20)) {
                h += ".*";
                const int v = Pick(precision_cap + 6) - 5;
                d->star_values[d->stars++] = v;
                *precision = v < 0 ? -1 : v;
            } else if (Coin(10)) {
                h += ".";
                *precision = 0;
            } else {
                *precision = Pick(precision_cap + 1);
                h += "." + std::to_string(*precision);
            }
        }
        return h;
    }

    std::mt19937_64& rng() { return rng_; }

private:
    std::mt19937_64 rng_;
};

// Formats one directive, between literal text, with both libraries.
template <class T>
void CompareOne(const Directive& d, T value, T c_value) {
    char expected[2048];
    char16 text[2048];
    Str16 f(d.format);
    int e, r;
    switch (d.stars) {
        case 0:
            e = std::snprintf(expected, sizeof expected, d.c_format.c_str(), c_value);
            r = char16_swprintf(text, 2048, f, value);
            break;
        case 1:
            e = std::snprintf(expected, sizeof expected, d.c_format.c_str(), d.star_values[0], c_value);
            r = char16_swprintf(text, 2048, f, d.star_values[0], value);
            break;
        default:
            e = std::snprintf(expected, sizeof expected, d.c_format.c_str(), d.star_values[0],
                              d.star_values[1], c_value);
            r = char16_swprintf(text, 2048, f, d.star_values[0], d.star_values[1], value);
            break;
    }
    ASSERT_GE(e, 0);
    const std::u16string got(text, text + (r < 0 ? 0 : r));
    EXPECT_EQ(Utf8(got), expected) << "format " << d.c_format << " stars " << d.star_values[0] << " "
                                   << d.star_values[1];
    EXPECT_EQ(r, e) << d.c_format;
}

// A random double: any finite bit pattern, a short decimal, a value near a
// tie at a few digits, an integer or a subnormal.
double RandomDouble(Generator& g) {
    switch (g.Pick(5)) {
        case 0: {
            for (;;) {
                const uint64_t bits = g.rng()();
                double x;
                std::memcpy(&x, &bits, sizeof x);
                if (std::isfinite(x)) return x;
            }
        }
        case 1:
            return static_cast<double>(static_cast<int64_t>(g.rng()() % 2000001) - 1000000) /
                   std::pow(10.0, g.Pick(8));
        case 2:  // k + 1/2 at some decimal position: exact and inexact ties
            return (static_cast<double>(g.Pick(100000)) + 0.5) * std::pow(10.0, g.Pick(13) - 6);
        case 3:
            return static_cast<double>(static_cast<int64_t>(g.rng()() >> g.Pick(64)));
        default: {
            const uint64_t bits = g.rng()() >> 12 >> g.Pick(52);
            double x;
            std::memcpy(&x, &bits, sizeof x);
            return g.Coin(50) ? -x : x;
        }
    }
}

TEST(Format, MatchesGlibcOnGeneratedDirectives) {
    Generator g(20240611);
    const char* literals[] = {"", "x", "id=", " | ", "%%", "a%%b"};
    for (int i = 0; i < 60000; ++i) {
        Directive d;
        int precision;
        const int kind = g.Pick(5);
        const std::string before = literals[g.Pick(6)], after = literals[g.Pick(6)];
        std::string head, tail_c, tail;
        if (kind <= 1) {  // integers
            const char letter = "diouxX"[g.Pick(6)];
            head = g.Head(&d, "-0+ #", 40, &precision);
            // Lengths: Char16's l is 32-bit, its ll and L 64-bit.
            const char* lengths[] = {"", "l", "h", "hh", "ll", "L"};
            const char* c_lengths[] = {"", "", "h", "hh", "ll", "ll"};
            const int length = g.Pick(6);
            tail = std::string(lengths[length]) + letter;
            tail_c = std::string(c_lengths[length]) + letter;
            const bool is_signed = letter == 'd' || letter == 'i';
            uint64_t v = g.rng()() >> g.Pick(64);
            if (g.Coin(10)) v = 0;
            if (length == 3)
                v = is_signed ? static_cast<uint64_t>(static_cast<int64_t>(v % 256) - 128) : v % 256;
            const bool zero = length >= 4   ? v == 0
                              : length == 2 ? static_cast<uint16_t>(v) == 0
                                            : static_cast<uint32_t>(v) == 0;
            // Deliberate differences from C: "%#x" of zero prints "0x0", and a
            // zero with precision 0 has no sign either.
            if (zero && (letter == 'x' || letter == 'X'))
                head.erase(std::remove(head.begin(), head.end(), '#'), head.end());
            if (zero && precision == 0 && is_signed) {
                head.erase(std::remove(head.begin(), head.end(), '+'), head.end());
                head.erase(std::remove(head.begin(), head.end(), ' '), head.end());
            }
            d.c_format = before + head + tail_c + after;
            d.format = Widen(before + head + tail + after);
            if (length >= 4)
                CompareOne<long long>(d, static_cast<long long>(v), static_cast<long long>(v));
            else
                CompareOne<int>(d, static_cast<int>(v), static_cast<int>(v));
        } else if (kind <= 3) {  // floating point, within 32 significant digits
            const char letter = "eEfFgG"[g.Pick(6)];
            const double x = RandomDouble(g);
            const int magnitude = x == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(x))));
            int cap = letter == 'e' || letter == 'E'   ? 31
                      : letter == 'g' || letter == 'G' ? 32
                                                       : 30 - magnitude;  // log10 may be one off
            if (letter == 'f' || letter == 'F') {
                if (magnitude > 29) continue;
                if (cap > 360) cap = 360;
            }
            head = g.Head(&d, "-0+ #", cap, &precision);
            if (precision < 0 && (letter == 'f' || letter == 'F') && 6 > cap) continue;
            const int length = g.Pick(4);
            const char* lengths[] = {"", "l", "L", "hh"};
            const char* c_lengths[] = {"", "l", "L", ""};
            const int use = (length == 3 && letter != 'f' && letter != 'F') ? 0 : length;
            d.c_format = before + head + c_lengths[use] + letter + after;
            d.format = Widen(before + head + lengths[use] + letter + after);
            if (use == 2)
                CompareOne<long double>(d, static_cast<long double>(x), static_cast<long double>(x));
            else
                CompareOne<double>(d, x, x);
        } else {  // characters and strings: flags C defines for them
            head = g.Head(&d, "-", 12, &precision);
            if (g.Coin(50)) {
                if (precision >= 0) continue;
                d.c_format = before + head + "c" + after;
                d.format = Widen(d.c_format);
                const int c = 0x20 + g.Pick(0x5F);
                CompareOne<int>(d, c, c);
            } else {
                std::string s;
                for (int n = g.Pick(12); n > 0; --n) s += static_cast<char>(0x20 + g.Pick(0x5F));
                Str16 s16(Widen(s));
                d.c_format = before + head + "s" + after;
                d.format = Widen(d.c_format);
                CompareOne<const void*>(d, static_cast<const void*>(s16.get()),
                                        static_cast<const void*>(s.c_str()));
            }
        }
        if (HasFailure()) break;
    }
}

// ---- Front ends -------------------------------------------------------------------

// Every capacity around the text's size, into exact-size buffers with a
// sentinel after them.
TEST(FrontEnds, TruncationAtEveryCapacity) {
    struct Case {
        const char16_t* format;
        const char16_t* text;
    };
    const Case cases[] = {
        {u"abc", u"abc"}, {u"", u""}, {u"%5d|", u"   42|"}, {u"<%d>", u"<42>"}, {u"x%%y", u"x%y"}};
    for (const Case& c : cases) {
        const std::u16string text(c.text);
        Str16 f(c.format);
        for (size_t capacity = 0; capacity <= text.size() + 2; ++capacity) {
            for (int front = 0; front < 2; ++front) {
                std::vector<char16> buffer(capacity + 1, kSentinel);
                const int r = front == 0 ? char16_swprintf(buffer.data(), capacity, f, 42)
                                         : VSWPrintf(buffer.data(), capacity, f, 42);
                EXPECT_EQ(buffer[capacity], kSentinel) << capacity;
                if (capacity == 0) {
                    EXPECT_EQ(r, -1);
                    continue;
                }
                const size_t kept = text.size() < capacity ? text.size() : capacity - 1;
                EXPECT_EQ(r, text.size() < capacity ? static_cast<int>(text.size()) : -1) << capacity;
                EXPECT_EQ(U16(buffer.data()), text.substr(0, kept)) << capacity;
                EXPECT_EQ(buffer[kept], 0);
            }
        }
        EXPECT_EQ(Estimate(f, 42), text.size() + 1);
        std::vector<char16> exact(text.size() + 2, kSentinel);
        EXPECT_EQ(char16_wsprintf(exact.data(), f, 42), static_cast<int>(text.size()));
        EXPECT_EQ(U16(exact.data()), text);
        EXPECT_EQ(exact[text.size() + 1], kSentinel);
    }
    // A null buffer stores nothing and reports the text as not stored.
    EXPECT_EQ(char16_swprintf(nullptr, 0, S(u"abc")), -1);
    EXPECT_EQ(char16_swprintf(nullptr, 10, S(u"abc")), -1);
}

// A text longer than INT32_MAX units has no count: -1, with what was stored
// still terminated. Every directive takes the one argument again ("^1"), so
// 4,219,025 fields of 509 units need no more.
TEST(FrontEnds, CountBeyondInt32) {
    std::u16string format;
    for (int i = 0; i < 4219025; ++i) format += u"%509d^1";
    Str16 f(format);
    char16 small[8];
    EXPECT_EQ(char16_swprintf(small, 8, f, 7), -1);
    EXPECT_EQ(U16(small), std::u16string(7, u' '));
    EXPECT_GT(Estimate(f, 7), size_t{INT32_MAX});
    // One field fewer fits.
    Str16 fits(format.substr(7));
    EXPECT_EQ(Estimate(fits, 7), size_t{509} * 4219024 + 1);
}

TEST(FrontEnds, StringSink) {
    char16 buffer[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
    StringWriteContext c{buffer, 3, 0};
    const char16 units[] = {'a', 'b'};
    EXPECT_EQ(__wStringWrite(&c, units, 2), buffer);
    EXPECT_EQ(__wStringWrite(&c, units, 2), buffer + 2);  // one unit fits
    EXPECT_EQ(c.count, 3u);
    EXPECT_EQ(__wStringWrite(&c, units, 2), buffer + 3);  // full: nothing copied, still a success
    EXPECT_EQ(c.count, 3u);
    EXPECT_EQ(buffer[2], 'a');
    EXPECT_EQ(buffer[3], kSentinel);
    StringWriteContext counting{nullptr, 0xFFFFFFFF, 0};
    EXPECT_EQ(__wStringWrite(&counting, units, 2), units);
    EXPECT_EQ(counting.count, 2u);
    StringWriteContext missing{nullptr, 10, 0};
    EXPECT_EQ(__wStringWrite(&missing, units, 2), nullptr);
}

// Runs `body` with stdout going to a temporary file and returns what it wrote.
template <class Body>
std::string CaptureStdout(Body body) {
    std::fflush(stdout);
    char path[] = "/tmp/char16-wprintf-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    const int saved = dup(1);
    dup2(fd, 1);
    body();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string out;
    char chunk[4096];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) out.append(chunk, static_cast<size_t>(n));
    close(fd);
    unlink(path);
    return out;
}

TEST(FrontEnds, Wprintf) {
    int r = 0;
    EXPECT_EQ(CaptureStdout([&] { r = char16_wprintf(S(u"%s and %d%%\n"), S(u"100%d \u00E9\u4E2D"), 7); }),
              "100%d \xC3\xA9\xE4\xB8\xAD and 7%\n");
    EXPECT_EQ(r, 16);
    const std::u16string a2047(2047, u'a');
    Str16 s2047(a2047);
    EXPECT_EQ(CaptureStdout([&] { r = char16_wprintf(S(u"%s"), s2047.get()); }), std::string(2047, 'a'));
    EXPECT_EQ(r, 2047);
    EXPECT_EQ(CaptureStdout([&] { r = char16_wprintf(S(u"%sb"), s2047.get()); }), std::string(2047, 'a'));
    EXPECT_EQ(r, -1);
    // Three bytes a unit, all 2047 of them.
    const std::u16string cjk(3000, u'\u4E2D');
    Str16 s3000(cjk);
    std::string expected;
    for (int i = 0; i < 2047; ++i) expected += "\xE4\xB8\xAD";
    EXPECT_EQ(CaptureStdout([&] { r = char16_wprintf(S(u"%s"), s3000.get()); }), expected);
    EXPECT_EQ(r, -1);
    // A NUL the text holds ends what is printed; the count is the text's.
    EXPECT_EQ(CaptureStdout([&] { r = char16_wprintf(S(u"ab%lccd"), 0); }), "ab");
    EXPECT_EQ(r, 5);
    EXPECT_EQ(CaptureStdout([&] { r = char16_wprintf(S(u"")); }), "");
    EXPECT_EQ(r, 0);
}

TEST(FrontEnds, WprintfReportsAWriteError) {
    FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    std::setvbuf(full, nullptr, _IONBF, 0);
    va_list none;
    auto write = [&](const char16* format, ...) {
        va_start(none, format);
        const int r = char16_internal::WriteFormatted(full, format, none);
        va_end(none);
        return r;
    };
    EXPECT_EQ(write(S(u"abc")), -1);
    EXPECT_EQ(write(S(u"")), 0);  // nothing to write, nothing failed
    std::fclose(full);
}

// ---- The engine over a callback sink ------------------------------------------------

struct Recorder {
    std::u16string text;
    int calls = 0;
    int fail_at = -1;  // the call that fails, or -1
    static void* Proc(void* context, const char16* units, uint32_t count) {
        auto* r = static_cast<Recorder*>(context);
        EXPECT_GE(count, 1u);
        if (r->calls++ == r->fail_at) return nullptr;
        r->text.append(units, units + count);
        return r;
    }
};

int RunRecorder(Recorder* recorder, const char16* format, ...) {
    va_list args;
    va_start(args, format);
    const int r = char16_internal::WPFormatter(&Recorder::Proc, recorder, format, args);
    va_end(args);
    return r;
}

TEST(Engine, CallbackSink) {
    Recorder r;
    EXPECT_EQ(RunRecorder(&r, S(u"ab%300d|%-5s|%05.1f"), 7, S(u"x"), -2.25), 2 + 300 + 1 + 5 + 1 + 5);
    EXPECT_EQ(r.text, u"ab" + std::u16string(299, u' ') + u"7|x    |-02.2");
    EXPECT_LE(r.calls, 16);  // literal runs and padding in blocks, not unit by unit
    for (int fail = 0; fail < 4; ++fail) {
        Recorder failing;
        failing.fail_at = fail;
        EXPECT_EQ(RunRecorder(&failing, S(u"ab%5d|%s"), 7, S(u"x")), -1) << fail;
        EXPECT_EQ(failing.calls, fail + 1);  // nothing more after the failure
    }
    Recorder quiet;
    EXPECT_EQ(RunRecorder(&quiet, S(u"")), 0);
    EXPECT_EQ(quiet.calls, 0);
}

int RunStringSink(StringWriteContext* context, const char16* format, ...) {
    va_list args;
    va_start(args, format);
    const int r = char16_internal::WPFormatter(&__wStringWrite, context, format, args);
    va_end(args);
    return r;
}

// The string sink handed to the engine by its exported name stores what fits
// and counts the rest.
TEST(Engine, StringSinkByName) {
    char16 buffer[5] = {kSentinel, kSentinel, kSentinel, kSentinel, kSentinel};
    StringWriteContext c{buffer, 4, 0};
    EXPECT_EQ(RunStringSink(&c, S(u"ab%4d"), 7), 6);
    EXPECT_EQ(c.count, 4u);
    EXPECT_EQ(std::u16string(buffer, buffer + 4), u"ab  ");
    EXPECT_EQ(buffer[4], kSentinel);
}

}  // namespace
