// The C++ side below the streams: the 16-bit traits and string type, the
// ctype facet over every unit, the numeric punctuation facet and its cache.
#include <Char16/char16_locale.h>

#include <Char16/char16_ctype_inline.h>

#include <cwchar>
#include <locale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_util.h"

namespace {

using Traits = std::char_traits<unsigned short>;
using String16 = std::basic_string<unsigned short>;
using Ctype16 = std::ctype<unsigned short>;
using Mask = std::ctype_base::mask;

// For ASCII text only: where char is signed, a byte above 0x7F would be sign-extended, 0xE9
// becoming 0xFFE9.
String16 Ascii(const char* text) {
    String16 s;
    while (*text) s.push_back(static_cast<unsigned short>(*text++));
    return s;
}

// ---- Traits and the string type ---------------------------------------------

TEST(Traits16, EndOfStreamIsTheUnitFFFF) {
    // With no wider type to hold it, the end marker has to be one of the 65536 unit values, which
    // is why U+FFFF is given up below.
    static_assert(sizeof(Traits::int_type) == sizeof(Traits::char_type), "int_type is 16 bits");
    EXPECT_EQ(Traits::eof(), 0xFFFF);
    EXPECT_EQ(Traits::to_int_type(0xFFFF), Traits::eof());  // a real U+FFFF reads as the end
    EXPECT_EQ(Traits::to_char_type(0x1234), 0x1234);
    EXPECT_EQ(Traits::to_int_type(0), 0);
    // not_eof must turn the marker into some other value and leave the rest alone, as the 0x41
    // check shows.
    EXPECT_FALSE(Traits::eq_int_type(Traits::not_eof(Traits::eof()), Traits::eof()));
    EXPECT_EQ(Traits::not_eof(0x41), 0x41);
}

TEST(Traits16, BlockOperations) {
    const Str16 text(u"ab\u00E9\uFFFFa");
    EXPECT_EQ(Traits::length(Str16(u"")), 0u);
    // The explicit count of 5 keeps the NUL and the units behind it in the source, so the result
    // of 2 comes from length itself.
    EXPECT_EQ(Traits::length(Str16(std::u16string(u"ab\0cd", 5))), 2u);  // stops at the first 0
    EXPECT_EQ(Traits::length(text), 5u);

    EXPECT_EQ(Traits::find(text, 5, 'a'), text.get());
    EXPECT_EQ(Traits::find(text, 5, 0xFFFF), text.get() + 3);
    // The search starts behind the first 'a' and covers four units, so it must reach the last one,
    // at index 4.
    EXPECT_EQ(Traits::find(text + 1, 4, 'a'), text.get() + 4);
    EXPECT_EQ(Traits::find(text, 5, 'z'), nullptr);
    EXPECT_EQ(Traits::find(nullptr, 0, 'a'), nullptr);  // a zero count reads nothing

    // Units compare as unsigned values.
    const Str16 a(u"A"), ffff(u"\uFFFF");
    // As signed 16-bit values 0xFFFF would be -1 and order below 'A'.
    EXPECT_GT(Traits::compare(ffff, a, 1), 0);
    EXPECT_LT(Traits::compare(a, ffff, 1), 0);
    EXPECT_EQ(Traits::compare(text, text, 5), 0);
    EXPECT_EQ(Traits::compare(a, ffff, 0), 0);
    EXPECT_TRUE(Traits::lt(0x0041, 0xFFFF));

    unsigned short buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // A plain forward copy would read units it had already overwritten and spread the 1 over the
    // whole range.
    EXPECT_EQ(Traits::move(buf + 1, buf, 5), buf + 1);  // overlapping, upwards
    EXPECT_EQ(std::vector<unsigned short>(buf, buf + 8),
              (std::vector<unsigned short>{1, 1, 2, 3, 4, 5, 7, 8}));
    // Units 2 to 5, now 2, 3, 4, 5, land on units 0 to 3; units 4 and 5 lie outside the target and
    // keep 4 and 5.
    Traits::move(buf, buf + 2, 4);  // downwards
    EXPECT_EQ(std::vector<unsigned short>(buf, buf + 8),
              (std::vector<unsigned short>{2, 3, 4, 5, 4, 5, 7, 8}));
    // The count comes before the value in this form of assign: three units from index 2 on are
    // filled.
    EXPECT_EQ(Traits::assign(buf + 2, 3, 0xFFFF), buf + 2);
    EXPECT_EQ(std::vector<unsigned short>(buf, buf + 8),
              (std::vector<unsigned short>{2, 3, 0xFFFF, 0xFFFF, 0xFFFF, 5, 7, 8}));
    EXPECT_EQ(Traits::copy(buf, text, 2), buf);
    EXPECT_EQ(buf[0], 'a');
    EXPECT_EQ(buf[1], 'b');
    // Still the value assigned above: copying two units must not touch the third.
    EXPECT_EQ(buf[2], 0xFFFF);
    // A zero count may come with a null block, as the standard algorithms pass it.
    EXPECT_EQ(Traits::copy(buf, nullptr, 0), buf);
    EXPECT_EQ(Traits::move(buf, nullptr, 0), buf);
    EXPECT_EQ(Traits::assign(nullptr, 0, 'x'), nullptr);
}

// basic_string_view's constant evaluation needs these to be constexpr.
constexpr unsigned short kConstText[] = {'c', 'a', 't', 0};
static_assert(Traits::length(kConstText) == 3, "constexpr length");
static_assert(Traits::find(kConstText, 3, 't') == kConstText + 2, "constexpr find");
// Compares 'c' with 'a', so the result is positive.
static_assert(Traits::compare(kConstText, kConstText + 1, 1) > 0, "constexpr compare");

TEST(String16, BuiltFromANulTerminatedArray) {
    // Lengths around the small-string capacity, from exact-size arrays.
    for (size_t n = 0; n < 40; ++n) {
        std::vector<char16> units;
        // The values run from 0xFFF0 to 0xFFFF and are never 0, so only the terminator ends the
        // string. From 16 units on they include 0xFFFF, which is the end-of-stream value but an
        // ordinary unit in a string.
        for (size_t i = 0; i < n; ++i) units.push_back(static_cast<char16>(0xFFF0 + i % 16));
        const Str16 source(units);
        const String16 s(source.get());
        ASSERT_EQ(s.size(), n);
        EXPECT_TRUE(std::equal(s.begin(), s.end(), units.begin())) << n;
    }
    const Str16 embedded(std::u16string(u"ab\0cd", 5));
    EXPECT_EQ(String16(embedded.get()), Ascii("ab"));
}

TEST(String16, UsualOperations) {
    String16 s = Ascii("hello");
    s += Ascii(", world");
    s.append(3, 0xFFFF);
    // "hello, world" has 12 units and three of 0xFFFF follow, so the first of those is at index
    // 12.
    EXPECT_EQ(s.size(), 15u);
    EXPECT_EQ(s.find(Ascii("world")), 7u);
    EXPECT_EQ(s.find(0xFFFF), 12u);
    // 'o' stands at 4 and at 8; rfind must give the later one.
    EXPECT_EQ(s.rfind('o'), 8u);
    EXPECT_EQ(s.substr(0, 5), Ascii("hello"));
    s.replace(0, 5, Ascii("HI"));
    EXPECT_EQ(s.substr(0, 4), Ascii("HI, "));
    EXPECT_LT(Ascii("Z"), String16(1, 0x00E9));  // unsigned order
    // The pair on either side of the sign bit: a signed comparison would reverse it.
    EXPECT_LT(String16(1, 0x7FFF), String16(1, 0x8000));
    s.insert(s.begin(), 0x8000);
    EXPECT_EQ(s[0], 0x8000);
    // The inserted 0x8000 is compared with 0x7FFF over one unit each, so the lengths are equal and
    // the sign comes from the units alone.
    EXPECT_EQ(s.compare(0, 1, String16(1, 0x7FFF)), 1);
}

// ---- ctype ------------------------------------------------------------------

const Ctype16& Facet() { return std::use_facet<Ctype16>(std::locale::classic()); }

// Ties a standard mask to the bits of a __wctype_mapC entry; a unit belongs to the class when its
// entry has at least one of them.
struct ClassRow {
    Mask mask;
    const char* name;
    unsigned table_bits;  // the table classes that answer it
};
// alnum needs two table bits because either class is enough, and the 0 for blank makes the
// expected answer false for every unit.
const ClassRow kClasses[] = {
    {std::ctype_base::upper, "upper", CHAR16_CLASS_UPPER},
    {std::ctype_base::lower, "lower", CHAR16_CLASS_LOWER},
    {std::ctype_base::alpha, "alpha", CHAR16_CLASS_ALPHA},
    {std::ctype_base::digit, "digit", CHAR16_CLASS_DIGIT},
    {std::ctype_base::xdigit, "xdigit", CHAR16_CLASS_XDIGIT},
    {std::ctype_base::space, "space", CHAR16_CLASS_SPACE},
    {std::ctype_base::print, "print", CHAR16_CLASS_PRINT},
    {std::ctype_base::graph, "graph", CHAR16_CLASS_GRAPH},
    {std::ctype_base::cntrl, "cntrl", CHAR16_CLASS_CNTRL},
    {std::ctype_base::punct, "punct", CHAR16_CLASS_PUNCT},
    {std::ctype_base::alnum, "alnum", CHAR16_CLASS_ALPHA | CHAR16_CLASS_DIGIT},
    {std::ctype_base::blank, "blank", 0},  // the facet reports no unit as blank
};

TEST(Ctype16, EveryUnitAgainstTheTables) {
    const Ctype16& ct = Facet();
    std::vector<unsigned short> all(0x10000);
    for (size_t u = 0; u < all.size(); ++u) all[u] = static_cast<unsigned short>(u);
    std::vector<Mask> masks(all.size());
    // The range form fills one mask per unit and returns the end of its input. The loop below
    // holds these masks against the single-unit answers.
    EXPECT_EQ(ct.is(all.data(), all.data() + all.size(), masks.data()), all.data() + all.size());

    // The counter is wider than a unit: a 16-bit one would wrap from 0xFFFF to 0 and the loop
    // would not end.
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
        const unsigned short c = static_cast<unsigned short>(u);
        // The tables are indexed only up to 0x7F here. Above that a unit is expected to have no
        // class and to be its own upper and lower case.
        const unsigned entry = u <= 0x7F ? __wctype_mapC[u] : 0;
        for (const ClassRow& row : kClasses) {
            const bool expected = (entry & row.table_bits) != 0;
            ASSERT_EQ(ct.is(row.mask, c), expected) << row.name << " unit " << u;
            ASSERT_EQ((masks[u] & row.mask) != 0, expected) << row.name << " unit " << u;
        }
        if (u > 0x7F) {
            // The whole mask must be 0, which also covers bits that no row of kClasses names.
            ASSERT_EQ(masks[u], 0) << u;
        }
        ASSERT_EQ(ct.toupper(c), u <= 0x7F ? __wupper_mapC[u] : c) << u;
        ASSERT_EQ(ct.tolower(c), u <= 0x7F ? __wlower_mapC[u] : c) << u;
        // The cast keeps bytes from 0x80 up positive; as a signed char 0xE9 would compare as -23
        // with 233.
        ASSERT_EQ(static_cast<unsigned char>(ct.narrow(c, '?')), u & 0xFF) << u;
    }
}

