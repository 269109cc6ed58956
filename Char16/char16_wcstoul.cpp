// Integer parsing: one magnitude scanner for 32-bit and 64-bit results, and
// the string doors that apply the sign and clamp.
//
// The scanner is the parser state machine written as straight-line code: the
// states (white space, sign, leading zero, "0x", digits) follow each other in
// a fixed order, so each becomes one block, and leaving the machine early
// (width used up, end of input) is a test after every unit read. Success is
// having consumed a digit or the leading zero.
#include <Char16/char16.h>
#include <Char16/char16_ctype_inline.h>

#include <cerrno>

#include "internal/char16_reader.h"
#include "internal/parsers.h"

namespace {

using char16_internal::ProcSource;
using char16_internal::StringSource;

// Digit values of the ASCII units, built from the ranges '0'-'9', 'A'-'Z' and
// 'a'-'z' (letters count from 10); 99 marks no digit. Units from 0x80 up are
// never digits.
struct DigitTable {
    unsigned char value[128];
    constexpr DigitTable() : value() {
        for (int u = 0; u < 128; ++u) value[u] = 99;
        for (int u = '0'; u <= '9'; ++u) value[u] = static_cast<unsigned char>(u - '0');
        for (int u = 'A'; u <= 'Z'; ++u) value[u] = value[u + 32] = static_cast<unsigned char>(u - 55);
    }
};
constexpr DigitTable kDigits;

inline uint32_t DigitValue(uint32_t unit) { return unit < 128 ? kDigits.value[unit] : 99; }

// value * base + digit modulo 2^N, recording whether the exact result passed
// 2^N - 1. The 32-bit form runs in 64 bits and folds back after each step,
// so the product never wraps; the 64-bit form asks the compiler's checked
// arithmetic. Either way the overflow test is exact at every digit, which is
// what the limit comparison (2^N - 1) / base gives.
inline void Accumulate(uint32_t& value, uint32_t base, uint32_t digit, bool& overflow) {
    uint64_t wide = static_cast<uint64_t>(value) * base + digit;
    if (wide > 0xFFFFFFFFu) {
        overflow = true;
        wide &= 0xFFFFFFFFu;
    }
    value = static_cast<uint32_t>(wide);
}
inline void Accumulate(uint64_t& value, uint32_t base, uint32_t digit, bool& overflow) {
    uint64_t product;
    overflow |= __builtin_mul_overflow(value, static_cast<uint64_t>(base), &product);
    overflow |= __builtin_add_overflow(product, static_cast<uint64_t>(digit), &value);
}

template <typename UInt, typename Source>
UInt ScanInteger(int32_t base_arg, int32_t max_width, Source& in, int32_t* chars_scanned, int32_t* negative,
                 int32_t* overflow) {
    *negative = 0;
    *overflow = 0;
    if (base_arg == 1 || base_arg < 0 || base_arg > 36 || max_width < 1) {
        *chars_scanned = 0;
        return 0;
    }
    // count is the number of units read, the lookahead included; it may
    // reach max_width + 1, hence unsigned.
    const uint32_t width = static_cast<uint32_t>(max_width);
    uint32_t base = static_cast<uint32_t>(base_arg);
    uint32_t count = 1;
    uint32_t unit = in.Get();
    UInt value = 0;
    bool wrapped = false;
    bool found = false;  // a digit or the leading zero was consumed
    auto next = [&] {
        ++count;
        unit = in.Get();
        return count <= width && unit != CHAR16_EOF;
    };
    [&] {
        if (unit == CHAR16_EOF) return;
        while (char16_isspace(unit))
            if (!next()) return;
        if (unit == '+' || unit == '-') {
            *negative = unit == '-';
            if (!next()) return;
        }
        bool digit_required = true;
        if ((base == 0 || base == 16) && unit == '0') {
            found = true;
            if (!next()) return;
            if (unit == 'x' || unit == 'X') {
                // "0x" must be followed by a hexadecimal digit, else nothing
                // was a number, not even the zero.
                found = false;
                base = 16;
                if (!next()) return;
            } else {
                if (base == 0) base = 8;
                digit_required = false;
            }
        }
        if (base == 0) base = 10;
        uint32_t digit = DigitValue(unit);
        if (digit >= base) {
            found = !digit_required;
            return;
        }
        found = true;
        // The digit loop needs no end test of its own: CHAR16_EOF is no
        // digit, and ending on it or on another non-digit is the same.
        if (base == 10) {
            // A constant base turns the multiply into shifts and adds, and
            // the values below 10 are those of '0'-'9' alone.
            do {
                Accumulate(value, 10, digit, wrapped);
                ++count;
                unit = in.Get();
                digit = unit - '0';
            } while (count <= width && digit < 10);
            return;
        }
        do {
            Accumulate(value, base, digit, wrapped);
            ++count;
            unit = in.Get();
            if (count > width) return;
            digit = DigitValue(unit);
        } while (digit < base);
    }();
    *overflow = wrapped;
    *chars_scanned = found ? static_cast<int32_t>(count - 1) : 0;
    in.Unget(unit);
    return found ? value : 0;
}

// The string doors' scan. Base 10 over a string is the common case and has
// a loop of its own on the units themselves: NUL and 0xFFFF are neither
// space, sign nor digit, so they end the number without a test of their
// own. The first ten significant digits are added up in 64 bits with no
// test (a value of ten digits is below 2^34); an eleventh means the value
// passed 2^32 - 1. The string doors clamp a value that wrapped, so it need
// not be kept modulo 2^32. Text longer than the width (2^31 - 1 units)
// takes the general scan, which stops at the width. Inline in each door.
__attribute__((noinline)) uint32_t ScanByWidth(const char16* str, int32_t base, int32_t* scanned,
                                               int32_t* negative, int32_t* overflow) {
    StringSource in(str);
    return ScanInteger<uint32_t>(base, 0x7FFFFFFF, in, scanned, negative, overflow);
}

__attribute__((always_inline)) inline uint32_t ScanString(const char16* str, int32_t base, int32_t* scanned,
                                                          int32_t* negative, int32_t* overflow) {
    if (base == 10) {
        const char16* p = str;
        while (__builtin_expect(char16_isspace(*p), 0)) ++p;
        const bool minus = *p == '-';
        if (minus || *p == '+') ++p;
        const char16* const digits = p;
        while (*p == '0') ++p;  // leading zeros do not count toward the ten
        uint64_t value = 0;
        for (uint32_t d, n = 10; n != 0 && (d = static_cast<uint32_t>(*p - '0')) < 10; ++p, --n)
            value = value * 10 + d;
        bool wrapped = value > 0xFFFFFFFFu;
        if (__builtin_expect(char16_isdigit(*p), 0)) {
            wrapped = true;
            while (char16_isdigit(*p)) ++p;
        }
        if (p == digits) {  // no digit: no number
            *scanned = 0;
            *negative = minus;
            *overflow = 0;
            return 0;
        }
        if (__builtin_expect(p - str <= 0x7FFFFFFF, 1)) {
            *scanned = static_cast<int32_t>(p - str);
            *negative = minus;
            *overflow = wrapped;
            return static_cast<uint32_t>(value);
        }
    }
    return ScanByWidth(str, base, scanned, negative, overflow);
}

}  // namespace

