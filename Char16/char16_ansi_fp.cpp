// The decimal engine: 32-digit decimal arithmetic, and the conversions
// between doubles and decimal records built on it (__num2dec, __dec2num).
//
// A digit string of at most 32 digits is kept as one 128-bit integer (10^32 <
// 2^107), so a product is a few 64-bit multiplications and a rounding is one
// division by a power of ten; the results are those of digit-by-digit
// arithmetic with the same rounding. Nothing here allocates; the one table
// (the powers of two) is built on first use.
#include <Char16/char16.h>
#include <Char16/internal/decimal.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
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
    uint64_t r = hi % d;
    const uint64_t qh = hi / d;
    const uint64_t ql = DivRem64(r, static_cast<uint64_t>(n), d, &r);
    *rem = r;
    return (static_cast<u128>(qh) << 64) | ql;
}

// Round half to even on a quotient: `rem` against `half`, `sticky` for any
// nonzero digit dropped below them.
inline bool RoundsUp(uint64_t rem, uint64_t half, bool sticky, u128 quotient) {
    return rem > half || (rem == half && (sticky || (quotient & 1) != 0));
}

// c with its last `drop` (>= 1) digits removed, rounded half to even; the
// result may reach the next power of ten.
u128 DropDigits(u128 c, int drop) {
    bool sticky = false;
    uint64_t r;
    while (drop > 19) {
        c = DivRem(c, kPow10.narrow[19], &r);
        sticky |= r != 0;
        drop -= 19;
    }
    c = DivRem(c, kPow10.narrow[drop], &r);
    return RoundsUp(r, 5 * kPow10.narrow[drop - 1], sticky, c) ? c + 1 : c;
}

// A 256-bit product of two 32-digit coefficients, little-endian limbs.
struct U256 {
    uint64_t w[4];
};

U256 Mul(u128 a, u128 b) {
    const uint64_t a0 = static_cast<uint64_t>(a), a1 = static_cast<uint64_t>(a >> 64);
    const uint64_t b0 = static_cast<uint64_t>(b), b1 = static_cast<uint64_t>(b >> 64);
    const u128 p00 = static_cast<u128>(a0) * b0, p01 = static_cast<u128>(a0) * b1;
    const u128 p10 = static_cast<u128>(a1) * b0, p11 = static_cast<u128>(a1) * b1;
    U256 r;
    r.w[0] = static_cast<uint64_t>(p00);
    const u128 mid = (p00 >> 64) + static_cast<uint64_t>(p01) + static_cast<uint64_t>(p10);
    r.w[1] = static_cast<uint64_t>(mid);
    const u128 high = (mid >> 64) + (p01 >> 64) + (p10 >> 64) + static_cast<uint64_t>(p11);
    r.w[2] = static_cast<uint64_t>(high);
    r.w[3] = static_cast<uint64_t>((high >> 64) + (p11 >> 64));
    return r;
}

bool GreaterEqual(const U256& a, const U256& b) {
    for (int i = 3; i >= 0; --i)
        if (a.w[i] != b.w[i]) return a.w[i] > b.w[i];
    return true;
}

uint64_t DivSmall(U256* x, uint64_t d) {
    uint64_t r = 0;
    for (int i = 3; i >= 0; --i) x->w[i] = DivRem64(r, x->w[i], d, &r);
    return r;
}

