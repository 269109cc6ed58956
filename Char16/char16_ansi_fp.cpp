// The decimal engine: 32-digit decimal arithmetic, and the conversions
// between doubles and decimal records built on it (__num2dec, __dec2num).
//
// A digit string of at most 32 digits is kept as one 128-bit integer (10^32 <
// 2^107), so a product is a few 64-bit multiplications and a rounding is one
// division by a power of ten; the results are those of digit-by-digit
// arithmetic with the same rounding. Nothing here allocates or keeps state,
// and nothing calls the C math library (no errno to leak): the tables are
// computed by the compiler or checked against exact arithmetic by the tests.
#include <Char16/char16.h>
#include "internal/decimal.h"

#include <cfloat>
#include <cstring>

namespace char16_decimal {
namespace {

struct Pow10Table {
    u128 wide[39];
    uint64_t narrow[20];
    constexpr Pow10Table() : wide(), narrow() {
        u128 p = 1;
        for (int i = 0; i < 39; ++i, p *= 10) {
            wide[i] = p;
            if (i < 20) narrow[i] = static_cast<uint64_t>(p);
        }
    }
};
constexpr Pow10Table kPow10;

// (hi:lo) / d for hi < d, with the remainder.
inline uint64_t DivRem64(uint64_t hi, uint64_t lo, uint64_t d, uint64_t* rem) {
#if defined(__x86_64__)
    uint64_t q, r;
    __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d));
    *rem = r;
    return q;
#else
    const u128 n = (static_cast<u128>(hi) << 64) | lo;
    *rem = static_cast<uint64_t>(n % d);
    return static_cast<uint64_t>(n / d);
#endif
}

inline u128 DivRem(u128 n, uint64_t d, uint64_t* rem) {
    const uint64_t hi = static_cast<uint64_t>(n >> 64);
    if (hi < d) return DivRem64(hi, static_cast<uint64_t>(n), d, rem);
    uint64_t r = hi % d;
    const uint64_t qh = hi / d;
    const uint64_t ql = DivRem64(r, static_cast<uint64_t>(n), d, &r);
    *rem = r;
    return (static_cast<u128>(qh) << 64) | ql;
}

// Round half to even on a quotient: `rem` against `half`, `sticky` for any
// nonzero digit dropped below them.
constexpr bool RoundsUp(uint64_t rem, uint64_t half, bool sticky, u128 quotient) {
    return rem > half || (rem == half && (sticky || (quotient & 1) != 0));
}

// 10^k for k <= 48 in three little-endian limbs.
struct Limbs3 {
    uint64_t w[3];
};
struct Pow10LimbsTable {
    Limbs3 p[49];
    constexpr Pow10LimbsTable() : p() {
        uint64_t w[3] = {1, 0, 0};
        for (int k = 0; k < 49; ++k) {
            for (int i = 0; i < 3; ++i) p[k].w[i] = w[i];
            uint64_t carry = 0;
            for (int i = 0; i < 3; ++i) {
                const u128 t = static_cast<u128>(w[i]) * 10 + carry;
                w[i] = static_cast<uint64_t>(t);
                carry = static_cast<uint64_t>(t >> 64);
            }
        }
    }
};
constexpr Pow10LimbsTable kPow10Limbs;

// A 256-bit product of two 32-digit coefficients, little-endian limbs.
struct U256 {
    uint64_t w[4];
};

constexpr U256 Mul(u128 a, u128 b) {
    const uint64_t a0 = static_cast<uint64_t>(a), a1 = static_cast<uint64_t>(a >> 64);
    const uint64_t b0 = static_cast<uint64_t>(b), b1 = static_cast<uint64_t>(b >> 64);
    const u128 p00 = static_cast<u128>(a0) * b0, p01 = static_cast<u128>(a0) * b1;
    const u128 p10 = static_cast<u128>(a1) * b0, p11 = static_cast<u128>(a1) * b1;
    U256 r{};
    r.w[0] = static_cast<uint64_t>(p00);
    const u128 mid = (p00 >> 64) + static_cast<uint64_t>(p01) + static_cast<uint64_t>(p10);
    r.w[1] = static_cast<uint64_t>(mid);
    const u128 high = (mid >> 64) + (p01 >> 64) + (p10 >> 64) + static_cast<uint64_t>(p11);
    r.w[2] = static_cast<uint64_t>(high);
    r.w[3] = static_cast<uint64_t>((high >> 64) + (p11 >> 64));
    return r;
}