// The classic wide facet of the C library is the oracle for ASCII.
TEST(Ctype16, AsciiAgreesWithTheClassicWideFacet) {
    const auto& wide = std::use_facet<std::ctype<wchar_t> >(std::locale::classic());
    for (unsigned short u = 0; u < 0x80; ++u) {
        for (const ClassRow& row : kClasses) {
            // The wide facet counts space and tab as blank while this one reports no unit as
            // blank, so the two cannot agree on that class.
            if (row.mask == std::ctype_base::blank) continue;
            EXPECT_EQ(Facet().is(row.mask, u), wide.is(row.mask, static_cast<wchar_t>(u)))
                << row.name << " " << u;
        }
        EXPECT_EQ(Facet().toupper(u), static_cast<unsigned short>(wide.toupper(static_cast<wchar_t>(u))));
    }
}

TEST(Ctype16, EdgeCases) {
    const Ctype16& ct = Facet();
    EXPECT_TRUE(ct.is(std::ctype_base::alpha, 0x0041));
    EXPECT_FALSE(ct.is(std::ctype_base::alpha, 0x0021));
    EXPECT_FALSE(ct.is(std::ctype_base::digit, 0x0061));
    EXPECT_TRUE(ct.is(std::ctype_base::graph, 0x0021));
    EXPECT_TRUE(ct.is(std::ctype_base::space, 0x0020));
    EXPECT_FALSE(ct.is(std::ctype_base::space, 0x00A0));
    EXPECT_FALSE(ct.is(std::ctype_base::graph, 0x0020));
    EXPECT_FALSE(ct.is(std::ctype_base::blank, 0x0020));
    // A letter in the low byte is no letter.
    for (unsigned short u : std::vector<unsigned short>{0x0141, 0x0161, 0x0130, 0x0139, 0xFF10, 0xFFFF}) {
        // A combined mask is true when one of its classes fits. 0x0141 has the low byte of 'A' and
        // 0x0139 that of '9', so a lookup by low byte alone would accept them.
        EXPECT_FALSE(ct.is(std::ctype_base::alnum | std::ctype_base::space | std::ctype_base::punct, u)) << u;
    }
    EXPECT_EQ(ct.toupper(0x0061), 0x0041);
    EXPECT_EQ(ct.toupper(0x00E9), 0x00E9);
    EXPECT_EQ(ct.tolower(0x005A), 0x007A);
    EXPECT_EQ(ct.tolower(0x0130), 0x0130);

    const Str16 letters(u"x1 \u00E9");
    // The units are 'x', '1', a space and U+00E9. Both scans return the first unit that settles
    // the question, or the end of the range when none does, as with punct and with the empty
    // range.
    EXPECT_EQ(ct.scan_is(std::ctype_base::digit, letters, letters + 4), letters + 1);
    EXPECT_EQ(ct.scan_is(std::ctype_base::punct, letters, letters + 4), letters + 4);
    EXPECT_EQ(ct.scan_is(std::ctype_base::digit, letters, letters), letters.get());
    EXPECT_EQ(ct.scan_not(std::ctype_base::alnum, letters, letters + 4), letters + 2);
    EXPECT_EQ(ct.scan_not(std::ctype_base::alnum, letters, letters + 2), letters + 2);

    // The standard convenience functions reach the same facet.
    const std::locale loc;
    // The cast selects the facet: a plain '7' would ask the one for char. U+0667 is a digit in
    // Unicode but lies above 0x7F, so here it is none.
    EXPECT_TRUE(std::isdigit(static_cast<unsigned short>('7'), loc));
    EXPECT_FALSE(std::isdigit(static_cast<unsigned short>(0x0667), loc));
    EXPECT_EQ(std::toupper(static_cast<unsigned short>('q'), loc), 'Q');
}

