// Helpers of the fuzz targets: a check that says what failed, and the fuzz
// input cut into exact-size strings. A std::vector built with its size holds
// exactly that many elements, so a read or write past the NUL trips ASan.
#ifndef CHAR16_FUZZ_FUZZ_UTIL_H
#define CHAR16_FUZZ_FUZZ_UTIL_H

#include <Char16/char16.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "internal/dispatch.h"

#define FUZZ_CHECK(condition) ((condition) ? (void)0 : char16_fuzz::Fail(#condition, __FILE__, __LINE__))

namespace char16_fuzz {

[[noreturn]] inline void Fail(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

// CHAR16_FUZZ_ISA=sse2 or avx2 runs the vector functions' variants for that
// instruction set instead of the CPU's own choice, so that each is fuzzed:
// called first thing by the targets that reach them.
inline void UseIsaFromEnvironment() {
    static const bool chosen = [] {
        const char* name = std::getenv("CHAR16_FUZZ_ISA");
        if (name == nullptr) return true;
        using char16_internal::Isa;
        const Isa isa = std::strcmp(name, "sse2") == 0 ? Isa::kSse2
                        : std::strcmp(name, "avx2") == 0
                            ? Isa::kAvx2
                            : (Fail("CHAR16_FUZZ_ISA is sse2 or avx2", __FILE__, __LINE__), Isa::kSse2);
        if (!char16_internal::ForceIsa(isa)) Fail("this CPU cannot run CHAR16_FUZZ_ISA", __FILE__, __LINE__);
        return true;
    }();
    (void)chosen;
}

// The size / 2 units of `data` in host order, then a NUL. Units after an
// embedded NUL stay in place, past the string's end.
inline std::vector<char16> Units(const uint8_t* data, size_t size) {
    std::vector<char16> units(size / 2 + 1);
    if (size >= 2) std::memcpy(units.data(), data, size / 2 * 2);
    units.back() = 0;
    return units;
}

// The bytes of `data`, then a NUL.
inline std::vector<char> Bytes(const uint8_t* data, size_t size) {
    std::vector<char> bytes(size + 1);
    if (size != 0) std::memcpy(bytes.data(), data, size);
    bytes.back() = 0;
    return bytes;
}

// The room a conversion gets, picked by one byte: 0 to 239 a capacity of
// that many units; 240 to 254 the length of the whole result and 0 to 14
// more; 255 SIZE_MAX, which means "enough", over a buffer that holds the
// whole result and its NUL and nothing more.
struct Room {
    uint8_t code;
    bool enough() const { return code == 255; }
    size_t Capacity(size_t whole) const {
        return code < 240 ? code : enough() ? SIZE_MAX : whole + (code - 240u);
    }
    size_t Buffer(size_t whole) const { return enough() ? whole + 1 : Capacity(whole) + 1; }
};

// A byte as a unit, for targets that read text one byte a unit so that the
// fuzzer reaches directives and numbers quickly: 1 to 0x7F is itself; 0x80 to
// 0x9F the units that text handling trips on (the end value, surrogates,
// spaces and digits outside ASCII); 0xA0 to 0xFF units whose low byte is an
// ASCII character from ' ' to DEL (U+0125 looks like '%' to a narrowing
// test, U+0130 like '0').
inline char16 ByteUnit(uint8_t byte) {
    static const char16 kSpecial[32] = {0xFFFF, 0xFFFE, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xD83D, 0xDE00,
                                        0x0080, 0x0085, 0x00A0, 0x00E9, 0x00FF, 0x0100, 0x1680, 0x2028,
                                        0x3000, 0xFEFF, 0xFF05, 0xFF10, 0x0660, 0x2212, 0x4E2D, 0xE000,
                                        0x2025, 0x0A25, 0x2530, 0x3130, 0x00B2, 0x0131, 0x212A, 0x017F};
    if (byte < 0x80) return byte;
    if (byte < 0xA0) return kSpecial[byte - 0x80];
    return static_cast<char16>(0x0100 + byte - 0x80);
}

// A copy of a NUL-terminated string, up to its first NUL, placed `offset`
// elements past a 64-byte boundary in a block that ends with that NUL: the
// vector code meets the string at every alignment, the same one on every
// replay, and a read past the NUL still trips ASan.
template <typename T>
class Placed {
public:
    Placed(const T* s, size_t offset) {
        size_t n = 0;
        while (s[n] != 0) ++n;
        block_ = static_cast<T*>(::operator new ((offset + n + 1) * sizeof(T), std::align_val_t{64}));
        for (size_t i = 0; i < offset; ++i) block_[i] = static_cast<T>(0x5A);
        data_ = block_ + offset;
        std::memcpy(data_, s, (n + 1) * sizeof(T));
    }
    Placed(const Placed&) = delete;
    Placed& operator=(const Placed&) = delete;
    ~Placed() { ::operator delete (block_, std::align_val_t{64}); }
    const T* get() const { return data_; }

private:
    T* block_;
    T* data_;
};

// An offset of 0 to 31 elements drawn from all of the input's bytes, so
// that mutations move the text across alignments.
inline size_t Offset(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h >> 27;
}

// Units of a NUL-terminated string before its NUL.
inline size_t Length(const char16* s) {
    size_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

// The midpoint between a finite x >= 0 and the next double up, exact in long
// double; above the largest double, where the next one would be 2^1024.
inline long double MidpointAbove(double x) {
    const double up = std::nextafter(x, HUGE_VAL);
    const long double step = std::isinf(up) ? static_cast<long double>(x) - std::nextafter(x, 0.0)
                                            : static_cast<long double>(up) - x;
    return x + step / 2;
}

}  // namespace char16_fuzz

#endif  // CHAR16_FUZZ_FUZZ_UTIL_H