constexpr bool GreaterEqual(const U256& a, const U256& b) {
    for (int i = 3; i >= 0; --i)
        if (a.w[i] != b.w[i]) return a.w[i] > b.w[i];
    return true;
}

// Plain 128-bit division: this also runs at compile time.
constexpr uint64_t DivSmall(U256* x, uint64_t d) {
    uint64_t r = 0;
    for (int i = 3; i >= 0; --i) {
        const u128 n = (static_cast<u128>(r) << 64) | x->w[i];
        x->w[i] = static_cast<uint64_t>(n / d);
        r = static_cast<uint64_t>(n % d);
    }
    return r;
}

// The first 32 of the n (> 32, <= 64) digits of p, rounded half to even;
// may be 10^32 after a carry.
constexpr u128 KeepRounded(U256 p, int n) {
    int drop = n - kMaxDigits;
    bool sticky = false;
    while (drop > 19) {
        sticky |= DivSmall(&p, kPow10.narrow[19]) != 0;
        drop -= 19;
    }
    const uint64_t r = DivSmall(&p, kPow10.narrow[drop]);
    const u128 q = (static_cast<u128>(p.w[1]) << 64) | p.w[0];
    return RoundsUp(r, 5 * kPow10.narrow[drop - 1], sticky, q) ? q + 1 : q;
}

// Renormalises a 32-digit result whose rounding carried into a 33rd digit.
constexpr void FixCarry(Wide* w) {
    if (w->coefficient == kPow10.wide[kMaxDigits]) {
        w->coefficient = kPow10.wide[kMaxDigits - 1];
        ++w->exponent;
    }
}