TEST(Ctype16, WidenAndNarrow) {
    const Ctype16& ct = Facet();
    EXPECT_EQ(ct.widen('A'), 0x0041);
    EXPECT_EQ(ct.widen('\xE9'), 0xFFE9);  // a signed byte
    EXPECT_EQ(ct.narrow(0xFFE9, '?'), '\xE9');
    EXPECT_EQ(ct.narrow(0x4E2D, '?'), '\x2D');  // the low byte, never the default
    // An int counter can pass 127 and end the loop. Widening keeps the low byte and narrowing
    // returns it, so every byte survives the round trip.
    for (int b = -128; b < 128; ++b) {
        const char byte = static_cast<char>(b);
        EXPECT_EQ(ct.narrow(ct.widen(byte), '?'), byte) << b;
    }
    const char bytes[] = {'a', '\x80', '\xFF', '0'};
    unsigned short units[4] = {};
    EXPECT_EQ(ct.widen(bytes, bytes + 4, units), bytes + 4);
    // Bytes with the top bit set are sign-extended in the range form too: 0x80 becomes 0xFF80 and
    // 0xFF becomes 0xFFFF.
    EXPECT_EQ(std::vector<unsigned short>(units, units + 4),
              (std::vector<unsigned short>{0x61, 0xFF80, 0xFFFF, 0x30}));
    char back[4] = {};
    EXPECT_EQ(ct.narrow(units, units + 4, '?', back), units + 4);
    EXPECT_EQ(std::string(back, 4), std::string(bytes, 4));

    // Converted in place. U+00E9 and '5' stay as they are in both directions, and the final 'z'
    // shows that the second call also lowers what was upper case from the start.
    unsigned short mixed[] = {'a', 'Z', 0x00E9, '5'};
    EXPECT_EQ(ct.toupper(mixed, mixed + 4), mixed + 4);
    EXPECT_EQ(std::vector<unsigned short>(mixed, mixed + 4),
              (std::vector<unsigned short>{'A', 'Z', 0xE9, '5'}));
    EXPECT_EQ(ct.tolower(mixed, mixed + 4), mixed + 4);
    EXPECT_EQ(std::vector<unsigned short>(mixed, mixed + 4),
              (std::vector<unsigned short>{'a', 'z', 0xE9, '5'}));
}

