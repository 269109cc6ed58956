// UTF-16 <-> UTF-8 and UTF-16 -> UTF-32 on three texts of about 64 KiB of
// UTF-8 each (fixed seeds): Char16 against ICU, glibc's iconv and memcpy of
// the source bytes, the limit no conversion can beat. Every row counts the
// bytes of its source (2 per unit of 16-bit text, the UTF-8 bytes of 8-bit
// text), so a row and the memcpy row of the same source compare directly.
//
// All buffers start on 64 bytes. On AMD Zen 3, glibc's memcpy copies a few
// tens of KiB with `rep movsb`, which runs at a tenth of its speed when the
// destination lies 8 to 31 bytes past the source modulo 64; with buffers
// placed as they come from the allocator that made a 64 KiB copy slower than
// the conversions it should bound.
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

// A block of T starting on 64 bytes.
template <typename T>
class Aligned {
public:
    explicit Aligned(size_t n) : storage_(n + 64 / sizeof(T)) {
        data_ = reinterpret_cast<T*>((reinterpret_cast<uintptr_t>(storage_.data()) + 63) & ~uintptr_t{63});
    }
    T* data() const { return data_; }

private:
    std::vector<T> storage_;
    T* data_;
};

struct Text {
    Text(const std::u16string& u, size_t bytes)
        : length(u.size()), utf8_bytes(bytes), units(length + 1), utf8(bytes + 1) {
        std::copy(u.begin(), u.end(), units.data());
        units.data()[length] = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strToUTF8(utf8.data(), static_cast<int32_t>(bytes + 1), nullptr, u.data(),
                    static_cast<int32_t>(length), &status);
    }
    size_t length;      // units, the NUL not counted
    size_t utf8_bytes;  // the same text in UTF-8
    Aligned<char16> units;
    Aligned<char> utf8;
};

enum class Kind {
    kAccented,  // ASCII words, an accented Latin letter every ten or so characters
    kMixed,     // ASCII with 7% non-ASCII spread evenly: Latin, Greek, Cyrillic, a little CJK and emoji
    kCjk,       // ideographs, some ASCII, some supplementary characters
};

void Append(std::u16string& u, size_t& bytes, char32_t c) {
    if (c < 0x10000) {
        u.push_back(static_cast<char16_t>(c));
    } else {
        u.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
        u.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
    }
    bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

Text MakeText(Kind kind) {
    std::mt19937 rng(static_cast<unsigned>(kind) + 1);
    std::u16string u;
    size_t bytes = 0;
    const char32_t kAccents[] = {0xE9, 0xE8, 0xFC, 0xE7, 0xF1, 0xE0, 0xF6, 0xE2};
    while (bytes < 64 * 1024) {
        const unsigned r = rng() % 1000;
        char32_t c = r < 160 ? U' ' : static_cast<char32_t>('a' + rng() % 26);
        switch (kind) {
            case Kind::kAccented:
                if (r >= 900) c = kAccents[rng() % std::size(kAccents)];
                break;
            case Kind::kMixed:
                if (r >= 930) {
                    const unsigned which = rng() % 100;
                    c = which < 40   ? kAccents[rng() % std::size(kAccents)]
                        : which < 65 ? 0x3B1 + rng() % 25       // Greek
                        : which < 90 ? 0x430 + rng() % 32       // Cyrillic
                        : which < 96 ? 0x4E00 + rng() % 0x5000  // CJK
                                     : 0x1F600 + rng() % 0x50;  // emoji
                }
                break;
            case Kind::kCjk:
                c = r < 60   ? U" ,0123456789"[rng() % 12]
                    : r < 80 ? 0x20000 + rng() % 0xA000  // CJK Extension B
                    : r < 90 ? 0x3041 + rng() % 0x56     // kana
                             : 0x4E00 + rng() % 0x5000;
                break;
        }
        Append(u, bytes, c);
    }
    return Text(u, bytes);
}

const Text& GetText(Kind kind) {
    static const Text texts[] = {MakeText(Kind::kAccented), MakeText(Kind::kMixed), MakeText(Kind::kCjk)};
    return texts[static_cast<int>(kind)];
}

void FromUnits(benchmark::State& state, const Text& t) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.length * sizeof(char16)));
}
void FromBytes(benchmark::State& state, const Text& t) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.utf8_bytes));
}

// ---- UTF-16 to UTF-8 --------------------------------------------------------------

void BM_ToUtf8_Char16(benchmark::State& state, Kind kind) {
    const Text& t = GetText(kind);
    Aligned<char> out(t.utf8_bytes + 1);
    for (auto _ : state) {
        char16_converttochar8(t.units.data(), out.data(), t.utf8_bytes);
        benchmark::ClobberMemory();
    }
    FromUnits(state, t);
}

void BM_ToUtf8_IcuNulTerminated(benchmark::State& state, Kind kind) {
    const Text& t = GetText(kind);
    Aligned<char> out(t.utf8_bytes + 1);
    const UChar* src = reinterpret_cast<const UChar*>(t.units.data());
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length;
        u_strToUTF8(out.data(), static_cast<int32_t>(t.utf8_bytes + 1), &length, src, -1, &status);
        benchmark::DoNotOptimize(length);
    }
    FromUnits(state, t);
}

void BM_ToUtf8_IcuLengthKnown(benchmark::State& state, Kind kind) {
    const Text& t = GetText(kind);
    Aligned<char> out(t.utf8_bytes + 1);
    const UChar* src = reinterpret_cast<const UChar*>(t.units.data());
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length;
        u_strToUTF8(out.data(), static_cast<int32_t>(t.utf8_bytes + 1), &length, src,
                    static_cast<int32_t>(t.length), &status);
        benchmark::DoNotOptimize(length);
    }
    FromUnits(state, t);
}

