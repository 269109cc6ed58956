// The decimal engine: the 32-digit arithmetic, __num2dec and __dec2num.
// Documented cases; glibc's printf and strtod as oracles where the engine
// must agree with correct rounding; and a digit-by-digit model of the
// engine's own rules (decimal_model.h) for the digits where it must not.
#include "internal/decimal.h"
#include <Char16/char16.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decimal_model.h"
#include "test_util.h"

namespace {

// ---- Helpers ----------------------------------------------------------------

// A working-form record from a digit string ("1234") and first-digit exponent.
DecimalRecord Working(const char* digits, int exponent) {
    DecimalRecord r{};
    r.exponent = static_cast<int16_t>(exponent);
    r.length = static_cast<uint8_t>(std::min<size_t>(std::strlen(digits), sizeof r.digits));
    for (int i = 0; i < r.length; ++i) r.digits[i] = static_cast<unsigned char>(digits[i] - '0');
    return r;
}

std::string WorkingDigits(const DecimalRecord& r) {
    std::string s;
    for (int i = 0; i < r.length; ++i) s += static_cast<char>('0' + r.digits[i]);
    return s;
}

// A public-form record.
DecimalRecord Public(const char* digits, int exponent, int sign = 0) {
    DecimalRecord r{};
    r.sign = static_cast<uint8_t>(sign);
    r.exponent = static_cast<int16_t>(exponent);
    r.length = static_cast<uint8_t>(std::min<size_t>(std::strlen(digits), sizeof r.digits));
    std::memcpy(r.digits, digits, r.length);
    return r;
}

DecimalRecord Num2Dec(double x, int digit_count) {
    DecimalForm form{0, static_cast<int16_t>(digit_count)};
    DecimalRecord r;
    std::memset(&r, 0xAA, sizeof r);
    __num2dec(&form, x, &r);
    return r;
}

std::string Digits(const DecimalRecord& r) {
    return std::string(reinterpret_cast<const char*>(r.digits), r.length);
}

// ---- Arithmetic -------------------------------------------------------------

TEST(DecimalArithmetic, Products) {
    const std::string one_30_1 = "1" + std::string(30, '0') + "1",
                      one_30_3 = "1" + std::string(30, '0') + "3";
    const std::string nines(32, '9');
    const struct {
        std::string x;
        int xe;
        std::string y;
        int ye;
        std::string digits;
        int exponent;
    } rows[] = {
        {"5", 0, "2", 0, "10", 1},  // the carry digit raises the exponent
        {"15", 1, one_30_1, 31, "15" + std::string(29, '0') + "2", 32},  // 33 digits, a tie: to even
        {"15", 1, one_30_3, 31, "15" + std::string(29, '0') + "4", 32},
        {nines, 0, nines, 0, std::string(31, '9') + "8", 1},
        {"3", 0, std::string(32, '3'), 0, nines, 0},
        {"12", 1, "8" + std::string(31, '3'), 0, "1" + std::string(31, '0'), 2},  // all 9s round up
        {"12", 0, "10", 0, "120", 0},  // trailing zeros stay in the length
    };
    for (const auto& r : rows) {
        DecimalRecord a = Working(r.x.c_str(), r.xe), b = Working(r.y.c_str(), r.ye), out;
        __timesdec(&out, &a, &b);
        EXPECT_EQ(WorkingDigits(out), r.digits) << r.x << " * " << r.y;
        EXPECT_EQ(out.exponent, r.exponent) << r.x << " * " << r.y;
        EXPECT_EQ(out.sign, 0);
    }
}

TEST(DecimalArithmetic, Differences) {
    const std::string one_30_1 = "1" + std::string(30, '0') + "1",
                      one_30_3 = "1" + std::string(30, '0') + "3";
    const struct {
        std::string x;
        int xe;
        std::string y;
        int ye;
        std::string digits;
        int exponent;
    } rows[] = {
        {"1", 0, "5", -32, "1", 0},  // exactly half a unit, even digit: unchanged
        {"1", 0, "6", -32, std::string(31, '9'), -1},
        {one_30_1, 0, "5", -32, "1", 0},  // a tie on an odd digit rounds down to even
        {one_30_3, 0, "5", -32, "1" + std::string(30, '0') + "2", 0},
        {one_30_3, 0, "51", -33, "1" + std::string(30, '0') + "3", 0},  // tail below half
        {"123", 2, "123", 2, "0", 0},
        {"5", 0, "0", 0, "5", 0},
        {"1", 1, "1", -400, "1", 1},
        {"12345", 4, "12344", 4, "1", 0},
        {"100", 2, "1", 0, "99", 1},
    };
    for (const auto& r : rows) {
        DecimalRecord a = Working(r.x.c_str(), r.xe), b = Working(r.y.c_str(), r.ye), out;
        a.sign = 1;
        __minus_dec(&out, &a, &b);
        EXPECT_EQ(WorkingDigits(out), r.digits) << r.x << " - " << r.y;
        if (r.digits != "0") {
            EXPECT_EQ(out.exponent, r.exponent) << r.x << " - " << r.y;
        }
        EXPECT_EQ(out.sign, 1);
    }
}

TEST(DecimalArithmetic, CompareAndLoad) {
    DecimalRecord a = Working("1200", 3), b = Working("12", 3), z = Working("0", 5);
    EXPECT_EQ(__compare_dec(&a, &b), 0);
    EXPECT_EQ(__compare_dec(&z, &b), -1);
    EXPECT_EQ(__compare_dec(&b, &z), 1);
    DecimalRecord c = Working("121", 3), d = Working("9", 2);
    EXPECT_EQ(__compare_dec(&a, &c), -1);
    EXPECT_EQ(__compare_dec(&d, &a), -1);

    DecimalRecord r;
    __load_digits(&r, "123456789012345678901234567890124999", 7);
    EXPECT_EQ(WorkingDigits(r), "12345678901234567890123456789012");
    __load_digits(&r, "123456789012345678901234567890126000", 7);
    EXPECT_EQ(WorkingDigits(r), "12345678901234567890123456789013");
    __load_digits(&r, "999999999999999999999999999999995", 7);
    EXPECT_EQ(WorkingDigits(r), "10000000000000000000000000000000");
    EXPECT_EQ(r.exponent, 8);
}

TEST(DecimalArithmetic, PowersOfTwo) {
    DecimalRecord r;
    __two_exp(&r, 106);
    EXPECT_EQ(WorkingDigits(r), "81129638414606681695789005144064");
    __two_exp(&r, 107);
    EXPECT_EQ(WorkingDigits(r), "16225927682921336339157801028813");  // ...8128 rounded
    EXPECT_EQ(r.exponent, 32);
    __two_exp(&r, -45);
    EXPECT_EQ(WorkingDigits(r), "28421709430404007434844970703125");
    EXPECT_EQ(r.exponent, -14);
    __two_exp(&r, -53);  // 33rd digit 2: cut
    EXPECT_EQ(WorkingDigits(r), "11102230246251565404236316680908");
    EXPECT_EQ(r.exponent, -16);

    // The chain: 2^-75 is (2^-37)^2 / 2 and 2^9 is 16^2 * 2, each rounded.
    DecimalRecord t, sq, half = Working("5", -1), two = Working("2", 0), expect;
    __two_exp(&t, -37);
    __timesdec(&sq, &t, &t);
    __timesdec(&expect, &sq, &half);
    __two_exp(&r, -75);
    EXPECT_EQ(WorkingDigits(r), WorkingDigits(expect));
    EXPECT_EQ(r.exponent, expect.exponent);
    t = Working("16", 1);
    __timesdec(&sq, &t, &t);
    __timesdec(&expect, &sq, &two);
    __two_exp(&r, 9);
    EXPECT_EQ(WorkingDigits(r), "512");
    EXPECT_EQ(WorkingDigits(r), WorkingDigits(expect));
}

// ---- Double to decimal --------------------------------------------------------

TEST(Num2Dec, DocumentedCases) {
    const double kInf = HUGE_VAL;
    const struct {
        double x;
        int digit_count;
        int sign;
        const char* digits;
        int exponent;
    } rows[] = {
        {0.1, 32, 0, "10000000000000000555111512312578", -32},
        {1.0, 32, 0, "10000000000000000000000000000000", -31},
        {1.0, 0, 0, "1", 0},
        {10.0, 0, 0, "10", 0},
        {-0.0, 32, 1, "00000000000000000000000000000000", -31},
        {-0.0, 0, 1, "0", 0},
        {0.0, 3, 0, "000", -2},
        {0.125, 2, 0, "12", -2},  // a tie, cut to the even digit
        {0.375, 2, 0, "38", -2},
        {9.5, 1, 0, "1", 1},  // the carry runs through the only digit
        {99.96, 3, 0, "100", 0},
        {0.5, 40, 0, "50000000000000000000000000000000", -32},  // 40 is 32
        {0.5, -1, 0, "5", -1},                                  // -1 is 0
        {123.25, 0, 0, "12325", -2},
        {5e-324, 32, 0, "49406564584124654417656879286806", -355},  // the chain's last digits
        {1e23, 0, 0, "99999999999999991611392", 0},
        {9007199254740992.0, 0, 0, "9007199254740992", 0},
        {kInf, 17, 0, "I", 0},
        {-kInf, 0, 1, "I", 0},
        {std::nan(""), 5, 0, "N", 0},
        {-std::nan("7"), 5, 1, "N", 0},
    };
    for (const auto& r : rows) {
        const DecimalRecord d = Num2Dec(r.x, r.digit_count);
        EXPECT_EQ(Digits(d), r.digits) << r.x << " with " << r.digit_count;
        EXPECT_EQ(d.exponent, r.exponent) << r.x << " with " << r.digit_count;
        EXPECT_EQ(d.sign, r.sign) << r.x << " with " << r.digit_count;
    }
}

// ---- Decimal to double --------------------------------------------------------

TEST(Dec2Num, DocumentedCases) {
    const double kMax = DBL_MAX, kInf = HUGE_VAL;
    const struct {
        const char* digits;
        int exponent;
        int sign;
        double expect;
    } rows[] = {
        {"1", 23, 0, 1e23},  // halfway: the even neighbour
        {"9007199254740993", 0, 0, 9007199254740992.0},
        {"9007199254740995", 0, 0, 9007199254740996.0},
        {"17976931348623158079372871405303", 277, 0, kMax},  // the threshold itself
        {"17976931348623158079372871405304", 277, 0, kInf},
        {"17976931348623157", 292, 0, kMax},
        {"179769313486231580793728714053", 279, 1, -kMax},
        {"5", -324, 0, 5e-324},
        {"2", -324, 0, 0.0},
        {"3", -324, 1, -5e-324},
        {"1", -400, 0, 0.0},
        {"1", -400, 1, -0.0},
        {"12", 32767, 0, kInf},
        {"1", 309, 1, -kInf},
        {"0", 0, 1, -0.0},
        {"05", 3, 0, 0.0},  // a first digit 0 is zero, whatever follows
        {"", 7, 1, -0.0},
        {"5", -1, 0, 0.5},
        {"22250738585072014", -324, 0, 2.2250738585072014e-308},
        {"24703282292062328", -340, 0, 5e-324},  // just above half the smallest subnormal
        {"24703282292062327", -340, 0, 0.0},
        {"I", 0, 1, -kInf},
    };
    for (const auto& r : rows) {
        const DecimalRecord rec = Public(r.digits, r.exponent, r.sign);
        const double got = __dec2num(&rec);
        EXPECT_EQ(Bits(got), Bits(r.expect)) << r.digits << "e" << r.exponent << " gave " << got;
    }
}

TEST(Dec2Num, NaNPayloads) {
    const struct {
        const char* digits;
        int sign;
        uint64_t bits;
    } rows[] = {
        {"N", 0, 0x7FF8000000000000},
        {"N", 1, 0xFFF8000000000000},
        {"N1", 0, 0x7FF1000000000000},  // signaling
        {"N0", 0, 0x7FF8000000000000},
        {"N0000000000001", 0, 0x7FF0000000000001},
        {"N8", 0, 0x7FF8000000000000},
        {"NaBcDeF", 0, 0x7FFABCDEF0000000},
        {"N123456789abcdef", 0, 0x7FF123456789ABCD},  // read up to the 14th character
    };
    for (const auto& r : rows) {
        const DecimalRecord rec = Public(r.digits, 0, r.sign);
        EXPECT_EQ(Bits(__dec2num(&rec)), r.bits) << r.digits;
    }
}

// ---- Oracles ------------------------------------------------------------------

// Random bit patterns, with a share of subnormals and short expansions.
double RandomDouble(std::mt19937_64& rng) {
    switch (rng() % 8) {
        case 0:
            return FromBits(rng() & 0x000FFFFFFFFFFFFF);  // subnormal
        case 1:
            return static_cast<double>(rng() >> (rng() % 64));  // integer
        case 2:
            return std::ldexp(static_cast<double>(rng() % 100000), -static_cast<int>(rng() % 40));
        default: {
            const double v = FromBits(rng());
            return std::isfinite(v) ? v : 1.5;
        }
    }
}

TEST(Num2Dec, SeventeenDigitsAgreeWithGlibc) {
    std::mt19937_64 rng(17);
    char text[64];
    for (int i = 0; i < 200000; ++i) {
        double x = FromBits(rng());
        if (!std::isnormal(x)) continue;
        const DecimalRecord d = Num2Dec(x, 17);
        std::snprintf(text, sizeof text, "%.16e", x);
        // "-d.dddddddddddddddde+XXX"
        const char* p = text + (text[0] == '-');
        std::string glibc_digits = std::string(1, p[0]) + std::string(p + 2, 16);
        const int glibc_exponent = std::atoi(p + 19) - 16;
        ASSERT_EQ(Digits(d), glibc_digits) << text;
        ASSERT_EQ(d.exponent, glibc_exponent) << text;
        ASSERT_EQ(d.sign, x < 0 ? 1 : 0) << text;
    }
}

TEST(Dec2Num, ShortDecimalsAgreeWithGlibc) {
    std::mt19937_64 rng(23);
    char text[64];
    for (int i = 0; i < 200000; ++i) {
        const int length = 1 + static_cast<int>(rng() % 17);
        std::string digits;
        digits += static_cast<char>('1' + rng() % 9);
        for (int j = 1; j < length; ++j) digits += static_cast<char>('0' + rng() % 10);
        const int exponent = static_cast<int>(rng() % 680) - 360;
        const DecimalRecord rec = Public(digits.c_str(), exponent);
        std::snprintf(text, sizeof text, "%se%d", digits.c_str(), exponent);
        const double expect = std::strtod(text, nullptr);
        ASSERT_EQ(Bits(__dec2num(&rec)), Bits(expect)) << text;
    }
}

// Every normal double printed with 17 digits by the engine comes back.
TEST(Dec2Num, RoundTripsSeventeenDigits) {
    std::mt19937_64 rng(29);
    for (int i = 0; i < 100000; ++i) {
        const double x = RandomDouble(rng);
        DecimalRecord d = Num2Dec(x, 17);
        ASSERT_EQ(Bits(__dec2num(&d)), Bits(x)) << x;
    }
}

TEST(DecimalEngine, LeavesErrnoAlone) {
    const double values[] = {5e-324, 1e-310, DBL_MAX, 1e300, 0.1};
    const DecimalRecord records[] = {Public("1", -400), Public("5", -324), Public("17976931348623158", 292),
                                     Public("1", 308), Public("123", -330)};
    errno = 0;
    for (double v : values) (void)Num2Dec(v, 17);
    for (const DecimalRecord& r : records) (void)__dec2num(&r);
    EXPECT_EQ(errno, 0);
    errno = EDOM;
    (void)__dec2num(&records[0]);
    EXPECT_EQ(errno, EDOM);
}

// ---- Tables ---------------------------------------------------------------------

// Natural numbers as little-endian 32-bit limbs, for exact checks.
struct BigNat {
    std::vector<uint32_t> w{0};
    static BigNat Of(char16_decimal::u128 v) {
        BigNat b;
        b.w.clear();
        do {
            b.w.push_back(static_cast<uint32_t>(v));
            v >>= 32;
        } while (v != 0);
        return b;
    }
    BigNat& Mul(uint32_t m) {
        uint64_t carry = 0;
        for (uint32_t& limb : w) {
            const uint64_t t = static_cast<uint64_t>(limb) * m + carry;
            limb = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0) w.push_back(static_cast<uint32_t>(carry));
        return *this;
    }
    BigNat& Pow(uint32_t base, int e) {
        for (int i = 0; i < e; ++i) Mul(base);
        return *this;
    }
    BigNat& Shl(int bits) {
        for (int i = 0; i < bits; ++i) Mul(2);
        return *this;
    }
    BigNat& Add(const BigNat& o) {
        uint64_t carry = 0;
        for (size_t i = 0; i < std::max(w.size(), o.w.size()) || carry; ++i) {
            if (i == w.size()) w.push_back(0);
            const uint64_t t = static_cast<uint64_t>(w[i]) + (i < o.w.size() ? o.w[i] : 0) + carry;
            w[i] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        return *this;
    }
    friend int Cmp(BigNat a, BigNat b) {
        while (a.w.size() > 1 && a.w.back() == 0) a.w.pop_back();
        while (b.w.size() > 1 && b.w.back() == 0) b.w.pop_back();
        if (a.w.size() != b.w.size()) return a.w.size() < b.w.size() ? -1 : 1;
        for (size_t i = a.w.size(); i-- > 0;)
            if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
        return 0;
    }
};

// The first approximation's powers of ten bracket the exact ones:
// M x 2^e <= 10^q < (M + 3) x 2^e.
TEST(DecimalTables, PowersOfTenBracketExactValues) {
    for (int q = -378; q <= 323; ++q) {
        int32_t e;
        const char16_decimal::u128 m = char16_decimal::Pow10Mantissa(q, &e);
        ASSERT_GE(m >> 127, 1u) << q;
        BigNat unit, left = BigNat::Of(m), right;
        right.w = {1};
        unit.w = {1};
        right.Pow(10, q > 0 ? q : 0).Shl(e < 0 ? -e : 0);
        unit.Pow(10, q < 0 ? -q : 0).Shl(e > 0 ? e : 0);
        left.Pow(10, q < 0 ? -q : 0).Shl(e > 0 ? e : 0);
        ASSERT_LE(Cmp(left, right), 0) << q;
        BigNat limit = left;
        limit.Add(unit).Add(unit).Add(unit);
        ASSERT_LT(Cmp(right, limit), 0) << q;
    }
}

// Exact decimal digits of 5^n or 2^n.
std::string ExactDigits(uint32_t base, int n) {
    std::vector<uint32_t> limbs{1};  // base 10^9, little-endian
    for (int i = 0; i < n; ++i) {
        uint64_t carry = 0;
        for (uint32_t& limb : limbs) {
            const uint64_t t = static_cast<uint64_t>(limb) * base + carry;
            limb = static_cast<uint32_t>(t % 1000000000);
            carry = t / 1000000000;
        }
        if (carry != 0) limbs.push_back(static_cast<uint32_t>(carry));
    }
    std::string s = std::to_string(limbs.back());
    char part[16];
    for (size_t i = limbs.size() - 1; i-- > 0;) {
        std::snprintf(part, sizeof part, "%09u", limbs[i]);
        s += part;
    }
    return s;
}

// Every power of two the conversions use is within 1e-27 (relative) of the
// exact value: the margin of __dec2num's fast exit rests on this.
TEST(DecimalTables, PowersOfTwoStayCloseToExact) {
    using char16_decimal::u128;
    long double worst = 0;
    for (int k = -1126; k <= 1023; ++k) {
        const std::string exact = k >= 0 ? ExactDigits(2, k) : ExactDigits(5, -k);
        const int exact_exponent = static_cast<int>(exact.size()) - 1 + (k < 0 ? k : 0);
        char16_decimal::Wide w;
        char16_decimal::TwoExp(k, &w);
        // Both as 38-digit integers over the same power of ten.
        u128 table = w.coefficient * char16_decimal::Pow10(38 - w.length), truth = 0;
        for (int i = 0; i < 38; ++i)
            truth =
                truth * 10 + static_cast<unsigned>(i < static_cast<int>(exact.size()) ? exact[i] - '0' : 0);
        if (w.exponent == exact_exponent + 1) {
            truth /= 10;  // the table rounded up to the next power of ten
        } else {
            ASSERT_EQ(w.exponent, exact_exponent) << k;
        }
        const u128 diff = table > truth ? table - truth : truth - table;
        const long double relative = (static_cast<long double>(diff) + 1) / static_cast<long double>(truth);
        if (relative > worst) worst = relative;
        ASSERT_LT(relative, 1e-27L) << k;
        // Exact where 2^k has at most 32 digits; the loaded 5^53 and 5^64
        // are their correctly rounded 32 digits.
        if (k >= -45 && k <= 106) {
            ASSERT_EQ(diff, 0u) << k;
        }
        if (k == -53 || k == -64) {
            char16_decimal::Wide rounded;
            char16_decimal::LoadDigits(exact.c_str(), exact_exponent, &rounded);
            EXPECT_EQ(char16_decimal::Compare(rounded, w), 0) << k;
            EXPECT_EQ(rounded.coefficient, w.coefficient) << k;
        }
    }
    std::printf("largest relative error of a power of two: %.3Lg\n", worst);
}

// ---- The fast engine against the digit-by-digit model -----------------------

std::string RandomDigits(std::mt19937_64& rng, int length) {
    std::string s(1, static_cast<char>('1' + rng() % 9));
    // Runs of 9s and 0s reach the carries and borrows.
    const int style = static_cast<int>(rng() % 4);
    for (int i = 1; i < length; ++i) {
        const char c = style == 0 ? '9' : (style == 1 ? '0' : static_cast<char>('0' + rng() % 10));
        s += (rng() % 8 == 0) ? static_cast<char>('0' + rng() % 10) : c;
    }
    return s;
}

bool SameWorking(const DecimalRecord& a, const DecimalRecord& b) {
    return a.sign == b.sign && a.exponent == b.exponent && a.length == b.length &&
           std::memcmp(a.digits, b.digits, a.length) == 0;
}

std::string Show(const DecimalRecord& r) {
    std::string s = WorkingDigits(r) + " e" + std::to_string(r.exponent) + " len " + std::to_string(r.length);
    return (r.sign ? "-" : "+") + s;
}

// Recomputes the whole power-of-two table (and a few powers beyond it) with
// the recursive chain and no table.
TEST(DecimalModel, PowerOfTwoTable) {
    for (int k = -1126; k <= 1023; ++k) {
        DecimalRecord fast, slow;
        __two_exp(&fast, k);
        model::TwoExp(&slow, k);
        ASSERT_TRUE(SameWorking(fast, slow)) << k << ": " << Show(fast) << " vs " << Show(slow);
    }
    for (int k : {-4000, -1127, -1500, 1024, 1025, 3000}) {
        DecimalRecord fast, slow;
        __two_exp(&fast, k);
        model::TwoExp(&slow, k);
        EXPECT_TRUE(SameWorking(fast, slow)) << k << ": " << Show(fast) << " vs " << Show(slow);
    }
}

TEST(DecimalModel, Arithmetic) {
    std::mt19937_64 rng(5);
    for (int i = 0; i < 30000; ++i) {
        const std::string xs = RandomDigits(rng, 1 + static_cast<int>(rng() % 32));
        const std::string ys = RandomDigits(rng, 1 + static_cast<int>(rng() % 32));
        const int xe = static_cast<int>(rng() % 80) - 40;
        const int ye = xe - static_cast<int>(rng() % 40);
        DecimalRecord x = Working(xs.c_str(), xe), y = Working(ys.c_str(), ye), fast, slow;
        __timesdec(&fast, &x, &y);
        model::TimesDec(&slow, &x, &y);
        ASSERT_TRUE(SameWorking(fast, slow))
            << xs << " * " << ys << ": " << Show(fast) << " vs " << Show(slow);
        ASSERT_EQ(__compare_dec(&x, &y), model::CompareDec(&x, &y)) << xs << " ? " << ys;
        if (model::CompareDec(&x, &y) < 0) std::swap(x, y);
        x.sign = static_cast<uint8_t>(rng() & 1);
        __minus_dec(&fast, &x, &y);
        model::MinusDec(&slow, &x, &y);
        ASSERT_TRUE(SameWorking(fast, slow))
            << Show(x) << " - " << Show(y) << ": " << Show(fast) << " vs " << Show(slow);
        const std::string long_text = RandomDigits(rng, 1 + static_cast<int>(rng() % 40));
        __load_digits(&fast, long_text.c_str(), static_cast<int16_t>(xe));
        model::LoadDigits(&slow, long_text.c_str(), xe);
        ASSERT_TRUE(SameWorking(fast, slow)) << long_text;
    }
}

TEST(DecimalModel, Num2Dec) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const double x = RandomDouble(rng);
        DecimalRecord fast, slow;
        __num2dec_internal(&fast, x);
        model::Num2DecInternal(&slow, x);
        ASSERT_TRUE(SameWorking(fast, slow)) << x << ": " << Show(fast) << " vs " << Show(slow);
        const DecimalForm form{0, static_cast<int16_t>(static_cast<int>(rng() % 44) - 4)};
        std::memset(&fast, 0, sizeof fast);
        std::memset(&slow, 0, sizeof slow);
        __num2dec(&form, x, &fast);
        model::Num2Dec(&form, x, &slow);
        ASSERT_EQ(Digits(fast), Digits(slow)) << x << " with " << form.digit_count;
        ASSERT_EQ(fast.exponent, slow.exponent) << x << " with " << form.digit_count;
        ASSERT_EQ(fast.sign, slow.sign) << x;
    }
}

