// Span, search and tokenizing, and the C string family: the documented
// cases, random strings and sets checked against glibc's 32-bit wide
// functions, and every length and alignment against the unit-by-unit walk,
// under each vector variant (a VARIANTS test) and against inaccessible pages.
#include <Char16/char16.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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

// ---- The C string family -----------------------------------------------------------

// Units that tell a 16-bit comparison from others: the NUL's neighbour, units
// sharing a byte with 'a' or with each other, both sides of 0x8000 (signed
// and unsigned orders differ there) and the top of the range.
const char16 kUnits[] = {1, 'a', 'b', 0x0100, 0x0161, 0x6100, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF};

std::vector<char16> RandomUnits(std::mt19937& rng, size_t max_length) {
    std::vector<char16> units(rng() % (max_length + 1));
    for (char16& u : units) u = kUnits[rng() % (sizeof kUnits / sizeof *kUnits)];
    return units;
}

std::wstring Wide(const std::vector<char16>& units) { return std::wstring(units.begin(), units.end()); }

int Sign(int v) { return (v > 0) - (v < 0); }

// The difference a 16-bit comparison of a and b (NUL-terminated, at most
// `count` units) must return.
int Difference(const char16* a, const char16* b, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (a[i] != b[i] || a[i] == 0) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    return 0;
}

// Offsets of results, -1 for null, so that both libraries' answers compare.
template <typename T>
ptrdiff_t At(const T* p, const T* base) {
    return p == nullptr ? -1 : p - base;
}

TEST(WcsFamily, AgreesWithGlibcOnRandomText) {
    std::mt19937 rng(2024);
    for (int iter = 0; iter < 20000; ++iter) {
        const std::vector<char16> ua = RandomUnits(rng, 40);
        // b mostly shares a beginning with a, so comparisons run deep.
        std::vector<char16> ub(ua.begin(), ua.begin() + (ua.empty() ? 0 : rng() % (ua.size() + 1)));
        const std::vector<char16> more = RandomUnits(rng, 3);
        ub.insert(ub.end(), more.begin(), more.end());
        const std::wstring wa = Wide(ua), wb = Wide(ub);
        Str16 a(ua), b(ub);
        const size_t length = ua.size();

        ASSERT_EQ(char16_wcslen(a), wcslen(wa.c_str()));
        for (const size_t max : {size_t{0}, size_t{1}, length / 2, length, length + 3})
            ASSERT_EQ(char16_wcsnlen(a, max), wcsnlen(wa.c_str(), max));

        const int cmp = char16_wcscmp(a, b);
        ASSERT_EQ(Sign(cmp), Sign(wcscmp(wa.c_str(), wb.c_str())));
        ASSERT_EQ(cmp, Difference(a, b, SIZE_MAX));
        for (const size_t count : {size_t{0}, size_t{1}, length / 2, length + 1}) {
            const int ncmp = char16_wcsncmp(a, b, count);
            ASSERT_EQ(Sign(ncmp), Sign(wcsncmp(wa.c_str(), wb.c_str(), count)));
            ASSERT_EQ(ncmp, Difference(a, b, count));
        }

        for (const char16 u : {char16{0}, char16{'a'}, char16{0x0100}, char16{0xFFFF}}) {
            ASSERT_EQ(At(char16_wcschr(a, u), a.get()), At(wcschr(wa.c_str(), u), wa.c_str()));
            ASSERT_EQ(At(char16_wcsrchr(a, u), a.get()), At(wcsrchr(wa.c_str(), u), wa.c_str()));
        }

        // Needles taken from a, and b as a needle.
        const size_t start = length == 0 ? 0 : rng() % length, take = rng() % 5;
        const std::vector<char16> un(ua.begin() + start, ua.begin() + std::min(length, start + take));
        Str16 needle(un);
        const std::wstring wn = Wide(un);
        ASSERT_EQ(At(char16_wcsstr(a, needle), a.get()), At(wcsstr(wa.c_str(), wn.c_str()), wa.c_str()));
        ASSERT_EQ(At(char16_wcsstr(a, b), a.get()), At(wcsstr(wa.c_str(), wb.c_str()), wa.c_str()));

        // Copies into buffers of exactly the size the result needs.
        std::vector<char16> copy(length + 1);
        ASSERT_EQ(char16_wcscpy(copy.data(), a), copy.data());
        ASSERT_EQ(copy, std::vector<char16>(a.get(), a.get() + length + 1));
        std::vector<char16> joined(length + ub.size() + 1);
        char16_wcscpy(joined.data(), a);
        ASSERT_EQ(char16_wcscat(joined.data(), b), joined.data());
        std::wstring wjoined = wa + wb;
        ASSERT_EQ(Wide(std::vector<char16>(joined.begin(), joined.end() - 1)), wjoined);
        ASSERT_EQ(joined.back(), 0);
        const size_t count = rng() % (length + 3);
        // One more unit than count, which neither may touch.
        std::vector<char16> padded(count + 1, 0x7777);
        std::vector<wchar_t> wpadded(count + 1, 0x7777);
        ASSERT_EQ(char16_wcsncpy(padded.data(), a, count), padded.data());
        wcsncpy(wpadded.data(), wa.c_str(), count);
        ASSERT_TRUE(std::equal(padded.begin(), padded.end(), wpadded.begin()));
        std::vector<char16> appended(length + std::min(count, ub.size()) + 1);
        std::vector<wchar_t> wappended(appended.size());
        char16_wcscpy(appended.data(), a);
        wcscpy(wappended.data(), wa.c_str());
        ASSERT_EQ(char16_wcsncat(appended.data(), b, count), appended.data());
        wcsncat(wappended.data(), wb.c_str(), count);
        ASSERT_TRUE(std::equal(appended.begin(), appended.end(), wappended.begin()));
    }
}