// The range operations go through the single-unit virtual operations, so an
// override of those reaches them too.
class Rot1 : public Ctype16 {
protected:
    // Each override answers differently from the base facet, so a range call that went past it
    // would show: 'a' becomes 'b' here, not 'A'.
    char_type do_toupper(char_type c) const override { return static_cast<char_type>(c + 1); }
    char_type do_tolower(char_type c) const override { return static_cast<char_type>(c - 1); }
    // The mask drops the sign extension before the offset is added: 'x', 0x78, becomes 0x178, and
    // do_narrow takes the 0x100 off again.
    char_type do_widen(char c) const override { return static_cast<char_type>(0x100 + (c & 0xFF)); }
    char do_narrow(char_type c, char) const override { return static_cast<char>(c - 0x100); }
    // Only U+2603 counts as a digit, so '1' and '2' do not, which the scans below rely on.
    bool do_is(mask m, char_type c) const override { return c == 0x2603 && (m & digit) != 0; }
};

TEST(Ctype16, RangeFormsUseTheSingleUnitOperations) {
    std::locale loc(std::locale::classic(), new Rot1);  // owns and frees the facet
    // Asked for by its own type: a lookup of Ctype16 returns the library's facet whatever the
    // locale holds. The calls then go through a base reference and reach the overrides by virtual
    // dispatch.
    const Ctype16& ct = std::use_facet<Rot1>(loc);
    unsigned short units[] = {'a', 'b'};
    ct.toupper(units, units + 2);
    EXPECT_EQ(units[0], 'b');
    EXPECT_EQ(units[1], 'c');
    ct.tolower(units, units + 2);
    EXPECT_EQ(units[0], 'a');
    const char bytes[] = {'x', 'y'};
    ct.widen(bytes, bytes + 2, units);
    EXPECT_EQ(units[0], 0x178);
    char back[2] = {};
    ct.narrow(units, units + 2, '?', back);
    EXPECT_EQ(std::string(back, 2), "xy");
    const Str16 text(u"12\u2603");
    // The two ASCII digits are passed over and the scan stops at U+2603, index 2. For the same
    // reason scan_not stops at the very first unit.
    EXPECT_EQ(ct.scan_is(std::ctype_base::digit, text, text + 3), text + 2);
    EXPECT_EQ(ct.scan_not(std::ctype_base::digit, text, text + 3), text.get());
}