// Records near the points where the choice between two neighbours flips:
// the exact midpoint of two doubles to 32 digits (glibc prints the long
// double midpoint exactly rounded), nudged by a few units of the last digit.
DecimalRecord NearMidpoint(std::mt19937_64& rng) {
    double a = RandomDouble(rng);
    if (a < 0) a = -a;
    if (a >= DBL_MAX) a = 1.0;
    const long double mid =
        (static_cast<long double>(a) + static_cast<long double>(std::nextafter(a, HUGE_VAL))) / 2;
    char text[64];
    std::snprintf(text, sizeof text, "%.31Le", mid);  // d.ddd...e+XXX
    std::string digits = std::string(1, text[0]) + std::string(text + 2, 31);
    const int exponent = std::atoi(text + 34) - 31;
    // Nudge a late digit by -3..+3 (from next to the midpoint to well outside
    // the fast exit's margin), dropping the record to fewer digits sometimes.
    int nudge = static_cast<int>(rng() % 7) - 3;
    for (int i = 20 + static_cast<int>(rng() % 12); i >= 0 && nudge != 0; --i) {
        int d = digits[i] - '0' + nudge;
        nudge = d < 0 ? -1 : (d > 9 ? 1 : 0);
        digits[i] = static_cast<char>('0' + (d + 10) % 10);
    }
    const int keep = rng() % 4 == 0 ? 17 + static_cast<int>(rng() % 15) : 32;
    DecimalRecord r = Public(digits.substr(0, static_cast<size_t>(keep)).c_str(), exponent + 32 - keep);
    if (r.digits[0] == '0') r.digits[0] = '1';
    return r;
}

TEST(DecimalModel, Dec2Num) {
    std::mt19937_64 rng(11);
    for (int i = 0; i < 9000; ++i) {
        DecimalRecord r;
        switch (i % 3) {
            case 0:
                r = NearMidpoint(rng);
                break;
            case 1: {
                const std::string digits = RandomDigits(rng, 1 + static_cast<int>(rng() % 32));
                r = Public(digits.c_str(), static_cast<int>(rng() % 720) - 380);
                break;
            }
            default: {
                DecimalForm form{0, static_cast<int16_t>(1 + rng() % 32)};
                __num2dec(&form, RandomDouble(rng), &r);
                if (r.digits[0] == '0') r = Public("1", 0);
                break;
            }
        }
        r.sign = static_cast<uint8_t>(rng() & 1);
        const double fast = __dec2num(&r), slow = model::Dec2Num(&r);
        ASSERT_EQ(Bits(fast), Bits(slow)) << Digits(r) << "e" << r.exponent << ": " << fast << " vs " << slow;
    }
}

}  // namespace
