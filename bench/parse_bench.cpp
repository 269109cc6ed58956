// Number parsing against glibc (wcstod/wcstol on 32-bit wchar_t text, strtod
// on char) and std::from_chars, all on the same fixed-seed texts: random
// finite doubles printed with "%.17g", three short decimals, random 32-bit
// integers.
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

namespace {

struct Texts {
    std::vector<std::vector<char16>> units;
    std::vector<std::wstring> wide;
    std::vector<std::string> narrow;

    void Add(const std::string& s) {
        narrow.push_back(s);
        wide.emplace_back(s.begin(), s.end());
        units.emplace_back(s.begin(), s.end());
        units.back().push_back(0);
    }
};

const Texts& RandomDoubles() {
    static const Texts texts = [] {
        Texts t;
        std::mt19937_64 rng(1);
        while (t.narrow.size() < 4096) {
            const uint64_t bits = rng();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            if (!(d == d) || d - d != 0) continue;  // NaN or infinity
            char text[40];
            std::snprintf(text, sizeof text, "%.17g", d);
            t.Add(text);
        }
        return t;
    }();
    return texts;
}

// A short decimal, repeated so that every loop looks the same.
Texts Repeated(const char* text) {
    Texts t;
    for (int i = 0; i < 64; ++i) t.Add(text);
    return t;
}

const Texts& RandomIntegers() {
    static const Texts texts = [] {
        Texts t;
        std::mt19937 rng(2);
        for (int i = 0; i < 4096; ++i) t.Add(std::to_string(static_cast<int32_t>(rng())));
        return t;
    }();
    return texts;
}

const Texts& Set(int which) {
    static const Texts shorts[] = {Repeated("3.25"), Repeated("1e10"), Repeated("0.001")};
    return which == 0 ? RandomDoubles() : shorts[which - 1];
}
const char* kSetNames[] = {"%.17g random", "3.25", "1e10", "0.001"};

template <typename Each>
void Run(benchmark::State& state, size_t count, Each each) {
    state.SetLabel(kSetNames[state.range(0)]);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(each(i));
        if (++i == count) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Char16Wcstod(benchmark::State& state) {
    const Texts& t = Set(static_cast<int>(state.range(0)));
    Run(state, t.units.size(), [&](size_t i) { return char16_wcstod(t.units[i].data(), nullptr); });
}
void BM_GlibcWcstod(benchmark::State& state) {
    const Texts& t = Set(static_cast<int>(state.range(0)));
    Run(state, t.wide.size(), [&](size_t i) { return std::wcstod(t.wide[i].c_str(), nullptr); });
}
void BM_GlibcStrtod(benchmark::State& state) {
    const Texts& t = Set(static_cast<int>(state.range(0)));
    Run(state, t.narrow.size(), [&](size_t i) { return std::strtod(t.narrow[i].c_str(), nullptr); });
}
void BM_FromChars(benchmark::State& state) {
    const Texts& t = Set(static_cast<int>(state.range(0)));
    Run(state, t.narrow.size(), [&](size_t i) {
        double d = 0;
        const std::string& s = t.narrow[i];
        std::from_chars(s.data(), s.data() + s.size(), d);
        return d;
    });
}

// The same parse through the reader protocol, as the input engine runs it.
void BM_Char16WcstoldReader(benchmark::State& state) {
    const Texts& t = Set(static_cast<int>(state.range(0)));
    Run(state, t.units.size(), [&](size_t i) {
        StringReadContext c{t.units[i].data(), 0};
        int32_t scanned, overflow;
        return __wcstold(0x7FFFFFFF, __wStringRead, &c, &scanned, &overflow);
    });
}

BENCHMARK(BM_Char16Wcstod)->DenseRange(0, 3);
BENCHMARK(BM_Char16WcstoldReader)->DenseRange(0, 3);
BENCHMARK(BM_GlibcWcstod)->DenseRange(0, 3);
BENCHMARK(BM_GlibcStrtod)->DenseRange(0, 3);
BENCHMARK(BM_FromChars)->DenseRange(0, 3);

void BM_Char16Wcstol(benchmark::State& state) {
    const Texts& t = RandomIntegers();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(char16_wcstol(t.units[i].data(), nullptr, 10));
        if (++i == t.units.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
void BM_GlibcWcstol(benchmark::State& state) {
    const Texts& t = RandomIntegers();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::wcstol(t.wide[i].c_str(), nullptr, 10));
        if (++i == t.wide.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Char16Wcstol);
BENCHMARK(BM_GlibcWcstol);

}  // namespace
