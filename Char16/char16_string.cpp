// Set-based searches and the tokenizers. A set is matched on the full 16-bit
// value of every unit. Sets of up to 16 units are matched a vector at a time,
// one compare per set unit (internal/scan_kernels.h); longer ones go into a
// bitmap over all 65,536 values whose 32-byte pages are cleared only when a
// set unit first lands in them, so no call pays for the whole 8 KiB. The
// bitmap lives in a function of its own, so that the short path does not
// reserve its stack.
#include <Char16/char16.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "internal/char16_string.h"
#include "internal/dispatch.h"
#include "internal/scan_kernels.h"
#include "internal/wcs_kernels.h"
#include "internal/wmem.h"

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

// ---- The C string family ---------------------------------------------------------
// C semantics over 16-bit units compared as unsigned values. The scans run on
// the widest vectors the CPU has (internal/wcs_kernels.h); the copies measure
// their source first and then move it as one block.

namespace char16_internal {
namespace {

size_t StringLengthSse2(const char16* s) { return StringLengthOf<V128>(s); }
const char16* FindInStringSse2(const char16* s, char16 unit) { return FindInStringOf<V128>(s, unit); }
const char16* FindLastInStringSse2(const char16* s, char16 unit) { return FindLastInStringOf<V128>(s, unit); }
size_t LengthWithinSse2(const char16* s, size_t max) { return LengthWithinOf<V128>(s, max); }
int CompareStringsSse2(const char16* a, const char16* b, size_t count) {
    return count == kUnbounded ? CompareStringsOf<V128, false>(a, b, count)
                               : CompareStringsOf<V128, true>(a, b, count);
}
const char16* FindPairSse2(const char16* from, const char16* last, char16 first, char16 final, size_t gap) {
    return FindPairOf<V128>(from, last, first, final, gap);
}

constexpr Dispatched<StringLengthFn> kStringLength = {{StringLengthSse2, avx2::StringLength}};
constexpr Dispatched<FindInStringFn> kFindInString = {{FindInStringSse2, avx2::FindInString}};
constexpr Dispatched<FindLastInStringFn> kFindLastInString = {{FindLastInStringSse2, avx2::FindLastInString}};
constexpr Dispatched<LengthWithinFn> kLengthWithin = {{LengthWithinSse2, avx2::LengthWithin}};
constexpr Dispatched<CompareStringsFn> kCompareStrings = {{CompareStringsSse2, avx2::CompareStrings}};
constexpr Dispatched<FindPairFn> kFindPair = {{FindPairSse2, avx2::FindPair}};

}  // namespace

size_t WcsLen(const char16* s) { return kStringLength.Get()(s); }

size_t WcsNLen(const char16* s, size_t max) { return kLengthWithin.Get()(s, max); }

char16* WcsChr(const char16* s, char16 unit) {
    return const_cast<char16*>(unit == 0 ? s + WcsLen(s) : kFindInString.Get()(s, unit));
}

char16* WcsRChr(const char16* s, char16 unit) {
    return const_cast<char16*>(unit == 0 ? s + WcsLen(s) : kFindLastInString.Get()(s, unit));
}

int WcsCmp(const char16* a, const char16* b) { return kCompareStrings.Get()(a, b, kUnbounded); }

int WcsNCmp(const char16* a, const char16* b, size_t count) {
    return count == 0 ? 0 : kCompareStrings.Get()(a, b, count);
}

}  // namespace char16_internal

namespace {

using char16_internal::WcsLen;
using char16_internal::WcsNLen;

// Two-way matching (Crochemore and Perrin): linear in the haystack whatever
// the needle, with constant extra space. The needle is split at a critical
// factorisation x = u v; v is matched left to right, then u right to left,
// and a mismatch shifts by what the factorisation proves safe.
class TwoWay {
public:
    TwoWay(const char16* needle, size_t length) : x_(needle), m_(static_cast<ptrdiff_t>(length)) {
        ptrdiff_t p, q;
        const ptrdiff_t i = MaximalSuffix(false, &p), j = MaximalSuffix(true, &q);
        ell_ = i > j ? i : j;
        period_ = i > j ? p : q;
        periodic_ = std::memcmp(x_, x_ + period_, static_cast<size_t>(ell_ + 1) * sizeof(char16)) == 0;
        if (!periodic_) period_ = std::max(ell_ + 1, m_ - ell_ - 1) + 1;
    }