// The scans at every length from every start offset, with units past the NUL
// that a scan reading beyond it would take for matches, and the second
// string of a comparison at another offset.
TEST(WcsFamily, EveryLengthAndAlignment) {
    constexpr size_t kMaxLength = 300, kOffsets = 16;
    const char16 fill = 'a', target = 0xD800;
    std::vector<char16> buffer(kOffsets + kMaxLength + 40), other(buffer.size());
    for (size_t offset = 0; offset < kOffsets; ++offset) {
        const size_t other_offset = (offset * 5 + 3) % kOffsets;
        for (size_t length = 0; length <= kMaxLength; ++length) {
            std::fill(buffer.begin(), buffer.end(), target);
            std::fill(other.begin(), other.end(), target);
            char16* s = buffer.data() + offset;
            char16* t = other.data() + other_offset;
            std::fill(s, s + length, fill);
            std::fill(t, t + length, fill);
            s[length] = t[length] = 0;
            const std::string where = std::to_string(offset) + "/" + std::to_string(length);

            ASSERT_EQ(char16_wcslen(s), length) << where;
            ASSERT_EQ(char16_wcsnlen(s, length / 2), length / 2) << where;
            ASSERT_EQ(char16_wcsnlen(s, length + 7), length) << where;
            ASSERT_EQ(char16_wcschr(s, target), nullptr) << where;
            ASSERT_EQ(char16_wcsrchr(s, target), nullptr) << where;
            ASSERT_EQ(char16_wcschr(s, 0), s + length) << where;
            ASSERT_EQ(char16_wcsrchr(s, 0), s + length) << where;
            ASSERT_EQ(char16_wcscmp(s, t), 0) << where;
            ASSERT_EQ(char16_wcsncmp(s, t, length + 9), 0) << where;
            const char16 ab[] = {fill, 0x0062, 0};
            ASSERT_EQ(char16_wcsstr(s, ab), nullptr) << where;
            if (length == 0) continue;

            // One differing unit, at each end and in the middle.
            for (const size_t at : {size_t{0}, length / 2, length - 1}) {
                s[at] = target;
                ASSERT_EQ(char16_wcschr(s, target), s + at) << where << " " << at;
                ASSERT_EQ(char16_wcsrchr(s, target), s + at) << where << " " << at;
                ASSERT_EQ(char16_wcscmp(s, t), target - fill) << where << " " << at;
                ASSERT_EQ(char16_wcscmp(t, s), fill - target) << where << " " << at;
                ASSERT_EQ(char16_wcsncmp(s, t, at), 0) << where << " " << at;
                ASSERT_EQ(char16_wcsncmp(s, t, at + 1), target - fill) << where << " " << at;
                s[at] = 0x0062;
                if (at > 0) {
                    ASSERT_EQ(char16_wcsstr(s, ab), s + at - 1) << where << " " << at;
                }
                s[at] = fill;
            }
            // A shorter string: its NUL is the difference.
            t[length - 1] = 0;
            ASSERT_EQ(char16_wcscmp(s, t), fill) << where;
            ASSERT_EQ(char16_wcscmp(t, s), -fill) << where;
            t[length - 1] = fill;
        }
    }
}

