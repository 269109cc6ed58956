// Formatted input against glibc's swscanf (the same text as 32-bit wchar_t),
// its sscanf (the same text as 8-bit) and ICU's u_sscanf_u (UTF-16 text and
// format), on three lines: mixed conversions, ten integers, a list of words
// read with a scan set. Every rival is checked once to read what Char16
// reads before it is timed.
#include <Char16/char16.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unicode/ustdio.h>

namespace {

// Holds one ASCII text in the four encodings the scanners take, so that rivals read the same
// characters. It serves for input lines and for formats alike.
struct Line {
    std::string narrow;
    std::wstring wide;
    std::vector<char16> units;
    std::u16string icu;

    explicit Line(const std::string& text)
        : narrow(text),
          wide(text.begin(), text.end()),
          units(text.begin(), text.end()),
          icu(text.begin(), text.end()) {
        // The vector needs an explicit terminator because char16_swscanf is given only data(); the
        // three strings supply theirs through c_str().
        units.push_back(0);
    }
};

// ---- "12 3.5 abc" with "%d %lf %s" -------------------------------------------

const Line kMixedText("12 3.5 abc");
// The Char16 and ICU calls take this object's own forms, while the glibc calls repeat the format
// as a literal. A change here must be made in those literals too.
const Line kMixedFormat("%d %lf %s");

// The members start at zero, so a conversion that stores nothing shows up as a difference from the
// expected values. "%s" has no width, so the word in the text must stay below 16 characters to
// leave room for its NUL.
struct Mixed {
    int32_t i = 0;
    double d = 0;
    char s[16] = {};
    // Exact comparison of d works here, as 3.5 has an exact binary form. strcmp stops at the NUL,
    // so bytes after it do not count.
    bool operator==(const Mixed& o) const { return i == o.i && d == o.d && std::strcmp(s, o.s) == 0; }
};

// Char16's own reading becomes the reference, and scan must then return 3 conversions and store
// equal values before it is timed. For the Char16 benchmark itself, this mainly checks the count.
template <typename Scan>
void RunMixed(benchmark::State& state, Scan scan) {
    Mixed want, got;
    char16_swscanf(kMixedText.units.data(), kMixedFormat.units.data(), &want.i, &want.d, want.s);
    // After SkipWithError the loop below runs no iterations, so a scanner that reads something
    // different reports an error instead of a time.
    if (scan(got) != 3 || !(got == want)) state.SkipWithError("reads something else");
    for (auto _ : state) {
        benchmark::DoNotOptimize(scan(got));
        // The results go out through pointers and are not looked at again. The clobber makes the
        // compiler treat that memory as read, so the stores must really happen.
        benchmark::ClobberMemory();
    }
    // An item is one whole line scanned, not one conversion, so rates from the three kinds of line
    // are not directly comparable.
    state.SetItemsProcessed(state.iterations());
}

void BM_ScanMixed_Char16(benchmark::State& state) {
    RunMixed(state, [](Mixed& m) {
        return char16_swscanf(kMixedText.units.data(), kMixedFormat.units.data(), &m.i, &m.d, m.s);
    });
}
// Without an l, "%s" in a wide scanf converts the characters to multibyte chars, so the same char
// array can receive them.
void BM_ScanMixed_GlibcSwscanf(benchmark::State& state) {
    RunMixed(state,
             [](Mixed& m) { return std::swscanf(kMixedText.wide.c_str(), L"%d %lf %s", &m.i, &m.d, m.s); });
}
void BM_ScanMixed_GlibcSscanf(benchmark::State& state) {
    RunMixed(state,
             [](Mixed& m) { return std::sscanf(kMixedText.narrow.c_str(), "%d %lf %s", &m.i, &m.d, m.s); });
}
void BM_ScanMixed_IcuSscanf(benchmark::State& state) {
    RunMixed(state, [](Mixed& m) {
        return u_sscanf_u(kMixedText.icu.c_str(), kMixedFormat.icu.c_str(), &m.i, &m.d, m.s);
    });
}
BENCHMARK(BM_ScanMixed_Char16);
BENCHMARK(BM_ScanMixed_GlibcSwscanf);
BENCHMARK(BM_ScanMixed_GlibcSscanf);
BENCHMARK(BM_ScanMixed_IcuSscanf);

// ---- Ten integers ----------------------------------------------------------------

const Line kIntsText("12 -345 6789 0 42 100000 -7 31337 8 2147483647");
// Ten conversions to match the ten numbers, the last of which, 2147483647, is the largest int32_t.
const Line kIntsFormat("%d %d %d %d %d %d %d %d %d %d");

template <typename Scan>
void RunInts(benchmark::State& state, Scan scan) {
    // Both arrays start at zero, and the fourth number in the text is itself 0. A missed fourth
    // value would therefore look right in memory; the check on the returned count is what reveals
    // it.
    int32_t want[10] = {}, got[10] = {};
    char16_swscanf(kIntsText.units.data(), kIntsFormat.units.data(), &want[0], &want[1], &want[2], &want[3],
                   &want[4], &want[5], &want[6], &want[7], &want[8], &want[9]);
    if (scan(got) != 10 || std::memcmp(want, got, sizeof want) != 0)
        state.SkipWithError("reads something else");
    for (auto _ : state) {
        benchmark::DoNotOptimize(scan(got));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// Expands to ten separate arguments, as a variadic scanf needs. v is evaluated ten times, so pass
// a plain array or pointer name, not an expression with side effects.
#define TEN_TARGETS(v) &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]

void BM_ScanInts_Char16(benchmark::State& state) {
    RunInts(state, [](int32_t* v) {
        return char16_swscanf(kIntsText.units.data(), kIntsFormat.units.data(), TEN_TARGETS(v));
    });
}
void BM_ScanInts_GlibcSwscanf(benchmark::State& state) {
    RunInts(state, [](int32_t* v) {
        return std::swscanf(kIntsText.wide.c_str(), L"%d %d %d %d %d %d %d %d %d %d", TEN_TARGETS(v));
    });
}
void BM_ScanInts_GlibcSscanf(benchmark::State& state) {
    RunInts(state, [](int32_t* v) {
        return std::sscanf(kIntsText.narrow.c_str(), "%d %d %d %d %d %d %d %d %d %d", TEN_TARGETS(v));
    });
}
void BM_ScanInts_IcuSscanf(benchmark::State& state) {
    RunInts(state, [](int32_t* v) {
        return u_sscanf_u(kIntsText.icu.c_str(), kIntsFormat.icu.c_str(), TEN_TARGETS(v));
    });
}
BENCHMARK(BM_ScanInts_Char16);
BENCHMARK(BM_ScanInts_GlibcSwscanf);
BENCHMARK(BM_ScanInts_GlibcSscanf);
BENCHMARK(BM_ScanInts_IcuSscanf);

// ---- Eight words through %[a-z] ------------------------------------------------------

const Line kWordsText("alpha,bravo,charlie,delta,echo,foxtrot,golf,hotel");
// The set leaves out the comma, so each conversion stops there and the literal comma in the format
// then consumes it. This form stores char in Char16 and glibc, but UTF-16 in ICU.
const Line kWordsNarrow("%[a-z],%[a-z],%[a-z],%[a-z],%[a-z],%[a-z],%[a-z],%[a-z]");
// The l asks for wide output, so the targets must be arrays of char16 here. Passing Words<char>
// with this format would write units of the wrong size.
const Line kWordsWide("%l[a-z],%l[a-z],%l[a-z],%l[a-z],%l[a-z],%l[a-z],%l[a-z],%l[a-z]");

template <typename Unit>
struct Words {
    // The longest words, such as "charlie", take 7 characters and a NUL, well within 16. Zeroing
    // the cells gives the unused tails the same value in both objects compared by RunWords.
    Unit w[8][16] = {};
};

// Each x.w[k] decays to a pointer to its first unit, giving eight arguments. x is evaluated eight
// times.
#define EIGHT_WORDS(x) x.w[0], x.w[1], x.w[2], x.w[3], x.w[4], x.w[5], x.w[6], x.w[7]

// Unit is named by the caller because it must match what the format stores; Scan is deduced. The
// reference is always read as char, even when the scanner under test stores wider units.
template <typename Unit, typename Scan>
void RunWords(benchmark::State& state, Scan scan) {
    Words<char> want;
    char16_swscanf(kWordsText.units.data(), kWordsNarrow.units.data(), EIGHT_WORDS(want));
    Words<Unit> got;
    // Cells are compared as numbers, so different widths can be set against each other: 'a' is 97
    // as char, char16 and wchar_t. All 128 cells are checked, including the zeros after each word.
    bool same = scan(got) == 8;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 16; ++j)
            same = same && static_cast<unsigned>(got.w[i][j]) == static_cast<unsigned char>(want.w[i][j]);
    if (!same) state.SkipWithError("reads something else");
    for (auto _ : state) {
        benchmark::DoNotOptimize(scan(got));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ScanWords_Char16(benchmark::State& state) {
    RunWords<char>(state, [](Words<char>& x) {
        return char16_swscanf(kWordsText.units.data(), kWordsNarrow.units.data(), EIGHT_WORDS(x));
    });
}
// Same text as the char version but with wide targets, so the two together show what the output
// width costs.
void BM_ScanWords_Char16Wide(benchmark::State& state) {
    RunWords<char16>(state, [](Words<char16>& x) {
        return char16_swscanf(kWordsText.units.data(), kWordsWide.units.data(), EIGHT_WORDS(x));
    });
}
void BM_ScanWords_GlibcSwscanf(benchmark::State& state) {
    RunWords<char>(state, [](Words<char>& x) {
        return std::swscanf(kWordsText.wide.c_str(),
                            L"%[a-z],%[a-z],%[a-z],%[a-z],%[a-z],%[a-z],%[a-z],%[a-z]", EIGHT_WORDS(x));
    });
}
// In glibc "%l[" stores 32-bit wchar_t, hence Words<wchar_t> and twice the output bytes of the
// char16 version.
void BM_ScanWords_GlibcSwscanfWide(benchmark::State& state) {
    RunWords<wchar_t>(state, [](Words<wchar_t>& x) {
        return std::swscanf(kWordsText.wide.c_str(),
                            L"%l[a-z],%l[a-z],%l[a-z],%l[a-z],%l[a-z],%l[a-z],%l[a-z],%l[a-z]",
                            EIGHT_WORDS(x));
    });
}
void BM_ScanWords_GlibcSscanf(benchmark::State& state) {
    RunWords<char>(state, [](Words<char>& x) {
        return std::sscanf(kWordsText.narrow.c_str(),
                           "%[a-z],%[a-z],%[a-z],%[a-z],%[a-z],%[a-z],%[a-z],%[a-z]", EIGHT_WORDS(x));
    });
}
// ICU's %[ takes a UnicodeSet and stores UTF-16.
void BM_ScanWords_IcuSscanfWide(benchmark::State& state) {
    // The plain format is used although the targets are wide: with ICU the l is not needed to get
    // UChar output.
    RunWords<UChar>(state, [](Words<UChar>& x) {
        return u_sscanf_u(kWordsText.icu.c_str(), kWordsNarrow.icu.c_str(), EIGHT_WORDS(x));
    });
}
BENCHMARK(BM_ScanWords_Char16);
BENCHMARK(BM_ScanWords_Char16Wide);
BENCHMARK(BM_ScanWords_GlibcSwscanf);
BENCHMARK(BM_ScanWords_GlibcSwscanfWide);
BENCHMARK(BM_ScanWords_GlibcSscanf);
BENCHMARK(BM_ScanWords_IcuSscanfWide);

}  // namespace