struct DigitPairs {
    char text[200];
    constexpr DigitPairs() : text() {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
};
constexpr DigitPairs kDigitPairs;

// Exactly 8 digits of v < 10^8.
inline void Write8(uint32_t v, char* out) {
    const uint32_t hi = v / 10000, lo = v % 10000;
    std::memcpy(out, kDigitPairs.text + 2 * (hi / 100), 2);
    std::memcpy(out + 2, kDigitPairs.text + 2 * (hi % 100), 2);
    std::memcpy(out + 4, kDigitPairs.text + 2 * (lo / 100), 2);
    std::memcpy(out + 6, kDigitPairs.text + 2 * (lo % 100), 2);
}

inline void Write16(uint64_t v, char* out) {
    Write8(static_cast<uint32_t>(v / 100000000), out);
    Write8(static_cast<uint32_t>(v % 100000000), out + 8);
}

// All 32 digits of c < 10^32 as characters, leading zeros included.
inline void DigitChars(u128 c, char out[kMaxDigits]) {
    uint64_t lo;
    const uint64_t hi = static_cast<uint64_t>(DivRem(c, 10000000000000000u, &lo));
    Write16(hi, out);
    Write16(lo, out + 16);
}

constexpr Wide Number(u128 coefficient, int32_t exponent, int32_t length) {
    Wide w{};
    w.coefficient = coefficient;
    w.exponent = exponent;
    w.length = length;
    w.sign = 0;
    w.special = 0;
    return w;
}

// ---- Products and loading (constexpr: the compiler runs them for the table) --

// x * y: the exact product has columns = lx + ly - 1 digits, or one more
// when the top column carries; it is kept whole up to 32 digits, else rounded.
constexpr void TimesImpl(const Wide& x, const Wide& y, Wide* result) {
    const int32_t columns = x.length + y.length - 1;
    if (x.coefficient == 0 || y.coefficient == 0) {
        *result = Number(0, x.exponent + y.exponent, columns < kMaxDigits ? columns : kMaxDigits);
        return;
    }
    const U256 p = Mul(x.coefficient, y.coefficient);
    const int top = columns < 38 ? columns : 38;
    const bool carry = GreaterEqual(p, Mul(kPow10.wide[top], kPow10.wide[columns - top]));
    const int32_t n = columns + (carry ? 1 : 0);
    *result = Number(0, x.exponent + y.exponent + (carry ? 1 : 0), n < kMaxDigits ? n : kMaxDigits);
    if (n <= kMaxDigits) {
        result->coefficient = (static_cast<u128>(p.w[1]) << 64) | p.w[0];
    } else {
        result->coefficient = KeepRounded(p, n);
        FixCarry(result);
    }
}

constexpr void LoadDigitsImpl(const char* text, int32_t exponent, Wide* result) {
    u128 c = 0;
    int32_t n = 0;
    for (; text[n] != 0 && n < kMaxDigits; ++n) c = c * 10 + static_cast<unsigned>(text[n] - '0');
    *result = Number(c, exponent, n);
    if (text[n] == 0) return;
    const int first = text[n] - '0';
    bool sticky = false;
    for (int32_t i = n + 1; text[i] != 0; ++i) sticky |= text[i] != '0';
    if (first > 5 || (first == 5 && (sticky || (c & 1) != 0))) {
        result->coefficient = c + 1;
        FixCarry(result);
    }
}

// ---- Powers of two --------------------------------------------------------
// The chain: 2^k is loaded for a few k, and otherwise is (2^(k/2))^2, times 2
// or one half for odd k, every product rounded to 32 digits. The table keeps
// the chain's results for the range the conversions use, each entry made from
// the entry for k/2 exactly as the recursion would make it.

struct BasePower {
    int32_t k;
    const char* digits;
    int32_t exponent;
};
constexpr BasePower kBasePowers[] = {
    {-64, "542101086242752217003726400434970855712890625", -20},
    {-53, "11102230246251565404236316680908203125", -16},
    {-32, "23283064365386962890625", -10},
    {-16, "152587890625", -5},
    {-8, "390625", -3},
    {-7, "78125", -3},
    {-6, "15625", -2},
    {-5, "3125", -2},
    {-4, "625", -2},
    {-3, "125", -1},
    {-2, "25", -1},
    {-1, "5", -1},
    {0, "1", 0},
    {1, "2", 0},
    {2, "4", 0},
    {3, "8", 0},
    {4, "16", 1},
    {5, "32", 1},
    {6, "64", 1},
    {7, "128", 2},
    {8, "256", 2},
};

constexpr bool BaseTwoPower(int32_t k, Wide* result) {
    for (const BasePower& b : kBasePowers) {
        if (b.k == k) {
            LoadDigitsImpl(b.digits, b.exponent, result);
            return true;
        }
    }
    return false;
}

// 2^k from t = 2^(k/2).
constexpr void TwoExpStep(const Wide& t, int32_t k, Wide* result) {
    TimesImpl(t, t, result);
    if (k % 2 != 0) {
        const Wide square = *result;
        TimesImpl(square, k > 0 ? Number(2, 0, 1) : Number(5, -1, 1), result);
    }
}

constexpr int32_t kTwoExpMin = -1126, kTwoExpMax = 1023;

struct TwoPower {
    uint64_t hi, lo;
    int16_t exponent;
    uint8_t length;
};

class TwoPowerTable {
public:
    constexpr TwoPowerTable() : entries_() {
        Wide w{};
        for (int32_t m = 0; m <= -kTwoExpMin; ++m) {
            for (int side = 0; side < 2; ++side) {
                const int32_t k = side == 0 ? m : -m;
                if (k > kTwoExpMax || (side == 1 && m == 0)) continue;
                if (!BaseTwoPower(k, &w)) TwoExpStep(Get(k / 2), k, &w);
                TwoPower& e = entries_[k - kTwoExpMin];
                e.hi = static_cast<uint64_t>(w.coefficient >> 64);
                e.lo = static_cast<uint64_t>(w.coefficient);
                e.exponent = static_cast<int16_t>(w.exponent);
                e.length = static_cast<uint8_t>(w.length);
            }
        }
    }
    constexpr Wide Get(int32_t k) const {
        const TwoPower& e = entries_[k - kTwoExpMin];
        return Number((static_cast<u128>(e.hi) << 64) | e.lo, e.exponent, e.length);
    }
    const TwoPower& Entry(int32_t k) const { return entries_[k - kTwoExpMin]; }

private:
    TwoPower entries_[kTwoExpMax - kTwoExpMin + 1];
};

// Built by the compiler: no start-up work, nothing to guard.
constexpr TwoPowerTable kTwoPowerTable;
inline const TwoPowerTable& TwoPowers() { return kTwoPowerTable; }

}  // namespace

u128 Pow10(int k) { return kPow10.wide[k]; }

