// Number parsing against glibc (wcstod/wcstol on 32-bit wchar_t text, strtod
// on char), std::from_chars and fast_float (on char), all on the same
// fixed-seed texts: random doubles in [0, 1) printed with "%.17g", short
// decimals, random finite doubles of the whole exponent range as "%.17g",
// three single short texts; random 32-bit integers and small ones.
#include <Char16/char16.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fast_float/fast_float.h>

namespace {

// One index names the same text in all three vectors, so each parser can be given the form it
// takes while doing the same work as its rivals. Add keeps them in step by growing the three
// together.
struct Texts {
    std::vector<std::vector<char16>> units;
    std::vector<std::wstring> wide;
    std::vector<std::string> narrow;

    // The iterator-pair constructors widen char by char. That keeps the values because the texts
    // are plain ASCII: digits, signs, points and exponents.
    void Add(const std::string& s) {
        narrow.push_back(s);
        wide.emplace_back(s.begin(), s.end());
        units.emplace_back(s.begin(), s.end());
        // A vector has no terminator of its own, and the Char16 parsers get only a pointer, so
        // this 0 is what ends the text. The two string forms get theirs from c_str().
        units.back().push_back(0);
    }
};

constexpr size_t kCount = 4096;

Texts UniformDoubles() {
    Texts t;
    std::mt19937_64 rng(1);
    char text[40];
    while (t.narrow.size() < kCount) {
        // The shift leaves 53 random bits, as many as a double's significand holds, so the product
        // is exact: 0 at the least, 1 - 2^-53 at the most. Seventeen significant digits are enough
        // to identify a double.
        std::snprintf(text, sizeof text, "%.17g", static_cast<double>(rng() >> 11) * 0x1p-53);
        t.Add(text);
    }
    return t;
}

// 1 to 5 significant digits, from units to ten-thousandths and a few
// thousands: "3.25", "0.0625", "417", "1.2e+04".
Texts ShortDecimals() {
    Texts t;
    std::mt19937_64 rng(3);
    char text[40];
    while (t.narrow.size() < kCount) {
        const int digits = 1 + static_cast<int>(rng() % 5);
        const double v = static_cast<double>(rng() % 100000) / static_cast<double>(1 << (rng() % 8));
        // %g turns to exponent form once the decimal exponent reaches the precision: 12000 with 2
        // digits gives "1.2e+04", while 417 / 128 = 3.2578125 with 3 digits gives "3.26".
        std::snprintf(text, sizeof text, "%.*g", digits, v);
        t.Add(text);
    }
    return t;
}

Texts AllDoubles() {
    Texts t;
    std::mt19937_64 rng(1);
    char text[40];
    while (t.narrow.size() < kCount) {
        // Random bits spread the values evenly over the exponent field, not over the number line,
        // so huge, tiny and negative numbers all turn up.
        const uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Infinity minus itself is NaN, which differs from 0, so the second test catches it. A
        // skipped value adds no text, so the loop still ends with kCount of them.
        if (!(d == d) || d - d != 0) continue;  // NaN or infinity
        std::snprintf(text, sizeof text, "%.17g", d);
        t.Add(text);
    }
    return t;
}

// A short decimal, repeated so that every loop looks the same.
Texts Repeated(const char* text) {
    Texts t;
    for (int i = 0; i < 64; ++i) t.Add(text);
    return t;
}

// The sets are built on the first call and then shared. RunSet calls this before the timed loop,
// so building them is not measured. The index is not checked: it must be 0 to 5, in step with
// kSetNames and the registered ranges.
const Texts& Set(int which) {
    static const Texts sets[] = {UniformDoubles(), ShortDecimals(),  AllDoubles(),
                                 Repeated("3.25"), Repeated("1e10"), Repeated("0.001")};
    return sets[which];
}
const char* kSetNames[] = {"%.17g [0,1)", "short decimals", "%.17g full range", "3.25", "1e10", "0.001"};

// Calls each(i) once per iteration and walks i through the set, wrapping at count. The wrap is a
// compare rather than a division, which keeps the loop's own cost small beside a short parse.
// count must not be 0.
template <typename Each>
void Run(benchmark::State& state, size_t count, const char* label, Each each) {
    state.SetLabel(label);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(each(i));
        if (++i == count) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// Turns the benchmark argument into a set and its label, then adapts a callback taking (texts,
// index) to the index-only one Run expects. Capturing by reference is fine because Run finishes
// before this returns.
template <typename Each>
void RunSet(benchmark::State& state, Each each) {
    const int which = static_cast<int>(state.range(0));
    const Texts& t = Set(which);
    Run(state, t.units.size(), kSetNames[which], [&](size_t i) { return each(t, i); });
}

void BM_Char16Wcstod(benchmark::State& state) {
    RunSet(state, [](const Texts& t, size_t i) { return char16_wcstod(t.units[i].data(), nullptr); });
}
void BM_GlibcWcstod(benchmark::State& state) {
    RunSet(state, [](const Texts& t, size_t i) { return std::wcstod(t.wide[i].c_str(), nullptr); });
}
void BM_GlibcStrtod(benchmark::State& state) {
    RunSet(state, [](const Texts& t, size_t i) { return std::strtod(t.narrow[i].c_str(), nullptr); });
}
// from_chars takes an end pointer instead of looking for a terminator, and accepts neither leading
// spaces nor a leading plus sign; the generated texts have neither. The result code is dropped,
// and d starts at 0 so that a failed parse still returns a defined value.
void BM_FromChars(benchmark::State& state) {
    RunSet(state, [](const Texts& t, size_t i) {
        double d = 0;
        const std::string& s = t.narrow[i];
        std::from_chars(s.data(), s.data() + s.size(), d);
        return d;
    });
}
void BM_FastFloat(benchmark::State& state) {
    RunSet(state, [](const Texts& t, size_t i) {
        double d = 0;
        const std::string& s = t.narrow[i];
        fast_float::from_chars(s.data(), s.data() + s.size(), d);
        return d;
    });
}

// The same parse through the reader protocol, as the input engine runs it.
void BM_Char16WcstoldReader(benchmark::State& state) {
    RunSet(state, [](const Texts& t, size_t i) {
        // A new context for each call, so that nothing one parse leaves in it reaches the next.
        StringReadContext c{t.units[i].data(), 0};
        int32_t scanned, overflow;
        return __wcstold(0x7FFFFFFF, __wStringRead, &c, &scanned, &overflow);
    });
}

// DenseRange includes both ends, so 0 to 5 runs each of the six sets once.
BENCHMARK(BM_Char16Wcstod)->DenseRange(0, 5);
BENCHMARK(BM_Char16WcstoldReader)->DenseRange(0, 5);
BENCHMARK(BM_GlibcWcstod)->DenseRange(0, 5);
BENCHMARK(BM_GlibcStrtod)->DenseRange(0, 5);
BENCHMARK(BM_FromChars)->DenseRange(0, 5);
BENCHMARK(BM_FastFloat)->DenseRange(0, 5);

// Random 32-bit integers (mostly ten digits and a sign half the time), and
// small ones (-500 to 499).
const Texts& Integers(int which) {
    static const Texts sets[] = {[] {
                                     Texts t;
                                     std::mt19937 rng(2);
                                     // The cast to a signed type makes the upper half of the
                                     // generator's range negative, which is where the signs come
                                     // from.
                                     while (t.narrow.size() < kCount)
                                         t.Add(std::to_string(static_cast<int32_t>(rng())));
                                     return t;
                                 }(),
                                 [] {
                                     Texts t;
                                     std::mt19937 rng(5);
                                     // The remainder is cast to int before 500 is taken away; in
                                     // unsigned arithmetic a remainder of 3 would wrap to a huge
                                     // number instead of giving -497.
                                     while (t.narrow.size() < kCount)
                                         t.Add(std::to_string(static_cast<int>(rng() % 1000) - 500));
                                     return t;
                                 }()};
    return sets[which];
}
const char* kIntegerNames[] = {"random 32-bit", "small"};

// The integer counterpart of RunSet: argument 0 or 1 picks both the set and its label.
template <typename Each>
void RunIntegers(benchmark::State& state, Each each) {
    const int which = static_cast<int>(state.range(0));
    const Texts& t = Integers(which);
    Run(state, t.units.size(), kIntegerNames[which], [&](size_t i) { return each(t, i); });
}

void BM_Char16Wcstol(benchmark::State& state) {
    RunIntegers(state,
                [](const Texts& t, size_t i) { return char16_wcstol(t.units[i].data(), nullptr, 10); });
}
void BM_GlibcWcstol(benchmark::State& state) {
    RunIntegers(state, [](const Texts& t, size_t i) { return std::wcstol(t.wide[i].c_str(), nullptr, 10); });
}
// The int32_t target covers every generated text, the most negative value included, and being
// signed it lets from_chars accept the minus sign.
void BM_FromCharsInt(benchmark::State& state) {
    RunIntegers(state, [](const Texts& t, size_t i) {
        int32_t v = 0;
        const std::string& s = t.narrow[i];
        std::from_chars(s.data(), s.data() + s.size(), v);
        return v;
    });
}
BENCHMARK(BM_Char16Wcstol)->DenseRange(0, 1);
BENCHMARK(BM_GlibcWcstol)->DenseRange(0, 1);
BENCHMARK(BM_FromCharsInt)->DenseRange(0, 1);

}  // namespace
