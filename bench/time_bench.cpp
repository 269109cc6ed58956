// char16_wcsftime against glibc's wcsftime (32-bit wchar_t) on the same 256
// broken-down times (fixed seed, 1970 to 2037), for a numeric format and for
// "%c". Both run in the process's locale and zone; glibc's "C" locale "%c" is
// "%a %b %e %H:%M:%S %Y", Char16's the locale's medium date and time style
// ("Feb 5, 2009, 7:03:09 PM"), from the instant in the zone.
#include <Char16/char16.h>

#include <wchar.h>

#include <chrono>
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

// The two side by side: alternate batches of 256 calls, so that the load of
// this shared machine weighs on both alike. Counters: ns per call of each,
// and Char16's time over glibc's.
void Paired(benchmark::State& state, const char16_t* format16, const wchar_t* format) {
    std::vector<char16> f;
    for (const char16_t* p = format16;; ++p) {
        f.push_back(*p);
        if (*p == 0) break;
    }
    char16 buffer[128];
    wchar_t wide[128];
    const std::vector<struct tm>& times = Times();
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    int64_t calls = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (size_t i = 0; i < 256; ++i)
            benchmark::DoNotOptimize(char16_wcsftime(buffer, 127, f.data(), &times[i]));
        const auto t1 = Clock::now();
        for (size_t i = 0; i < 256; ++i) benchmark::DoNotOptimize(wcsftime(wide, 128, format, &times[i]));
        const auto t2 = Clock::now();
        ours += t1 - t0;
        theirs += t2 - t1;
        calls += 256;
    }
    const double ns = 1e9 * Clock::period::num / Clock::period::den;
    state.counters["char16_ns"] = static_cast<double>(ours.count()) * ns / static_cast<double>(calls);
    state.counters["glibc_ns"] = static_cast<double>(theirs.count()) * ns / static_cast<double>(calls);
    state.counters["ratio"] = static_cast<double>(ours.count()) / static_cast<double>(theirs.count());
}

void BM_WcsftimePairedNumeric(benchmark::State& state) {
    Paired(state, u"%Y-%m-%d %H:%M:%S", L"%Y-%m-%d %H:%M:%S");
}
void BM_WcsftimePairedC(benchmark::State& state) { Paired(state, u"%c", L"%c"); }
void BM_WcsftimePairedNames(benchmark::State& state) { Paired(state, u"%a %d %b %Y", L"%a %d %b %Y"); }

BENCHMARK(BM_WcsftimePairedNumeric);
BENCHMARK(BM_WcsftimePairedC);
BENCHMARK(BM_WcsftimePairedNames);
BENCHMARK(BM_Char16WcsftimeNumeric);
BENCHMARK(BM_GlibcWcsftimeNumeric);
BENCHMARK(BM_Char16WcsftimeC);
BENCHMARK(BM_GlibcWcsftimeC);
BENCHMARK(BM_Char16WcsftimeNames);
BENCHMARK(BM_GlibcWcsftimeNames);

}  // namespace