void BM_ToUtf8_Iconv(benchmark::State& state, Kind kind) {
    const Text& t = GetText(kind);
    Aligned<char> out(t.utf8_bytes + 1);
    const iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    for (auto _ : state) {
        char* in = reinterpret_cast<char*>(t.units.data());
        size_t in_left = t.length * sizeof(char16), out_left = t.utf8_bytes + 1;
        char* o = out.data();
        iconv(cd, &in, &in_left, &o, &out_left);
        benchmark::DoNotOptimize(o);
    }
    iconv_close(cd);
    FromUnits(state, t);
}

void BM_ToUtf8_MemcpySource(benchmark::State& state, Kind kind) {
    const Text& t = GetText(kind);
    const size_t n = t.length * sizeof(char16);
    Aligned<char> out(n);
    for (auto _ : state) {
        std::memcpy(out.data(), t.units.data(), n);
        benchmark::ClobberMemory();
    }
    FromUnits(state, t);
}

// ---- UTF-16 to UTF-32 -------------------------------------------------------------

void BM_ToUtf32_Char16(benchmark::State& state, Kind kind) {
    const Text& t = GetText(kind);
    Aligned<uint32_t> out(t.length + 1);
    for (auto _ : state) {
        char16_converttochar32(t.units.data(), out.data(), t.length);
        benchmark::ClobberMemory();
    }
    FromUnits(state, t);
}

void BM_ToUtf32_IcuNulTerminated(benchmark::State& state, Kind kind) {
    const Text& t = GetText(kind);
    Aligned<UChar32> out(t.length + 1);
    const UChar* src = reinterpret_cast<const UChar*>(t.units.data());
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length;
        u_strToUTF32(out.data(), static_cast<int32_t>(t.length + 1), &length, src, -1, &status);
        benchmark::DoNotOptimize(length);
    }
    FromUnits(state, t);
}

void BM_ToUtf32_MemcpySource(benchmark::State& state, Kind kind) {
    BM_ToUtf8_MemcpySource(state, kind);  // the same source
}

// ---- UTF-8 to UTF-16 --------------------------------------------------------------

void BM_FromUtf8_Char16(benchmark::State& state, Kind kind) {
    const Text& t = GetText(kind);
    Aligned<char16> out(t.length + 1);
    for (auto _ : state) {
        char16_convertfromchar8(out.data(), t.utf8.data(), t.length);
        benchmark::ClobberMemory();
    }
    FromBytes(state, t);
}

void BM_FromUtf8_IcuNulTerminated(benchmark::State& state, Kind kind) {
    const Text& t = GetText(kind);
    Aligned<UChar> out(t.length + 1);
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length;
        u_strFromUTF8(out.data(), static_cast<int32_t>(t.length + 1), &length, t.utf8.data(), -1, &status);
        benchmark::DoNotOptimize(length);
    }
    FromBytes(state, t);
}

void BM_FromUtf8_IcuLengthKnown(benchmark::State& state, Kind kind) {
    const Text& t = GetText(kind);
    Aligned<UChar> out(t.length + 1);
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length;
        u_strFromUTF8(out.data(), static_cast<int32_t>(t.length + 1), &length, t.utf8.data(),
                      static_cast<int32_t>(t.utf8_bytes), &status);
        benchmark::DoNotOptimize(length);
    }
    FromBytes(state, t);
}

void BM_FromUtf8_Iconv(benchmark::State& state, Kind kind) {
    const Text& t = GetText(kind);
    Aligned<char16> out(t.length + 1);
    const iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    for (auto _ : state) {
        char* in = t.utf8.data();
        size_t in_left = t.utf8_bytes, out_left = (t.length + 1) * sizeof(char16);
        char* o = reinterpret_cast<char*>(out.data());
        iconv(cd, &in, &in_left, &o, &out_left);
        benchmark::DoNotOptimize(o);
    }
    iconv_close(cd);
    FromBytes(state, t);
}

void BM_FromUtf8_MemcpySource(benchmark::State& state, Kind kind) {
    const Text& t = GetText(kind);
    Aligned<char> out(t.utf8_bytes);
    for (auto _ : state) {
        std::memcpy(out.data(), t.utf8.data(), t.utf8_bytes);
        benchmark::ClobberMemory();
    }
    FromBytes(state, t);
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

#define CHAR16_CONVERT_BENCH(fn)                      \
    BENCHMARK_CAPTURE(fn, accented, Kind::kAccented); \
    BENCHMARK_CAPTURE(fn, mixed, Kind::kMixed);       \
    BENCHMARK_CAPTURE(fn, cjk, Kind::kCjk)

CHAR16_CONVERT_BENCH(BM_ToUtf8_Char16);
CHAR16_CONVERT_BENCH(BM_ToUtf8_IcuNulTerminated);
CHAR16_CONVERT_BENCH(BM_ToUtf8_IcuLengthKnown);
CHAR16_CONVERT_BENCH(BM_ToUtf8_Iconv);
CHAR16_CONVERT_BENCH(BM_ToUtf8_MemcpySource);
CHAR16_CONVERT_BENCH(BM_ToUtf32_Char16);
CHAR16_CONVERT_BENCH(BM_ToUtf32_IcuNulTerminated);
CHAR16_CONVERT_BENCH(BM_ToUtf32_MemcpySource);
CHAR16_CONVERT_BENCH(BM_FromUtf8_Char16);
CHAR16_CONVERT_BENCH(BM_FromUtf8_IcuNulTerminated);
CHAR16_CONVERT_BENCH(BM_FromUtf8_IcuLengthKnown);
CHAR16_CONVERT_BENCH(BM_FromUtf8_Iconv);
CHAR16_CONVERT_BENCH(BM_FromUtf8_MemcpySource);

}  // namespace
