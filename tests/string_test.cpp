// Span, search and tokenizing: the documented cases, random strings and sets
// checked against glibc's 32-bit wide functions, and every length and
// alignment against the unit-by-unit walk, under each vector variant (a
// VARIANTS test) and against inaccessible pages.
#include <Char16/char16.h>

#include <cwchar>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "isa_util.h"
#include "test_util.h"

namespace {

TEST(Span, EmptySetAndEmptyString) {
    Str16 abc(u"abc"), empty(u"");
    EXPECT_EQ(char16_wcspbrk(abc, empty), nullptr);
    EXPECT_EQ(char16_wcsspn(abc, empty), 0u);
    EXPECT_EQ(char16_wcscspn(abc, empty), 3u);
    EXPECT_EQ(char16_wcspbrk(empty, abc), nullptr);
    EXPECT_EQ(char16_wcsspn(empty, abc), 0u);
    EXPECT_EQ(char16_wcscspn(empty, abc), 0u);
}

// Units are matched on all 16 bits: no 8-bit masking, no off-by-one.
TEST(Span, FullSixteenBitMatching) {
    const struct {
        const char16_t* str;
        const char16_t* set;
        size_t pbrk;
        size_t spn;
        size_t cspn;
    } rows[] = {
        {u"A\u0140\u0141", u"\u0141", 2, 0, 2},
        {u"\u0041\u0141", u"\u0141", 1, 0, 1},
        {u"\u0100x", u"x", 1, 0, 1},  // 0x0100 does not end the string
        {u"ab\uFFFFc", u"\uFFFF", 2, 0, 2},
        {u"\uFFFF\uFFFFz", u"\uFFFF", 0, 2, 0},
        {u"aaab", u"a", 0, 3, 0},
        {u"xyz", u"abc", 3, 0, 3},
        // Long sets take the bitmap path: neighbours of members stay out.
        {u"\u4E2C\u4E2E\u4E2Dq", u"0123456789abcdefghij\u4E2D", 2, 0, 2},
        {u"\u0061\u0062\u4E2D\u0141", u"0123456789abcdefghij\u4E2D\u0141", 0, 4, 0},
    };
    for (const auto& r : rows) {
        Str16 s(r.str), set(r.set);
        char16* p = char16_wcspbrk(s, set);
        if (r.pbrk == U16(s).size()) {
            EXPECT_EQ(p, nullptr);
        } else {
            EXPECT_EQ(p, s.get() + r.pbrk);
        }
        EXPECT_EQ(char16_wcsspn(s, set), r.spn);
        EXPECT_EQ(char16_wcscspn(s, set), r.cspn);
    }
}

TEST(Span, AgreesWithGlibcOnRandomText) {
    std::mt19937 rng(12345);
    // Few distinct values so that members are common; values spread over all
    // 16 bits including 0xFFFF and low-byte twins.
    const char16 alphabet[] = {1,      'a',    'b',    0x0061 + 0x100, 0x00FF, 0x0100, 0xD800,
                               0xDFFF, 0xFFFF, 0xFFFE, 0x4E2D,         0x7FFF, 0x8000};
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet / sizeof *alphabet - 1);
    for (int iter = 0; iter < 20000; ++iter) {
        const size_t str_len = rng() % 40, set_len = rng() % 40;
        std::vector<char16> s, set;
        std::wstring ws, wset;
        for (size_t i = 0; i < str_len; ++i) s.push_back(alphabet[pick(rng)]);
        for (size_t i = 0; i < set_len; ++i) set.push_back(alphabet[pick(rng)]);
        for (char16 u : s) ws.push_back(static_cast<wchar_t>(u));
        for (char16 u : set) wset.push_back(static_cast<wchar_t>(u));
        Str16 cs(s), cset(set);
        ASSERT_EQ(char16_wcsspn(cs, cset), std::wcsspn(ws.c_str(), wset.c_str()));
        ASSERT_EQ(char16_wcscspn(cs, cset), std::wcscspn(ws.c_str(), wset.c_str()));
        const wchar_t* wp = std::wcspbrk(ws.c_str(), wset.c_str());
        char16* p = char16_wcspbrk(cs, cset);
        ASSERT_EQ(p == nullptr, wp == nullptr);
        if (p != nullptr) {
            ASSERT_EQ(p - cs.get(), wp - ws.c_str());
        }
    }
}

