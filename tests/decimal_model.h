// A slow model of the decimal engine, written digit by digit as its rules
// read: schoolbook products with one running accumulator, subtraction with
// borrows over a window, the recursive power-of-two chain without a table,
// and the decimal-to-double walk from an approximation made with pow and
// ldexp. The fast engine must give the same digits and doubles.
#ifndef CHAR16_TESTS_DECIMAL_MODEL_H
#define CHAR16_TESTS_DECIMAL_MODEL_H

#include <Char16/char16.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace model {

// Keeps the first 32 of n digit values in r (digits, length), rounding half
// to even on the dropped ones; returns true when a carry ran out of the
// first digit (the caller raises the exponent).
inline bool KeepRounded(const unsigned char* digits, int n, DecimalRecord* r) {
    const int kept = n < 32 ? n : 32;
    std::memcpy(r->digits, digits, static_cast<size_t>(kept));
    r->length = static_cast<uint8_t>(kept);
    if (n <= 32) return false;
    const int first = digits[32];
    bool later = false;
    for (int i = 33; i < n; ++i) later |= digits[i] != 0;
    const bool up = first > 5 || (first == 5 && (later || (r->digits[31] & 1) != 0));
    if (!up) return false;
    for (int i = 31; i >= 0; --i) {
        if (r->digits[i] != 9) {
            ++r->digits[i];
            return false;
        }
        r->digits[i] = 0;
    }
    r->digits[0] = 1;
    return true;
}

inline void TimesDec(DecimalRecord* result, const DecimalRecord* x, const DecimalRecord* y) {
    const int lx = x->length, ly = y->length, columns = lx + ly - 1;
    unsigned char column_digit[64];
    unsigned acc = 0;
    for (int s = columns - 1; s >= 0; --s) {
        for (int a = 0; a < lx; ++a) {
            const int b = s - a;
            if (b >= 0 && b < ly) acc += static_cast<unsigned>(x->digits[a] * y->digits[b]);
        }
        column_digit[s] = static_cast<unsigned char>(acc % 10);
        acc /= 10;
    }
    unsigned char full[65];
    int n = 0, exponent = x->exponent + y->exponent;
    if (acc != 0) {
        full[n++] = static_cast<unsigned char>(acc);
        ++exponent;
    }
    for (int s = 0; s < columns; ++s) full[n++] = column_digit[s];
    result->sign = 0;
    if (KeepRounded(full, n, result)) ++exponent;
    result->exponent = static_cast<int16_t>(exponent);
}

// Takes one unit from position `at`, borrowing leftwards.
inline void Borrow(unsigned char* d, int at) {
    int i = at;
    while (d[i] == 0) d[i--] = 9;
    --d[i];
}

inline void MinusDec(DecimalRecord* result, const DecimalRecord* x, const DecimalRecord* y) {
    *result = *x;
    if (y->digits[0] == 0) return;
    const int shift = x->exponent - y->exponent;
    int n = (x->length > y->length ? x->length : y->length) + shift;
    if (n > 32) n = 32;
    unsigned char d[32] = {};
    std::memcpy(d, x->digits, x->length);
    for (int j = y->length - 1; j >= 0; --j) {
        const int pos = j + shift;
        if (pos >= n) continue;
        if (d[pos] < y->digits[j]) {
            Borrow(d, pos - 1);
            d[pos] = static_cast<unsigned char>(d[pos] + 10);
        }
        d[pos] = static_cast<unsigned char>(d[pos] - y->digits[j]);
    }
    // The tail: y's digits at positions n and beyond, zeros before them.
    int first = 0;
    bool later = false, seen_first = false;
    for (int pos = n; pos < shift + y->length; ++pos) {
        const int digit = pos >= shift ? y->digits[pos - shift] : 0;
        if (!seen_first) {
            first = digit;
            seen_first = true;
        } else {
            later |= digit != 0;
        }
    }
    if (seen_first && (first > 5 || (first == 5 && (later || (d[n - 1] & 1) != 0)))) Borrow(d, n - 1);
    int lead = 0;
    while (lead < n && d[lead] == 0) ++lead;
    if (lead == n) {
        result->digits[0] = 0;
        result->length = 1;
        result->exponent = 0;
        return;
    }
    int length = n - lead;
    std::memcpy(result->digits, d + lead, static_cast<size_t>(length));
    result->exponent = static_cast<int16_t>(x->exponent - lead);
    while (length > 1 && result->digits[length - 1] == 0) --length;
    result->length = static_cast<uint8_t>(length);
}