uint32_t char16_internal::WcsToUl(int32_t base, int32_t max_width, ReadProc read_proc, void* read_context,
                                  int32_t* chars_scanned, int32_t* negative, int32_t* overflow) {
    ProcSource in(read_proc, read_context);
    return ScanInteger<uint32_t>(base, max_width, in, chars_scanned, negative, overflow);
}

uint64_t char16_internal::WcsToUll(int32_t base, int32_t max_width, ReadProc read_proc, void* read_context,
                                   int32_t* chars_scanned, int32_t* negative, int32_t* overflow) {
    ProcSource in(read_proc, read_context);
    return ScanInteger<uint64_t>(base, max_width, in, chars_scanned, negative, overflow);
}

uint32_t char16_internal::WcsToUl(int32_t base, int32_t max_width, StringSource& in, int32_t* chars_scanned,
                                  int32_t* negative, int32_t* overflow) {
    return ScanInteger<uint32_t>(base, max_width, in, chars_scanned, negative, overflow);
}

uint64_t char16_internal::WcsToUll(int32_t base, int32_t max_width, StringSource& in, int32_t* chars_scanned,
                                   int32_t* negative, int32_t* overflow) {
    return ScanInteger<uint64_t>(base, max_width, in, chars_scanned, negative, overflow);
}

namespace {

int32_t WcsToL(const char16* str, char16** endptr, int32_t base) {
    int32_t scanned, negative, overflow;
    const uint32_t value = ScanString(str, base, &scanned, &negative, &overflow);
    if (endptr != nullptr) *endptr = const_cast<char16*>(str) + scanned;
    if (overflow || value > (negative ? 0x80000000u : 0x7FFFFFFFu)) {
        errno = ERANGE;
        return negative ? INT32_MIN : INT32_MAX;
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

}  // namespace

extern "C" {

CHAR16_API uint32_t __wcstoul(int32_t base, int32_t max_width, ReadProc read_proc, void* read_context,
                              int32_t* chars_scanned, int32_t* negative, int32_t* overflow) {
    return char16_internal::WcsToUl(base, max_width, read_proc, read_context, chars_scanned, negative,
                                    overflow);
}

CHAR16_API uint64_t __wcstoull(int32_t base, int32_t max_width, ReadProc read_proc, void* read_context,
                               int32_t* chars_scanned, int32_t* negative, int32_t* overflow) {
    return char16_internal::WcsToUll(base, max_width, read_proc, read_context, chars_scanned, negative,
                                     overflow);
}

CHAR16_API int32_t char16_wcstol(const char16* str, char16** endptr, int32_t base) {
    return WcsToL(str, endptr, base);
}

CHAR16_API uint32_t char16_wcstoul(const char16* str, char16** endptr, int32_t base) {
    int32_t scanned, negative, overflow;
    const uint32_t value = ScanString(str, base, &scanned, &negative, &overflow);
    if (endptr != nullptr) *endptr = const_cast<char16*>(str) + scanned;
    if (overflow) {
        errno = ERANGE;
        return 0xFFFFFFFFu;
    }
    return negative ? 0u - value : value;
}

CHAR16_API int32_t char16_wtol(const char16* str) { return WcsToL(str, nullptr, 10); }

}  // extern "C"