int DigitCount(u128 v) {
    const uint64_t hi = static_cast<uint64_t>(v >> 64);
    const int bits = hi != 0 ? 128 - __builtin_clzll(hi) : 64 - __builtin_clzll(static_cast<uint64_t>(v) | 1);
    const int t = (bits * 1233) >> 12;  // floor(bits * log10(2)), or one less
    return t + (v >= kPow10.wide[t] ? 1 : 0);
}

void Times(const Wide& x, const Wide& y, Wide* result) { TimesImpl(x, y, result); }

int Compare(const Wide& a, const Wide& b) {
    const bool a_zero = a.coefficient == 0, b_zero = b.coefficient == 0;
    if (a_zero || b_zero) return a_zero == b_zero ? 0 : (a_zero ? -1 : 1);
    if (a.exponent != b.exponent) return a.exponent < b.exponent ? -1 : 1;
    const u128 na = a.coefficient * kPow10.wide[kMaxDigits - a.length];
    const u128 nb = b.coefficient * kPow10.wide[kMaxDigits - b.length];
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

void Minus(const Wide& x, const Wide& y, Wide* result) {
    *result = x;
    if (y.coefficient == 0) return;
    // Both as 32-digit coefficients; x's last position is the unit.
    u128 diff = x.coefficient * kPow10.wide[kMaxDigits - x.length];
    const u128 yc = y.coefficient * kPow10.wide[kMaxDigits - y.length];
    const int32_t shift = x.exponent - y.exponent;
    if (shift == 0) {
        diff -= yc;
    } else if (shift <= kMaxDigits) {
        // The digits of y past x's 32nd position are the tail that rounds.
        const u128 scale = kPow10.wide[shift];
        const u128 q = yc / scale, tail = yc % scale, half = scale / 2;
        diff -= q;
        if (tail > half || (tail == half && (diff & 1) != 0)) diff -= 1;
    }  // else all of y lies below half a unit of x's 32nd position
    if (diff == 0) {
        *result = Number(0, 0, 1);
        result->sign = x.sign;
        return;
    }
    const int digits = DigitCount(diff);
    result->exponent = x.exponent - (kMaxDigits - 1) + digits - 1;
    int32_t length = digits;
    uint64_t r;
    for (u128 q = DivRem(diff, 10, &r); r == 0; q = DivRem(diff, 10, &r)) {
        diff = q;
        --length;
    }
    result->coefficient = diff;
    result->length = length;
}

void LoadDigits(const char* text, int32_t exponent, Wide* result) { LoadDigitsImpl(text, exponent, result); }

void TwoExp(int32_t k, Wide* result) {
    if (k >= kTwoExpMin && k <= kTwoExpMax) {
        *result = TwoPowers().Get(k);
    } else {
        Wide t;
        TwoExp(k / 2, &t);
        TwoExpStep(t, k, result);
    }
}

void FromDouble(double x, Wide* result) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const uint8_t sign = static_cast<uint8_t>(bits >> 63);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    if (biased == 0x7FF || (biased == 0 && fraction == 0)) {
        *result = Number(0, 0, 1);
        result->special = biased == 0 ? 0 : (fraction != 0 ? 'N' : 'I');
        result->sign = sign;
        return;
    }
    // |x| = n x 2^k with n odd: n has the significant bits, k is what the
    // chain must supply.
    uint64_t n = biased != 0 ? fraction | (uint64_t{1} << 52) : fraction;
    int32_t k = (biased != 0 ? biased : 1) - 1075;
    const int zeros = __builtin_ctzll(n);
    n >>= zeros;
    k += zeros;
    const int n_digits = DigitCount(n);
    const TwoPower& power = TwoPowers().Entry(k);

    // The product n x power, at most 16 + 32 digits, in three limbs.
    const u128 low = static_cast<u128>(n) * power.lo, high = static_cast<u128>(n) * power.hi;
    const u128 mid = (low >> 64) + static_cast<uint64_t>(high);
    const uint64_t w0 = static_cast<uint64_t>(low), w1 = static_cast<uint64_t>(mid);
    const uint64_t w2 = static_cast<uint64_t>(high >> 64) + static_cast<uint64_t>(mid >> 64);
    const int32_t columns = n_digits + power.length - 1;
    const Limbs3& bound = kPow10Limbs.p[columns];
    const bool carry =
        w2 != bound.w[2] ? w2 > bound.w[2] : (w1 != bound.w[1] ? w1 > bound.w[1] : w0 >= bound.w[0]);
    const int32_t total = columns + (carry ? 1 : 0);
    *result =
        Number(0, n_digits - 1 + power.exponent + (carry ? 1 : 0), total < kMaxDigits ? total : kMaxDigits);
    result->sign = sign;
    if (total <= kMaxDigits) {
        result->coefficient = (static_cast<u128>(w1) << 64) | w0;
        return;
    }
    // Drop total - 32 (at most 16) digits, rounding half to even.
    const int drop = total - kMaxDigits;
    const uint64_t divisor = kPow10.narrow[drop];
    uint64_t r = w2;  // below the divisor: the quotient has at most 32 digits
    const uint64_t q1 = DivRem64(r, w1, divisor, &r);
    const uint64_t q0 = DivRem64(r, w0, divisor, &r);
    u128 q = (static_cast<u128>(q1) << 64) | q0;
    if (RoundsUp(r, divisor / 2, false, q)) ++q;
    result->coefficient = q;
    FixCarry(result);
}

