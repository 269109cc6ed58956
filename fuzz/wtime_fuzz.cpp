// char16_wcsftime on arbitrary formats and broken-down times: the first 28
// bytes are the seven tm fields, the next one a capacity, the rest the
// format's units. The text is NUL-terminated inside capacity + 1, and at any
// capacity it is the beginning of the text at a large one.
#include <Char16/char16.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 29) return 0;
    struct tm t = {};
    int32_t fields[7];
    std::memcpy(fields, data, sizeof fields);
    t.tm_year = fields[0];
    t.tm_mon = fields[1];
    t.tm_mday = fields[2];
    t.tm_hour = fields[3];
    t.tm_min = fields[4];
    t.tm_sec = fields[5];
    t.tm_wday = fields[6];
    const size_t capacity = data[28];
    std::vector<char16> format((size - 29) / 2 + 1);
    std::memcpy(format.data(), data + 29, (size - 29) / 2 * 2);
    format.back() = 0;

    std::vector<char16> full(4097);
    const size_t n = char16_wcsftime(full.data(), 4096, format.data(), &t);
    if (n > 4096 || full[n] != 0) abort();
    std::vector<char16> cut(capacity + 1);
    const size_t m = char16_wcsftime(cut.data(), capacity, format.data(), &t);
    if (m > capacity || cut[m] != 0) abort();
    // %c, %x and %X follow the current locale, which this target leaves alone.
    if (n < 4096 && (m != (n < capacity ? n : capacity) || std::memcmp(cut.data(), full.data(), m * 2) != 0))
        abort();
    return 0;
}
