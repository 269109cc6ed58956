// The decimal engine: the 32-digit arithmetic, __num2dec and __dec2num.
// Documented cases; glibc's printf and strtod, which round correctly, as
// oracles on random doubles and records; a fixture of values next to ties
// made with exact arithmetic (data/make_decimal_ties.py); the power table
// against exact integers; and a digit-by-digit model of the arithmetic
// (decimal_model.h).
#include "internal/decimal.h"
#include <Char16/char16.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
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
        // The exact value correctly rounded, also where it has hundreds of digits.
        {5e-324, 32, 0, "49406564584124654417656879286822", -355},
        {DBL_MAX, 32, 0, "17976931348623157081452742373170", 277},
        {-DBL_MIN, 32, 1, "22250738585072013830902327173324", -339},
        {FromBits(0x003010E3FC6A8A1F), 17, 0, "89369973544032152", -324},
        {0.1, 17, 0, "10000000000000001", -17},
        {2.5, 1, 0, "2", 0},                  // ties to even
        {1e23, 15, 0, "100000000000000", 9},  // 99999999999999991611392: the carry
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
        // Infinity from the midpoint between the largest double and 2^1024,
        // 1.79769313486231580793728971405303415...e308, up.
        {"17976931348623158079372871405303", 277, 0, kMax},
        {"17976931348623158079372871405304", 277, 0, kMax},
        {"17976931348623158079372897140530", 277, 0, kMax},
        {"17976931348623158079372897140531", 277, 0, kInf},
        // Short texts whose double the approximation alone misses.
        {"8439398533053", -255, 0, FromBits(0x0DACCFF3276F868C)},
        {"2335141086879", 218, 0, FromBits(0x6FC340A1C932C1EE)},
        {"175726621358069", -321, 0, FromBits(0x003F971AE43DEF63)},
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

// glibc's printf rounds correctly: "%.*e" gives the same digits for every
// count, at random doubles of every kind, ties and near-ties included.
TEST(Num2Dec, EveryCountAgreesWithGlibc) {
    std::mt19937_64 rng(17);
    char text[64];
    for (int i = 0; i < 40000; ++i) {
        const double x = RandomDouble(rng) * (rng() % 2 ? 1 : -1);
        for (int count = 1; count <= 32; ++count) {
            const DecimalRecord d = Num2Dec(x, count);
            std::snprintf(text, sizeof text, "%.*e", count - 1, x);
            // "-d.ddd...e+XXX"
            const char* p = text + (text[0] == '-');
            const std::string glibc_digits =
                std::string(1, p[0]) + (count > 1 ? std::string(p + 2, count - 1) : "");
            const int glibc_exponent = std::atoi(std::strchr(p, 'e') + 1) - (count - 1);
            ASSERT_EQ(Digits(d), glibc_digits) << text;
            ASSERT_EQ(d.exponent, glibc_exponent) << text;
            ASSERT_EQ(d.sign, std::signbit(x) ? 1 : 0) << text;
        }
    }
}

// glibc's strtod rounds correctly: random records of 1 to 32 digits over the
// whole range and past both ends.
TEST(Dec2Num, AgreesWithGlibc) {
    std::mt19937_64 rng(23);
    char text[64];
    for (int i = 0; i < 400000; ++i) {
        const int length = 1 + static_cast<int>(rng() % 32);
        std::string digits;
        digits += static_cast<char>('1' + rng() % 9);
        for (int j = 1; j < length; ++j) digits += static_cast<char>('0' + rng() % 10);
        const int first = static_cast<int>(rng() % 650) - 330;
        const int exponent = first - length + 1;
        const DecimalRecord rec = Public(digits.c_str(), exponent);
        std::snprintf(text, sizeof text, "%se%d", digits.c_str(), exponent);
        const double expect = std::strtod(text, nullptr);
        ASSERT_EQ(Bits(__dec2num(&rec)), Bits(expect)) << text;
    }
}