// The first 32 of the n (> 32, <= 64) digits of p, rounded half to even;
// may be 10^32 after a carry.
u128 KeepRounded(U256 p, int n) {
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
inline void FixCarry(Wide* w) {
    if (w->coefficient == kPow10.wide[kMaxDigits]) {
        w->coefficient = kPow10.wide[kMaxDigits - 1];
        ++w->exponent;
    }
}

// All 32 digit values of c < 10^32, leading zeros included.
void AllDigits(u128 c, unsigned char out[kMaxDigits]) {
    uint64_t lo;
    uint64_t hi = static_cast<uint64_t>(DivRem(c, 10000000000000000u, &lo));
    for (int i = kMaxDigits - 1; i >= 16; --i, lo /= 10) out[i] = static_cast<unsigned char>(lo % 10);
    for (int i = 15; i >= 0; --i, hi /= 10) out[i] = static_cast<unsigned char>(hi % 10);
}

inline Wide Number(u128 coefficient, int32_t exponent, int32_t length) {
    Wide w;
    w.coefficient = coefficient;
    w.exponent = exponent;
    w.length = length;
    w.sign = 0;
    w.special = 0;
    return w;
}

// ---- Powers of two --------------------------------------------------------
// The chain: 2^k is loaded for a few k, and otherwise is (2^(k/2))^2, times 2
// or one half for odd k, every product rounded to 32 digits. The table keeps
// the chain's results for the range the conversions use, each entry made from
// the entry for k/2 exactly as the recursion would make it.

bool BaseTwoPower(int32_t k, Wide* result) {
    static const struct {
        int32_t k;
        const char* digits;
        int32_t exponent;
    } kBase[] = {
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
    for (const auto& b : kBase) {
        if (b.k == k) {
            LoadDigits(b.digits, b.exponent, result);
            return true;
        }
    }
    return false;
}

// 2^k from t = 2^(k/2).
void TwoExpStep(const Wide& t, int32_t k, Wide* result) {
    Times(t, t, result);
    if (k % 2 != 0) {
        const Wide square = *result;
        Times(square, k > 0 ? Number(2, 0, 1) : Number(5, -1, 1), result);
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
    TwoPowerTable() {
        Wide w;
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
    Wide Get(int32_t k) const {
        const TwoPower& e = entries_[k - kTwoExpMin];
        return Number((static_cast<u128>(e.hi) << 64) | e.lo, e.exponent, e.length);
    }

private:
    TwoPower entries_[kTwoExpMax - kTwoExpMin + 1];
};

const TwoPowerTable& TwoPowers() {
    static const TwoPowerTable table;
    return table;
}

}  // namespace

u128 Pow10(int k) { return kPow10.wide[k]; }

int DigitCount(u128 v) {
    const uint64_t hi = static_cast<uint64_t>(v >> 64);
    const int bits = hi != 0 ? 128 - __builtin_clzll(hi) : 64 - __builtin_clzll(static_cast<uint64_t>(v) | 1);
    const int t = (bits * 1233) >> 12;  // floor(bits * log10(2)), or one less
    return t + (v >= kPow10.wide[t] ? 1 : 0);
}

void Times(const Wide& x, const Wide& y, Wide* result) {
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

void LoadDigits(const char* text, int32_t exponent, Wide* result) {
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
    const int digits = DigitCount(n);
    Wide power;
    TwoExp(k, &power);
    Times(Number(n, digits - 1, digits), power, result);
    result->sign = sign;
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
    unsigned char all[kMaxDigits];
    AllDigits(w.coefficient, all);
    std::memcpy(record->digits, all + kMaxDigits - w.length, static_cast<size_t>(w.length));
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

namespace {

// Writes the `length` digits of c (<= 32 of them) as characters.
void WriteDigits(u128 c, int32_t length, unsigned char* out) {
    unsigned char all[kMaxDigits];
    AllDigits(c, all);
    for (int32_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>('0' + all[kMaxDigits - length + i]);
}

}  // namespace

extern "C" void __num2dec(const DecimalForm* form, double x, DecimalRecord* result) {
    Wide w;
    FromDouble(x, &w);
    result->sign = w.sign;
    if (w.special != 0) {
        result->exponent = 0;
        result->length = 1;
        result->digits[0] = w.special;
        return;
    }
    int32_t n = form->digit_count > kMaxDigits ? kMaxDigits : form->digit_count;
    int32_t length = w.length;
    if (n >= 1 && length > n) {
        w.coefficient = DropDigits(w.coefficient, length - n);
        if (w.coefficient == kPow10.wide[n]) {
            w.coefficient = kPow10.wide[n - 1];
            ++w.exponent;
        }
        length = n;
    }
    WriteDigits(w.coefficient, length, result->digits);
    if (n >= 1 && length < n) {
        std::memset(result->digits + length, '0', static_cast<size_t>(n - length));
        length = n;
    }
    result->length = static_cast<uint8_t>(length);
    result->exponent = static_cast<int16_t>(w.exponent - length + 1);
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

// A first approximation in double arithmetic. Any value works (the
// correction below finds the same answer from any start); a close one
// saves steps.
double Approximate(const DecimalRecord& digits_in_values, int32_t exponent) {
    static const double kPow10Double[8] = {1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    const unsigned char* d = digits_in_values.digits;
    const int n = digits_in_values.length;
    double v = d[0];
    int32_t e = exponent;
    int chunk = (n - 1) % 8 == 0 ? 8 : (n - 1) % 8;
    for (int pos = 1; pos < n; pos += chunk, chunk = 8) {
        uint32_t c = 0;
        for (int j = 0; j < chunk; ++j) c = c * 10 + d[pos + j];
        const double t = v * kPow10Double[chunk - 1], s = t + c;
        if (c != 0 && s == t) break;
        v = s;
        e -= chunk;
    }
    const int saved = errno;  // pow and ldexp report ranges through errno
    v = e < 0 ? v / std::pow(5.0, -e) : v * std::pow(5.0, e);
    v = std::ldexp(v, e);
    errno = saved;
    return std::isinf(v) ? DBL_MAX : v;
}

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
            if (std::isinf(z)) return v;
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

}  // namespace

extern "C" double __dec2num(const DecimalRecord* record) {
    const uint64_t sign = static_cast<uint64_t>(record->sign != 0) << 63;
    const int32_t length = record->length > kMaxDigits ? kMaxDigits : record->length;
    if (length == 0 || record->digits[0] == '0') return FromBits(sign);
    if (record->digits[0] == 'I') return FromBits(sign | uint64_t{0x7FF} << 52);
    if (record->digits[0] == 'N') return FromBits(sign | Bits(NaNFromRecord(*record)));

    const int32_t first_exponent = record->exponent + length - 1;
    if (first_exponent > 308) return FromBits(sign | uint64_t{0x7FF} << 52);
    DecimalRecord values;
    values.length = static_cast<uint8_t>(length);
    for (int32_t i = 0; i < length; ++i) {
        const unsigned d = static_cast<unsigned>(record->digits[i] - '0');
        values.digits[i] = static_cast<unsigned char>(d > 9 ? 9 : d);  // outside the contract
    }
    u128 c = 0;
    for (int32_t i = 0; i < length; ++i) c = c * 10 + values.digits[i];
    const Wide x = Number(c, first_exponent, length);

    // Just above the largest double, below where rounding would give infinity.
    static const Wide kThreshold = [] {
        Wide w;
        LoadDigits("179769313486231580793728714053034151", 308, &w);
        return w;
    }();
    if (Compare(x, kThreshold) > 0) return FromBits(sign | uint64_t{0x7FF} << 52);

    const double r = Correct(x, Approximate(values, first_exponent));
    return FromBits(sign | Bits(r));
}
