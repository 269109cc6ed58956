// The ASCII tables and the inline tests, over every unit value.
#include <Char16/char16_ctype_inline.h>

#include <cctype>
#include <clocale>

#include <gtest/gtest.h>

namespace {

// The table's recipe: the "C" locale's classes, bit by bit.
unsigned CLocaleMask(int c) {
    // One character can belong to several classes, so the bits add up: 'A' sets alpha, graph,
    // print, upper and xdigit.
    unsigned m = 0;
    if (std::isalpha(c)) m |= CHAR16_CLASS_ALPHA;
    if (std::isblank(c)) m |= CHAR16_CLASS_BLANK;
    if (std::iscntrl(c)) m |= CHAR16_CLASS_CNTRL;
    if (std::isdigit(c)) m |= CHAR16_CLASS_DIGIT;
    if (std::isgraph(c)) m |= CHAR16_CLASS_GRAPH;
    if (std::islower(c)) m |= CHAR16_CLASS_LOWER;
    if (std::isprint(c)) m |= CHAR16_CLASS_PRINT;
    if (std::ispunct(c)) m |= CHAR16_CLASS_PUNCT;
    if (std::isspace(c)) m |= CHAR16_CLASS_SPACE;
    if (std::isupper(c)) m |= CHAR16_CLASS_UPPER;
    if (std::isxdigit(c)) m |= CHAR16_CLASS_XDIGIT;
    return m;
}

TEST(CtypeTables, RecomputedFromTheCLocale) {
    // The std::is* functions and the case mappings follow LC_CTYPE, so the locale is pinned before
    // they serve as the reference.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    for (int c = 0; c < 128; ++c) {
        EXPECT_EQ(__wctype_mapC[c], CLocaleMask(c)) << "unit " << c;
        EXPECT_EQ(__wupper_mapC[c], std::toupper(c)) << "unit " << c;
        EXPECT_EQ(__wlower_mapC[c], std::tolower(c)) << "unit " << c;
    }
}

TEST(CtypeTables, EntriesOfTheDocumentedRows) {
    // The literal entries don't depend on the C library. 'F' is 0x0651 and 'G' is 0x0251: the
    // 0x0400 that drops out is the hex digit bit.
    const struct {
        int unit;
        unsigned entry;
    } rows[] = {
        {0x00, 0x0004}, {0x08, 0x0004}, {0x09, 0x0106}, {0x0A, 0x0104}, {0x0B, 0x0104}, {0x0D, 0x0104},
        {0x0E, 0x0004}, {0x1F, 0x0004}, {0x20, 0x0142}, {0x21, 0x00D0}, {0x2F, 0x00D0}, {0x30, 0x0458},
        {0x39, 0x0458}, {0x3A, 0x00D0}, {0x40, 0x00D0}, {0x41, 0x0651}, {0x46, 0x0651}, {0x47, 0x0251},
        {0x5A, 0x0251}, {0x5B, 0x00D0}, {0x5F, 0x00D0}, {0x60, 0x00D0}, {0x61, 0x0471}, {0x66, 0x0471},
        {0x67, 0x0071}, {0x7A, 0x0071}, {0x7B, 0x00D0}, {0x7E, 0x00D0}, {0x7F, 0x0004},
    };
    for (const auto& r : rows) EXPECT_EQ(__wctype_mapC[r.unit], r.entry) << "unit " << r.unit;
    // The eleven classes fill the low eleven bits, so the top five must stay clear.
    for (int c = 0; c < 128; ++c) EXPECT_EQ(__wctype_mapC[c] & 0xF800, 0) << "unit " << c;
}

// Above 0x7F nothing has a class or a case, whatever its low byte.
TEST(CtypeInline, EveryUnitAgainstTheTables) {
    // The counter is wider than a unit; a 16-bit one would wrap at 0xFFFF and never end the loop.
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
        // The bound keeps the index inside the 128 entries compared above; later units expect an
        // empty mask.
        const unsigned entry = u <= 0x7F ? __wctype_mapC[u] : 0;
        // Walks all sixteen single bits, including the five that no class uses.
        for (unsigned bit = 1; bit <= 0x8000; bit <<= 1)
            ASSERT_EQ(char16_isclass(u, bit) != 0, (entry & bit) != 0) << "unit " << u;
        // Comparing both sides with 0 accepts any non-zero result as true.
        ASSERT_EQ(char16_isalpha(u) != 0, (entry & CHAR16_CLASS_ALPHA) != 0);
        ASSERT_EQ(char16_isdigit(u) != 0, (entry & CHAR16_CLASS_DIGIT) != 0);
        ASSERT_EQ(char16_isspace(u) != 0, (entry & CHAR16_CLASS_SPACE) != 0);
        ASSERT_EQ(char16_toupper(u), u <= 0x7F ? __wupper_mapC[u] : u);
        ASSERT_EQ(char16_tolower(u), u <= 0x7F ? __wlower_mapC[u] : u);
    }
}

TEST(CtypeInline, NarrowingTraps) {
    // Low bytes '0', '9', 'e', '%', ' ', 'A', 'a' and the full-width digit zero.
    for (uint32_t u : {0x0130u, 0x0139u, 0x0165u, 0x0125u, 0x0120u, 0x0141u, 0x0161u, 0xFF10u, 0x0080u,
                       0x00E9u, 0xFFFFu}) {
        // Cut to eight bits, 0x0139 would become 0x39, the digit '9'.
        EXPECT_FALSE(char16_isdigit(u)) << u;
        EXPECT_FALSE(char16_isalpha(u)) << u;
        EXPECT_FALSE(char16_isspace(u)) << u;
        EXPECT_FALSE(char16_ispunct(u)) << u;
        // Likewise 0x0161 would become 'a' and come back as 'A'.
        EXPECT_EQ(char16_toupper(u), u);
        EXPECT_EQ(char16_tolower(u), u);
    }
    // Cut to sixteen bits, this would be 0x0020, a space.
    EXPECT_FALSE(char16_isspace(0x10020));  // wider values are not truncated either
}

TEST(CtypeInline, SpaceBlankAndControls) {
    EXPECT_TRUE(char16_isspace(' ') && char16_isblank(' ') && char16_isprint(' '));
    EXPECT_FALSE(char16_isgraph(' '));
    EXPECT_TRUE(char16_isspace('\t') && char16_isblank('\t') && char16_iscntrl('\t'));
    EXPECT_FALSE(char16_isprint('\t'));
    EXPECT_TRUE(char16_isspace(0x0B) && char16_iscntrl(0x0B));
    EXPECT_FALSE(char16_isblank(0x0B));
    // Equality, not a bit test: 0x7F has the control class and no other.
    EXPECT_EQ(__wctype_mapC[0x7F], CHAR16_CLASS_CNTRL);
    EXPECT_EQ(CHAR16_EOF, 0xFFFF);
}

}  // namespace
