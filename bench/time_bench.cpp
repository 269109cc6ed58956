// char16_wcsftime against glibc's wcsftime (32-bit wchar_t) on the same 256
// broken-down times (fixed seed, 1970 to 2037), for a numeric format and for
// "%c". Both run in the process's locale and zone; glibc's "C" locale "%c" is
// "%a %b %e %H:%M:%S %Y", Char16's the locale's medium date and time style
// ("Feb 5, 2009, 7:03:09 PM"), from the instant in the zone.
#include <Char16/char16.h>

#include <wchar.h>

#include <ctime>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

const std::vector<struct tm>& Times() {
    static const std::vector<struct tm> times = [] {
        std::mt19937 rng(11);
        std::vector<struct tm> v;
        for (int i = 0; i < 256; ++i) {
            time_t t = static_cast<time_t>(rng() % 2145916800u);
            struct tm broken;
            gmtime_r(&t, &broken);
            v.push_back(broken);
        }
        return v;
    }();
    return times;
}

template <size_t N>
void Char16Ftime(benchmark::State& state, const char16_t (&format)[N]) {
    char16 f[N];
    for (size_t i = 0; i < N; ++i) f[i] = format[i];
    char16 buffer[128];
    const std::vector<struct tm>& times = Times();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(char16_wcsftime(buffer, 127, f, &times[i++ & 255]));
        benchmark::ClobberMemory();
    }
}

void GlibcFtime(benchmark::State& state, const wchar_t* format) {
    wchar_t buffer[128];
    const std::vector<struct tm>& times = Times();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(wcsftime(buffer, 128, format, &times[i++ & 255]));
        benchmark::ClobberMemory();
    }
}

void BM_Char16WcsftimeNumeric(benchmark::State& state) { Char16Ftime(state, u"%Y-%m-%d %H:%M:%S"); }
void BM_GlibcWcsftimeNumeric(benchmark::State& state) { GlibcFtime(state, L"%Y-%m-%d %H:%M:%S"); }
void BM_Char16WcsftimeC(benchmark::State& state) { Char16Ftime(state, u"%c"); }
void BM_GlibcWcsftimeC(benchmark::State& state) { GlibcFtime(state, L"%c"); }
void BM_Char16WcsftimeNames(benchmark::State& state) { Char16Ftime(state, u"%a %d %b %Y"); }
void BM_GlibcWcsftimeNames(benchmark::State& state) { GlibcFtime(state, L"%a %d %b %Y"); }

BENCHMARK(BM_Char16WcsftimeNumeric);
BENCHMARK(BM_GlibcWcsftimeNumeric);
BENCHMARK(BM_Char16WcsftimeC);
BENCHMARK(BM_GlibcWcsftimeC);
BENCHMARK(BM_Char16WcsftimeNames);
BENCHMARK(BM_GlibcWcsftimeNames);

}  // namespace