void ToWorkingRecord(const Wide& w, DecimalRecord* record) {
    record->sign = w.sign;
    record->exponent = static_cast<int16_t>(w.exponent);
    if (w.special != 0) {
        record->exponent = 0;
        record->length = 1;
        record->digits[0] = w.special;
        return;
    }
    record->length = static_cast<uint8_t>(w.length);
    char all[kMaxDigits];
    DigitChars(w.coefficient, all);
    for (int32_t i = 0; i < w.length; ++i)
        record->digits[i] = static_cast<unsigned char>(all[kMaxDigits - w.length + i] - '0');
}

void FromWorkingRecord(const DecimalRecord& record, Wide* w) {
    const int32_t length = record.length < 1 ? 1 : (record.length > kMaxDigits ? kMaxDigits : record.length);
    u128 c = 0;
    if (record.digits[0] != 0)
        for (int32_t i = 0; i < length; ++i) c = c * 10 + record.digits[i];
    *w = Number(c, record.exponent, length);
    w->sign = record.sign;
}

}  // namespace char16_decimal

using namespace char16_decimal;

// ---- The arithmetic on working-form records ---------------------------------

void __timesdec(DecimalRecord* result, const DecimalRecord* x, const DecimalRecord* y) {
    Wide a, b, r;
    FromWorkingRecord(*x, &a);
    FromWorkingRecord(*y, &b);
    Times(a, b, &r);
    ToWorkingRecord(r, result);
}

void __minus_dec(DecimalRecord* result, const DecimalRecord* x, const DecimalRecord* y) {
    Wide a, b, r;
    FromWorkingRecord(*x, &a);
    FromWorkingRecord(*y, &b);
    Minus(a, b, &r);
    ToWorkingRecord(r, result);
}

void __two_exp(DecimalRecord* result, int32_t k) {
    Wide r;
    TwoExp(k, &r);
    ToWorkingRecord(r, result);
}

void __load_digits(DecimalRecord* result, const char* text, int16_t exponent) {
    Wide r;
    LoadDigits(text, exponent, &r);
    ToWorkingRecord(r, result);
}

int __compare_dec(const DecimalRecord* a, const DecimalRecord* b) {
    Wide x, y;
    FromWorkingRecord(*a, &x);
    FromWorkingRecord(*b, &y);
    return Compare(x, y);
}

void __num2dec_internal(DecimalRecord* result, double x) {
    Wide w;
    FromDouble(x, &w);
    ToWorkingRecord(w, result);
}

// ---- Double to decimal record ---------------------------------------------------