// The walk the vector scans must agree with: the distance to the first unit
// whose membership equals `member`, or to the NUL.
size_t ScalarSpan(const char16* s, const std::vector<char16>& set, bool member) {
    size_t n = 0;
    for (; s[n] != 0; ++n) {
        bool found = false;
        for (char16 u : set) found |= u == s[n];
        if (found == member) break;
    }
    return n;
}

// Set sizes on each path: unrolled (1-4), one compare per unit (5-16), bitmap.
const size_t kSetSizes[] = {1, 2, 3, 4, 5, 9, 16, 17, 30};

std::vector<char16> MakeSet(size_t size) {
    std::vector<char16> set;
    for (size_t i = 0; i < size; ++i) set.push_back(static_cast<char16>(0x8000 + 0x0101 * i));
    return set;
}

TEST(Span, AgreesWithTheScalarWalkAtEveryLengthAndAlignment) {
    constexpr size_t kMaxLength = 300, kAlignments = 16;
    const char16 other = 0x0081;  // shares its low byte with no member, nor its high byte
    for (const size_t size : kSetSizes) {
        const std::vector<char16> set_units = MakeSet(size);
        Str16 set(set_units);
        const char16 member = set_units[size / 2];
        std::vector<char16> buffer(kAlignments + kMaxLength + 1);
        for (size_t offset = 0; offset < kAlignments; ++offset) {
            char16* s = buffer.data() + offset;
            for (size_t length = 0; length <= kMaxLength; ++length) {
                // Units past the NUL are members and non-members both: a scan
                // that looks past the NUL gets them wrong.
                for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = i % 2 ? member : other;
                s[length] = 0;
                for (const bool of_members : {false, true}) {
                    for (size_t i = 0; i < length; ++i) s[i] = of_members ? set_units[i % size] : other;
                    const size_t positions[] = {0, 1, length / 3, length / 2 + 5, length - 2, length - 1};
                    for (const size_t at : positions) {
                        if (at >= length) continue;
                        const char16 saved = s[at];
                        s[at] = of_members ? other : member;
                        ASSERT_EQ(char16_wcscspn(s, set), ScalarSpan(s, set_units, true))
                            << size << " " << offset << " " << length << " " << at;
                        ASSERT_EQ(char16_wcsspn(s, set), ScalarSpan(s, set_units, false))
                            << size << " " << offset << " " << length << " " << at;
                        s[at] = saved;
                    }
                    const size_t expect = of_members ? ScalarSpan(s, set_units, true) : length;
                    ASSERT_EQ(char16_wcscspn(s, set), expect) << size << " " << offset << " " << length;
                    char16* p = char16_wcspbrk(s, set);
                    ASSERT_EQ(p, of_members && length > 0 ? s : nullptr);
                    ASSERT_EQ(char16_wcsspn(s, set), of_members ? length : 0u);
                }
            }
        }
    }
}

// Strings whose NUL is the last unit before an inaccessible page, or that
// start right after one: every scan reads the whole string and faults on any
// load past the aligned block that holds the NUL or before the start.
TEST(Span, NoReadPastTheNulOrBeforeTheStart) {
    GuardedPage page;
    for (const size_t size : kSetSizes) {
        const std::vector<char16> set_units = MakeSet(size);
        Str16 set(set_units);
        std::u16string members, others;
        for (size_t length = 0; length <= 300; ++length) {
            for (const bool at_end : {true, false}) {
                const char16* m = page.Place(members, at_end);
                ASSERT_EQ(char16_wcsspn(m, set), length);
                const char16* o = page.Place(others, at_end);
                ASSERT_EQ(char16_wcscspn(o, set), length);
                ASSERT_EQ(char16_wcspbrk(o, set), nullptr);
                std::u16string tokens = others;
                char16* t = page.Place(tokens, at_end);
                char16* saved = nullptr;
                ASSERT_EQ(char16_wcstok(t, set, &saved), length == 0 ? nullptr : t);
                ASSERT_EQ(saved, nullptr);
            }
            members.push_back(static_cast<char16_t>(set_units[length % size]));
            others.push_back(static_cast<char16_t>('a' + length % 26));
        }
    }
}

