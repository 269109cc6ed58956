// The decimal engine: the conversions between doubles and decimal records
// (__num2dec, __dec2num), both correctly rounded, ties to even, and the
// 32-digit decimal arithmetic on records.
//
// Each conversion multiplies by a 128-bit image of a power of ten whose error
// is known, and takes its result from that product whenever the product lies
// farther than the error from the rounding boundary, which is almost always.
// Otherwise the value is within a few units of 2^-126 of a tie, and one
// comparison of exact big integers decides. A digit string of at most 32
// digits is kept as one 128-bit integer (10^32 < 2^107).
//
// Nothing here allocates or keeps state, and nothing calls the C math
// library (no errno to leak): the tables are computed by the compiler and
// checked against exact arithmetic by the tests.
#include <Char16/char16.h>
#include "internal/decimal.h"
#include "internal/digit_pairs.h"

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

// 5^k for 0 <= k <= 55 (5^55 < 2^128).
struct Pow5Table {
    u128 p[56];
    constexpr Pow5Table() : p() {
        u128 v = 1;
        for (int i = 0; i < 56; ++i, v *= 5) p[i] = v;
    }
};
constexpr Pow5Table kPow5;

inline int BitLength(u128 v) {
    const uint64_t hi = static_cast<uint64_t>(v >> 64);
    return hi != 0 ? 128 - __builtin_clzll(hi) : 64 - __builtin_clzll(static_cast<uint64_t>(v) | 1);
}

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

// A 256-bit product of two 128-bit numbers, little-endian limbs.
struct U256 {
    uint64_t w[4];
};