void char16_internal::Num2Dec(const DecimalForm* form, double x, DecimalRecord* result) {
    Wide w;
    FromDouble(x, &w);
    result->sign = w.sign;
    if (w.special != 0) {
        result->exponent = 0;
        result->length = 1;
        result->digits[0] = w.special;
        return;
    }
    const int32_t n = form->digit_count > kMaxDigits ? kMaxDigits : form->digit_count;
    int32_t length = w.length, exponent = w.exponent;
    // The digits end the first half of the buffer, zeros (the padding) fill
    // the second, so one fixed-size copy fills the record.
    char buffer[2 * kMaxDigits];
    DigitChars(w.coefficient, buffer);
    std::memset(buffer + kMaxDigits, '0', kMaxDigits);
    char* digits = buffer + kMaxDigits - length;
    if (n >= 1 && length > n) {
        // Round the digit string to n digits, half to even.
        const char first = digits[n];
        bool up = first > '5';
        if (first == '5') {
            up = (digits[n - 1] & 1) != 0;  // '1', '3', ... are odd
            for (int32_t i = n + 1; i < length && !up; ++i) up = digits[i] != '0';
        }
        length = n;
        if (up) {
            int32_t i = n - 1;
            while (i >= 0 && digits[i] == '9') digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                digits[0] = '1';
                ++exponent;
            }
        }
    }
    std::memcpy(result->digits, digits, kMaxDigits);
    if (n > length) length = n;
    result->length = static_cast<uint8_t>(length);
    result->exponent = static_cast<int16_t>(exponent - length + 1);
}

// ---- Decimal record to double ---------------------------------------------------