TEST(Tokenize, DocumentedSequence) {
    Str16 text(u"a,,b,");
    Str16 comma(u",");
    char16* saved = text.get() + 3;  // ignored: str is not null
    char16* t = char16_wcstok(text, comma, &saved);
    ASSERT_EQ(t, text.get());
    EXPECT_EQ(U16(t), u"a");
    t = char16_wcstok(nullptr, comma, &saved);
    ASSERT_EQ(t, text.get() + 3);
    EXPECT_EQ(U16(t), u"b");
    EXPECT_EQ(char16_wcstok(nullptr, comma, &saved), nullptr);
    EXPECT_EQ(saved, nullptr);
    // NULs over the first and third commas only.
    const char16 expect[] = {'a', 0, ',', 'b', 0, 0};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(text.get()[i], expect[i]) << i;
}

TEST(Tokenize, NoDelimiterOnlyDelimitersAndEmpty) {
    Str16 whole(u"token"), delims(u" \t"), only(u" \t \t"), empty(u"");
    char16* saved = reinterpret_cast<char16*>(&saved);
    EXPECT_EQ(char16_wcstok(whole, delims, &saved), whole.get());
    EXPECT_EQ(saved, nullptr);
    // A used-up position returns null and leaves the position alone.
    EXPECT_EQ(char16_wcstok(nullptr, delims, &saved), nullptr);
    EXPECT_EQ(saved, nullptr);

    saved = whole.get();
    EXPECT_EQ(char16_wcstok(only, delims, &saved), nullptr);
    EXPECT_EQ(saved, nullptr);
    saved = whole.get();
    EXPECT_EQ(char16_wcstok(empty, delims, &saved), nullptr);
    EXPECT_EQ(saved, nullptr);
}

TEST(Tokenize, DelimitersMayChangeBetweenCalls) {
    Str16 text(u"k=v;x=\u0141y");
    Str16 eq(u"="), semi(u";"), big(u"\u0141");
    char16* saved = nullptr;
    EXPECT_EQ(U16(char16_wcstok(text, eq, &saved)), u"k");
    EXPECT_EQ(U16(char16_wcstok(nullptr, semi, &saved)), u"v");
    EXPECT_EQ(U16(char16_wcstok(nullptr, eq, &saved)), u"x");
    EXPECT_EQ(U16(char16_wcstok(nullptr, big, &saved)), u"y");  // leading U+0141 skipped
}

TEST(Tokenize, SharedPositionOfTheStrtokForm) {
    Str16 text(u" one two "), space(u" ");
    EXPECT_EQ(U16(_char16_wcstok(text, space)), u"one");
    EXPECT_EQ(U16(_char16_wcstok(nullptr, space)), u"two");
    EXPECT_EQ(_char16_wcstok(nullptr, space), nullptr);
    EXPECT_EQ(_char16_wcstok(nullptr, space), nullptr);
}

// The re-entrant form keeps no shared buffer: threads tokenize side by side.
TEST(Tokenize, ConcurrentCallers) {
    std::vector<std::thread> threads;
    std::vector<int> counts(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &counts] {
            for (int round = 0; round < 2000; ++round) {
                // Thread-specific long delimiter sets exercise the bitmap.
                std::u16string delims = u"0123456789abcdefghijklmnop";
                delims.push_back(static_cast<char16_t>(0x4E00 + t));
                std::u16string text = u"x";
                text.push_back(static_cast<char16_t>(0x4E00 + t));
                text += u"y\u4E00\u4E01z";
                Str16 s(text), d(delims);
                char16* saved = nullptr;
                int n = 0;
                for (char16* tok = char16_wcstok(s, d, &saved); tok; tok = char16_wcstok(nullptr, d, &saved))
                    ++n;
                if (round == 0)
                    counts[t] = n;
                else if (n != counts[t])
                    counts[t] = -1;
            }
        });
    for (auto& th : threads) th.join();
    // Thread 0 splits at U+4E00 only, thread 1 at U+4E01 only, others nowhere extra.
    EXPECT_EQ(counts[0], 3);                                   // "x" "y" "\u4E01z"
    EXPECT_EQ(counts[1], 3);                                   // "x" "y\u4E00" "z"
    for (int t = 2; t < 8; ++t) EXPECT_EQ(counts[t], 2) << t;  // "x" "y\u4E00\u4E01z"
}

}  // namespace