// The naive search, for checking char16_wcsstr.
ptrdiff_t NaiveFind(const std::u16string& haystack, const std::u16string& needle) {
    const size_t at = haystack.find(needle);
    return at == std::u16string::npos ? -1 : static_cast<ptrdiff_t>(at);
}

// Texts where many candidates match far before they fail, so that the search
// leaves its candidate scan for the two-way path, and random needles over a
// two-letter alphabet, which make every kind of period.
TEST(WcsStr, AgreesWithTheNaiveSearchOnRepetitiveText) {
    std::mt19937 rng(77);
    for (int iter = 0; iter < 3000; ++iter) {
        std::u16string needle, haystack;
        if (iter % 2 == 0) {
            // (ab)^k a, in a haystack of (ab) runs broken by 'c' at random
            // gaps, some long enough to hold the needle.
            const size_t k = 1 + rng() % 40;
            for (size_t i = 0; i < k; ++i) needle += u"ab";
            needle += u'a';
            while (haystack.size() < 4000) {
                const size_t gap = needle.size() / 2 + rng() % (needle.size() + 4);
                for (size_t i = 0; i < gap; ++i) haystack += i % 2 ? u'b' : u'a';
                haystack += u'c';
            }
        } else {
            const size_t m = 1 + rng() % 24;
            for (size_t i = 0; i < m; ++i) needle += static_cast<char16_t>('a' + rng() % 2);
            const size_t n = rng() % 600;
            for (size_t i = 0; i < n; ++i) haystack += static_cast<char16_t>('a' + (rng() % 7 == 0));
        }
        Str16 h(haystack), n(needle);
        ASSERT_EQ(At(char16_wcsstr(h, n), h.get()), NaiveFind(haystack, needle)) << iter;
    }
    // A long run that every candidate matches almost to its end.
    std::u16string run(200000, u'a'), needle(300, u'a');
    needle[150] = u'b';
    Str16 h(run), n(needle);
    EXPECT_EQ(char16_wcsstr(h, n), nullptr);
    run += needle;
    Str16 h2(run);
    EXPECT_EQ(char16_wcsstr(h2, n), h2.get() + 200000);
}

TEST(WcsFamily, PaddingCopiesAndDuplicates) {
    Str16 ab(u"ab"), abcdef(u"abcdef");
    // wcsncpy pads with NULs up to count, and stores none when src is as long.
    std::vector<char16> five(5, 0x7777), three(3, 0x7777);
    char16_wcsncpy(five.data(), ab, 5);
    EXPECT_EQ(five, (std::vector<char16>{'a', 'b', 0, 0, 0}));
    char16_wcsncpy(three.data(), abcdef, 3);
    EXPECT_EQ(three, (std::vector<char16>{'a', 'b', 'c'}));
    // wcsncat always stores a NUL, after at most count units.
    std::vector<char16> joined(5, 0x7777);
    char16_wcscpy(joined.data(), ab);
    char16_wcsncat(joined.data(), abcdef, 2);
    EXPECT_EQ(joined, (std::vector<char16>{'a', 'b', 'a', 'b', 0}));

    // A malloc'd copy: free() releases it (AddressSanitizer reports any other
    // allocator).
    Str16 text(u"x\uFFFF\u0100");
    char16* copy = char16_wcsdup(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text.get());
    EXPECT_EQ(U16(copy), U16(text));
    std::free(copy);
}

// ---- Bounded copies ----------------------------------------------------------------

// dest_size units of dest, with canaries after them that no call may touch
// (and a NUL after those, so that Text() ends).
class Destination {
public:
    Destination(size_t size, const std::u16string& initial) : size_(size), units_(size + 4, kCanary) {
        std::copy(initial.begin(), initial.end(), units_.begin());
        units_.push_back(0);
    }
    char16* get() { return units_.data(); }
    size_t size() const { return size_; }
    std::u16string Text() const { return U16(units_.data()); }
    char16 operator[](size_t i) const { return units_[i]; }
    bool CanariesIntact() const {
        return std::all_of(units_.begin() + size_, units_.end() - 1, [](char16 u) { return u == kCanary; });
    }

private:
    static constexpr char16 kCanary = 0x7777;
    size_t size_;
    std::vector<char16> units_;
};

