// The correctly rounded decimal engine against glibc. Bytes 0-1: a digit
// count; 2-9: a double; 10-: a decimal record (sign, exponent, length,
// digits).
// - __num2dec: 1 to 32 digits are glibc's "%.*e" at that count; a count of 0
//   or less gives the exact expansion when it has at most 32 digits, else 32
//   rounded ones; 17 digits or more read back to the same double.
// - __dec2num: a record of 1 to 32 digits is strtod's value of its text (a
//   first digit '0' is a zero), also for the digits of the midpoint between
//   the double and the next one up; any record, whatever its bytes, converts.
#include <Char16/char16.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"

namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Significant digits and the decimal exponent of the last one.
struct Digits {
    std::string digits;
    int exponent;
    bool operator==(const Digits& o) const { return digits == o.digits && exponent == o.exponent; }
};

// glibc's "%.*e" of |x|: "d.ddde+X", whose last digit's exponent is X less
// the fraction digits.
Digits Printed(double x, int precision) {
    std::vector<char> printed(static_cast<size_t>(precision) + 16);
    std::snprintf(printed.data(), printed.size(), "%.*e", precision, std::fabs(x));
    Digits d{"", 0};
    const char* p = printed.data();
    for (; *p != 'e'; ++p)
        if (*p != '.') d.digits += *p;
    d.exponent = std::atoi(p + 1) - precision;
    return d;
}

Digits Stripped(Digits d) {
    while (d.digits.size() > 1 && d.digits.back() == '0') {
        d.digits.pop_back();
        ++d.exponent;
    }
    return d;
}

void CheckNum2Dec(int16_t count, double x) {
    const DecimalForm form{0, count};
    DecimalRecord record;
    __num2dec(&form, x, &record);
    const int length = record.length;
    FUZZ_CHECK(length >= 1 && length <= 32);
    FUZZ_CHECK(record.sign == (std::signbit(x) ? 1 : 0));
    if (std::isnan(x)) {
        FUZZ_CHECK(record.digits[0] == 'N');
        return;
    }
    if (std::isinf(x)) {
        FUZZ_CHECK(record.digits[0] == 'I');
        return;
    }
    for (int i = 0; i < length; ++i) FUZZ_CHECK(record.digits[i] >= '0' && record.digits[i] <= '9');
    if (count >= 1) FUZZ_CHECK(length == (count > 32 ? 32 : count));
    if (x == 0) {
        for (int i = 0; i < length; ++i) FUZZ_CHECK(record.digits[i] == '0');
        return;
    }
    FUZZ_CHECK(record.digits[0] != '0');
    if (count <= 0 || count >= 17) FUZZ_CHECK(SameBits(__dec2num(&record), x));

    const Digits mine = {
        std::string(reinterpret_cast<const char*>(record.digits), static_cast<size_t>(length)),
        record.exponent};
    if (count >= 1) {
        FUZZ_CHECK(mine == Printed(x, (count > 32 ? 32 : count) - 1));
        return;
    }
    // All it has: the exact value when its expansion has at most 32
    // significant digits, else 32 rounded ones. 41 digits tell most doubles
    // apart; 767 hold every one.
    Digits exact = Stripped(Printed(x, 40));
    if (exact.digits.size() <= 32) exact = Stripped(Printed(x, 780));
    FUZZ_CHECK(exact.digits.size() <= 32 ? Stripped(mine) == exact : mine == Printed(x, 31));
}

void CheckDec2Num(const uint8_t* data, size_t size) {
    DecimalRecord record;
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, data, size < sizeof record ? size : sizeof record);
    (void)__dec2num(&record);  // unvalidated bytes: only no crash is asked

    // The same record made well formed: 1 to 32 ASCII digits.
    record.sign &= 1;
    record.length = static_cast<uint8_t>(record.length % 32 + 1);
    for (int i = 0; i < record.length; ++i)
        record.digits[i] = static_cast<unsigned char>('0' + record.digits[i] % 10);
    const double value = __dec2num(&record);
    double expected = 0;
    if (record.digits[0] != '0') {
        const std::string text = std::string(reinterpret_cast<const char*>(record.digits), record.length) +
                                 "e" + std::to_string(record.exponent);
        expected = std::strtod(text.c_str(), nullptr);
    }
    FUZZ_CHECK(SameBits(value, record.sign ? -expected : expected));
}

// The first `count` digits of the midpoint above x (exact in long double).
void CheckDec2NumNearMidpoint(double x, int count) {
    if (!std::isfinite(x) || x < 0) return;
    char printed[64];
    std::snprintf(printed, sizeof printed, "%.*Le", count - 1, char16_fuzz::MidpointAbove(x));
    DecimalRecord record;
    std::memset(&record, 0, sizeof record);
    const char* p = printed;
    for (; *p != 'e'; ++p)
        if (*p != '.') record.digits[record.length++] = static_cast<unsigned char>(*p);
    record.exponent = static_cast<int16_t>(std::atoi(p + 1) - (count - 1));
    FUZZ_CHECK(SameBits(__dec2num(&record), std::strtod(printed, nullptr)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 10) return 0;
    int16_t count;
    std::memcpy(&count, data, sizeof count);
    double x;
    std::memcpy(&x, data + 2, sizeof x);
    CheckNum2Dec(count, x);
    CheckNum2Dec(static_cast<int16_t>(static_cast<uint16_t>(count) % 34 - 1), x);  // -1 to 32
    CheckDec2Num(data + 10, size - 10);
    CheckDec2NumNearMidpoint(x, static_cast<uint16_t>(count) % 32 + 1);
    return 0;
}