    // The first match in the `n` units at y, or null.
    const char16* Find(const char16* y, size_t n) const {
        const ptrdiff_t last = static_cast<ptrdiff_t>(n) - m_;
        // In a periodic needle, the prefix a shift by the period has already
        // matched need not be compared again (`memory`).
        ptrdiff_t j = 0, memory = -1;
        while (j <= last) {
            ptrdiff_t i = std::max(ell_, memory) + 1;
            while (i < m_ && x_[i] == y[i + j]) ++i;
            if (i < m_) {
                j += i - ell_;
                memory = -1;
                continue;
            }
            i = ell_;
            while (i > memory && x_[i] == y[i + j]) --i;
            if (i <= memory) return y + j;
            j += period_;
            memory = periodic_ ? m_ - period_ - 1 : -1;
        }
        return nullptr;
    }

private:
    // The start (minus one) of the needle's maximal suffix in the unit order,
    // or in the reverse order, and that suffix's period.
    ptrdiff_t MaximalSuffix(bool reverse, ptrdiff_t* period) const {
        ptrdiff_t start = -1, j = 0, k = 1, p = 1;
        while (j + k < m_) {
            const char16 a = x_[j + k], b = x_[start + k];
            if (reverse ? a > b : a < b) {
                j += k;
                k = 1;
                p = j - start;
            } else if (a == b) {
                if (k != p) {
                    ++k;
                } else {
                    j += p;
                    k = 1;
                }
            } else {
                start = j++;
                k = p = 1;
            }
        }
        *period = p;
        return start;
    }

    const char16* x_;
    ptrdiff_t m_;
    ptrdiff_t ell_;
    ptrdiff_t period_;
    bool periodic_;
};

// Where the first `count` units of a and b first differ, or count.
size_t Mismatch(const char16* a, const char16* b, size_t count) {
    size_t i = 0;
    while (i < count && a[i] == b[i]) ++i;
    return i;
}

// The first start in [from, last] at which the needle (m >= 2 units, all of
// them readable from every such start) matches, or null with *resume set to
// where the scan stopped. Verifying a candidate costs *budget the units it
// compares and each start scanned earns it two; the scan stops early, at
// last + 1 or before, once the budget is spent (it is then negative).
const char16* QuickFind(const char16* from, const char16* last, const char16* needle, size_t m,
                        ptrdiff_t* budget, const char16** resume) {
    const char16_internal::FindPairFn find_pair = char16_internal::kFindPair.Get();
    const char16* credited = from;
    for (const char16* p = from; p <= last; ++p) {
        p = find_pair(p, last, needle[0], needle[m - 1], m - 1);
        if (p == nullptr) break;
        const size_t same = Mismatch(p + 1, needle + 1, m - 2);
        if (same == m - 2) return p;
        *budget += 2 * (p - credited) - static_cast<ptrdiff_t>(same + 1);
        credited = p;
        if (*budget < 0) {
            *resume = p + 1;
            return nullptr;
        }
    }
    *budget += 2 * (last + 1 - credited);
    *resume = last + 1;
    return nullptr;
}

// A candidate scan (the needle's first and last units, then the units
// between) that is fast on ordinary text; when verification has cost more
// than a few times the haystack scanned, the rest goes to two-way matching,
// so no needle makes the search quadratic. The haystack is measured a growing
// stretch at a time, so a match near its start costs no pass over all of it.
char16* FindString(const char16* haystack, const char16* needle) {
    if (needle[0] == 0) return const_cast<char16*>(haystack);
    if (needle[1] == 0) return char16_internal::WcsChr(haystack, needle[0]);
    const size_t m = WcsLen(needle);
    const char16* from = haystack;
    const char16* known = haystack;  // [haystack, known) holds no NUL
    bool ended = false;              // *known is the NUL
    size_t stretch = 256;
    ptrdiff_t budget = 4 * static_cast<ptrdiff_t>(m) + 256;
    for (;;) {
        if (!ended) {
            const size_t want = m + stretch;
            const size_t got = WcsNLen(known, want);
            known += got;
            ended = got < want;
            if (stretch < (size_t{1} << 20)) stretch *= 2;
        }
        if (static_cast<size_t>(known - from) >= m) {
            const char16* match = QuickFind(from, known - m, needle, m, &budget, &from);
            if (match != nullptr) return const_cast<char16*>(match);
            if (budget < 0) break;
        }
        if (ended) return nullptr;
    }
    if (!ended) known += WcsLen(known);
    return const_cast<char16*>(TwoWay(needle, m).Find(from, static_cast<size_t>(known - from)));
}

}  // namespace

namespace char16_internal {

char16* WcsStr(const char16* haystack, const char16* needle) { return FindString(haystack, needle); }

char16* WcsCpy(char16* dest, const char16* src) { return WMemCpy(dest, src, WcsLen(src) + 1); }

char16* WcsNCpy(char16* dest, const char16* src, size_t count) {
    const size_t n = WcsNLen(src, count);
    WMemCpy(dest, src, n);
    WMemSet(dest + n, 0, count - n);
    return dest;
}

char16* WcsCat(char16* dest, const char16* src) {
    WcsCpy(dest + WcsLen(dest), src);
    return dest;
}

char16* WcsNCat(char16* dest, const char16* src, size_t count) {
    char16* end = dest + WcsLen(dest);
    const size_t n = WcsNLen(src, count);
    WMemCpy(end, src, n);
    end[n] = 0;
    return dest;
}

char16* WcsDup(const char16* s) {
    const size_t units = WcsLen(s) + 1;
    char16* copy = static_cast<char16*>(std::malloc(units * sizeof(char16)));
    return copy != nullptr ? WMemCpy(copy, s, units) : nullptr;
}

}  // namespace char16_internal

