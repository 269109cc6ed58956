// The decimal engine against glibc. Bytes 0-1: a digit count; 2-9: a double;
// 10-: a decimal record (sign, exponent, length, digits).
// - __num2dec: 1 to 32 digits (or all the engine has, for a count of 0 or
//   less); up to 17 digits they are glibc's "%.*e"; 17 digits, and all the
//   engine has, read back to the same double.
// - __dec2num: a record of up to 17 digits is strtod's value of its text (a
//   first digit '0' is a zero), also for the digits of the midpoint between
//   the double and the next one up; any record, whatever its bytes, converts.
#include <Char16/char16.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_util.h"

namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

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
    if (count < 1 || count > 17) return;

    // "d.ddde+X": the same digits, and X less the fraction digits is the
    // exponent of the last one.
    char printed[40];
    std::snprintf(printed, sizeof printed, "%.*e", count - 1, std::fabs(x));
    std::string digits;
    const char* p = printed;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    FUZZ_CHECK(std::string(reinterpret_cast<const char*>(record.digits), static_cast<size_t>(length)) ==
               digits);
    FUZZ_CHECK(record.exponent == std::atoi(p + 1) - (count - 1));
}

void CheckDec2Num(const uint8_t* data, size_t size) {
    DecimalRecord record;
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, data, size < sizeof record ? size : sizeof record);
    (void)__dec2num(&record);  // unvalidated bytes: only no crash is asked

    // The same record made well formed: ASCII digits, at most 17 of them.
    record.sign &= 1;
    record.length = static_cast<uint8_t>(record.length % 17 + 1);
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
    // Most inputs ask for a count that glibc can check.
    CheckNum2Dec(count, x);
    CheckNum2Dec(static_cast<int16_t>(static_cast<uint16_t>(count) % 18), x);
    CheckDec2Num(data + 10, size - 10);
    CheckDec2NumNearMidpoint(x, static_cast<uint16_t>(count) % 17 + 1);
    return 0;
}
