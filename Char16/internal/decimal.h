// The decimal engine's working arithmetic, shared by the binary/decimal
// conversions, the floating-point parser and the output engine. Private to
// the library: never installed, nothing here is exported.
//
// The conversions are correctly rounded: a double's digits are its exact
// value rounded to the requested count, and a record's double is the one
// nearest to the record's exact value, ties to even in both directions.
//
// The arithmetic on numbers of at most 32 significant decimal digits:
// multiplication and loading are exact when the result fits in 32 digits
// and are otherwise rounded to nearest, ties to even, at the 32nd digit;
// subtraction rounds at the 32nd position of its minuend.
#ifndef CHAR16_INTERNAL_DECIMAL_H
#define CHAR16_INTERNAL_DECIMAL_H

#include <Char16/char16.h>

#include <stdint.h>
#include <string.h>

namespace char16_decimal {

using u128 = unsigned __int128;

// A decimal in packed form: the digit string as one integer. `coefficient`
// spells exactly `length` digits (1 to 32, trailing zeros included, so it is
// at least 10^(length-1) unless it is zero); `exponent` is the power of ten
// of the first digit. Value = coefficient x 10^(exponent - length + 1).
// Zero is coefficient 0. `special` is 0 for numbers, 'I' for an infinity and
// 'N' for a NaN (then only `sign` means anything).
struct Wide {
    u128 coefficient;
    int32_t exponent;
    int32_t length;
    uint8_t sign;
    uint8_t special;
};

constexpr int kMaxDigits = 32;

// Number of decimal digits of v > 0.
int DigitCount(u128 v);

// result = x * y (magnitudes), rounded to 32 digits; sign 0.
void Times(const Wide& x, const Wide& y, Wide* result);
// result = x - y for magnitudes with x >= y, rounded at the 32nd position of
// x, leading and trailing zeros removed; sign of x.
void Minus(const Wide& x, const Wide& y, Wide* result);
// -1, 0 or 1 as |a| is below, equal to or above |b|.
int Compare(const Wide& a, const Wide& b);
// result = the ASCII digit string `text` (NUL-terminated, first digit
// nonzero) with first-digit exponent `exponent`, rounded to 32 digits.
void LoadDigits(const char* text, int32_t exponent, Wide* result);
// The working form of a double: its exact digits when they number at most
// 32 (an integer keeps its trailing zeros: 10.0 is "10"), else its exact
// value rounded to 32 digits.
void FromDouble(double x, Wide* result);

// ---- The powers of ten of both conversions ----------------------------------
// Entry q is M = floor(10^q / 2^e) with e = floor(log2 10^q) - 127, so M is
// in [2^127, 2^128) and 10^q lies in [M, M + 1) x 2^e; M is 10^q / 2^e
// exactly for 0 <= q <= 55. The table is built by the compiler from exact
// integers (char16_ansi_fp.cpp) and exists once.
constexpr int32_t kPow10FractionMin = -355, kPow10FractionMax = 355;

struct alignas(16) Pow10Fraction {  // one 16-byte load
    uint64_t hi, lo;
};
struct Pow10Fractions {
    Pow10Fraction entry[kPow10FractionMax - kPow10FractionMin + 1];
};
// Hidden like everything of the library's own, so the parsers reach it
// without the global offset table.
extern const Pow10Fractions kPow10Fractions __attribute__((visibility("hidden")));

constexpr int32_t FloorLog2Pow10(int32_t q) { return (q * 217706) >> 16; }  // exact for |q| <= 400

inline u128 PowerOfTen(int32_t q, int32_t* exponent) {
    *exponent = FloorLog2Pow10(q) - 127;
    const Pow10Fraction& f = kPow10Fractions.entry[q - kPow10FractionMin];
    return (static_cast<u128>(f.hi) << 64) | f.lo;
}
u128 Pow10Mantissa(int32_t q, int32_t* exponent);  // PowerOfTen, out of line for the tests

// ---- Decimal to binary: the fast exit, inline for the parsers -----------------

constexpr uint64_t kInfinityBits = uint64_t{0x7FF} << 52;

// The top 128 bits of the 192-bit product a x b.
inline u128 MulHigh(uint64_t a, u128 b) {
    const u128 low = static_cast<u128>(a) * static_cast<uint64_t>(b);
    const u128 high = static_cast<u128>(a) * static_cast<uint64_t>(b >> 64);
    return high + static_cast<uint64_t>(low >> 64);
}

// The exact rounding of c x 10^q from its approximation h x 2^f (below)
// where h alone cannot decide: a subnormal result, or a value within the
// approximation's error of a midpoint, settled by comparing big integers.
uint64_t NearestDoubleSlow(u128 c, int32_t q, u128 h, int32_t f);

// The magnitude bits of the double nearest to c x 10^q, ties to even, given
// that c x 10^q lies in [h, h + 2) x 2^f with h in [2^126, 2^128). For a
// normal result the significand is the top 53 bits of h, and the bits below
// it decide unless they lie within the error of the midpoint pattern
// 100...0. A carry out of the significand moves to the next binade, past
// the largest double to the infinity.
inline uint64_t RoundApproximation(u128 c, int32_t q, u128 h, int32_t f) {
    // Doubled when below 2^127, so that the significand is always hi >> 11
    // (the exact value then lies in [h, h + 4)).
    const uint64_t top = static_cast<uint64_t>(h >> 127);
    const u128 g = top != 0 ? h : h << 1;
    const int32_t exponent = 126 + static_cast<int32_t>(top) + f;  // of the leading bit
    if (exponent < -1022) return NearestDoubleSlow(c, q, h, f);
    const uint64_t hi = static_cast<uint64_t>(g >> 64), lo = static_cast<uint64_t>(g);
    const uint64_t rem = hi & 0x7FF;  // with lo, the bits below the last place; the midpoint is 0x400:0
    bool up;
    if (rem - 0x3FF > 1) {
        up = rem > 0x400;  // at least 2^64 units from the midpoint
    } else if (rem == 0x400 && lo != 0) {
        up = true;  // above the midpoint already
    } else if (rem == 0x3FF && lo <= ~uint64_t{0} - 4) {
        up = false;  // below it even 4 units up
    } else {
        return NearestDoubleSlow(c, q, h, f);
    }
    // The significand carries its leading bit: it adds one to the exponent.
    const uint64_t bits = (hi >> 11) + (up ? 1 : 0) + (static_cast<uint64_t>(exponent + 1022) << 52);
    return bits > kInfinityBits ? kInfinityBits : bits;
}

// Whether the floating-point unit rounds to nearest, as it does unless the
// program changed the mode: 1 + 2^-54 then gives 1 and 1 + 1.5 x 2^-53
// does not (upward rounding fails the first, downward and toward zero the
// second). The barrier keeps the compiler from working them out itself.
inline bool RoundsToNearest() {
    double one = 1.0;
#if defined(__x86_64__) || defined(__i386__)
    __asm__("" : "+x"(one));
#else
    __asm__("" : "+m"(one));
#endif
    return one + 0x1p-54 == 1.0 && one + 0x1.8p-53 != 1.0;
}

// 10^0 to 10^22, each a double exactly.
constexpr double kExactPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The magnitude bits of the double nearest to c x 10^q for 0 < c < 2^64 and
// kPow10FractionMin <= q.
inline uint64_t NearestDouble64(uint64_t c, int32_t q) {
    if (c <= (uint64_t{1} << 53) && q >= -22 && q <= 22 && RoundsToNearest()) {
        // c and 10^|q| are doubles exactly, and one multiplication or
        // division of doubles, rounding to nearest, gives the double
        // nearest to its exact result: c x 10^q itself.
        const double v =
            q < 0 ? static_cast<double>(c) / kExactPow10[-q] : static_cast<double>(c) * kExactPow10[q];
        uint64_t bits;
        memcpy(&bits, &v, sizeof bits);
        return bits;
    }
    // c shifted to fill 64 bits times M falls short of c x 10^q / 2^e by
    // less than the shifted c, one unit of the product's top 128 bits h:
    // the exact value lies in [h, h + 2).
    int32_t e;
    const u128 m = PowerOfTen(q, &e);
    const int z = __builtin_clzll(c);
    return RoundApproximation(c, q, MulHigh(c << z, m), e - z + 64);
}

// Public and working forms of DecimalRecord. The working form has digit
// values 0-9 and the exponent of the first digit.
void ToWorkingRecord(const Wide& w, DecimalRecord* record);
void FromWorkingRecord(const DecimalRecord& record, Wide* w);

}  // namespace char16_decimal

