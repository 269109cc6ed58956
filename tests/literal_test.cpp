// Literals: the identity wrapper and the joining of pieces.
#include <Char16/char16.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_util.h"

namespace {

TEST(Literal, ReturnsItsArgument) {
    static const char16 text[] = {'h', 'i', 0};
    // Comparing pointers checks the address, so a copy with equal contents would fail.
    EXPECT_EQ(char16_literal(text), text);
    EXPECT_EQ(char16_literal(static_cast<const char16*>(nullptr)), nullptr);
    const char16_t* u = u"INF";
    EXPECT_EQ(static_cast<const void*>(char16_literal(u)), static_cast<const void*>(u));
}

// Each row passes four pieces, and a null or empty one adds nothing wherever it stands, even when
// it is the first or all are null.
TEST(LiteralCombine, JoinsUnitsExactly) {
    Str16 ab(u"ab"), cd(u"cd"), empty(u""), wide(u"a\u00E9\u4E2D\u0100"), cut(u"x\0y");
    Str16 pair(u"\U0001F600");
    const struct {
        const char16* pieces[4];
        std::u16string joined;
    } rows[] = {
        {{nullptr, nullptr, nullptr, nullptr}, u""},
        {{empty, empty, nullptr, empty}, u""},
        {{ab, nullptr, cd, nullptr}, u"abcd"},
        {{wide, nullptr, nullptr, wide}, u"a\u00E9\u4E2D\u0100a\u00E9\u4E2D\u0100"},
        {{cut, cut, nullptr, nullptr}, u"xx"},  // each piece ends at its own NUL
        {{pair, ab, pair, nullptr}, u"\U0001F600ab\U0001F600"},
    };
    for (const auto& r : rows) {
        const char16* joined = char16_literalcombine(r.pieces[0], r.pieces[1], r.pieces[2], r.pieces[3]);
        EXPECT_EQ(U16(joined), r.joined);
        const char16* again = char16_literalcombine(r.pieces[0], r.pieces[1], r.pieces[2], r.pieces[3]);
        // The first result is not released before the second call, so the two addresses cannot
        // coincide through reuse of memory.
        EXPECT_NE(again, joined);  // a new string every call
        EXPECT_EQ(U16(again), r.joined);
    }
}

// Each piece is two units of its own letter, 'a' to 'n', so a piece that is lost, repeated or out
// of place changes the joined text.
TEST(LiteralCombine, AllFourteenPieces) {
    std::vector<Str16> p;
    for (char16_t c = u'a'; c < u'a' + 14; ++c) p.emplace_back(std::u16string(2, c));
    const char16* joined = char16_literalcombine(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9],
                                                 p[10], p[11], p[12], p[13]);
    EXPECT_EQ(U16(joined), u"aabbccddeeffgghhiijjkkllmmnn");
    // The result is the library's and outlives the pieces.
    p.clear();
    // The pieces are destroyed by now, so a result that still pointed into them would be read
    // after its end. 14 pieces of 2 units give 28.
    EXPECT_EQ(U16(joined).size(), 28u);
}

}  // namespace
