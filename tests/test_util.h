// Helpers shared by the tests: 16-bit strings from char16_t literals, held in
// exact-size heap buffers so that a read or write past the NUL trips ASan.
#ifndef CHAR16_TESTS_TEST_UTIL_H
#define CHAR16_TESTS_TEST_UTIL_H

#include <Char16/char16.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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

// One accessible page between two inaccessible ones: text placed at its end
// or at its start faults on any read past the end or before the start, in
// every build and not only under ASan, and whatever the alignment of a block
// read.
class GuardedPage {
public:
    GuardedPage() : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
        void* map = mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) std::abort();
        base_ = static_cast<char*>(map);
        if (mprotect(base_, page_, PROT_NONE) != 0 || mprotect(base_ + 2 * page_, page_, PROT_NONE) != 0)
            std::abort();
    }
    ~GuardedPage() { munmap(base_, 3 * page_); }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;

    size_t units() const { return page_ / sizeof(char16); }
    char16* first() const { return reinterpret_cast<char16*>(base_ + page_); }
    // `count` units that end where the page does.
    char16* last(size_t count) const { return first() + units() - count; }
    // Room for `count` elements of T that ends where the page does.
    template <typename T>
    T* AtEnd(size_t count) const {
        return reinterpret_cast<T*>(first() + units()) - count;
    }

    // A NUL-terminated copy of `text` at the page's end (the NUL its last
    // unit) or at its start.
    char16* Place(const std::u16string& text, bool at_end) const {
        char16* units = at_end ? last(text.size() + 1) : first();
        std::copy(text.begin(), text.end(), units);
        units[text.size()] = 0;
        return units;
    }

private:
    size_t page_;
    char* base_;
};

#endif  // CHAR16_TESTS_TEST_UTIL_H
