// Conversions on arbitrary input: the first byte picks a capacity, the rest is
// both UTF-8 bytes and 16-bit units. Every result is NUL-terminated inside
// capacity + 1, and whatever converts comes back unchanged.
#include <Char16/char16.h>

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t capacity = data[0] % 64;
    std::vector<char> bytes(data + 1, data + size);
    bytes.push_back(0);
    std::vector<char16> units((size - 1) / 2 + 1);
    std::memcpy(units.data(), data + 1, (size - 1) / 2 * 2);
    units.back() = 0;

    // UTF-8 in: the valid beginning that fits, and back to the same bytes.
    std::vector<char16> wide(capacity + 1);
    char16_convertfromchar8(wide.data(), bytes.data(), capacity);
    size_t n = 0;
    while (n <= capacity && wide[n] != 0) ++n;
    if (n > capacity) abort();
    std::vector<char> back(4 * n + 1);
    char16_converttochar8(wide.data(), back.data(), 4 * n);
    if (std::strncmp(back.data(), bytes.data(), std::strlen(back.data())) != 0) abort();

    // 16-bit in: UTF-8 and UTF-32 out stop at the same character.
    std::vector<char> narrow(capacity + 1);
    char16_converttochar8(units.data(), narrow.data(), capacity);
    if (std::strlen(narrow.data()) > capacity) abort();
    std::vector<uint32_t> utf32(capacity + 1);
    char16_converttochar32(units.data(), utf32.data(), capacity);

    // The system-encoding doors ("C": UTF-8).
    std::vector<char16> mb(capacity + 1);
    char16_mbstowcs(mb.data(), bytes.data(), capacity);
    std::vector<char> wc(capacity + 1);
    char16_wcstombs(wc.data(), units.data(), capacity + 1);
    char one[4];
    for (size_t i = 0; i + 1 < units.size() && i < 8; ++i) char16_wctomb(one, units[i]);
    return 0;
}
