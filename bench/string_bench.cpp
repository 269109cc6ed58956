// Span functions against glibc's 32-bit wide versions on the same text.
#include <Char16/char16.h>

#include <cwchar>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

struct Text {
    std::vector<char16> units;
    std::vector<wchar_t> wide;
};

Text MakeText(size_t length, unsigned seed) {
    std::mt19937 rng(seed);
    Text t;
    for (size_t i = 0; i < length; ++i) {
        const char16 u = static_cast<char16>('a' + rng() % 26);
        t.units.push_back(u);
        t.wide.push_back(u);
    }
    t.units.push_back(0);
    t.wide.push_back(0);
    return t;
}

const char16 kShortSet[] = {',', ';', ' ', 0};
const wchar_t kShortSetW[] = L",; ";
const char16 kLongSet[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '!', '?',
                           '.', ',', ';', ':', '-', '+', '*', '/', '(', ')', 0};
const wchar_t kLongSetW[] = L"0123456789!?.,;:-+*/()";

void BM_Char16Wcscspn(benchmark::State& state, const char16* set) {
    const Text t = MakeText(static_cast<size_t>(state.range(0)), 1);
    for (auto _ : state) benchmark::DoNotOptimize(char16_wcscspn(t.units.data(), set));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_GlibcWcscspn(benchmark::State& state, const wchar_t* set) {
    const Text t = MakeText(static_cast<size_t>(state.range(0)), 1);
    for (auto _ : state) benchmark::DoNotOptimize(std::wcscspn(t.wide.data(), set));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK_CAPTURE(BM_Char16Wcscspn, short_set, kShortSet)->Arg(16)->Arg(1024);
BENCHMARK_CAPTURE(BM_GlibcWcscspn, short_set, kShortSetW)->Arg(16)->Arg(1024);
BENCHMARK_CAPTURE(BM_Char16Wcscspn, long_set, kLongSet)->Arg(16)->Arg(1024);
BENCHMARK_CAPTURE(BM_GlibcWcscspn, long_set, kLongSetW)->Arg(16)->Arg(1024);

}  // namespace
