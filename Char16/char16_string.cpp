// Set-based searches and the tokenizers. A set is matched on the full 16-bit
// value of every unit. Sets of up to 16 units are matched a vector at a time,
// one compare per set unit (internal/scan_kernels.h); longer ones go into a
// bitmap over all 65,536 values whose 32-byte pages are cleared only when a
// set unit first lands in them, so no call pays for the whole 8 KiB. The
// bitmap lives in a function of its own, so that the short path does not
// reserve its stack.
#include <Char16/char16.h>

#include <cstring>

#include "internal/dispatch.h"
#include "internal/scan_kernels.h"

namespace char16_internal {
namespace {

const char16* SpanEndSse2(const char16* s, const char16* set, size_t length, bool member) {
    return SpanEndLoop<V128>(s, set, length, member);
}

constexpr Dispatched<SpanEndFn> kSpanEnd = {{SpanEndSse2, avx2::SpanEnd}};

// The units of `set` before its NUL, or kVectorSetMax + 1 when there are
// more than kVectorSetMax.
size_t SetLength(const char16* set) {
    size_t n = 0;
    while (n <= kVectorSetMax && set[n] != 0) ++n;
    return n;
}

class LargeSet {
public:
    explicit LargeSet(const char16* set) {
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
        const unsigned u = unit, page = u >> 8;
        return (pages_[page >> 6] >> (page & 63) & 1) != 0 && (bits_[u >> 3] >> (u & 7) & 1) != 0;
    }

    // The first unit of s (or its NUL) whose membership equals `member`.
    const char16* SpanEnd(const char16* s, bool member) const {
        while (*s != 0 && Contains(*s) != member) ++s;
        return s;
    }

private:
    uint64_t pages_[4];              // one bit per high byte: page initialised
    unsigned char bits_[65536 / 8];  // read only where the page bit is set
};

[[gnu::noinline]] const char16* LargeSpanEnd(const char16* s, const char16* set, bool member) {
    return LargeSet(set).SpanEnd(s, member);
}

const char16* SpanEnd(const char16* s, const char16* set, bool member) {
    const size_t length = SetLength(set);
    return length <= kVectorSetMax ? kSpanEnd.Get()(s, set, length, member) : LargeSpanEnd(s, set, member);
}

// `span_end(s, member)` finds where a run of members or non-members ends.
template <typename SpanEndOf>
char16* Tokenize(char16* s, char16** position, const SpanEndOf& span_end) {
    s = const_cast<char16*>(span_end(s, false));
    if (*s == 0) {
        *position = nullptr;
        return nullptr;
    }
    char16* end = const_cast<char16*>(span_end(s, true));
    if (*end == 0) {
        *position = nullptr;
    } else {
        *end = 0;
        *position = end + 1;
    }
    return s;
}

[[gnu::noinline]] char16* TokenizeLarge(char16* s, const char16* delimiters, char16** position) {
    const LargeSet set(delimiters);
    return Tokenize(s, position, [&set](const char16* p, bool member) { return set.SpanEnd(p, member); });
}

char16* Tokenize(char16* str, const char16* delimiters, char16** position) {
    char16* s = str != nullptr ? str : *position;
    if (s == nullptr) return nullptr;
    const size_t length = SetLength(delimiters);
    if (length > kVectorSetMax) return TokenizeLarge(s, delimiters, position);
    const SpanEndFn span_end = kSpanEnd.Get();
    return Tokenize(s, position,
                    [=](const char16* p, bool member) { return span_end(p, delimiters, length, member); });
}

char16* gPtr = nullptr;  // _char16_wcstok's position, as strtok keeps one

}  // namespace
}  // namespace char16_internal

using char16_internal::SpanEnd;
using char16_internal::Tokenize;

extern "C" {

char16* char16_wcspbrk(const char16* str, const char16* set) {
    const char16* p = SpanEnd(str, set, true);
    return *p != 0 ? const_cast<char16*>(p) : nullptr;
}

size_t char16_wcsspn(const char16* str, const char16* set) {
    return static_cast<size_t>(SpanEnd(str, set, false) - str);
}

size_t char16_wcscspn(const char16* str, const char16* set) {
    return static_cast<size_t>(SpanEnd(str, set, true) - str);
}

char16* char16_wcstok(char16* str, const char16* delimiters, char16** saved) {
    return Tokenize(str, delimiters, saved);
}

char16* _char16_wcstok(char16* str, const char16* delimiters) {
    return Tokenize(str, delimiters, &char16_internal::gPtr);
}

}  // extern "C"
