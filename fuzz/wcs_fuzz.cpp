// The C string family on arbitrary units against the obvious scalar loops.
// Byte 0 splits the units into two strings a and b; byte 1 is a count (for
// the n-functions, and the size of the bounded copies' destination); byte 2
// picks the unit the character searches look for (0: the NUL, else a unit
// of a) and, in its top bits, a needle cut from a for char16_wcsstr. Each
// string sits at an alignment drawn from the whole input, in a block that
// ends with its NUL.
#include <Char16/char16.h>

#include <cerrno>
#include <vector>

#include "fuzz_util.h"

namespace {

using namespace char16_fuzz;

int Difference(const char16* a, const char16* b, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (a[i] != b[i] || a[i] == 0) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    return 0;
}

const char16* Find(const char16* haystack, const char16* needle) {
    const size_t m = Length(needle);
    for (const char16* p = haystack;; ++p) {
        if (Difference(p, needle, m) == 0) return p;
        if (*p == 0) return nullptr;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UseIsaFromEnvironment();
    if (size < 3) return 0;
    const size_t units = (size - 3) / 2, split = data[0] % (units + 1), count = data[1];
    const std::vector<char16> va = Units(data + 3, 2 * split),
                              vb = Units(data + 3 + 2 * split, 2 * (units - split));
    // Each string at an alignment of its own, drawn from the input.
    const size_t offset = Offset(data, size);
    const Placed<char16> pa(va.data(), offset), pb(vb.data(), (offset * 7 + 3) % 32);
    const char16 *a = pa.get(), *b = pb.get();
    const size_t la = Length(a), lb = Length(b);

    FUZZ_CHECK(char16_wcslen(a) == la);
    FUZZ_CHECK(char16_wcsnlen(a, count) == (la < count ? la : count));
    FUZZ_CHECK(char16_wcscmp(a, b) == Difference(a, b, SIZE_MAX));
    FUZZ_CHECK(char16_wcsncmp(a, b, count) == Difference(a, b, count));

    const char16 unit = la == 0 || data[2] % 8 == 0 ? 0 : a[data[2] % la];
    const char16* first = a;
    while (*first != unit && *first != 0) ++first;
    const char16* last = nullptr;
    for (const char16* p = a;; ++p) {
        if (*p == unit) last = p;
        if (*p == 0) break;
    }
    FUZZ_CHECK(char16_wcschr(a, unit) == (*first == unit ? first : nullptr));
    FUZZ_CHECK(char16_wcsrchr(a, unit) == last);

    // b as a needle, and a needle cut from a (which has a match).
    FUZZ_CHECK(char16_wcsstr(a, b) == Find(a, b));
    const size_t from = la == 0 ? 0 : data[1] % la, take = data[2] >> 3;
    std::vector<char16> cut(va.begin() + from, va.begin() + from + (take < la - from ? take : la - from));
    cut.push_back(0);
    FUZZ_CHECK(char16_wcsstr(a, cut.data()) == Find(a, cut.data()));

    // Copies into buffers of exactly the size the result needs.
    std::vector<char16> joined(la + lb + 1);
    char16_wcscpy(joined.data(), a);
    char16_wcscat(joined.data(), b);
    FUZZ_CHECK(Difference(joined.data(), a, la) == 0 && Difference(joined.data() + la, b, SIZE_MAX) == 0);
    std::vector<char16> padded(count);
    char16_wcsncpy(padded.data(), b, count);
    for (size_t i = 0; i < count; ++i) FUZZ_CHECK(padded[i] == (i < lb ? b[i] : 0));
    const size_t appended = lb < count ? lb : count;
    std::vector<char16> cat(la + appended + 1);
    char16_wcscpy(cat.data(), a);
    char16_wcsncat(cat.data(), b, count);
    FUZZ_CHECK(Difference(cat.data() + la, b, appended) == 0 && cat[la + appended] == 0);
    char16* copy = char16_wcsdup(b);
    FUZZ_CHECK(copy != nullptr && Difference(copy, b, SIZE_MAX) == 0);
    std::free(copy);

    // Bounded copies into exactly `count` units.
    if (count != 0) {
        std::vector<char16> dest(count);
        const int r = char16_wcscpy_s(dest.data(), count, b);
        FUZZ_CHECK(lb < count ? r == 0 && Difference(dest.data(), b, SIZE_MAX) == 0
                              : r == ERANGE && dest[0] == 0);
        const size_t n = lb < count - 1 ? lb : count - 1;
        const int rn = char16_wcsncpy_s(dest.data(), count, b, n);
        FUZZ_CHECK(rn == 0 && Difference(dest.data(), b, n) == 0 && dest[n] == 0);
        const size_t held = la < count ? la : count - 1;
        for (size_t i = 0; i < held; ++i) dest[i] = a[i];
        dest[held] = 0;
        const int rc = char16_wcscat_s(dest.data(), count, b);
        FUZZ_CHECK(held + lb < count ? rc == 0 && Difference(dest.data() + held, b, SIZE_MAX) == 0
                                     : rc == ERANGE && dest[0] == 0);
    }
    return 0;
}