// The 32-digit arithmetic on records in working form (digit values, first-digit
// exponent). Results never alias operands.
void __timesdec(DecimalRecord* result, const DecimalRecord* x, const DecimalRecord* y);
void __minus_dec(DecimalRecord* result, const DecimalRecord* x, const DecimalRecord* y);
void __load_digits(DecimalRecord* result, const char* text, int16_t exponent);
int __compare_dec(const DecimalRecord* a, const DecimalRecord* b);
namespace char16_internal {

// __num2dec and __dec2num as the library calls them (hidden; the exported
// names are doors to these).
void Num2Dec(const DecimalForm* form, double x, DecimalRecord* result);
double Dec2Num(const DecimalRecord* record);

// __dec2num without the record, for a parser that has the digits as an
// integer: the double nearest to digits x 10^exponent, ties to even, for
// digits below 10^32 and any exponent (a magnitude; infinity and zero past
// the ends, as __dec2num gives them). The 64-bit form is inline.
inline double Dec2NumFast(uint64_t digits, int32_t exponent) {
    uint64_t bits;
    if (digits == 0 || exponent < char16_decimal::kPow10FractionMin)
        bits = 0;  // below 10^20 x 10^-356 = 10^-336: zero
    else if (exponent > 308)
        bits = char16_decimal::kInfinityBits;
    else
        bits = char16_decimal::NearestDouble64(digits, exponent);
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}
double Dec2NumFast(unsigned __int128 digits, int32_t exponent);

}  // namespace char16_internal

// Working form of x (FromDouble) as a record; "I"/"N" characters for
// infinities and NaNs.
void __num2dec_internal(DecimalRecord* result, double x);

#endif  // CHAR16_INTERNAL_DECIMAL_H
