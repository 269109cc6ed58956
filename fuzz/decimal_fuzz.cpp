// The decimal engine on arbitrary records and doubles. Bytes 0-1: digit
// count; 2-9: a double; the rest: a record (sign, exponent, length, digits),
// whatever its contents. Checks that 17 digits of every finite double come
// back to the same double.
#include <Char16/char16.h>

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

    const DecimalForm seventeen{0, 17};
    __num2dec(&seventeen, x, &record);
    const double back = __dec2num(&record);
    if (x == x && std::memcmp(&back, &x, sizeof x) != 0) std::abort();

    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, data + 10, size - 10 < sizeof record ? size - 10 : sizeof record);
    (void)__dec2num(&record);
    return 0;
}
