// Block and span functions against glibc on the same data: memchr/memcmp over
// the same bytes, wmemchr/wmemcmp/wcscspn over as many 32-bit units (twice
// the bytes), and the plain unit-at-a-time loop that short blocks must not
// lose to.
#include <Char16/char16.h>

#include <cstring>
#include <cwchar>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

// The loops a caller would otherwise write, kept out of line as the
// library's functions are.
[[gnu::noinline]] const char16* ScalarWmemchr(const char16* block, char16 unit, size_t count) {
    // Returns at the first match, so the time grows with its position; a count of 0 reads nothing
    // and gives nullptr.
    for (size_t i = 0; i < count; ++i)
        if (block[i] == unit) return block + i;
    return nullptr;
}
// The first differing pair decides the result. Both units are widened to int before subtracting,
// so the difference cannot wrap: 'a' against 'b' gives 97 - 98 = -1. Equal blocks, and a count of
// 0, give 0.
[[gnu::noinline]] int ScalarWmemcmp(const char16* a, const char16* b, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    return 0;
}

// ---- Blocks: a unit that is not there (the whole block is read), and two
// equal blocks (the whole pair is compared). Buffers start on 64 bytes. --------

template <typename T>
struct Aligned {
    // Allocates 64 bytes more than n elements need, then rounds the start up to a multiple of 64.
    // Rounding skips at most 63 bytes, so n elements still fit: a start at 0x1010 becomes 0x1040,
    // which skips 48 bytes and leaves 16 spare.
    explicit Aligned(size_t n, T fill) : storage(n + 64 / sizeof(T), fill) {
        data = reinterpret_cast<T*>((reinterpret_cast<uintptr_t>(storage.data()) + 63) & ~uintptr_t{63});
    }
    // Owns the memory that data points into. Growing this vector, or copying the object, would
    // leave data pointing at the wrong storage, so the benchmarks keep these objects as fixed
    // locals.
    std::vector<T> storage;
    T* data;
};

// Counts two bytes per unit whatever the rival really reads, so equal rates mean equal numbers of
// units per second. The 32-bit functions touch twice the bytes reported here: 16 units count as 32
// bytes but occupy 64.
void Units(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * state.range(0) * sizeof(char16)));
}

void BM_Wmemchr_Char16(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    Aligned<char16> block(n, 'a');
    for (auto _ : state) {
        // Makes the compiler assume the pointer may have changed, so the search cannot be done
        // once and its result reused for later iterations.
        benchmark::DoNotOptimize(block.data);
        benchmark::DoNotOptimize(char16_wmemchr(block.data, 'z', n));
    }
    Units(state);
}
void BM_Wmemchr_Scalar(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    Aligned<char16> block(n, 'a');
    for (auto _ : state) {
        benchmark::DoNotOptimize(block.data);
        benchmark::DoNotOptimize(ScalarWmemchr(block.data, 'z', n));
    }
    Units(state);
}
void BM_Wmemchr_GlibcMemchr(benchmark::State& state) {  // the same bytes
    // The argument counts 16-bit units, so it is doubled to get a byte count: 8 units become a
    // 16-byte search.
    const size_t n = static_cast<size_t>(state.range(0)) * sizeof(char16);
    Aligned<char> block(n, 'a');
    for (auto _ : state) {
        benchmark::DoNotOptimize(block.data);
        benchmark::DoNotOptimize(std::memchr(block.data, 'z', n));
    }
    Units(state);
}
void BM_Wmemchr_GlibcWmemchr(benchmark::State& state) {  // as many 32-bit units
    // No scaling here: the count stays in elements, and each element is four bytes wide.
    const size_t n = static_cast<size_t>(state.range(0));
    Aligned<wchar_t> block(n, L'a');
    for (auto _ : state) {
        benchmark::DoNotOptimize(block.data);
        benchmark::DoNotOptimize(std::wmemchr(block.data, L'z', n));
    }
    Units(state);
}

void BM_Wmemcmp_Char16(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    // Separate buffers with equal contents, so no difference ends the comparison early and the two
    // pointers are never the same.
    Aligned<char16> a(n, 'a'), b(n, 'a');
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.data);
        benchmark::DoNotOptimize(char16_wmemcmp(a.data, b.data, n));
    }
    Units(state);
}
void BM_Wmemcmp_Scalar(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    Aligned<char16> a(n, 'a'), b(n, 'a');
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.data);
        benchmark::DoNotOptimize(ScalarWmemcmp(a.data, b.data, n));
    }
    Units(state);
}
void BM_Wmemcmp_GlibcMemcmp(benchmark::State& state) {
    // Scaled to bytes as for memchr. memcmp orders by bytes rather than by units, which makes no
    // difference to the work when the blocks are equal.
    const size_t n = static_cast<size_t>(state.range(0)) * sizeof(char16);
    Aligned<char> a(n, 'a'), b(n, 'a');
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.data);
        benchmark::DoNotOptimize(std::memcmp(a.data, b.data, n));
    }
    Units(state);
}
void BM_Wmemcmp_GlibcWmemcmp(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    Aligned<wchar_t> a(n, L'a'), b(n, L'a');
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.data);
        benchmark::DoNotOptimize(std::wmemcmp(a.data, b.data, n));
    }
    Units(state);
}