// ---- Bounded copies (C11 Annex K) ------------------------------------------------
// A violated constraint writes nothing but an empty string, and only where
// dest and dest_size are usable: EINVAL for a null pointer, a size of 0 or
// above kRsizeMax, copying between overlapping objects, and a destination
// that holds no string within dest_size (wcscat_s); ERANGE when the text does
// not fit. No source unit past what the decision needs is read.

namespace {

constexpr size_t kRsizeMax = SIZE_MAX >> 1;

bool Overlap(const char16* a, size_t a_units, const char16* b, size_t b_units) {
    const uintptr_t a0 = reinterpret_cast<uintptr_t>(a), b0 = reinterpret_cast<uintptr_t>(b);
    return a0 < b0 + b_units * sizeof(char16) && b0 < a0 + a_units * sizeof(char16);
}

bool UsableDestination(const char16* dest, size_t dest_size) {
    return dest != nullptr && dest_size != 0 && dest_size <= kRsizeMax;
}

int Refuse(char16* dest, int error) {
    dest[0] = 0;
    return error;
}

// `n` units of src (n < dest_size - at) and a NUL stored at dest + at.
int CopyChecked(char16* dest, size_t at, const char16* src, size_t n, size_t src_read) {
    if (Overlap(dest + at, n + 1, src, src_read)) return Refuse(dest, EINVAL);
    char16_internal::WMemCpy(dest + at, src, n);
    dest[at + n] = 0;
    return 0;
}

}  // namespace

namespace char16_internal {

int WcsCpyS(char16* dest, size_t dest_size, const char16* src) {
    if (!UsableDestination(dest, dest_size)) return EINVAL;
    if (src == nullptr) return Refuse(dest, EINVAL);
    const size_t n = WcsNLen(src, dest_size);
    if (n == dest_size) return Refuse(dest, ERANGE);
    return CopyChecked(dest, 0, src, n, n + 1);
}

int WcsNCpyS(char16* dest, size_t dest_size, const char16* src, size_t count) {
    if (!UsableDestination(dest, dest_size)) return EINVAL;
    if (src == nullptr || count > kRsizeMax) return Refuse(dest, EINVAL);
    const size_t n = WcsNLen(src, std::min(count, dest_size));
    if (n == dest_size) return Refuse(dest, ERANGE);
    return CopyChecked(dest, 0, src, n, n < count ? n + 1 : n);
}

int WcsCatS(char16* dest, size_t dest_size, const char16* src) {
    if (!UsableDestination(dest, dest_size)) return EINVAL;
    if (src == nullptr) return Refuse(dest, EINVAL);
    const size_t at = WcsNLen(dest, dest_size);
    if (at == dest_size) return Refuse(dest, EINVAL);
    const size_t room = dest_size - at;  // for the text and its NUL
    const size_t n = WcsNLen(src, room);
    if (n == room) return Refuse(dest, ERANGE);
    return CopyChecked(dest, at, src, n, n + 1);
}

}  // namespace char16_internal

extern "C" {

CHAR16_API size_t char16_wcslen(const char16* s) { return char16_internal::WcsLen(s); }
CHAR16_API size_t char16_wcsnlen(const char16* s, size_t max) { return char16_internal::WcsNLen(s, max); }
CHAR16_API char16* char16_wcscpy(char16* dest, const char16* src) {
    return char16_internal::WcsCpy(dest, src);
}
CHAR16_API char16* char16_wcsncpy(char16* dest, const char16* src, size_t count) {
    return char16_internal::WcsNCpy(dest, src, count);
}
CHAR16_API char16* char16_wcscat(char16* dest, const char16* src) {
    return char16_internal::WcsCat(dest, src);
}
CHAR16_API char16* char16_wcsncat(char16* dest, const char16* src, size_t count) {
    return char16_internal::WcsNCat(dest, src, count);
}
CHAR16_API int char16_wcscmp(const char16* a, const char16* b) { return char16_internal::WcsCmp(a, b); }
CHAR16_API int char16_wcsncmp(const char16* a, const char16* b, size_t count) {
    return char16_internal::WcsNCmp(a, b, count);
}
CHAR16_API char16* char16_wcschr(const char16* s, char16 unit) { return char16_internal::WcsChr(s, unit); }
CHAR16_API char16* char16_wcsrchr(const char16* s, char16 unit) { return char16_internal::WcsRChr(s, unit); }
CHAR16_API char16* char16_wcsstr(const char16* haystack, const char16* needle) {
    return char16_internal::WcsStr(haystack, needle);
}
CHAR16_API char16* char16_wcsdup(const char16* s) { return char16_internal::WcsDup(s); }
CHAR16_API int char16_wcscpy_s(char16* dest, size_t dest_size, const char16* src) {
    return char16_internal::WcsCpyS(dest, dest_size, src);
}
CHAR16_API int char16_wcsncpy_s(char16* dest, size_t dest_size, const char16* src, size_t count) {
    return char16_internal::WcsNCpyS(dest, dest_size, src, count);
}
CHAR16_API int char16_wcscat_s(char16* dest, size_t dest_size, const char16* src) {
    return char16_internal::WcsCatS(dest, dest_size, src);
}

}  // extern "C"
