// UTF-16 <-> UTF-8 on 64 KiB of text (fixed seed): Char16 against ICU, glibc's
// iconv and memcpy of the source bytes (the limit); and UTF-16 -> UTF-32 against
// ICU. Throughput is counted in UTF-8 bytes of the text, the same for every row
// of a text.
#include <Char16/char16.h>

#include <iconv.h>
#include <unicode/ustring.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

struct Text {
    std::vector<char16> units;  // NUL-terminated
    std::string utf8;
};

// About 64 KiB of UTF-8. ASCII-heavy: words of Latin letters with an accented
// letter now and then; CJK-heavy: ideographs with a space or comma now and then.
Text MakeText(bool cjk) {
    std::mt19937 rng(cjk ? 2 : 1);
    Text t;
    std::u16string u;
    size_t bytes = 0;
    while (bytes < 64 * 1024) {
        char16_t c;
        if (cjk) {
            c = rng() % 10 == 0 ? u", "[rng() % 2] : static_cast<char16_t>(0x4E00 + rng() % 0x5000);
        } else {
            const unsigned r = rng() % 100;
            c = r < 16   ? u' '
                : r < 18 ? u"\u00E9\u00FC\u00E7\u00F1"[rng() % 4]
                         : static_cast<char16_t>('a' + rng() % 26);
        }
        u.push_back(c);
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    }
    t.units.assign(u.begin(), u.end());
    t.units.push_back(0);
    t.utf8.resize(bytes);
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(t.utf8.data(), static_cast<int32_t>(bytes + 1), nullptr, u.data(),
                static_cast<int32_t>(u.size()), &status);
    return t;
}

const Text& GetText(bool cjk) {
    static const Text ascii = MakeText(false), han = MakeText(true);
    return cjk ? han : ascii;
}

void Finish(benchmark::State& state, const Text& t) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.utf8.size()));
}

// ---- UTF-16 to UTF-8 --------------------------------------------------------------

void BM_ToUtf8_Char16(benchmark::State& state, bool cjk) {
    const Text& t = GetText(cjk);
    std::vector<char> out(t.utf8.size() + 1);
    for (auto _ : state) {
        char16_converttochar8(t.units.data(), out.data(), t.utf8.size());
        benchmark::DoNotOptimize(out.data());
    }
    Finish(state, t);
}

void BM_ToUtf8_IcuNulTerminated(benchmark::State& state, bool cjk) {
    const Text& t = GetText(cjk);
    std::vector<char> out(t.utf8.size() + 1);
    const UChar* src = reinterpret_cast<const UChar*>(t.units.data());
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length;
        u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length, src, -1, &status);
        benchmark::DoNotOptimize(length);
    }
    Finish(state, t);
}

void BM_ToUtf8_IcuLengthKnown(benchmark::State& state, bool cjk) {
    const Text& t = GetText(cjk);
    std::vector<char> out(t.utf8.size() + 1);
    const UChar* src = reinterpret_cast<const UChar*>(t.units.data());
    const int32_t n = static_cast<int32_t>(t.units.size() - 1);
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length;
        u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length, src, n, &status);
        benchmark::DoNotOptimize(length);
    }
    Finish(state, t);
}

void BM_ToUtf8_Iconv(benchmark::State& state, bool cjk) {
    const Text& t = GetText(cjk);
    std::vector<char> out(t.utf8.size() + 1);
    const iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    for (auto _ : state) {
        char* in = const_cast<char*>(reinterpret_cast<const char*>(t.units.data()));
        size_t in_left = (t.units.size() - 1) * 2, out_left = out.size();
        char* o = out.data();
        iconv(cd, &in, &in_left, &o, &out_left);
        benchmark::DoNotOptimize(o);
    }
    iconv_close(cd);
    Finish(state, t);
}

void BM_ToUtf8_MemcpySource(benchmark::State& state, bool cjk) {
    const Text& t = GetText(cjk);
    const size_t n = (t.units.size() - 1) * sizeof(char16);
    std::vector<char> out(n);
    for (auto _ : state) {
        std::memcpy(out.data(), t.units.data(), n);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    Finish(state, t);
}

// ---- UTF-16 to UTF-32 -------------------------------------------------------------

void BM_ToUtf32_Char16(benchmark::State& state, bool cjk) {
    const Text& t = GetText(cjk);
    std::vector<uint32_t> out(t.units.size());
    for (auto _ : state) {
        char16_converttochar32(t.units.data(), out.data(), t.units.size() - 1);
        benchmark::DoNotOptimize(out.data());
    }
    Finish(state, t);
}

void BM_ToUtf32_IcuNulTerminated(benchmark::State& state, bool cjk) {
    const Text& t = GetText(cjk);
    std::vector<UChar32> out(t.units.size());
    const UChar* src = reinterpret_cast<const UChar*>(t.units.data());
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length;
        u_strToUTF32(out.data(), static_cast<int32_t>(out.size()), &length, src, -1, &status);
        benchmark::DoNotOptimize(length);
    }
    Finish(state, t);
}