TEST(Ctype16, OneFacetForEveryLocale) {
    const std::locale other(std::locale::classic(), new Rot1);
    const Ctype16& a = std::use_facet<Ctype16>(std::locale::classic());
    EXPECT_EQ(&a, &std::use_facet<Ctype16>(std::locale()));
    // `other` does hold a Rot1, yet the address is that of the classic locale's facet.
    EXPECT_EQ(&a, &std::use_facet<Ctype16>(other));  // the installed facet is not consulted
    EXPECT_TRUE(std::has_facet<Ctype16>(std::locale::classic()));
    EXPECT_TRUE(std::has_facet<Ctype16>(other));
}

// ---- numpunct and the cache ---------------------------------------------------

using Numpunct16 = std::numpunct<unsigned short>;
using Cache16 = std::__numpunct_cache<unsigned short>;

// Reads the protected cache pointer of a facet without a cast.
struct CacheOf : Numpunct16 {
    // Naming the member through the derived class satisfies the protected access check. The result
    // is a pointer to a member of the base, so it can be applied to any Numpunct16, not just to a
    // CacheOf.
    static const Cache16* Get(const Numpunct16& facet) { return facet.*(&CacheOf::_M_data); }
};

TEST(Numpunct16, ClassicValuesForEveryLocale) {
    // Replacing the char facet makes a distinct locale without touching the 16-bit one.
    const std::locale other(std::locale::classic(), new std::numpunct<char>);
    const Numpunct16& np = std::use_facet<Numpunct16>(std::locale());
    EXPECT_EQ(&np, &std::use_facet<Numpunct16>(other));
    EXPECT_TRUE(std::has_facet<Numpunct16>(other));
    EXPECT_EQ(np.decimal_point(), 0x002E);
    EXPECT_EQ(np.thousands_sep(), 0x002C);
    // An empty grouping means digits are not grouped, although a separator is defined.
    EXPECT_EQ(np.grouping(), "");
    EXPECT_TRUE(np.truename().empty());
    EXPECT_TRUE(np.falsename().empty());
}

