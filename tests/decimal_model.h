// A slow model of the decimal engine's 32-digit arithmetic, written digit by
// digit as its rules read: schoolbook products with one running accumulator,
// subtraction with borrows over a window, loading and comparison. The fast
// arithmetic must give the same digits.
#ifndef CHAR16_TESTS_DECIMAL_MODEL_H
#define CHAR16_TESTS_DECIMAL_MODEL_H

#include <Char16/char16.h>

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

}  // namespace model

#endif  // CHAR16_TESTS_DECIMAL_MODEL_H