// Doubles and decimals next to ties, with their correctly rounded
// conversions, from exact arithmetic (data/make_decimal_ties.py).
TEST(DecimalEngine, TiesFixture) {
    std::ifstream in(CHAR16_TEST_DATA "/decimal_ties.txt");
    ASSERT_TRUE(in) << "missing " CHAR16_TEST_DATA "/decimal_ties.txt";
    int doubles = 0, decimals = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream row(line);
        std::string kind, digits, hex;
        int count = 0, exponent = 0;
        row >> kind;
        if (kind == "n2d") {
            row >> hex >> count >> digits >> exponent;
            const double x = FromBits(std::stoull(hex, nullptr, 16));
            for (const double v : {x, -x}) {
                const DecimalRecord d = Num2Dec(v, count);
                ASSERT_EQ(Digits(d), digits) << line;
                ASSERT_EQ(d.exponent, exponent) << line;
                ASSERT_EQ(d.sign, v < 0 ? 1 : 0) << line;
            }
            ++doubles;
        } else {
            ASSERT_EQ(kind, "d2n") << line;
            row >> digits >> exponent >> hex;
            const uint64_t expect = std::stoull(hex, nullptr, 16);
            for (const int sign : {0, 1}) {
                const DecimalRecord rec = Public(digits.c_str(), exponent, sign);
                ASSERT_EQ(Bits(__dec2num(&rec)), expect | static_cast<uint64_t>(sign) << 63) << line;
            }
            ++decimals;
        }
    }
    EXPECT_GE(doubles, 300);
    EXPECT_GE(decimals, 300);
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

// Every power of ten of the table is the exact one cut to 128 bits:
// M x 2^e <= 10^q < (M + 1) x 2^e, with M in [2^127, 2^128) and M exact
// where 10^q / 2^e is an integer.
TEST(DecimalTables, PowersOfTenAreExactCuts) {
    for (int q = char16_decimal::kPow10FractionMin; q <= char16_decimal::kPow10FractionMax; ++q) {
        int32_t e;
        const char16_decimal::u128 m = char16_decimal::Pow10Mantissa(q, &e);
        ASSERT_EQ(m >> 127, 1u) << q;
        // Both sides over the common denominator 10^-q x 2^-e, as integers.
        BigNat unit, left = BigNat::Of(m), right;
        right.w = {1};
        unit.w = {1};
        right.Pow(10, q > 0 ? q : 0).Shl(e < 0 ? -e : 0);
        unit.Pow(10, q < 0 ? -q : 0).Shl(e > 0 ? e : 0);
        left.Pow(10, q < 0 ? -q : 0).Shl(e > 0 ? e : 0);
        ASSERT_LE(Cmp(left, right), 0) << q;
        BigNat limit = left;
        limit.Add(unit);
        ASSERT_LT(Cmp(right, limit), 0) << q;
        if (q >= 0 && q <= 55) {
            ASSERT_EQ(Cmp(left, right), 0) << q;
        }
    }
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

// The working form: the exact digits when there are at most 32 (an integer
// with all of its own, trailing zeros included), else the 32 rounded ones.
// glibc prints the exact expansion with a precision of 800.
TEST(Num2Dec, WorkingForm) {
    std::mt19937_64 rng(7);
    std::vector<char> text(1000);
    for (int i = 0; i < 20000; ++i) {
        const double x = RandomDouble(rng);
        DecimalRecord working;
        __num2dec_internal(&working, x);
        const DecimalRecord all = Num2Dec(x, 0), rounded = Num2Dec(x, 32);
        std::snprintf(text.data(), text.size(), "%.800e", std::fabs(x));
        std::string exact = std::string(1, text[0]) + std::string(text.data() + 2, 800);
        const int first = std::atoi(std::strchr(text.data(), 'e') + 1);
        exact.erase(exact.find_last_not_of('0') + 1);
        bool whole = exact.size() <= 32;
        if (x == std::floor(x)) {  // an integer: exact with all its digits when it has at most 32
            whole = first < 32;
            exact.resize(static_cast<size_t>(first) + 1, '0');
        }
        if (x == 0) exact = "0";
        const std::string digits = Digits(all);
        std::string expect_digits;
        int expect_exponent;
        if (whole) {
            expect_digits = exact;
            expect_exponent = x == 0 ? 0 : first - static_cast<int>(exact.size()) + 1;
        } else {
            expect_digits = Digits(rounded);
            expect_exponent = rounded.exponent;
        }
        ASSERT_EQ(digits, expect_digits) << text.data();
        ASSERT_EQ(all.exponent, expect_exponent) << text.data();
        ASSERT_EQ(WorkingDigits(working), expect_digits) << text.data();
        ASSERT_EQ(working.exponent, expect_exponent + working.length - 1) << text.data();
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

TEST(Dec2Num, NearMidpointsAgreeWithGlibc) {
    std::mt19937_64 rng(11);
    for (int i = 0; i < 50000; ++i) {
        DecimalRecord r = NearMidpoint(rng);
        r.sign = static_cast<uint8_t>(rng() & 1);
        const std::string text = (r.sign ? "-" : "") + Digits(r) + "e" + std::to_string(r.exponent);
        ASSERT_EQ(Bits(__dec2num(&r)), Bits(std::strtod(text.c_str(), nullptr))) << text;
    }
}

}  // namespace
