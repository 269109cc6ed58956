// Integer parsing: the string reader's protocol, the documented cases, every
// unit through the digit and space tests, widths against truncated text, and
// random text against glibc's wcstoll/wcstoull.
#include <Char16/char16.h>

#include <cerrno>
#include <climits>
#include <cwchar>
#include <random>

#include <gtest/gtest.h>

#include "reader_util.h"
#include "test_util.h"

namespace {

struct Parsed {
    int64_t value;
    long consumed;
    bool erange;
};

// Runs a door with errno preset to a sentinel, so "untouched" is checked.
Parsed Wcstol(const Str16& s, int32_t base) {
    char16* end = nullptr;
    errno = 12345;
    const int32_t v = char16_wcstol(s, &end, base);
    const bool erange = errno == ERANGE;
    EXPECT_TRUE(erange || errno == 12345);
    return {v, end - s.get(), erange};
}
Parsed Wcstoul(const Str16& s, int32_t base) {
    char16* end = nullptr;
    errno = 12345;
    const uint32_t v = char16_wcstoul(s, &end, base);
    const bool erange = errno == ERANGE;
    EXPECT_TRUE(erange || errno == 12345);
    return {v, end - s.get(), erange};
}

TEST(StringRead, Protocol) {
    Str16 s(u"ab");
    StringReadContext c{s.get(), 0};
    EXPECT_EQ(__wStringRead(&c, 0, ReadGet), 'a');
    EXPECT_EQ(__wStringRead(&c, 'a', ReadUnget), 'a');
    EXPECT_EQ(c.next, s.get());
    EXPECT_EQ(__wStringRead(&c, 0, ReadGet), 'a');
    EXPECT_EQ(__wStringRead(&c, 0, ReadGet), 'b');
    EXPECT_EQ(__wStringRead(&c, 0, ReadTestEnd), 0u);
    // The end: delivered as CHAR16_EOF, without moving past the NUL.
    EXPECT_EQ(__wStringRead(&c, 0, ReadGet), CHAR16_EOF);
    EXPECT_EQ(__wStringRead(&c, 0, ReadGet), CHAR16_EOF);
    EXPECT_EQ(c.next, s.get() + 2);
    EXPECT_EQ(__wStringRead(&c, 0, ReadTestEnd), 1u);
    // Giving the end back clears the flag and leaves the position alone.
    EXPECT_EQ(__wStringRead(&c, CHAR16_EOF, ReadUnget), CHAR16_EOF);
    EXPECT_EQ(c.next, s.get() + 2);
    EXPECT_EQ(c.at_end, 0);
    EXPECT_EQ(__wStringRead(&c, 0, ReadGet), CHAR16_EOF);
    // Other actions change nothing.
    EXPECT_EQ(__wStringRead(&c, 'x', 3), 0u);
    EXPECT_EQ(__wStringRead(&c, 'x', -1), 0u);
    EXPECT_EQ(c.next, s.get() + 2);
    EXPECT_EQ(c.at_end, 1);
}

// A real U+FFFF is delivered like any unit (and stepped over), so the caller
// can tell it from the end with ReadTestEnd.
TEST(StringRead, RealFFFFIsNotTheEnd) {
    Str16 s(u"\uFFFF");
    StringReadContext c{s.get(), 0};
    EXPECT_EQ(__wStringRead(&c, 0, ReadGet), 0xFFFFu);
    EXPECT_EQ(__wStringRead(&c, 0, ReadTestEnd), 0u);
    EXPECT_EQ(c.next, s.get() + 1);
}

TEST(Wcstol, DocumentedCases) {
    const struct {
        const char16_t* text;
        int32_t base;
        int64_t value;
        long consumed;
        bool erange;
    } rows[] = {
        {u"  -17xyz", 10, -17, 5, false},
        {u"0x1f", 0, 31, 4, false},
        {u"0x1f", 16, 31, 4, false},
        {u"0X1F", 16, 31, 4, false},
        {u"0x1f", 10, 0, 1, false},
        {u"0x", 0, 0, 0, false},
        {u"0x", 16, 0, 0, false},
        {u"0xg", 16, 0, 0, false},
        {u" -0x", 0, 0, 0, false},
        {u"0", 0, 0, 1, false},
        {u"0", 16, 0, 1, false},
        {u"019", 0, 1, 2, false},
        {u"0777", 0, 511, 4, false},
        {u"08", 8, 0, 1, false},
        {u"z", 36, 35, 1, false},
        {u"Z", 36, 35, 1, false},
        {u"zz", 35, 0, 0, false},
        {u"1010102", 2, 42, 6, false},
        {u"2147483647", 10, 2147483647, 10, false},
        {u"2147483648", 10, 2147483647, 10, true},
        {u"-2147483648", 10, INT32_MIN, 11, false},
        {u"-2147483649", 10, INT32_MIN, 11, true},
        {u"99999999999999999999999", 10, 2147483647, 23, true},
        {u"-99999999999999999999999", 10, INT32_MIN, 24, true},
        {u"0x7fffffff", 0, 2147483647, 10, false},
        {u"0x80000000", 0, 2147483647, 10, true},
        {u"+-5", 10, 0, 0, false},
        {u"-+5", 10, 0, 0, false},
        {u"+", 10, 0, 0, false},
        {u"-", 10, 0, 0, false},
        {u"", 10, 0, 0, false},
        {u" \t\n\v\f\r", 10, 0, 0, false},
        {u" \t\n\v\f\r+42", 10, 42, 9, false},
        {u"5", 1, 0, 0, false},
        {u"5", 37, 0, 0, false},
        {u"5", -1, 0, 0, false},
        // Non-ASCII digits and spaces are neither, and no unit is read by
        // its low byte: U+0130 and U+0139 end in '0' and '9', U+0120 in ' '.
        {u"\uFF10", 10, 0, 0, false},
        {u"\u00A05", 10, 0, 0, false},
        {u"\u30005", 10, 0, 0, false},
        {u"\u01205", 10, 0, 0, false},
        {u"\u0130", 10, 0, 0, false},
        {u"7\uFF10", 10, 7, 1, false},
        {u"7\u0139", 10, 7, 1, false},
        {u"7\u00A0", 10, 7, 1, false},
        {u"1\u01412", 36, 1, 1, false},
        // U+FFFF ends the number like the end of the text.
        {u"12\uFFFF3", 10, 12, 2, false},
        {u"\uFFFF3", 10, 0, 0, false},
        {u"0\uFFFF", 0, 0, 1, false},
        {u"0x\uFFFF1", 0, 0, 0, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "text #" << (&r - rows) << " base " << r.base);
        const Parsed p = Wcstol(Str16(r.text), r.base);
        EXPECT_EQ(p.value, r.value);
        EXPECT_EQ(p.consumed, r.consumed);
        EXPECT_EQ(p.erange, r.erange);
    }
    EXPECT_EQ(char16_wtol(Str16(u" 0x10")), 0);
    EXPECT_EQ(char16_wtol(Str16(u" 010")), 10);
    EXPECT_EQ(char16_wtol(Str16(u"-2147483649")), INT32_MIN);
    EXPECT_EQ(char16_wcstol(Str16(u"12"), nullptr, 10), 12);
}

TEST(Wcstoul, DocumentedCases) {
    const struct {
        const char16_t* text;
        int32_t base;
        uint32_t value;
        long consumed;
        bool erange;
    } rows[] = {
        {u"4294967295", 10, 4294967295u, 10, false},
        {u"4294967296", 10, 4294967295u, 10, true},
        {u"-1", 10, 4294967295u, 2, false},
        {u"-4294967295", 10, 1, 11, false},
        {u"-4294967296", 10, 4294967295u, 11, true},
        {u"0xFFFFFFFF", 0, 4294967295u, 10, false},
        {u"0x100000000", 0, 4294967295u, 11, true},
        {u"37777777777", 8, 4294967295u, 11, false},
        {u"1z141z3", 36, 4294967295u, 7, false},
        {u"1z141z4", 36, 4294967295u, 7, true},
        // The exact value leaves the range and wraps back below 2^32 on
        // later digits: still an overflow.
        {u"18446744073709551616", 10, 4294967295u, 20, true},
        // Leading zeros are no digits of the value.
        {u"000000000000004294967295", 10, 4294967295u, 24, false},
        {u"000000000000004294967296", 10, 4294967295u, 24, true},
        {u"00000000000000000000000000001", 10, 1, 29, false},
        {u"-0000000000004294967295", 10, 1, 23, false},
        {u"9999999999", 10, 4294967295u, 10, true},
        {u"x", 16, 0, 0, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "text #" << (&r - rows));
        const Parsed p = Wcstoul(Str16(r.text), r.base);
        EXPECT_EQ(p.value, r.value);
        EXPECT_EQ(p.consumed, r.consumed);
        EXPECT_EQ(p.erange, r.erange);
    }
}

// Every unit alone and before a digit: only the table's digits, letters and
// spaces (all below 0x80) count, the rest fail the parse at once.
TEST(Wcstol, EveryUnitThroughTheTables) {
    for (uint32_t u = 1; u <= 0xFFFF; ++u) {
        const bool ascii = u < 0x80;
        const unsigned mask = ascii ? __wctype_mapC[u] : 0;
        int64_t digit = -1;
        if (mask & 0x0008)
            digit = u - '0';
        else if (mask & 0x0001)
            digit = __wupper_mapC[u] - 55;
        const char16 alone[] = {static_cast<char16>(u), 0};
        const Parsed p = Wcstol(Str16(std::vector<char16>(alone, alone + 1)), 36);
        ASSERT_EQ(p.value, digit < 0 ? 0 : digit) << std::hex << u;
        ASSERT_EQ(p.consumed, digit < 0 ? 0 : 1) << std::hex << u;

        const Parsed q = Wcstol(Str16(std::vector<char16>{static_cast<char16>(u), '7'}), 10);
        if (mask & 0x0100) {
            ASSERT_EQ(q.value, 7) << std::hex << u;
            ASSERT_EQ(q.consumed, 2) << std::hex << u;
        } else if (digit >= 0 && digit < 10) {
            ASSERT_EQ(q.value, digit * 10 + 7) << std::hex << u;
        } else if (u != '+' && u != '-') {
            ASSERT_EQ(q.consumed, 0) << std::hex << u;
        }
    }
}

struct ReaderResult {
    uint64_t value;
    int32_t scanned, negative, overflow;
};

ReaderResult ViaReader(bool wide, int32_t base, int32_t width, CountingReader* reader) {
    ReaderResult r{};
    r.scanned = r.negative = r.overflow = -7;
    r.value =
        wide ? __wcstoull(base, width, CountingReader::Proc, reader, &r.scanned, &r.negative, &r.overflow)
             : __wcstoul(base, width, CountingReader::Proc, reader, &r.scanned, &r.negative, &r.overflow);
    return r;
}

// A width of w over a text behaves as the unlimited parse over its first w
// units; the reader is asked for at most w + 1 units, and the one unit given
// back is the lookahead, so the reader rests right after the number.
TEST(WcstoulReader, WidthIsTruncation) {
    const char16_t* texts[] = {u"12345",
                               u"  -0x1fz",
                               u"0x",
                               u"+0777",
                               u"   ",
                               u"-",
                               u"0",
                               u"019",
                               u"18446744073709551616x",
                               u"4294967296",
                               u" +z9",
                               u"1\uFFFF2",
                               u""};
    const int32_t bases[] = {0, 8, 10, 16, 36};
    for (const char16_t* const& t : texts) {
        const std::u16string text(t);
        for (int32_t base : bases) {
            for (bool wide : {false, true}) {
                for (int32_t w = -1; w <= static_cast<int32_t>(text.size()) + 2; ++w) {
                    SCOPED_TRACE(testing::Message() << "text #" << (&t - texts) << " base " << base
                                                    << " width " << w << (wide ? " 64-bit" : " 32-bit"));
                    Str16 full(text), cut(text.substr(0, w < 0 ? 0 : static_cast<size_t>(w)));
                    CountingReader reader(full), whole(cut);
                    const ReaderResult a = ViaReader(wide, base, w, &reader);
                    const ReaderResult b = ViaReader(wide, base, 0x7FFFFFFF, &whole);
                    if (w < 1) {
                        EXPECT_EQ(reader.gets(), 0);
                        EXPECT_EQ(reader.ungets(), 0);
                        EXPECT_EQ(a.scanned, 0);
                        EXPECT_EQ(a.value, 0u);
                        continue;
                    }
                    EXPECT_EQ(a.value, b.value);
                    EXPECT_EQ(a.scanned, b.scanned);
                    EXPECT_EQ(a.negative, b.negative);
                    EXPECT_EQ(a.overflow, b.overflow);
                    EXPECT_LE(reader.gets(), w + 1);
                    EXPECT_LE(a.scanned, w);
                    EXPECT_EQ(reader.ungets(), 1);
                    EXPECT_EQ(reader.fault(), "");
                    if (a.scanned > 0) {
                        EXPECT_EQ(reader.position(), a.scanned);
                    }
                }
            }
        }
    }
}

TEST(WcstoulReader, DocumentedWidthAndFlags) {
    Str16 s(u"12345");
    CountingReader reader(s);
    const ReaderResult r = ViaReader(false, 10, 3, &reader);
    EXPECT_EQ(r.value, 123u);
    EXPECT_EQ(r.scanned, 3);
    EXPECT_EQ(reader.position(), 3);  // the reader rests on the 4

    // Magnitude only, modulo 2^N, with the flags beside it.
    Str16 big(u"-18446744073709551617");
    CountingReader r1(big), r2(big);
    const ReaderResult narrow = ViaReader(false, 10, 0x7FFFFFFF, &r1);
    const ReaderResult wide = ViaReader(true, 10, 0x7FFFFFFF, &r2);
    EXPECT_EQ(narrow.value, 1u);  // 2^64 + 1 modulo 2^32
    EXPECT_EQ(wide.value, 1u);
    EXPECT_EQ(narrow.negative, 1);
    EXPECT_EQ(narrow.overflow, 1);
    EXPECT_EQ(wide.overflow, 1);
    Str16 max64(u"18446744073709551615");
    CountingReader r3(max64);
    const ReaderResult m = ViaReader(true, 10, 0x7FFFFFFF, &r3);
    EXPECT_EQ(m.value, UINT64_MAX);
    EXPECT_EQ(m.overflow, 0);
    EXPECT_EQ(m.negative, 0);
}

// Random text built from the pieces of the grammar, against glibc. The
// grammars differ in one place: glibc takes the "0" of a "0x" that no hex
// digit follows, where the parse here fails; such text is left out.
TEST(Wcstol, AgreesWithGlibcOnRandomText) {
    std::mt19937 rng(20240611);
    const char16_t pieces[] = u"0123456789abcdefzABCDEFZ+- xX.\t";
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    for (int iter = 0; iter < 100000; ++iter) {
        std::u16string text;
        for (size_t i = pick(3); i > 0; --i) text += u" \t\n"[pick(3)];
        if (pick(2)) text += u"+-"[pick(2)];
        if (pick(3) == 0) text += pick(2) ? u"0x" : u"0";
        const size_t digits = pick(4) == 0 ? pick(40) : pick(12);
        for (size_t i = 0; i < digits; ++i) text += pieces[pick(pick(5) == 0 ? 31 : 10)];
        const int32_t bases[] = {0, 10, 16, 8, 2, 36, static_cast<int32_t>(2 + pick(35))};
        const int32_t base = bases[pick(7)];

        std::wstring wide(text.begin(), text.end());
        const size_t lead = wide.find_first_not_of(L" \t\n+-");
        if ((base == 0 || base == 16) && lead != std::wstring::npos && wide.size() >= lead + 2 &&
            wide[lead] == L'0' && (wide[lead + 1] | 0x20) == L'x' &&
            (wide.size() == lead + 2 || !iswxdigit(static_cast<wint_t>(wide[lead + 2]))))
            continue;

        SCOPED_TRACE(testing::Message() << "iteration " << iter << " base " << base);
        Str16 s(text);
        wchar_t* wend;
        errno = 0;
        const long long ll = std::wcstoll(wide.c_str(), &wend, base);
        const bool ll_range = errno == ERANGE;
        const Parsed p = Wcstol(s, base);
        const bool out = ll_range || ll > INT32_MAX || ll < INT32_MIN;
        EXPECT_EQ(p.value, out ? (ll < 0 ? INT32_MIN : INT32_MAX) : ll);
        EXPECT_EQ(p.erange, out);
        EXPECT_EQ(p.consumed, wend - wide.c_str());

        errno = 0;
        const unsigned long long ull = std::wcstoull(wide.c_str(), &wend, base);
        const bool ull_range = errno == ERANGE;
        const bool minus = lead != 0 && lead != std::wstring::npos && wide[lead - 1] == L'-';
        const uint64_t magnitude = minus ? 0 - ull : ull;
        const Parsed q = Wcstoul(s, base);
        const bool uout = ull_range || magnitude > UINT32_MAX;
        EXPECT_EQ(q.value, uout ? UINT32_MAX : static_cast<uint32_t>(minus ? 0 - magnitude : magnitude));
        EXPECT_EQ(q.erange, uout);
        EXPECT_EQ(q.consumed, wend - wide.c_str());

        int32_t scanned, negative, overflow;
        StringReadContext c{s.get(), 0};
        const uint64_t v = __wcstoull(base, 0x7FFFFFFF, __wStringRead, &c, &scanned, &negative, &overflow);
        EXPECT_EQ(overflow != 0, ull_range);
        if (!ull_range) {
            EXPECT_EQ(negative ? 0 - v : v, ull);
        }
        EXPECT_EQ(scanned, wend - wide.c_str());
    }
}

}  // namespace