inline void LoadDigits(DecimalRecord* result, const char* text, int exponent) {
    unsigned char digits[128];
    int n = 0;
    while (text[n] != 0) {
        digits[n] = static_cast<unsigned char>(text[n] - '0');
        ++n;
    }
    result->sign = 0;
    if (KeepRounded(digits, n, result)) ++exponent;
    result->exponent = static_cast<int16_t>(exponent);
}

inline int CompareDec(const DecimalRecord* a, const DecimalRecord* b) {
    const bool az = a->digits[0] == 0, bz = b->digits[0] == 0;
    if (az && bz) return 0;
    if (az) return -1;
    if (bz) return 1;
    if (a->exponent != b->exponent) return a->exponent < b->exponent ? -1 : 1;
    const int common = a->length < b->length ? a->length : b->length;
    for (int i = 0; i < common; ++i)
        if (a->digits[i] != b->digits[i]) return a->digits[i] < b->digits[i] ? -1 : 1;
    for (int i = common; i < a->length; ++i)
        if (a->digits[i] != 0) return 1;
    for (int i = common; i < b->length; ++i)
        if (b->digits[i] != 0) return -1;
    return 0;
}

inline void TwoExp(DecimalRecord* result, int k) {
    static const struct {
        int k;
        const char* digits;
        int exponent;
    } kBase[] = {{-64, "542101086242752217003726400434970855712890625", -20},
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
                 {8, "256", 2}};
    for (const auto& b : kBase) {
        if (b.k == k) {
            LoadDigits(result, b.digits, b.exponent);
            return;
        }
    }
    DecimalRecord t, square;
    TwoExp(&t, k / 2);
    TimesDec(&square, &t, &t);
    if (k % 2 == 0) {
        *result = square;
        return;
    }
    DecimalRecord factor{};
    factor.length = 1;
    factor.digits[0] = k > 0 ? 2 : 5;
    factor.exponent = k > 0 ? 0 : -1;
    TimesDec(result, &square, &factor);
}

inline void Num2DecInternal(DecimalRecord* result, double x) {
    result->sign = std::signbit(x) ? 1 : 0;
    result->exponent = 0;
    result->length = 1;
    if (x == 0) {
        result->digits[0] = 0;
        return;
    }
    if (std::isnan(x) || std::isinf(x)) {
        result->digits[0] = std::isnan(x) ? 'N' : 'I';
        return;
    }
    int e;
    const double f = std::frexp(std::fabs(x), &e);
    const uint64_t significand = static_cast<uint64_t>(std::ldexp(f, 53));
    int b = 53;
    for (uint64_t s = significand; (s & 1) == 0; s >>= 1) --b;
    DecimalRecord power;
    TwoExp(&power, e - b);
    uint64_t n = static_cast<uint64_t>(std::ldexp(f, b));
    unsigned char rev[20];
    int count = 0;
    for (; n != 0; n /= 10) rev[count++] = static_cast<unsigned char>(n % 10);
    DecimalRecord integer{};
    integer.length = static_cast<uint8_t>(count);
    integer.exponent = static_cast<int16_t>(count - 1);
    for (int i = 0; i < count; ++i) integer.digits[i] = rev[count - 1 - i];
    const uint8_t sign = result->sign;
    TimesDec(result, &integer, &power);
    result->sign = sign;
}