void BM_Wmemset_Char16(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    Aligned<char16> block(n, 0);
    for (auto _ : state) {
        // The two bytes of 0x4E2D differ, so the fill has to repeat a 16-bit pattern and cannot be
        // reduced to a byte fill.
        char16_wmemset(block.data, 0x4E2D, n);
        // Nothing reads the block afterwards; without the clobber, repeated fills with the same
        // value could be dropped as dead stores.
        benchmark::ClobberMemory();
    }
    Units(state);
}
void BM_Wmemset_GlibcMemset(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0)) * sizeof(char16);
    Aligned<char> block(n, 0);
    for (auto _ : state) {
        // memset can repeat only a single byte, so this is the byte-fill cost for the same amount
        // of memory, not the same pattern.
        std::memset(block.data, 0x4E, n);
        benchmark::ClobberMemory();
    }
    Units(state);
}
void BM_Wmemset_GlibcWmemset(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    Aligned<wchar_t> block(n, 0);
    for (auto _ : state) {
        std::wmemset(block.data, 0x4E2D, n);
        benchmark::ClobberMemory();
    }
    Units(state);
}

// Starts without an arrow because the registrations supply it. Sizes are in units: 1 to 8 covers
// blocks of 2 to 16 bytes one unit at a time, and 2048 units make 4096 bytes.
#define CHAR16_BLOCK_SIZES DenseRange(1, 8)->Arg(16)->Arg(64)->Arg(256)->Arg(2048)
BENCHMARK(BM_Wmemchr_Char16)->CHAR16_BLOCK_SIZES;
// The plain loops stop at 16 units, since they are there as the yardstick for short blocks.
BENCHMARK(BM_Wmemchr_Scalar)->DenseRange(1, 8)->Arg(16);
BENCHMARK(BM_Wmemchr_GlibcMemchr)->CHAR16_BLOCK_SIZES;
BENCHMARK(BM_Wmemchr_GlibcWmemchr)->CHAR16_BLOCK_SIZES;
BENCHMARK(BM_Wmemcmp_Char16)->CHAR16_BLOCK_SIZES;
BENCHMARK(BM_Wmemcmp_Scalar)->DenseRange(1, 8)->Arg(16);
BENCHMARK(BM_Wmemcmp_GlibcMemcmp)->CHAR16_BLOCK_SIZES;
BENCHMARK(BM_Wmemcmp_GlibcWmemcmp)->CHAR16_BLOCK_SIZES;
BENCHMARK(BM_Wmemset_Char16)->Arg(8)->Arg(64)->Arg(2048);
BENCHMARK(BM_Wmemset_GlibcMemset)->Arg(8)->Arg(64)->Arg(2048);
BENCHMARK(BM_Wmemset_GlibcWmemset)->Arg(8)->Arg(64)->Arg(2048);

// ---- Spans: random lower-case letters, sets that never match -----------------

struct Text {
    // Both vectors hold the same letters and end in a 0 that the requested length does not count.
    std::vector<char16> units;
    std::vector<wchar_t> wide;
};

// The result depends only on length and seed. Both span benchmarks pass seed 1, so they scan the
// same letters at a given length.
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

// No set contains a lower-case letter, so a span always runs to the terminator and returns the
// full length. The char16 arrays need their 0 written out, whereas the wide literals have one
// already.
const char16 kShortSet[] = {',', ';', ' ', 0};
const wchar_t kShortSetW[] = L",; ";
// 22 units against 3 in the short set, which shows how the cost grows with the set. kLongSetW must
// list the same characters for the comparison to hold.
const char16 kLongSet[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '!', '?',
                           '.', ',', ';', ':', '-', '+', '*', '/', '(', ')', 0};
const wchar_t kLongSetW[] = L"0123456789!?.,;:-+*/()";

// The text is made before the loop, so only the span is timed. Items are units of text scanned, so
// dividing time by items gives the cost per unit at either length.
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

// The capture name becomes part of the benchmark's name, and the set is passed as the extra
// argument. Each Char16 line is paired with a glibc line of the same set and lengths.
BENCHMARK_CAPTURE(BM_Char16Wcscspn, short_set, kShortSet)->Arg(16)->Arg(1024);
BENCHMARK_CAPTURE(BM_GlibcWcscspn, short_set, kShortSetW)->Arg(16)->Arg(1024);
BENCHMARK_CAPTURE(BM_Char16Wcscspn, long_set, kLongSet)->Arg(16)->Arg(1024);
BENCHMARK_CAPTURE(BM_GlibcWcscspn, long_set, kLongSetW)->Arg(16)->Arg(1024);

}  // namespace
