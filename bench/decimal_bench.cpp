// The decimal engine against glibc on the same fixed-seed doubles:
// __num2dec with 17 digits against snprintf("%.16e"), and __dec2num on the
// 17-digit records against strtod of the same digits as text; and both
// conversions on exact ties, which the exact comparison decides.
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

// Every input set holds exactly this many elements, because the timed loops index with i++ %
// kCount and never look at size(). As a power of two it divides the range of size_t, so the cycle
// stays even if i wraps.
constexpr size_t kCount = 4096;

// Built on the first call and kept for the whole run. Benchmarks take the reference before their
// timed loop, so generation is not measured.
const std::vector<double>& RandomDoubles() {
    static const std::vector<double> values = [] {
        std::mt19937_64 rng(42);
        std::vector<double> v;
        while (v.size() < kCount) {
            // Random bits taken as a double spread the exponents over the whole range, which a
            // uniform real distribution would not do. isnormal then drops zeros, subnormals,
            // infinities and NaNs, and the loop draws again until the set is full.
            uint64_t bits = rng();
            double x;
            std::memcpy(&x, &bits, sizeof x);
            if (std::isnormal(x)) v.push_back(x);
        }
        return v;
    }();
    return values;
}

// Parallel vectors: texts[i] spells the same number as records[i], so both parsers get equal work.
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
        // The digits are written as an integer with the exponent after it: digits "15" and
        // exponent -1 give "15e-1", which is 1.5. The %.*s takes its length from the record, so
        // the digits need no terminator.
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
        // One digit before the point and 16 after it make 17 significant digits, as many as the
        // form in BM_Num2Dec17 asks for.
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

// 32-digit records within a few units of the last digit of the exact
// midpoint between two doubles (the 128-bit product still decides).
void BM_Dec2NumNearMidpoint(benchmark::State& state) {
    static const std::vector<DecimalRecord> records = [] {
        std::vector<DecimalRecord> v;
        for (double x : RandomDoubles()) {
            // The sum is taken in long double because a midpoint needs 54 significant bits, one
            // more than a double has: for a = 1 it is 1 + 2^-53. fabs also keeps a minus sign out
            // of the text, where it would shift the fixed offsets used below.
            const long double a = std::fabs(x), mid = (a + std::nextafter(std::fabs(x), HUGE_VAL)) / 2;
            char text[64];
            std::snprintf(text, sizeof text, "%.31Le", mid);
            DecimalRecord r{};
            r.length = 32;
            r.digits[0] = static_cast<unsigned char>(text[0]);
            // The text is one digit, a point, 31 digits and 'e', so the fraction starts at index 2
            // and the exponent at 34. The record treats its digits as an integer, hence the 31
            // taken off: "1.000...e+00" becomes 32 digits with exponent -31.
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

// Exact ties, settled by the big-integer comparison: records that are the
// midpoint of two doubles (odd multiples of 2^g, g from 0 to 9, 17 to 19
// digits), and doubles n x 2^-j (n odd) rounded to one digit fewer than
// their exact expansion, which ends in 5.
void BM_Dec2NumExactTie(benchmark::State& state) {
    static const std::vector<DecimalRecord> records = [] {
        std::mt19937_64 rng(3);
        std::vector<DecimalRecord> v;
        while (v.size() < kCount) {
            const uint64_t b = (uint64_t{1} << 52) | (rng() >> 12);
            // b is a 53-bit significand with its top bit set, so 2b + 1 lies halfway between the
            // neighbouring doubles 2b and 2b + 2. The shift scales all three alike and keeps the
            // tie; the result stays below 2^63, at most 19 digits.
            const unsigned __int128 mid = static_cast<unsigned __int128>(2 * b + 1) << (rng() % 10);
            char text[48];
            // printf has no conversion for a 128-bit integer, so the value is split at 10^9. The
            // low part is padded to nine digits: without that, a remainder of 42 would lose seven
            // zeros. The exponent stays 0, since the digits are the whole integer.
            std::snprintf(text, sizeof text, "%llu%09llu", static_cast<unsigned long long>(mid / 1000000000),
                          static_cast<unsigned long long>(mid % 1000000000));
            DecimalRecord r{};
            r.length = static_cast<uint8_t>(std::strlen(text));
            std::memcpy(r.digits, text, r.length);
            v.push_back(r);
        }
        return v;
    }();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(__dec2num(&records[i++ % kCount]));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Each value carries its own form, since the digit count that makes it a tie depends on its
// expansion.
void BM_Num2DecExactTie(benchmark::State& state) {
    struct Tie {
        double x;
        DecimalForm form;
    };
    static const std::vector<Tie> ties = [] {
        std::mt19937_64 rng(4);
        std::vector<Tie> v;
        char text[96];
        while (v.size() < kCount) {
            // Setting the low bit makes n odd, so no factor of two cancels and the decimal
            // expansion ends in 5: 3 x 2^-2 is 0.75. n fits in 53 bits, so both the cast and the
            // scaling are exact.
            const double x =
                std::ldexp(static_cast<double>((rng() >> 11) | 1), -static_cast<int>(1 + rng() % 60));
            // 61 digits hold the longest expansion here, at most 58 digits for j = 60, so nothing
            // is rounded and stripping the trailing zeros leaves the exact digits.
            std::snprintf(text, sizeof text, "%.60e", x);
            std::string digits = std::string(1, text[0]) + std::string(text + 2, 60);
            digits.erase(digits.find_last_not_of('0') + 1);
            // A single digit leaves none to round to, and the upper bound keeps the request at 32
            // digits or fewer. For 0.75 the digits are "75" and one is requested, halfway between
            // 0.7 and 0.8.
            if (digits.size() < 2 || digits.size() > 33) continue;
            v.push_back({x, {0, static_cast<int16_t>(digits.size() - 1)}});
        }
        return v;
    }();
    DecimalRecord r;
    size_t i = 0;
    for (auto _ : state) {
        const Tie& t = ties[i++ % kCount];
        __num2dec(&t.form, t.x, &r);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

BENCHMARK(BM_Num2Dec17);
BENCHMARK(BM_GlibcSnprintf16e);
BENCHMARK(BM_Dec2Num17);
BENCHMARK(BM_GlibcStrtod17);
BENCHMARK(BM_Dec2NumNearMidpoint);
BENCHMARK(BM_Dec2NumExactTie);
BENCHMARK(BM_Num2DecExactTie);

}  // namespace
