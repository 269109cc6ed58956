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

// 10^k for 0 <= k <= 38.
u128 Pow10(int k);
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

// M = floor(10^q / 2^e) with e = floor(log2 10^q) - 127, so M is in
// [2^127, 2^128) and 10^q lies in [M, M + 1) x 2^e, for the q of the table.
constexpr int32_t kPow10FractionMin = -355, kPow10FractionMax = 355;
u128 Pow10Mantissa(int32_t q, int32_t* exponent);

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

}  // namespace char16_internal

// Working form of x (FromDouble) as a record; "I"/"N" characters for
// infinities and NaNs.
void __num2dec_internal(DecimalRecord* result, double x);

#endif  // CHAR16_INTERNAL_DECIMAL_H