// ---- UTF-8 to UTF-16 --------------------------------------------------------------

void BM_FromUtf8_Char16(benchmark::State& state, bool cjk) {
    const Text& t = GetText(cjk);
    std::vector<char16> out(t.units.size());
    for (auto _ : state) {
        char16_convertfromchar8(out.data(), t.utf8.c_str(), t.units.size() - 1);
        benchmark::DoNotOptimize(out.data());
    }
    Finish(state, t);
}

void BM_FromUtf8_IcuNulTerminated(benchmark::State& state, bool cjk) {
    const Text& t = GetText(cjk);
    std::vector<UChar> out(t.units.size());
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length;
        u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &length, t.utf8.c_str(), -1, &status);
        benchmark::DoNotOptimize(length);
    }
    Finish(state, t);
}

void BM_FromUtf8_IcuLengthKnown(benchmark::State& state, bool cjk) {
    const Text& t = GetText(cjk);
    std::vector<UChar> out(t.units.size());
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length;
        u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &length, t.utf8.data(),
                      static_cast<int32_t>(t.utf8.size()), &status);
        benchmark::DoNotOptimize(length);
    }
    Finish(state, t);
}

void BM_FromUtf8_Iconv(benchmark::State& state, bool cjk) {
    const Text& t = GetText(cjk);
    std::vector<char16> out(t.units.size());
    const iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    for (auto _ : state) {
        char* in = const_cast<char*>(t.utf8.data());
        size_t in_left = t.utf8.size(), out_left = out.size() * 2;
        char* o = reinterpret_cast<char*>(out.data());
        iconv(cd, &in, &in_left, &o, &out_left);
        benchmark::DoNotOptimize(o);
    }
    iconv_close(cd);
    Finish(state, t);
}

void BM_FromUtf8_MemcpySource(benchmark::State& state, bool cjk) {
    const Text& t = GetText(cjk);
    std::vector<char> out(t.utf8.size());
    for (auto _ : state) {
        std::memcpy(out.data(), t.utf8.data(), t.utf8.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    Finish(state, t);
}

// ---- Short texts in the system encoding: what the output engine pays per
// floating-point conversion ("C" locale: UTF-8) --------------------------------

void BM_Mbstowcs_Char16(benchmark::State& state) {
    char16 out[32];
    for (auto _ : state) benchmark::DoNotOptimize(char16_mbstowcs(out, "-3.14159e+00", 31));
}
void BM_Mbstowcs_Glibc(benchmark::State& state) {
    wchar_t out[32];
    for (auto _ : state) benchmark::DoNotOptimize(std::mbstowcs(out, "-3.14159e+00", 31));
}
void BM_Wctomb_Char16(benchmark::State& state) {
    char out[4];
    for (auto _ : state) benchmark::DoNotOptimize(char16_wctomb(out, 0x00E9));
}
BENCHMARK(BM_Mbstowcs_Char16);
BENCHMARK(BM_Mbstowcs_Glibc);
BENCHMARK(BM_Wctomb_Char16);

#define CHAR16_CONVERT_BENCH(fn)         \
    BENCHMARK_CAPTURE(fn, ascii, false); \
    BENCHMARK_CAPTURE(fn, cjk, true)

CHAR16_CONVERT_BENCH(BM_ToUtf8_Char16);
CHAR16_CONVERT_BENCH(BM_ToUtf8_IcuNulTerminated);
CHAR16_CONVERT_BENCH(BM_ToUtf8_IcuLengthKnown);
CHAR16_CONVERT_BENCH(BM_ToUtf8_Iconv);
CHAR16_CONVERT_BENCH(BM_ToUtf8_MemcpySource);
CHAR16_CONVERT_BENCH(BM_ToUtf32_Char16);
CHAR16_CONVERT_BENCH(BM_ToUtf32_IcuNulTerminated);
CHAR16_CONVERT_BENCH(BM_FromUtf8_Char16);
CHAR16_CONVERT_BENCH(BM_FromUtf8_IcuNulTerminated);
CHAR16_CONVERT_BENCH(BM_FromUtf8_IcuLengthKnown);
CHAR16_CONVERT_BENCH(BM_FromUtf8_Iconv);
CHAR16_CONVERT_BENCH(BM_FromUtf8_MemcpySource);

}  // namespace
