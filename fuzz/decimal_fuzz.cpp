// The decimal engine on arbitrary records and doubles. Bytes 0-1: digit
// count; 2-9: a double; the rest: a record (sign, exponent, length, digits),
// whatever its contents. Both conversions round correctly, so glibc is the
// oracle: the digits of a finite double at counts 1 to 32 are those of
// "%.*e", the double of a record of digits is strtod's, and 17 digits of
// every finite double come back to the same double.
#include <Char16/char16.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 10) return 0;
    DecimalForm form{0, 0};
    std::memcpy(&form.digit_count, data, 2);
    double x;
    std::memcpy(&x, data + 2, sizeof x);
    DecimalRecord record;
    __num2dec(&form, x, &record);
    if (record.length < 1 || record.length > 32) std::abort();
    if (std::isfinite(x) && form.digit_count >= 1 && form.digit_count <= 32) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*e", form.digit_count - 1, x);
        const char* p = text + (text[0] == '-');
        if (record.digits[0] != static_cast<unsigned char>(p[0]) ||
            (form.digit_count > 1 && std::memcmp(record.digits + 1, p + 2, form.digit_count - 1) != 0) ||
            record.exponent != std::atoi(std::strchr(p, 'e') + 1) - (form.digit_count - 1))
            std::abort();
    }

    const DecimalForm seventeen{0, 17};
    __num2dec(&seventeen, x, &record);
    const double back = __dec2num(&record);
    if (x == x && std::memcmp(&back, &x, sizeof x) != 0) std::abort();

    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, data + 10, size - 10 < sizeof record ? size - 10 : sizeof record);
    const double value = __dec2num(&record);
    bool digits = record.length >= 1 && record.length <= 32 && record.digits[0] != '0';
    for (int i = 0; digits && i < record.length; ++i)
        digits = record.digits[i] >= '0' && record.digits[i] <= '9';
    if (digits) {
        char text[64];
        std::snprintf(text, sizeof text, "%s%.*se%d", record.sign ? "-" : "", record.length,
                      reinterpret_cast<const char*>(record.digits), record.exponent);
        const double expect = std::strtod(text, nullptr);
        if (std::memcmp(&value, &expect, sizeof value) != 0) std::abort();
    }
    return 0;
}
