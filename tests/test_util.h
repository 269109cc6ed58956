// Helpers shared by the tests: 16-bit strings from char16_t literals, held in
// exact-size heap buffers so that a read or write past the NUL trips ASan.
#ifndef CHAR16_TESTS_TEST_UTIL_H
#define CHAR16_TESTS_TEST_UTIL_H

#include <Char16/char16.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using u16 = std::basic_string<char16_t>;

// An exact-size, NUL-terminated copy of `text` (units after an embedded NUL
// are kept, so tests can place units past the terminator).
class Str16 {
public:
    Str16(const char16_t* text) : Str16(std::u16string(text)) {}
    explicit Str16(const std::u16string& text) : size_(text.size() + 1), data_(new char16[size_]) {
        for (size_t i = 0; i < text.size(); ++i) data_[i] = text[i];
        data_[text.size()] = 0;
    }
    explicit Str16(const std::vector<char16>& units) : size_(units.size() + 1), data_(new char16[size_]) {
        for (size_t i = 0; i < units.size(); ++i) data_[i] = units[i];
        data_[units.size()] = 0;
    }
    char16* get() const { return data_.get(); }
    operator char16*() const { return data_.get(); }
    size_t size() const { return size_; }  // units, the NUL included

private:
    size_t size_;
    std::unique_ptr<char16[]> data_;
};

// The units of a NUL-terminated 16-bit string, for comparisons.
inline std::u16string U16(const char16* s) {
    std::u16string out;
    if (s != nullptr)
        while (*s != 0) out.push_back(static_cast<char16_t>(*s++));
    return out;
}

// A double's bit pattern and back, for bit-for-bit comparisons.
inline uint64_t Bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}
inline double FromBits(uint64_t b) {
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

#endif  // CHAR16_TESTS_TEST_UTIL_H