inline void Num2Dec(const DecimalForm* form, double x, DecimalRecord* result) {
    Num2DecInternal(result, x);
    if (result->digits[0] > 9) return;
    int n = form->digit_count > 32 ? 32 : form->digit_count;
    int exponent = result->exponent;
    if (n >= 1 && result->length > n) {
        unsigned char d[32];
        std::memcpy(d, result->digits, result->length);
        const int first = d[n];
        bool later = false;
        for (int i = n + 1; i < result->length; ++i) later |= d[i] != 0;
        if (first > 5 || (first == 5 && (later || (d[n - 1] & 1) != 0))) {
            int i = n - 1;
            while (i >= 0 && d[i] == 9) d[i--] = 0;
            if (i >= 0) {
                ++d[i];
            } else {
                d[0] = 1;
                ++exponent;
            }
        }
        std::memcpy(result->digits, d, static_cast<size_t>(n));
        result->length = static_cast<uint8_t>(n);
    }
    if (n >= 1 && result->length < n) {
        std::memset(result->digits + result->length, 0, static_cast<size_t>(n - result->length));
        result->length = static_cast<uint8_t>(n);
    }
    result->exponent = static_cast<int16_t>(exponent - result->length + 1);
    for (int i = 0; i < result->length && i < 32; ++i)
        result->digits[i] = static_cast<unsigned char>(result->digits[i] + '0');
}

inline double Next(double v, int step) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    b += static_cast<uint64_t>(static_cast<int64_t>(step));
    std::memcpy(&v, &b, sizeof v);
    return v;
}

inline double Dec2Num(const DecimalRecord* record) {
    const double sign = record->sign ? -1.0 : 1.0;
    if (record->length == 0 || record->digits[0] == '0') return std::copysign(0.0, sign);
    if (record->digits[0] == 'I') return sign * HUGE_VAL;
    const int E = record->exponent + record->length - 1;
    if (E > 308) return sign * HUGE_VAL;
    DecimalRecord X{};
    X.length = record->length;
    X.exponent = static_cast<int16_t>(E);
    for (int i = 0; i < record->length && i < 32; ++i)
        X.digits[i] = static_cast<unsigned char>(record->digits[i] - '0');
    DecimalRecord threshold;
    LoadDigits(&threshold, "179769313486231580793728714053034151", 308);
    if (CompareDec(&X, &threshold) > 0) return sign * HUGE_VAL;

    static const double pow_10[8] = {1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    double v = X.digits[0];
    int e = E;
    const int remaining = X.length - 1;
    int pos = 1, chunk = remaining % 8 == 0 ? 8 : remaining % 8;
    while (pos < X.length) {
        uint32_t c = 0;
        for (int j = 0; j < chunk; ++j) c = c * 10 + X.digits[pos + j];
        const double t = v * pow_10[chunk - 1], s = t + c;
        if (c != 0 && s == t) break;
        v = s;
        e -= chunk;
        pos += chunk;
        chunk = 8;
    }
    const int saved = errno;
    v = e < 0 ? v / std::pow(5.0, -e) : v * std::pow(5.0, e);
    v = std::ldexp(v, e);
    errno = saved;
    if (std::isinf(v)) v = DBL_MAX;

    DecimalRecord Y, Z;
    Num2DecInternal(&Y, v);
    Y.sign = 0;
    bool up;
    if (Y.digits[0] == 0) {
        up = true;
    } else {
        const int c = CompareDec(&Y, &X);
        if (c == 0) return sign * v;
        up = c < 0;
    }
    double lower, upper, y = v;
    if (up) {
        for (;;) {
            const double z = Next(y, 1);
            if (std::isinf(z)) return sign * y;
            Num2DecInternal(&Z, z);
            if (CompareDec(&Z, &X) < 0) {
                y = z;
                continue;
            }
            lower = y, upper = z;
            break;
        }
    } else {
        for (;;) {
            const double z = Next(y, -1);
            Num2DecInternal(&Z, z);
            if (CompareDec(&Z, &X) > 0 && Z.digits[0] != 0) {
                y = z;
                continue;
            }
            lower = z, upper = y;
            break;
        }
    }
    DecimalRecord L, U, D1, D2;
    Num2DecInternal(&L, lower);
    Num2DecInternal(&U, upper);
    L.sign = U.sign = 0;
    MinusDec(&D1, &X, &L);
    MinusDec(&D2, &U, &X);
    double r;
    if (D1.digits[0] == 0) {
        r = lower;
    } else if (D2.digits[0] == 0) {
        r = upper;
    } else {
        const int c = CompareDec(&D1, &D2);
        uint64_t bits;
        std::memcpy(&bits, &lower, sizeof bits);
        r = c < 0 ? lower : (c > 0 ? upper : ((bits & 1) == 0 ? lower : upper));
    }
    return sign * r;
}

}  // namespace model

#endif  // CHAR16_TESTS_DECIMAL_MODEL_H
