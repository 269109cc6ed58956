// The decimal engine against glibc on the same fixed-seed doubles:
// __num2dec with 17 digits against snprintf("%.16e"), and __dec2num on the
// 17-digit records against strtod of the same digits as text.
#include <Char16/char16.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

constexpr size_t kCount = 4096;

const std::vector<double>& RandomDoubles() {
    static const std::vector<double> values = [] {
        std::mt19937_64 rng(42);
        std::vector<double> v;
        while (v.size() < kCount) {
            uint64_t bits = rng();
            double x;
            std::memcpy(&x, &bits, sizeof x);
            if (std::isnormal(x)) v.push_back(x);
        }
        return v;
    }();
    return values;
}

struct Inputs {
    std::vector<DecimalRecord> records;
    std::vector<std::string> texts;
};

Inputs MakeInputs(const std::vector<double>& values) {
    Inputs in;
    const DecimalForm form{0, 17};
    for (double x : values) {
        DecimalRecord r;
        __num2dec(&form, x, &r);
        in.records.push_back(r);
        char text[40];
        std::snprintf(text, sizeof text, "%s%.*se%d", r.sign ? "-" : "", r.length,
                      reinterpret_cast<const char*>(r.digits), r.exponent);
        in.texts.push_back(text);
    }
    return in;
}

const Inputs& SeventeenDigitInputs() {
    static const Inputs in = MakeInputs(RandomDoubles());
    return in;
}

void BM_Num2Dec17(benchmark::State& state) {
    const std::vector<double>& v = RandomDoubles();
    const DecimalForm form{0, 17};
    DecimalRecord r;
    size_t i = 0;
    for (auto _ : state) {
        __num2dec(&form, v[i++ % kCount], &r);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_GlibcSnprintf16e(benchmark::State& state) {
    const std::vector<double>& v = RandomDoubles();
    char text[40];
    size_t i = 0;
    for (auto _ : state) {
        std::snprintf(text, sizeof text, "%.16e", v[i++ % kCount]);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_Dec2Num17(benchmark::State& state) {
    const Inputs& in = SeventeenDigitInputs();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(__dec2num(&in.records[i++ % kCount]));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_GlibcStrtod17(benchmark::State& state) {
    const Inputs& in = SeventeenDigitInputs();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(std::strtod(in.texts[i++ % kCount].c_str(), nullptr));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// The slow path: 32-digit records within a few units of the last digit of
// the exact midpoint between two doubles, where the walk decides.
void BM_Dec2NumNearMidpoint(benchmark::State& state) {
    static const std::vector<DecimalRecord> records = [] {
        std::vector<DecimalRecord> v;
        for (double x : RandomDoubles()) {
            const long double a = std::fabs(x), mid = (a + std::nextafter(std::fabs(x), HUGE_VAL)) / 2;
            char text[64];
            std::snprintf(text, sizeof text, "%.31Le", mid);
            DecimalRecord r{};
            r.length = 32;
            r.digits[0] = static_cast<unsigned char>(text[0]);
            std::memcpy(r.digits + 1, text + 2, 31);
            r.exponent = static_cast<int16_t>(std::atoi(text + 34) - 31);
            v.push_back(r);
        }
        return v;
    }();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(__dec2num(&records[i++ % kCount]));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

BENCHMARK(BM_Num2Dec17);
BENCHMARK(BM_GlibcSnprintf16e);
BENCHMARK(BM_Dec2Num17);
BENCHMARK(BM_GlibcStrtod17);
BENCHMARK(BM_Dec2NumNearMidpoint);

}  // namespace