TEST(BoundedCopy, AnnexKRules) {
    using namespace std::string_literals;
    const size_t kHuge = (SIZE_MAX >> 1) + 1;
    enum Fn { kCpy, kNCpy, kCat };
    const struct {
        Fn fn;
        size_t size;
        std::u16string initial;  // dest's first units before the call
        const char16_t* src;     // null: a null src
        size_t count;            // char16_wcsncpy_s only
        int result;
        const char16_t* text;  // dest's string after the call; null: dest untouched
    } rows[] = {
        {kCpy, 4, u"zzzz"s, u"abc", 0, 0, u"abc"},
        {kCpy, 3, u"zzz"s, u"abc", 0, ERANGE, u""},
        {kCpy, 1, u"z"s, u"", 0, 0, u""},
        {kCpy, 0, u""s, u"a", 0, EINVAL, nullptr},
        {kCpy, kHuge, u"z"s, u"a", 0, EINVAL, nullptr},
        {kCpy, 4, u"zzzz"s, nullptr, 0, EINVAL, u""},
        {kNCpy, 4, u"zzzz"s, u"abcdef", 3, 0, u"abc"},
        {kNCpy, 3, u"zzz"s, u"abcdef", 3, ERANGE, u""},
        {kNCpy, 3, u"zzz"s, u"ab", 5, 0, u"ab"},
        {kNCpy, 4, u"zzzz"s, u"abcdef", 0, 0, u""},
        {kNCpy, 4, u"zzzz"s, u"ab", kHuge, EINVAL, u""},
        {kNCpy, 4, u"zzzz"s, nullptr, 1, EINVAL, u""},
        {kCat, 5, u"ab\0zz"s, u"cd", 0, 0, u"abcd"},
        {kCat, 5, u"ab\0zz"s, u"cde", 0, ERANGE, u""},
        {kCat, 3, u"ab\0"s, u"", 0, 0, u"ab"},
        {kCat, 2, u"ab"s, u"c", 0, EINVAL, u""},  // no NUL within dest_size
        {kCat, 0, u""s, u"c", 0, EINVAL, nullptr},
        {kCat, 4, u"ab\0z"s, nullptr, 0, EINVAL, u""},
    };
    for (const auto& r : rows) {
        Destination dest(std::min<size_t>(r.size, 8), r.initial);
        const std::u16string before = dest.Text();
        std::unique_ptr<Str16> src;
        if (r.src != nullptr) src = std::make_unique<Str16>(r.src);
        const char16* s = src ? src->get() : nullptr;
        int result = -1;
        if (r.fn == kCpy) result = char16_wcscpy_s(dest.get(), r.size, s);
        if (r.fn == kNCpy) result = char16_wcsncpy_s(dest.get(), r.size, s, r.count);
        if (r.fn == kCat) result = char16_wcscat_s(dest.get(), r.size, s);
        const std::string where = std::to_string(r.fn) + " " + std::to_string(r.size);
        EXPECT_EQ(result, r.result) << where;
        EXPECT_EQ(dest.Text(), r.text != nullptr ? std::u16string(r.text) : before) << where;
        EXPECT_TRUE(dest.CanariesIntact()) << where;
    }
}

TEST(BoundedCopy, OverlapAndSourceBounds) {
    // Copying between overlapping objects is refused.
    std::vector<char16> units = {'a', 'b', 'c', 0, 'z', 'z'};
    EXPECT_EQ(char16_wcscpy_s(units.data() + 1, 5, units.data()), EINVAL);
    EXPECT_EQ(units[1], 0);
    units = {'a', 'b', 0, 'z', 'z', 'z'};
    EXPECT_EQ(char16_wcscat_s(units.data(), 6, units.data()), EINVAL);
    EXPECT_EQ(units[0], 0);
    // A string further on in the same buffer does not overlap what is written.
    units = {'a', 0, 'z', 'z', 'c', 0};
    EXPECT_EQ(char16_wcscat_s(units.data(), 4, units.data() + 4), 0);
    EXPECT_EQ(U16(units.data()), u"ac");

    // wcsncpy_s reads no more than count units: a source without a NUL, in a
    // block of exactly that size.
    const std::unique_ptr<char16[]> two(new char16[2]{'x', 'y'});
    Destination dest(4, u"zzzz");
    EXPECT_EQ(char16_wcsncpy_s(dest.get(), 4, two.get(), 2), 0);
    EXPECT_EQ(dest.Text(), u"xy");
    // A dest_size as large as allowed is no error when the text fits.
    Destination big(8, u"");
    EXPECT_EQ(char16_wcscpy_s(big.get(), SIZE_MAX >> 1, Str16(u"ok")), 0);
    EXPECT_EQ(big.Text(), u"ok");
}

