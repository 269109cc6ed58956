// Literals: the identity wrapper, the address-keyed cache of 8-bit literals
// (through the engine the library's cache is built on) and the joining of
// pieces.
#include <Char16/char16.h>
#include <Char16/internal/literal_map.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_util.h"

namespace {

using char16_internal::LiteralMap;

TEST(Literal, ReturnsItsArgument) {
    static const char16 text[] = {'h', 'i', 0};
    EXPECT_EQ(char16_literal(text), text);
    EXPECT_EQ(char16_literal(static_cast<const char16*>(nullptr)), nullptr);
    const char16_t* u = u"INF";
    EXPECT_EQ(static_cast<const void*>(char16_literal(u)), static_cast<const void*>(u));
}

TEST(LiteralMap, OneCopyPerAddressWidenedAsSignedBytes) {
    LiteralMap map;
    static const char a[] = "A\xE9z", b[] = "A\xE9z", empty[] = "";
    const char16* first = map.Get(a);
    EXPECT_EQ(U16(first), (std::u16string{u'A', char16_t(0xFFE9), u'z'}));
    EXPECT_EQ(map.Get(a), first);

    const char16* other = map.Get(b);  // equal text, another address
    EXPECT_NE(other, first);
    EXPECT_EQ(U16(other), U16(first));

    const char16* e = map.Get(empty);
    EXPECT_EQ(e[0], 0);
    EXPECT_EQ(map.size(), 3u);
}

// Every byte value widens as the ctype facet's widen does.
TEST(LiteralMap, EveryByteValue) {
    LiteralMap map;
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    const char16* copy = map.Get(all.c_str());
    for (int b = 1; b < 256; ++b) EXPECT_EQ(copy[b - 1], b < 0x80 ? b : 0xFF00 | b) << b;
    EXPECT_EQ(copy[255], 0);
}

// Growth through the prime list (193, 389, 769) keeps every earlier answer.
TEST(LiteralMap, GrowthKeepsEveryAnswer) {
    LiteralMap map;
    std::vector<std::string> texts;
    for (int i = 0; i < 800; ++i) texts.push_back("text" + std::to_string(i % 7));  // many equal texts
    std::vector<const char16*> answers;
    const struct {
        size_t entries, buckets;
    } steps[] = {{193, 193}, {194, 389}, {389, 389}, {390, 769}, {769, 769}, {770, 1543}};
    size_t done = 0;
    for (const auto& step : steps) {
        for (; done < step.entries; ++done) answers.push_back(map.Get(texts[done].c_str()));
        EXPECT_EQ(map.size(), step.entries);
        EXPECT_EQ(map.bucket_count(), step.buckets) << step.entries << " entries";
        for (size_t i = 0; i < done; ++i) ASSERT_EQ(map.Get(texts[i].c_str()), answers[i]) << i;
    }
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(std::adjacent_find(answers.begin(), answers.end()), answers.end());
}

// Threads racing to register the same addresses, across growth, all get the
// same copy for an address.
TEST(LiteralMap, ConcurrentCallersAgree) {
    LiteralMap map;
    std::vector<std::string> texts;
    for (int i = 0; i < 1000; ++i) texts.push_back(std::to_string(i));
    constexpr int kThreads = 8;
    std::vector<std::vector<const char16*>> seen(kThreads, std::vector<const char16*>(texts.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<size_t> order(texts.size());
            for (size_t i = 0; i < order.size(); ++i) order[i] = i;
            std::shuffle(order.begin(), order.end(), std::mt19937(t));
            for (size_t i : order) seen[t][i] = map.Get(texts[i].c_str());
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(map.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        for (int t = 1; t < kThreads; ++t) ASSERT_EQ(seen[t][i], seen[0][i]) << i;
        EXPECT_EQ(U16(seen[0][i]), std::u16string(texts[i].begin(), texts[i].end()));
    }
}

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
        EXPECT_NE(again, joined);  // a new string every call
        EXPECT_EQ(U16(again), r.joined);
    }
}

TEST(LiteralCombine, AllFourteenPieces) {
    std::vector<Str16> p;
    for (char16_t c = u'a'; c < u'a' + 14; ++c) p.emplace_back(std::u16string(2, c));
    const char16* joined = char16_literalcombine(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9],
                                                 p[10], p[11], p[12], p[13]);
    EXPECT_EQ(U16(joined), u"aabbccddeeffgghhiijjkkllmmnn");
    // The result is the library's and outlives the pieces.
    p.clear();
    EXPECT_EQ(U16(joined).size(), 28u);
}

}  // namespace
