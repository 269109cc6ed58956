// Set-based searches and the tokenizers. A set is matched on the full 16-bit
// value of every unit. Short sets are scanned linearly; longer ones go into a
// bitmap over all 65,536 values whose 32-byte pages are cleared only when a
// set unit first lands in them, so no call pays for the whole 8 KiB.
#include <Char16/char16.h>

#include <cstring>

namespace {

class UnitSet {
public:
    explicit UnitSet(const char16* set) : set_(set) {
        size_t n = 0;
        while (set[n] != 0 && n <= kLinearMax) ++n;
        linear_ = n <= kLinearMax;
        if (linear_) {
            count_ = n;
            return;
        }
        std::memset(pages_, 0, sizeof pages_);
        for (const char16* p = set; *p != 0; ++p) {
            const unsigned u = *p, page = u >> 8;
            const uint64_t page_bit = uint64_t{1} << (page & 63);
            if ((pages_[page >> 6] & page_bit) == 0) {
                pages_[page >> 6] |= page_bit;
                std::memset(bits_ + page * 32, 0, 32);
            }
            bits_[u >> 3] |= static_cast<unsigned char>(1u << (u & 7));
        }
    }

    // The NUL is never a member: callers test it first.
    bool Contains(char16 unit) const {
        if (linear_) {
            for (size_t i = 0; i < count_; ++i)
                if (set_[i] == unit) return true;
            return false;
        }
        const unsigned u = unit, page = u >> 8;
        return (pages_[page >> 6] >> (page & 63) & 1) != 0 && (bits_[u >> 3] >> (u & 7) & 1) != 0;
    }

private:
    static constexpr size_t kLinearMax = 16;
    const char16* set_;
    size_t count_ = 0;
    bool linear_;
    uint64_t pages_[4];              // one bit per high byte: page initialised
    unsigned char bits_[65536 / 8];  // read only where the page bit is set
};

// First unit of s (or its NUL) whose membership equals `member`.
const char16* Walk(const char16* s, const UnitSet& set, bool member) {
    while (*s != 0 && set.Contains(*s) != member) ++s;
    return s;
}

char16* Tokenize(char16* str, const char16* delimiters, char16** position) {
    char16* s = str != nullptr ? str : *position;
    if (s == nullptr) return nullptr;
    const UnitSet set(delimiters);
    s = const_cast<char16*>(Walk(s, set, false));
    if (*s == 0) {
        *position = nullptr;
        return nullptr;
    }
    char16* end = const_cast<char16*>(Walk(s, set, true));
    if (*end == 0) {
        *position = nullptr;
    } else {
        *end = 0;
        *position = end + 1;
    }
    return s;
}

char16* gPtr = nullptr;  // _char16_wcstok's position, as strtok keeps one

}  // namespace

extern "C" {

char16* char16_wcspbrk(const char16* str, const char16* set) {
    const char16* p = Walk(str, UnitSet(set), true);
    return *p != 0 ? const_cast<char16*>(p) : nullptr;
}

size_t char16_wcsspn(const char16* str, const char16* set) {
    return static_cast<size_t>(Walk(str, UnitSet(set), false) - str);
}

size_t char16_wcscspn(const char16* str, const char16* set) {
    return static_cast<size_t>(Walk(str, UnitSet(set), true) - str);
}

char16* char16_wcstok(char16* str, const char16* delimiters, char16** saved) {
    return Tokenize(str, delimiters, saved);
}

char16* _char16_wcstok(char16* str, const char16* delimiters) { return Tokenize(str, delimiters, &gPtr); }

}  // extern "C"
