// Formatted output against its peers on the same fixed-seed values: glibc's
// swprintf (32-bit wchar_t) and snprintf, ICU's u_snprintf, {fmt}'s
// format_to_n into a char16_t buffer, and std::to_chars (8-bit, no format
// string: the limit). Rows: "%d" of random ints, "%.17g" and "%e" of random
// finite doubles (any bit pattern), "%f" of random doubles with magnitudes
// from 1e-3 to 1e7, and the mixed "id=%d name=%s value=%.3f".
#include <Char16/char16.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <fmt/xchar.h>
#include <unicode/ustdio.h>

namespace {

// Loop wraps its index at this count without asking the container for its size, so each input set
// must hold at least this many elements.
constexpr size_t kCount = 4096;
// Counted in units of the buffer's own type, not in bytes. The longest text of the rows below, a
// mixed line with a 12-letter name, stays under 60 units, which leaves room for the terminator
// that the to_chars rows store without a check.
constexpr size_t kBuffer = 128;

// The 32-bit draws are cast straight to int, so the values cover the whole range and about half
// are negative, which brings the minus sign into the measurement.
const std::vector<int>& Ints() {
    static const std::vector<int> v = [] {
        std::mt19937 rng(3);
        std::vector<int> out;
        for (size_t i = 0; i < kCount; ++i) out.push_back(static_cast<int>(rng()));
        return out;
    }();
    return v;
}

// Drawn as bit patterns, so the exponents cover the full range of double. Only infinities and NaNs
// are rejected; zeros and subnormals may stay in the set.
const std::vector<double>& AnyDoubles() {
    static const std::vector<double> v = [] {
        std::mt19937_64 rng(4);
        std::vector<double> out;
        while (out.size() < kCount) {
            const uint64_t bits = rng();
            double x;
            std::memcpy(&x, &bits, sizeof x);
            if (std::isfinite(x)) out.push_back(x);
        }
        return out;
    }();
    return v;
}

// The exponent is what is uniform, so each decade from 1e-3 to 1e7 is equally likely; a uniform
// value would fall almost wholly in the top decade. The upper bound also keeps "%f" short: a
// double near 1e308 would print over 300 digits and not fit in kBuffer. An exponent of 2 gives 100
// or -100, by the low bit of a further draw.
const std::vector<double>& ModestDoubles() {
    static const std::vector<double> v = [] {
        std::mt19937_64 rng(5);
        std::uniform_real_distribution<double> exponent(-3.0, 7.0);
        std::vector<double> out;
        for (size_t i = 0; i < kCount; ++i)
            out.push_back(std::pow(10.0, exponent(rng)) * ((rng() & 1) != 0 ? -1.0 : 1.0));
        return out;
    }();
    return v;
}

// Names of 3 to 12 letters in all three unit widths.
struct Names {
    // One index names the same string in all three vectors, so every library formats equal text in
    // the unit width it takes.
    std::vector<std::u16string> units;
    std::vector<std::wstring> wide;
    std::vector<std::string> narrow;
};
const Names& RandomNames() {
    static const Names n = [] {
        Names out;
        std::mt19937 rng(6);
        for (size_t i = 0; i < kCount; ++i) {
            std::string s;
            // The length is drawn once, in the initializer: 3 plus 0 to 9. All letters are ASCII,
            // so copying char by char into the wider strings below is a correct conversion and the
            // lengths agree.
            for (unsigned len = 3 + rng() % 10; len > 0; --len) s += static_cast<char>('a' + rng() % 26);
            out.narrow.push_back(s);
            out.wide.emplace_back(s.begin(), s.end());
            out.units.emplace_back(s.begin(), s.end());
        }
        return out;
    }();
    return n;
}

// Only the pointer type changes: nothing is copied, and the result is valid just as long as the
// string passed in. It lets u"" literals and std::u16string data go to the functions that take
// char16.
const char16* U(const char16_t* s) { return reinterpret_cast<const char16*>(s); }

// One formatted value per iteration, cycling through the inputs.
template <class Values, class Body>
void Loop(benchmark::State& state, const Values& values, Body body) {
    // The body is a template parameter, not a function pointer, so the lambda can be inlined and
    // adds no indirect call to each measured format. Callers evaluate the input getter as an
    // argument, so the set is built before the clock starts.
    size_t i = 0;
    for (auto _ : state) {
        body(values[i]);
        i = (i + 1) % kCount;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Whether ICU prints Char16's text for the first values. ICU's "%.17g" keeps
// no trailing zeros nor the 17th digit's noise, and its "%e" has a three-digit
// exponent: such a row is timed on other text and labelled so.
template <class Values>
bool IcuPrintsTheSame(const Values& values, const char16* format, const char* icu_format) {
    // A sample of 64 values decides the label for the whole row. It runs before the row's timed
    // loop, so its cost is not in the figures.
    for (size_t i = 0; i < 64; ++i) {
        char16 ours[kBuffer];
        UChar theirs[kBuffer];
        const int n = char16_swprintf(ours, kBuffer, format, values[i]);
        const int m = u_snprintf(theirs, kBuffer, icu_format, values[i]);
        // The lengths are compared first, so memcmp covers only units that both calls wrote. Its
        // size is in bytes, hence the factor sizeof(char16).
        if (n != m || std::memcmp(ours, theirs, sizeof(char16) * static_cast<size_t>(n)) != 0) return false;
    }
    return true;
}

// ---- the five rows, each for every library --------------------------------------

#define FORMAT_ROWS(NAME, VALUES, C16, WIDE, NARROW, ICU, FMT, LIMIT)                  \
    void BM_Char16_##NAME(benchmark::State& state) {                                   \
        char16 buffer[kBuffer];                                                        \
        Loop(state, VALUES(), [&](auto v) {                                            \
            benchmark::DoNotOptimize(char16_swprintf(buffer, kBuffer, U(u"" C16), v)); \
            benchmark::ClobberMemory();                                                \
        });                                                                            \
    }                                                                                  \
    void BM_GlibcSwprintf_##NAME(benchmark::State& state) {                            \
        wchar_t buffer[kBuffer];                                                       \
        Loop(state, VALUES(), [&](auto v) {                                            \
            benchmark::DoNotOptimize(std::swprintf(buffer, kBuffer, L"" WIDE, v));     \
            benchmark::ClobberMemory();                                                \
        });                                                                            \
    }                                                                                  \
    void BM_GlibcSnprintf_##NAME(benchmark::State& state) {                            \
        char buffer[kBuffer];                                                          \
        Loop(state, VALUES(), [&](auto v) {                                            \
            benchmark::DoNotOptimize(std::snprintf(buffer, kBuffer, NARROW, v));       \
            benchmark::ClobberMemory();                                                \
        });                                                                            \
    }                                                                                  \
    void BM_IcuSnprintf_##NAME(benchmark::State& state) {                              \
        UChar buffer[kBuffer];                                                         \
        if (!IcuPrintsTheSame(VALUES(), U(u"" C16), ICU)) state.SetLabel("other text"); \
        Loop(state, VALUES(), [&](auto v) {                                            \
            benchmark::DoNotOptimize(u_snprintf(buffer, kBuffer, ICU, v));             \
            benchmark::ClobberMemory();                                                \
        });                                                                            \
    }                                                                                  \
    void BM_FmtFormatToN_##NAME(benchmark::State& state) {                             \
        char16_t buffer[kBuffer];                                                      \
        Loop(state, VALUES(), [&](auto v) {                                            \
            auto r = fmt::format_to_n(buffer, kBuffer - 1, u"" FMT, v);                \
            *r.out = 0;                                                                \
            benchmark::DoNotOptimize(r);                                               \
            benchmark::ClobberMemory();                                                \
        });                                                                            \
    }                                                                                  \
    void BM_ToChars_##NAME(benchmark::State& state) {                                  \
        char buffer[kBuffer];                                                          \
        Loop(state, VALUES(), [&](auto v) {                                            \
            auto r = LIMIT;                                                            \
            *r.ptr = 0;                                                                \
            benchmark::DoNotOptimize(r);                                               \
            benchmark::ClobberMemory();                                                \
        });                                                                            \
    }                                                                                  \
    BENCHMARK(BM_Char16_##NAME);                                                       \
    BENCHMARK(BM_GlibcSwprintf_##NAME);                                                \
    BENCHMARK(BM_GlibcSnprintf_##NAME);                                                \
    BENCHMARK(BM_IcuSnprintf_##NAME);                                                  \
    BENCHMARK(BM_FmtFormatToN_##NAME);                                                 \
    BENCHMARK(BM_ToChars_##NAME)

// Each use defines and registers six functions. The LIMIT expression is pasted into the to_chars
// lambda, so its buffer and v are the names declared there. The format strings are joined to u""
// or L"" prefixes, so one plain literal serves any unit width. format_to_n is given kBuffer - 1
// because it writes no terminator, and the macro stores one at r.out.
FORMAT_ROWS(Int, Ints, "%d", "%d", "%d", "%d", "{}", std::to_chars(buffer, buffer + kBuffer, v));
// The precision has to be passed to to_chars: without it the shortest text that reads back is
// produced, which is different work. With 17 digits 0.1 prints as 0.10000000000000001 instead of
// 0.1.
FORMAT_ROWS(Double17g, AnyDoubles, "%.17g", "%.17g", "%.17g", "%.17g", "{:.17g}",
            std::to_chars(buffer, buffer + kBuffer, v, std::chars_format::general, 17));
// The 6 is printf's default precision for "%f", spelled out because to_chars has no such default.
// This row takes ModestDoubles, since fixed notation of AnyDoubles could need hundreds of digits.
FORMAT_ROWS(DoubleF, ModestDoubles, "%f", "%f", "%f", "%f", "{:f}",
            std::to_chars(buffer, buffer + kBuffer, v, std::chars_format::fixed, 6));
// Six digits after the point again, as "%e" gives by default: 123456 becomes 1.234560e+05. The
// exponent form keeps the text short at any magnitude, so the full-range doubles fit here.
FORMAT_ROWS(DoubleE, AnyDoubles, "%e", "%e", "%e", "%e", "{:e}",
            std::to_chars(buffer, buffer + kBuffer, v, std::chars_format::scientific, 6));

// "id=%d name=%s value=%.3f": three values per call.
struct Record {
    int id;
    // An index into the vectors of Names instead of a string, so the same records serve the 8-,
    // 16- and 32-bit benchmarks and each picks the width it needs.
    size_t name;
    double value;
};
const std::vector<Record>& Records() {
    static const std::vector<Record> v = [] {
        std::vector<Record> out;
        // Ints and ModestDoubles are built on demand here if no earlier row has used them. Each
        // record takes the number, the name and the value at the same index, so the mixed rows see
        // the inputs in a fixed order.
        for (size_t i = 0; i < kCount; ++i) out.push_back({Ints()[i], i, ModestDoubles()[i]});
        return out;
    }();
    return v;
}

void BM_Char16_Mixed(benchmark::State& state) {
    char16 buffer[kBuffer];
    // Fetched outside the lambda, so neither the building of the names nor the guard check of the
    // function's static falls into the timed loop.
    const Names& names = RandomNames();
    Loop(state, Records(), [&](const Record& r) {
        // Here "%s" reads 16-bit units, so the name is passed from the 16-bit vector without
        // conversion.
        benchmark::DoNotOptimize(char16_swprintf(buffer, kBuffer, U(u"id=%d name=%s value=%.3f"), r.id,
                                                 U(names.units[r.name].c_str()), r.value));
        // DoNotOptimize above consumes only the returned count. This barrier makes the compiler
        // treat memory as observed, so the writes to the buffer can't be dropped as dead stores.
        benchmark::ClobberMemory();
    });
}
void BM_GlibcSwprintf_Mixed(benchmark::State& state) {
    wchar_t buffer[kBuffer];
    const Names& names = RandomNames();
    Loop(state, Records(), [&](const Record& r) {
        // In standard wide printf "%s" still means a char string, so the wide name needs "%ls";
        // with "%s" its wchar_t data would be read as multibyte text.
        benchmark::DoNotOptimize(std::swprintf(buffer, kBuffer, L"id=%d name=%ls value=%.3f", r.id,
                                               names.wide[r.name].c_str(), r.value));
        benchmark::ClobberMemory();
    });
}
void BM_GlibcSnprintf_Mixed(benchmark::State& state) {
    char buffer[kBuffer];
    const Names& names = RandomNames();
    Loop(state, Records(), [&](const Record& r) {
        benchmark::DoNotOptimize(std::snprintf(buffer, kBuffer, "id=%d name=%s value=%.3f", r.id,
                                               names.narrow[r.name].c_str(), r.value));
        benchmark::ClobberMemory();
    });
}
void BM_IcuSnprintf_Mixed(benchmark::State& state) {
    UChar buffer[kBuffer];
    const Names& names = RandomNames();
    Loop(state, Records(), [&](const Record& r) {
        // ICU takes the format itself as a char string, and "%S" is its conversion for a UChar
        // string; "%s" would expect char data.
        benchmark::DoNotOptimize(u_snprintf(buffer, kBuffer, "id=%d name=%S value=%.3f", r.id,
                                            names.units[r.name].c_str(), r.value));
        benchmark::ClobberMemory();
    });
}
void BM_FmtFormatToN_Mixed(benchmark::State& state) {
    char16_t buffer[kBuffer];
    const Names& names = RandomNames();
    Loop(state, Records(), [&](const Record& r) {
        // The view carries the length, so this row doesn't search for the end of the name, which
        // the printf-style rows must do. The limit of kBuffer - 1 keeps one unit for the
        // terminator stored at out.out, the position after the last unit written.
        auto out = fmt::format_to_n(buffer, kBuffer - 1, u"id={} name={} value={:.3f}", r.id,
                                    std::u16string_view(names.units[r.name]), r.value);
        *out.out = 0;
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    });
}
// The limit: the three numbers by to_chars and the text copied around them.
void BM_ToChars_Mixed(benchmark::State& state) {
    char buffer[kBuffer];
    const Names& names = RandomNames();
    Loop(state, Records(), [&](const Record& r) {
        // p is the write position and has to move past each piece before the next is copied. For
        // id 7, "id=" fills 0 to 2, the digit goes to 3 and to_chars returns position 4, where "
        // name=" starts.
        char* p = buffer;
        std::memcpy(p, "id=", 3);
        p = std::to_chars(p + 3, buffer + kBuffer, r.id).ptr;
        std::memcpy(p, " name=", 6);
        p += 6;
        const std::string& name = names.narrow[r.name];
        // The copy takes size() bytes and no terminator, since more text follows. Nothing checks
        // the space left here; the name's limit of 12 letters guarantees it.
        std::memcpy(p, name.data(), name.size());
        p += name.size();
        std::memcpy(p, " value=", 7);
        // Fixed notation with precision 3 matches the "%.3f" of the other rows. The end pointer is
        // that of the whole buffer, so the bound stays right wherever p has got to.
        p = std::to_chars(p + 7, buffer + kBuffer, r.value, std::chars_format::fixed, 3).ptr;
        *p = 0;
        // p points into the buffer, so handing it over makes the buffer's address visible to the
        // barrier below and keeps the copies alive.
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
    });
}
// By default benchmarks run in the order they are registered, so the mixed rows come out together,
// after the single-value rows and in the same library order.
BENCHMARK(BM_Char16_Mixed);
BENCHMARK(BM_GlibcSwprintf_Mixed);
BENCHMARK(BM_GlibcSnprintf_Mixed);
BENCHMARK(BM_IcuSnprintf_Mixed);
BENCHMARK(BM_FmtFormatToN_Mixed);
BENCHMARK(BM_ToChars_Mixed);

}  // namespace