inline U256 Mul(u128 a, u128 b) {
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

inline bool GreaterEqual(const U256& a, const U256& b) {
    for (int i = 3; i >= 0; --i)
        if (a.w[i] != b.w[i]) return a.w[i] > b.w[i];
    return true;
}

inline uint64_t DivSmall(U256* x, uint64_t d) {
    uint64_t r = 0;
    for (int i = 3; i >= 0; --i) x->w[i] = DivRem64(r, x->w[i], d, &r);
    return r;
}

// The first 32 of the n (> 32, <= 64) digits of p, rounded half to even;
// may be 10^32 after a carry.
inline u128 KeepRounded(U256 p, int n) {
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

constexpr const char* kPairs = char16_internal::kDigitPairs<char>.units;

// Exactly 8 digits of v < 10^8.
inline void Write8(uint32_t v, char* out) {
    const uint32_t hi = v / 10000, lo = v % 10000;
    std::memcpy(out, kPairs + 2 * (hi / 100), 2);
    std::memcpy(out + 2, kPairs + 2 * (hi % 100), 2);
    std::memcpy(out + 4, kPairs + 2 * (lo / 100), 2);
    std::memcpy(out + 6, kPairs + 2 * (lo % 100), 2);
}

inline void Write16(uint64_t v, char* out) {
    Write8(static_cast<uint32_t>(v / 100000000), out);
    Write8(static_cast<uint32_t>(v % 100000000), out + 8);
}

// All 32 digits of c < 10^32 as characters, leading zeros included.
inline void DigitChars(u128 c, char out[kMaxDigits]) {
    if ((c >> 64) == 0) {
        // Below 2^64 (up to 20 digits): constant divisors, no 128-bit division.
        const uint64_t v = static_cast<uint64_t>(c);
        std::memset(out, '0', 8);
        const uint64_t top = v / 10000000000000000u;  // at most 1844
        Write8(static_cast<uint32_t>(top), out + 8);
        Write16(v % 10000000000000000u, out + 16);
        return;
    }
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

// ---- Powers of ten as 128-bit binary fractions -----------------------------
// Entry q is floor(10^q / 2^e) with e = floor(log2 10^q) - 127 (decimal.h).
// Built by the compiler from exact integers: 10^q itself for q >= 0,
// floor(2^1344 / 10^-q) for q < 0 (one exact division by ten per step: the
// floor of a floor quotient is the floor of the whole quotient), each cut to
// its top 128 bits, and each checked to have the exponent FloorLog2Pow10
// gives.

struct BuiltTable {
    Pow10Fractions table;
    bool valid;
};

// Bits [at, at + 64) of w; those below bit 0 are zeros.
constexpr uint64_t Bits64(const uint64_t* w, int limbs, int at) {
    uint64_t v = 0;
    for (int i = 0; i < 64; ++i) {
        const int bit = at + i;
        if (bit >= 0 && bit / 64 < limbs) v |= ((w[bit / 64] >> (bit % 64)) & 1) << i;
    }
    return v;
}

// Keeps the top 128 bits of w / 2^scale (shifted up when w is shorter).
constexpr void Store(BuiltTable& t, int32_t q, const uint64_t* w, int limbs, int32_t scale) {
    int top = limbs - 1;
    while (w[top] == 0) --top;
    const int bits = 64 * top + 64 - __builtin_clzll(w[top]);
    if (bits - 1 - scale != FloorLog2Pow10(q)) t.valid = false;
    t.table.entry[q - kPow10FractionMin].lo = Bits64(w, limbs, bits - 128);
    t.table.entry[q - kPow10FractionMin].hi = Bits64(w, limbs, bits - 64);
}

constexpr BuiltTable BuildPow10Fractions() {
    BuiltTable t{};
    t.valid = true;
    constexpr int kLimbs = 22;  // 2^1344 and 10^355 (1180 bits)
    uint64_t w[kLimbs] = {};
    w[0] = 1;
    for (int32_t q = 0; q <= kPow10FractionMax; ++q) {
        Store(t, q, w, kLimbs, 0);
        uint64_t carry = 0;
        for (uint64_t& limb : w) {
            const u128 v = static_cast<u128>(limb) * 10 + carry;
            limb = static_cast<uint64_t>(v);
            carry = static_cast<uint64_t>(v >> 64);
        }
    }
    for (uint64_t& limb : w) limb = 0;
    w[kLimbs - 1] = 1;  // 2^1344
    for (int32_t q = -1; q >= kPow10FractionMin; --q) {
        u128 rest = 0;
        for (int i = kLimbs - 1; i >= 0; --i) {
            const u128 cur = (rest << 64) | w[i];
            w[i] = static_cast<uint64_t>(cur / 10);
            rest = cur % 10;
        }
        Store(t, q, w, kLimbs, 64 * (kLimbs - 1));
    }
    return t;
}

constexpr BuiltTable kBuiltPow10Fractions = BuildPow10Fractions();
static_assert(kBuiltPow10Fractions.valid, "the exponents of the powers of ten");

// ---- Exact comparison ------------------------------------------------------

// Natural numbers below 2^1280 in 64-bit limbs, little-endian. The engine
// compares a double with a decimal of at most 32 digits that lies within a
// few units of 2^-126 of it; the side that takes the power of five then
// holds at most 5^355 x 2^109 (934 bits) and the other side is as large.
class BigNumber {
public:
    explicit BigNumber(u128 v) : w_(), n_(0) {
        for (; v != 0; v >>= 64) w_[n_++] = static_cast<uint64_t>(v);
    }
    void MulPow5(int32_t e) {
        constexpr uint64_t kPow5_27 = 7450580596923828125u;  // the largest power of five in 64 bits
        for (; e >= 27; e -= 27) MulSmall(kPow5_27);
        if (e > 0) MulSmall(static_cast<uint64_t>(kPow5.p[e]));
    }
    void ShiftLeft(int32_t bits) {
        if (n_ == 0 || bits <= 0) return;
        const int limbs = bits / 64, offset = bits % 64;
        int n = n_ + limbs + 1;
        if (n > kLimbs) n = kLimbs;
        for (int i = n - 1; i >= 0; --i) {
            const int from = i - limbs;
            uint64_t v = from >= 0 && from < n_ ? w_[from] << offset : 0;
            if (offset != 0 && from - 1 >= 0 && from - 1 < n_) v |= w_[from - 1] >> (64 - offset);
            w_[i] = v;
        }
        n_ = n;
        while (n_ > 0 && w_[n_ - 1] == 0) --n_;
    }
    friend int Compare(const BigNumber& a, const BigNumber& b) {
        if (a.n_ != b.n_) return a.n_ < b.n_ ? -1 : 1;
        for (int i = a.n_ - 1; i >= 0; --i)
            if (a.w_[i] != b.w_[i]) return a.w_[i] < b.w_[i] ? -1 : 1;
        return 0;
    }

private:
    static constexpr int kLimbs = 20;
    void MulSmall(uint64_t m) {
        uint64_t carry = 0;
        for (int i = 0; i < n_; ++i) {
            const u128 t = static_cast<u128>(w_[i]) * m + carry;
            w_[i] = static_cast<uint64_t>(t);
            carry = static_cast<uint64_t>(t >> 64);
        }
        if (carry != 0 && n_ < kLimbs) w_[n_++] = carry;
    }
    uint64_t w_[kLimbs];
    int n_;
};

// -1, 0 or 1 as a x 2^a2 x 5^a5 is below, equal to or above b x 2^b2 x 5^b5.
int CompareExact(u128 a, int32_t a2, int32_t a5, u128 b, int32_t b2, int32_t b5) {
    BigNumber x(a), y(b);
    if (a5 > b5)
        x.MulPow5(a5 - b5);
    else
        y.MulPow5(b5 - a5);
    if (a2 > b2)
        x.ShiftLeft(a2 - b2);
    else
        y.ShiftLeft(b2 - a2);
    return Compare(x, y);
}

// ---- Binary to decimal -----------------------------------------------------

struct Rounded {
    u128 digits;    // exactly `count` digits
    int32_t first;  // the decimal exponent of the first one
};

// n x 2^k (0 < n < 2^64) rounded to `count` (1 to 32) significant digits,
// half to even. `k` may be any exponent whose value lies within a double's
// range.
Rounded RoundToDigits(uint64_t n, int32_t k, int32_t count) {
    const int z = __builtin_clzll(n);
    const uint64_t normal = n << z;
    // 2^e2 <= value < 2^(e2 + 1); floor(e2 log10 2) is the first digit's
    // exponent or one below it.
    const int32_t e2 = k + 63 - z;
    int32_t first = (e2 * 78913) >> 18;
    const u128 limit = kPow10.wide[count];
    for (;;) {
        const int32_t last = first - count + 1;  // the exponent of the last digit kept
        int32_t e;
        const u128 m = PowerOfTen(-last, &e);
        // value x 10^-last = normal x (m + d) x 2^(k - z + e) with 0 <= d < 1:
        // the 192-bit product normal x m falls short of the exact one by less
        // than normal < 2^64, so in units of its top 128 bits p the exact
        // value lies in [p, p + 2). p >= 2^126 and the integer part is below
        // 2 x 10^32 < 2^108, so `shift` (the bits of p below the unit) is
        // between 19 and 127.
        const u128 p = MulHigh(normal, m);
        const int32_t shift = z - k - e - 64;
        const u128 integer = p >> shift;
        if (integer >= limit) {  // the first digit is one place higher
            ++first;
            continue;
        }
        const u128 fraction = p & ((u128{1} << shift) - 1), half = u128{1} << (shift - 1);
        bool up;
        if (fraction > half) {
            up = true;  // the exact value is at least p: above the tie
        } else if (fraction + 2 <= half) {
            up = false;  // the exact value is below p + 2: below the tie
        } else {
            // Within two units of the tie: compare n x 2^k with (integer +
            // 1/2) x 10^last exactly.
            const int c = CompareExact(n, k + 1, 0, 2 * integer + 1, last, last);
            up = c > 0 || (c == 0 && (integer & 1) != 0);
        }
        Rounded r{integer + (up ? 1 : 0), first};
        if (r.digits == limit) {  // 99...9 rounded up
            r.digits = kPow10.wide[count - 1];
            ++r.first;
        }
        return r;
    }
}

// ---- Decimal to binary -----------------------------------------------------

}  // namespace

// Where the approximation alone cannot round: a subnormal result, or a
// value within two units of a midpoint.
uint64_t NearestDoubleSlow(u128 c, int32_t q, u128 h, int32_t f) {
    const int top = (h >> 127) != 0 ? 127 : 126;
    const int32_t exponent = top + f;                             // of the leading bit
    const int32_t sh = exponent >= -1022 ? top - 52 : -1074 - f;  // bits below the last place
    // Below 2^(top + 2 + f), at most half the smallest subnormal: zero.
    if (sh >= top + 3) return 0;
    uint64_t significand = 0;
    bool up = false, decided = false;
    if (sh < 128) {
        significand = static_cast<uint64_t>(h >> sh);
        const u128 rem = h & ((u128{1} << sh) - 1), half = u128{1} << (sh - 1);
        // The exact value is at least h (above the midpoint when rem is) and
        // below h + 2 (below it when rem + 2 is not above it).
        if (rem > half) {
            up = decided = true;
        } else if (rem + 2 <= half) {
            decided = true;
        }
    }
    if (!decided) {
        // Within two units of a midpoint (or, past 2^128 units below the
        // last place, below the smallest subnormal): compare c x 10^q with
        // the midpoint (2 significand + 1) x 2^(f + sh - 1) exactly.
        const int cmp = CompareExact(c, q, q, 2 * static_cast<u128>(significand) + 1, f + sh - 1, 0);
        up = cmp > 0 || (cmp == 0 && (significand & 1) != 0);
    }
    // The significand carries its leading bit, so for a normal number it
    // adds one to the biased exponent; a carry out of it moves to the next
    // binade, and past the largest double to the infinity.
    uint64_t bits = significand + (up ? 1 : 0);
    if (exponent >= -1022) bits += static_cast<uint64_t>(exponent + 1022) << 52;
    return bits > kInfinityBits ? kInfinityBits : bits;
}

namespace {

// The magnitude bits of the double nearest to c x 10^q, ties to even, for
// c > 0 and kPow10FractionMin <= q: an infinity from the midpoint between
// the largest double and 2^1024 up, zero up to half the smallest subnormal.
inline uint64_t NearestDouble(u128 c, int32_t q) {
    if ((c >> 64) == 0) return NearestDouble64(static_cast<uint64_t>(c), q);
    int32_t e;
    const u128 m = PowerOfTen(q, &e);
    // As in NearestDouble64, with a 256-bit product: c shifted to fill 128
    // bits times m falls short of the exact product by less than one unit
    // of its top 128 bits, h.
    const int z = __builtin_clzll(static_cast<uint64_t>(c >> 64));
    const U256 p = Mul(c << z, m);
    return RoundApproximation(c, q, (static_cast<u128>(p.w[3]) << 64) | p.w[2], e - z + 128);
}

// The double nearest to c x 10^q for c < 10^32 and any q.
inline uint64_t NearestDoubleAnywhere(u128 c, int32_t q) {
    if (c == 0 || q < kPow10FractionMin) return 0;  // below 10^32 x 10^-356 = 10^-324: zero
    if (q > 308) return kInfinityBits;
    return NearestDouble(c, q);
}

}  // namespace

extern constexpr Pow10Fractions kPow10Fractions = kBuiltPow10Fractions.table;

u128 Pow10Mantissa(int32_t q, int32_t* exponent) { return PowerOfTen(q, exponent); }

int DigitCount(u128 v) {
    const int t = (BitLength(v) * 1233) >> 12;  // floor(bits * log10(2)), or one less
    return t + (v >= kPow10.wide[t] ? 1 : 0);
}

// ---- The 32-digit arithmetic ----------------------------------------------

// x * y: the exact product has columns = lx + ly - 1 digits, or one more
// when the top column carries; it is kept whole up to 32 digits, else rounded.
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

// ---- Doubles ---------------------------------------------------------------

namespace {

// |x| = n x 2^k, n < 2^53 with its leading bit, for a finite nonzero x.
struct Binary {
    uint64_t n;
    int32_t k;
};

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

inline Binary Split(uint64_t bits) {
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    return {biased != 0 ? fraction | (uint64_t{1} << 52) : fraction, (biased != 0 ? biased : 1) - 1075};
}

}  // namespace

void FromDouble(double x, Wide* result) {
    const uint64_t bits = Bits(x);
    const uint8_t sign = static_cast<uint8_t>(bits >> 63);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    if (biased == 0x7FF || (biased == 0 && fraction == 0)) {
        *result = Number(0, 0, 1);
        result->special = biased == 0 ? 0 : (fraction != 0 ? 'N' : 'I');
        result->sign = sign;
        return;
    }
    Binary b = Split(bits);
    // With n odd, the exact expansion is n x 2^k (an integer) or n x 5^-k
    // x 10^k: its digits when they number at most 32.
    const int zeros = __builtin_ctzll(b.n);
    const uint64_t odd = b.n >> zeros;
    const int32_t k = b.k + zeros;
    u128 exact = 0;
    bool fits = false;
    if (k >= 0) {
        fits = k <= 127 - BitLength(odd);
        if (fits) exact = static_cast<u128>(odd) << k;
    } else if (-k <= 55) {
        fits = !__builtin_mul_overflow(static_cast<u128>(odd), kPow5.p[-k], &exact);
    }
    if (fits && exact < kPow10.wide[kMaxDigits]) {
        const int32_t length = DigitCount(exact);
        *result = Number(exact, length - 1 + (k < 0 ? k : 0), length);
    } else {
        const Rounded r = RoundToDigits(b.n, b.k, kMaxDigits);
        *result = Number(r.digits, r.first, kMaxDigits);
    }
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
    const int32_t n = form->digit_count > kMaxDigits ? kMaxDigits : form->digit_count;
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const bool finite_nonzero = (bits & ~(uint64_t{1} << 63)) - 1 < (uint64_t{0x7FF} << 52) - 1;
    u128 coefficient;
    int32_t length, exponent;
    if (n >= 1 && finite_nonzero) {
        const Binary b = Split(bits);
        const Rounded r = RoundToDigits(b.n, b.k, n);
        coefficient = r.digits;
        length = n;
        exponent = r.first;
        result->sign = static_cast<uint8_t>(bits >> 63);
    } else {
        Wide w;
        FromDouble(x, &w);
        result->sign = w.sign;
        if (w.special != 0) {
            result->exponent = 0;
            result->length = 1;
            result->digits[0] = w.special;
            return;
        }
        coefficient = w.coefficient;
        length = w.length;
        exponent = w.exponent;
        if (n >= 1) length = n;  // zero: n zeros
    }
    // The digits end the first half of the buffer, zeros fill the second,
    // so one fixed-size copy fills the record.
    char buffer[2 * kMaxDigits];
    DigitChars(coefficient, buffer);
    std::memset(buffer + kMaxDigits, '0', kMaxDigits);
    std::memcpy(result->digits, buffer + kMaxDigits - length, kMaxDigits);
    result->length = static_cast<uint8_t>(length);
    result->exponent = static_cast<int16_t>(exponent - length + 1);
}

// ---- Decimal record to double ---------------------------------------------------

namespace {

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

}  // namespace

double char16_internal::Dec2Num(const DecimalRecord* record) {
    const uint64_t sign = static_cast<uint64_t>(record->sign != 0) << 63;
    const int32_t length = record->length > kMaxDigits ? kMaxDigits : record->length;
    if (length == 0 || record->digits[0] == '0') return FromBits(sign);
    if (record->digits[0] == 'I') return FromBits(sign | kInfinityBits);
    if (record->digits[0] == 'N') return FromBits(sign | Bits(NaNFromRecord(*record)));

    // At 10^309 and above the value is past every double's rounding range;
    // below 10^-324 it is under half the smallest subnormal (2^-1075).
    const int32_t first_exponent = record->exponent + length - 1;
    if (first_exponent > 308) return FromBits(sign | kInfinityBits);
    if (first_exponent < -324) return FromBits(sign);
    return FromBits(sign | NearestDouble(ParseDigits(record->digits, length), record->exponent));
}

double char16_internal::Dec2NumFast(unsigned __int128 digits, int32_t exponent) {
    return FromBits(NearestDoubleAnywhere(digits, exponent));
}

extern "C" CHAR16_API void __num2dec(const DecimalForm* form, double x, DecimalRecord* result) {
    char16_internal::Num2Dec(form, x, result);
}

extern "C" CHAR16_API double __dec2num(const DecimalRecord* record) {
    return char16_internal::Dec2Num(record);
}