namespace {

inline uint64_t Bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
inline double FromBits(uint64_t b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

double NaNFromRecord(const DecimalRecord& record) {
    uint64_t fraction = 0;
    const int count = record.length > 14 ? 13 : (record.length > 0 ? record.length - 1 : 0);
    for (int i = 0; i < count; ++i) {
        const unsigned c = record.digits[1 + i];
        unsigned value;
        if (c >= '0' && c <= '9') {
            value = c - '0';
        } else {
            const unsigned lower = (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
            value = lower - 'a' + 10;
        }
        fraction |= static_cast<uint64_t>(value & 0xF) << (48 - 4 * i);
    }
    if (fraction == 0) fraction = uint64_t{1} << 51;  // quiet
    return FromBits(uint64_t{0x7FF} << 52 | fraction);
}

// ---- A certified first approximation ----------------------------------------
// 10^q as a 128-bit mantissa: q = 27a + b, 10^q = 10^(27a) x 5^b x 2^b. The
// entries are floor(10^(27a) / 2^e) with e chosen so that the value has 128
// bits, made with exact integer arithmetic (a few lines of Python:
// B = 10**n >> e, or (1 << -e) // 10**-n). The test
// DecimalTables.PowersOfTenBracketExactValues checks every 10^q built from
// them against exact integers.
struct Pow10Entry {
    uint64_t hi, lo;
    int16_t exponent;
};
constexpr int kPow10BigMin = -14;  // 10^-378: the smallest q is -361
constexpr Pow10Entry kPow10Big[] = {
    {0x9ecffc31d586abc0, 0x9ac0936257d9c76c, -1383},  // 10^-378
    {0x8049a4ac0c5811ae, 0x205b896d777d6278, -1293},  // 10^-351
    {0xcf42894a5dce35ea, 0x52064cac828675b9, -1204},  // 10^-324
    {0xa76c582338ed2621, 0xaf2af2b80af6f24e, -1114},  // 10^-297
    {0x873e4f75e2224e68, 0x5a7744a6e804a291, -1024},  // 10^-270
    {0xda7f5bf590966848, 0xaf39a475506a899e, -935},   // 10^-243
    {0xb080392cc4349dec, 0xbd8d794d96aacfb3, -845},   // 10^-216
    {0x8e938662882af53e, 0x547eb47b7282ee9c, -755},   // 10^-189
    {0xe65829b3046b0afa, 0x0cb4a5a3112a5112, -666},   // 10^-162
    {0xba121a4650e4ddeb, 0x92f34d62616ce413, -576},   // 10^-135
    {0x964e858c91ba2655, 0x3a6a07f8d510f86f, -486},   // 10^-108
    {0xf2d56790ab41c2a2, 0xfae27299423fb9c3, -397},   // 10^-81
    {0xc428d05aa4751e4c, 0xaa97e14c3c26b886, -307},   // 10^-54
    {0x9e74d1b791e07e48, 0x775ea264cf55347d, -217},   // 10^-27
    {0x8000000000000000, 0x0000000000000000, -127},   // 10^0
    {0xcecb8f27f4200f3a, 0x0000000000000000, -38},    // 10^27
    {0xa70c3c40a64e6c51, 0x999090b65f67d924, 52},     // 10^54
    {0x86f0ac99b4e8dafd, 0x69a028bb3ded71a3, 142},    // 10^81
    {0xda01ee641a708de9, 0xe80e6f4820cc9495, 231},    // 10^108
    {0xb01ae745b101e9e4, 0x5ec05dcff72e7f8f, 321},    // 10^135
    {0x8e41ade9fbebc27d, 0x14588f13be847307, 411},    // 10^162
    {0xe5d3ef282a242e81, 0x8f1668c8a86da5fa, 500},    // 10^189
    {0xb9a74a0637ce2ee1, 0x6d953e2bd7173692, 590},    // 10^216
    {0x95f83d0a1fb69cd9, 0x4abdaf101564f98e, 680},    // 10^243
    {0xf24a01a73cf2dccf, 0xbc633b39673c8cec, 769},    // 10^270
    {0xc3b8358109e84f07, 0x0a862f80ec4700c8, 859},    // 10^297
};

struct Pow5Table {
    uint64_t p[27];
    constexpr Pow5Table() : p() {
        uint64_t v = 1;
        for (int i = 0; i < 27; ++i, v *= 5) p[i] = v;
    }
};
constexpr Pow5Table kPow5;

inline int BitLength(u128 v) {
    const uint64_t hi = static_cast<uint64_t>(v >> 64);
    return hi != 0 ? 128 - __builtin_clzll(hi) : 64 - __builtin_clzll(static_cast<uint64_t>(v) | 1);
}

}  // namespace

u128 char16_decimal::Pow10Mantissa(int32_t q, int32_t* exponent) {
    const int32_t a = q >= 0 ? q / 27 : -((26 - q) / 27);
    const int32_t b = q - 27 * a;
    const Pow10Entry& big = kPow10Big[a - kPow10BigMin];
    const uint64_t five = kPow5.p[b];
    const u128 low = static_cast<u128>(big.lo) * five, high = static_cast<u128>(big.hi) * five;
    const uint64_t w0 = static_cast<uint64_t>(low);
    const u128 top = (low >> 64) + high;  // the product is top x 2^64 + w0
    const int shift = BitLength(top) - 64;
    *exponent = big.exponent + b + shift;
    return shift == 0 ? (top << 64) | w0 : (top << (64 - shift)) | (w0 >> shift);
}

namespace {

// The double nearest to X (at the engine's precision), by walking from the
// candidate v to the pair of neighbours whose images bracket X.
double Correct(const Wide& x, double v) {
    Wide y;
    FromDouble(v, &y);
    bool up;
    if (y.coefficient == 0) {
        up = true;
    } else {
        const int c = Compare(y, x);
        if (c == 0) return v;
        up = c < 0;
    }
    double lower, upper;
    Wide lower_image, upper_image;
    if (up) {
        for (;;) {
            const double z = FromBits(Bits(v) + 1);
            if (Bits(z) == uint64_t{0x7FF} << 52) return v;
            Wide image;
            FromDouble(z, &image);
            if (Compare(image, x) < 0) {
                v = z;
                y = image;
                continue;
            }
            lower = v, lower_image = y, upper = z, upper_image = image;
            break;
        }
    } else {
        for (;;) {
            const double z = FromBits(Bits(v) - 1);
            Wide image;
            FromDouble(z, &image);
            if (image.coefficient != 0 && Compare(image, x) > 0) {
                v = z;
                y = image;
                continue;
            }
            lower = z, lower_image = image, upper = v, upper_image = y;
            break;
        }
    }
    Wide below, above;
    Minus(x, lower_image, &below);
    Minus(upper_image, x, &above);
    if (below.coefficient == 0) return lower;
    if (above.coefficient == 0) return upper;
    const int c = Compare(below, above);
    if (c != 0) return c < 0 ? lower : upper;
    return (Bits(lower) & 1) == 0 ? lower : upper;
}

// Digits of the 8 characters at p, or -1 if one is not a digit.
inline int64_t Parse8(const unsigned char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if (((v & 0xF0F0F0F0F0F0F0F0) | (((v + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) !=
        0x3333333333333333)
        return -1;
    v -= 0x3030303030303030;
    v = v * 10 + (v >> 8);  // pairs in the even bytes
    v = (v & 0x00FF00FF00FF00FF) * 100 + ((v >> 16) & 0x00FF00FF00FF00FF);
    v = (v & 0x0000FFFF0000FFFF) * 10000 + ((v >> 32) & 0x0000FFFF0000FFFF);
    return static_cast<int64_t>(v & 0xFFFFFFFF);
}

// The coefficient of `length` digit characters. Characters that are not
// digits are outside the record's contract; they count as 9.
u128 ParseDigits(const unsigned char* digits, int32_t length) {
    u128 c = 0;
    int32_t i = 0;
    for (; i + 8 <= length; i += 8) {
        const int64_t chunk = Parse8(digits + i);
        if (chunk < 0) break;
        c = c * 100000000 + static_cast<uint64_t>(chunk);
    }
    for (; i < length; ++i) {
        const unsigned d = static_cast<unsigned>(digits[i] - '0');
        c = c * 10 + (d > 9 ? 9 : d);
    }
    return c;
}

// The walk judges by the engine's 32-digit images of the two neighbours, not
// by their exact values. The images lie within 1e-27 (relative) of the
// doubles (DecimalTables.PowersOfTwoStayCloseToExact checks every power of
// two) and the subtractions round at 5e-32, so the walk can depart from exact
// rounding only within about 2^-89 x v of a midpoint: under 2^40 of the
// approximation's units, of which v has at least 2^126. Farther than this
// margin from both midpoints, the rounded candidate is the walk's answer.
constexpr u128 kMargin = u128{1} << 44;

}  // namespace

double char16_internal::Dec2Num(const DecimalRecord* record) {
    const uint64_t sign = static_cast<uint64_t>(record->sign != 0) << 63;
    const uint64_t infinity = sign | uint64_t{0x7FF} << 52;
    const int32_t length = record->length > kMaxDigits ? kMaxDigits : record->length;
    if (length == 0 || record->digits[0] == '0') return FromBits(sign);
    if (record->digits[0] == 'I') return FromBits(infinity);
    if (record->digits[0] == 'N') return FromBits(sign | Bits(NaNFromRecord(*record)));

    const int32_t first_exponent = record->exponent + length - 1;
    if (first_exponent > 308) return FromBits(infinity);
    const Wide x = Number(ParseDigits(record->digits, length), first_exponent, length);
    if (first_exponent == 308) {
        // Just above the largest double, below where rounding would give infinity.
        static const Wide kThreshold = [] {
            Wide w;
            LoadDigits("179769313486231580793728714053034151", 308, &w);
            return w;
        }();
        if (Compare(x, kThreshold) > 0) return FromBits(infinity);
    }
    // Below 10^-329 the nearer neighbour is zero, whatever the images.
    if (first_exponent < -330) return FromBits(sign);

    // x lies in [zh, zh + 4) x 2^f.
    int32_t exponent;
    const u128 m = Pow10Mantissa(first_exponent - length + 1, &exponent);
    const int z = 128 - BitLength(x.coefficient);
    const U256 product = Mul(x.coefficient << z, m);
    const u128 zh = (static_cast<u128>(product.w[3]) << 64) | product.w[2];
    const int top = BitLength(zh) - 1;  // 126 or 127
    const int32_t f = exponent - z + 128, binary_exponent = top + f;
    const int32_t sh = binary_exponent >= -1022 ? top - 52 : -1074 - f;  // bits below the last place
    if (sh >= top + 3) return FromBits(sign);  // below a quarter of the smallest subnormal
    double candidate = 0.0;
    if (sh < 128) {
        const u128 rem = zh & ((u128{1} << sh) - 1), half = u128{1} << (sh - 1);
        const bool up = rem >= half;
        uint64_t bits = static_cast<uint64_t>(zh >> sh) + (up ? 1 : 0);
        if (binary_exponent >= -1022) bits += static_cast<uint64_t>(binary_exponent + 1022) << 52;
        if (bits >= uint64_t{0x7FF} << 52) return FromBits(sign | Bits(Correct(x, DBL_MAX)));
        candidate = FromBits(bits);
        // Far enough from both midpoints, the exact value and the images agree.
        if (up ? rem > half + kMargin : rem + 4 + kMargin <= half) return FromBits(sign | bits);
    }
    return FromBits(sign | Bits(Correct(x, candidate)));
}

extern "C" CHAR16_API void __num2dec(const DecimalForm* form, double x, DecimalRecord* result) {
    char16_internal::Num2Dec(form, x, result);
}

extern "C" CHAR16_API double __dec2num(const DecimalRecord* record) {
    return char16_internal::Dec2Num(record);
}