// ---- Page bounds ---------------------------------------------------------------------

// Every length up to a few vectors, so every start alignment, against each
// page edge: nothing past the NUL's aligned vector and nothing before the
// string is read. The comparisons have the second string at each offset from
// the other edge.
// wcsncmp over arrays of exactly `count` units and no NUL, the second at
// every alignment: equal, or apart in the last unit only, and (under ASan)
// nothing read past either array.
TEST(WcsFamily, WcsncmpReadsOnlyCountUnitsOfArraysWithoutANul) {
    for (size_t count = 1; count <= 40; ++count) {
        for (size_t offset = 0; offset < 16; ++offset) {
            std::vector<char16> a(count, 'x');
            std::unique_ptr<char16[]> block(new char16[offset + count]);
            char16* b = block.get() + offset;
            std::fill(b, b + count, 'x');
            const std::string where = std::to_string(count) + " at " + std::to_string(offset);
            ASSERT_EQ(char16_wcsncmp(a.data(), b, count), 0) << where;
            b[count - 1] = 'y';
            ASSERT_EQ(char16_wcsncmp(a.data(), b, count), 'x' - 'y') << where;
            ASSERT_EQ(char16_wcsncmp(b, a.data(), count), 'y' - 'x') << where;
        }
    }
}

TEST(WcsFamily, NothingReadPastTheNulsVectorOrBeforeTheString) {
    const GuardedPage high, low;
    const char16 fill = 'x';
    for (size_t length = 0; length <= 100; ++length) {
        const std::string where = std::to_string(length);
        char16* s = high.Place(std::u16string(length, fill), true);
        ASSERT_EQ(char16_wcslen(s), length) << where;
        ASSERT_EQ(char16_wcsnlen(s, SIZE_MAX), length) << where;
        ASSERT_EQ(char16_wcschr(s, 'y'), nullptr) << where;
        ASSERT_EQ(char16_wcsrchr(s, fill), length == 0 ? nullptr : s + length - 1) << where;
        const char16 absent[] = {fill, 'y', 0};
        ASSERT_EQ(char16_wcsstr(s, absent), nullptr) << where;
        // A block of exactly `length` units without a NUL: wcsnlen stops there.
        char16* block = high.last(length);
        std::fill(block, block + length, fill);
        ASSERT_EQ(char16_wcsnlen(block, length), length) << where;
        s = high.Place(std::u16string(length, fill), true);
        std::vector<char16> copy(length + 1);
        char16_wcscpy(copy.data(), s);
        ASSERT_EQ(copy.back(), 0) << where;
        for (size_t offset = 0; offset < 16; ++offset) {
            char16* t = low.first() + offset;
            std::fill(t, t + length, fill);
            t[length] = 0;
            ASSERT_EQ(char16_wcscmp(s, t), 0) << where << " " << offset;
            ASSERT_EQ(char16_wcscmp(t, s), 0) << where << " " << offset;
            ASSERT_EQ(char16_wcsncmp(s, t, SIZE_MAX - 1), 0) << where << " " << offset;
            if (length == 0) continue;
            t[length - 1] = 0;  // a shorter second string
            ASSERT_EQ(char16_wcscmp(s, t), fill) << where << " " << offset;
            ASSERT_EQ(char16_wcscmp(t, s), -fill) << where << " " << offset;
        }
        // Strings that start on the page's first unit.
        char16* u = low.first();
        std::fill(u, u + length, fill);
        u[length] = 0;
        ASSERT_EQ(char16_wcslen(u), length) << where;
        ASSERT_EQ(char16_wcsnlen(u, SIZE_MAX), length) << where;
        ASSERT_EQ(char16_wcschr(u, 'y'), nullptr) << where;
        ASSERT_EQ(char16_wcsrchr(u, fill), length == 0 ? nullptr : u + length - 1) << where;
        ASSERT_EQ(char16_wcsstr(u, absent), nullptr) << where;
    }
}

}  // namespace
