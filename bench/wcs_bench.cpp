// The C string family against glibc over the same memory: char16_wcslen,
// char16_wcschr and char16_wcscmp on strings of `bytes` bytes against
// strlen, strchr and strcmp over those very bytes (every unit is two non-zero
// bytes, so the 8-bit functions read as far), memcpy of the bytes for scale;
// char16_wcsstr against glibc's wcsstr on the same units (as 32-bit wchar_t).
// Strings start on a 64-byte boundary, or `offset` bytes after one.
#include <Char16/char16.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

// A block of 64-byte-aligned memory holding a NUL-terminated string of
// `bytes` bytes at `offset` from its start.
class Block {
public:
    Block(size_t bytes, size_t offset, unsigned seed)
        : memory_(static_cast<char*>(std::aligned_alloc(64, Round(bytes + offset + 64)))) {
        std::mt19937 rng(seed);
        text_ = memory_ + offset;
        for (size_t i = 0; i < bytes; ++i) text_[i] = static_cast<char>(0x21 + rng() % 0x5E);
        text_[bytes] = text_[bytes + 1] = 0;  // a NUL unit, and a NUL byte
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() { std::free(memory_); }
    char* bytes() const { return text_; }
    char16* units() const { return reinterpret_cast<char16*>(text_); }

private:
    static size_t Round(size_t n) { return (n + 63) / 64 * 64; }
    char* memory_;
    char* text_;
};

size_t Bytes(const benchmark::State& state) { return static_cast<size_t>(state.range(0)); }
size_t Offset(const benchmark::State& state) { return static_cast<size_t>(state.range(1)); }

void BM_Char16Wcslen(benchmark::State& state) {
    const Block b(Bytes(state), Offset(state), 1);
    char16* s = b.units();
    for (auto _ : state) {
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(char16_wcslen(s));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Bytes(state)));
}
void BM_GlibcStrlen(benchmark::State& state) {
    const Block b(Bytes(state), Offset(state), 1);
    char* s = b.bytes();
    for (auto _ : state) {
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(std::strlen(s));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Bytes(state)));
}

// A unit (and a byte) that the text does not hold: the whole string is read.
void BM_Char16Wcschr(benchmark::State& state) {
    const Block b(Bytes(state), Offset(state), 1);
    char16* s = b.units();
    for (auto _ : state) {
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(char16_wcschr(s, 0x0101));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Bytes(state)));
}
void BM_GlibcStrchr(benchmark::State& state) {
    const Block b(Bytes(state), Offset(state), 1);
    char* s = b.bytes();
    for (auto _ : state) {
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(std::strchr(s, 0x01));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Bytes(state)));
}

// Two equal strings: compared to the end. The second starts `offset` bytes
// after a boundary, the first on one.
void BM_Char16Wcscmp(benchmark::State& state) {
    const Block a(Bytes(state), 0, 1), b(Bytes(state), Offset(state), 1);
    char16 *x = a.units(), *y = b.units();
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        benchmark::DoNotOptimize(char16_wcscmp(x, y));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Bytes(state)));
}
void BM_GlibcStrcmp(benchmark::State& state) {
    const Block a(Bytes(state), 0, 1), b(Bytes(state), Offset(state), 1);
    char *x = a.bytes(), *y = b.bytes();
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        benchmark::DoNotOptimize(std::strcmp(x, y));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Bytes(state)));
}

// The scale: copying the same bytes.
void BM_Memcpy(benchmark::State& state) {
    const Block a(Bytes(state), 0, 1), b(Bytes(state), Offset(state), 2);
    char *from = a.bytes(), *to = b.bytes();
    for (auto _ : state) {
        benchmark::DoNotOptimize(from);
        std::memcpy(to, from, Bytes(state));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Bytes(state)));
}

#define STRING_ARGS ->Args({64, 0})->Args({1024, 0})->Args({1024, 2})->Args({65536, 0})
BENCHMARK(BM_Char16Wcslen) STRING_ARGS;
BENCHMARK(BM_GlibcStrlen) STRING_ARGS;
BENCHMARK(BM_Char16Wcschr) STRING_ARGS;
BENCHMARK(BM_GlibcStrchr) STRING_ARGS;
BENCHMARK(BM_Char16Wcscmp) STRING_ARGS;
BENCHMARK(BM_GlibcStrcmp) STRING_ARGS;
BENCHMARK(BM_Memcpy) STRING_ARGS;

// ---- wcsstr --------------------------------------------------------------------------------

struct Search {
    std::vector<char16> haystack, needle;
    std::vector<wchar_t> wide_haystack, wide_needle;
};

// Lower-case words; the needle, `m` units of the text, is changed in its
// last unit so that it never matches (or, `present`, copied to the very end
// of the haystack). `repetitive`: the haystack is one letter, the needle that
// letter with another in its middle, so that every candidate nearly matches.
Search MakeSearch(size_t units, size_t m, bool present, bool repetitive) {
    std::mt19937 rng(7);
    Search s;
    for (size_t i = 0; i < units; ++i)
        s.haystack.push_back(repetitive ? 'a' : rng() % 6 == 0 ? ' ' : static_cast<char16>('a' + rng() % 26));
    if (repetitive) {
        s.needle.assign(m, 'a');
        s.needle[m / 2] = 'b';
    } else {
        s.needle.assign(s.haystack.begin() + units / 3, s.haystack.begin() + units / 3 + m);
        s.needle.back() = 'Z';
    }
    if (present) std::copy(s.needle.begin(), s.needle.end(), s.haystack.end() - m);
    s.haystack.push_back(0);
    s.needle.push_back(0);
    s.wide_haystack.assign(s.haystack.begin(), s.haystack.end());
    s.wide_needle.assign(s.needle.begin(), s.needle.end());
    return s;
}

void BM_Char16Wcsstr(benchmark::State& state, size_t m, bool present, bool repetitive) {
    const Search s = MakeSearch(static_cast<size_t>(state.range(0)), m, present, repetitive);
    const char16* h = s.haystack.data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(h);
        benchmark::DoNotOptimize(char16_wcsstr(h, s.needle.data()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_GlibcWcsstr(benchmark::State& state, size_t m, bool present, bool repetitive) {
    const Search s = MakeSearch(static_cast<size_t>(state.range(0)), m, present, repetitive);
    const wchar_t* h = s.wide_haystack.data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(h);
        benchmark::DoNotOptimize(std::wcsstr(h, s.wide_needle.data()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK_CAPTURE(BM_Char16Wcsstr, absent_8, 8, false, false)->Arg(512)->Arg(8192);
BENCHMARK_CAPTURE(BM_GlibcWcsstr, absent_8, 8, false, false)->Arg(512)->Arg(8192);
BENCHMARK_CAPTURE(BM_Char16Wcsstr, at_end_3, 3, true, false)->Arg(512)->Arg(8192);
BENCHMARK_CAPTURE(BM_GlibcWcsstr, at_end_3, 3, true, false)->Arg(512)->Arg(8192);
BENCHMARK_CAPTURE(BM_Char16Wcsstr, absent_64, 64, false, false)->Arg(512)->Arg(8192);
BENCHMARK_CAPTURE(BM_GlibcWcsstr, absent_64, 64, false, false)->Arg(512)->Arg(8192);
BENCHMARK_CAPTURE(BM_Char16Wcsstr, repetitive_32, 32, false, true)->Arg(512)->Arg(8192);
BENCHMARK_CAPTURE(BM_GlibcWcsstr, repetitive_32, 32, false, true)->Arg(512)->Arg(8192);

}  // namespace