TEST(Numpunct16, TheNumericFacetsCacheIsItsOwn) {
    const std::locale other(std::locale::classic(), new std::numpunct<char>);
    // __use_cache is a function object: the first parentheses create it and the second call it
    // with the locale.
    const Cache16* cache = std::__use_cache<Cache16>()(std::locale());
    EXPECT_EQ(cache, std::__use_cache<Cache16>()(other));
    // Two caches exist side by side, so a change to the values of one does not show in the other.
    EXPECT_NE(cache, CacheOf::Get(std::use_facet<Numpunct16>(other)));

    // Made into a string so that the contents are compared and not the address.
    EXPECT_EQ(std::string(cache->_M_grouping), "");
    EXPECT_EQ(cache->_M_grouping_size, 0u);
    EXPECT_FALSE(cache->_M_use_grouping);
    EXPECT_EQ(cache->_M_truename_size, 0u);
    EXPECT_EQ(cache->_M_falsename_size, 0u);
    EXPECT_EQ(cache->_M_decimal_point, '.');
    EXPECT_EQ(cache->_M_thousands_sep, ',');
    // The flag tells the cache's destructor whether to delete the strings; here they are not its
    // own.
    EXPECT_FALSE(cache->_M_allocated);
    // Index for index libstdc++'s narrow atoms.
    for (int i = 0; i < std::__num_base::_S_oend; ++i)
        EXPECT_EQ(cache->_M_atoms_out[i], std::__num_base::_S_atoms_out[i]) << i;
    for (int i = 0; i < std::__num_base::_S_iend; ++i)
        EXPECT_EQ(cache->_M_atoms_in[i], std::__num_base::_S_atoms_in[i]) << i;
}

TEST(Numpunct16, AFacetOfTheApplicationOwnsItsCache) {
    // Installed in a locale, freed with it (the sanitizer build checks the cache goes too).
    auto* mine = new Numpunct16;
    {
        // The locale takes over the facet and deletes it when the last reference goes, at the end
        // of this block. `mine` must not be used after the closing brace.
        const std::locale loc(std::locale::classic(), mine);
        EXPECT_TRUE(std::has_facet<Numpunct16>(loc));
        EXPECT_NE(&std::use_facet<Numpunct16>(loc), mine);  // the lookup ignores the locale
        // No cache was passed to the constructor, so the facet made its own.
        EXPECT_NE(CacheOf::Get(*mine), nullptr);
        EXPECT_EQ(mine->decimal_point(), '.');
    }
    auto* cache = new Cache16;
    // The cache is handed over with the facet, and the locale below then owns the facet, so the
    // test deletes neither of them.
    auto* given = new Numpunct16(cache);
    const std::locale loc(std::locale::classic(), given);
    // The very object passed in must be in use, not a copy. The separator can be read although the
    // test never stored one in the cache.
    EXPECT_EQ(CacheOf::Get(*given), cache);
    EXPECT_EQ(given->thousands_sep(), ',');
}

}  // namespace
