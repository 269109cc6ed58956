// The number parsers on arbitrary units. First byte: base (0 to 37) and a
// width; the rest are 16-bit units. Checks that the string doors and the
// reader-level parsers over __wStringRead agree, and that a width-limited
// parse asks its reader for at most width + 1 units (white space apart for
// the floating-point parser) and gives back exactly the unit it read last.
#include <Char16/char16.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Reader {
    const char16* next;
    int gets = 0, ungets = 0;
    uint32_t last = 0;
    bool at_end = false;

    static uint32_t Proc(void* context, uint32_t unit, int32_t action) {
        Reader* r = static_cast<Reader*>(context);
        if (action == ReadGet) {
            ++r->gets;
            r->at_end = *r->next == 0;
            r->last = r->at_end ? CHAR16_EOF : *r->next++;
            return r->last;
        }
        if (action != ReadUnget || unit != r->last || ++r->ungets > 1) std::abort();
        if (r->at_end)
            r->at_end = false;
        else
            --r->next;
        return unit;
    }
};

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int32_t base = data[0] % 38, width = data[0] / 38;  // width 0 to 6
    std::vector<char16> text((size - 1) / 2 + 1, 0);
    for (size_t i = 0; i + 1 < text.size(); ++i) std::memcpy(&text[i], data + 1 + 2 * i, 2);
    const char16* s = text.data();

    char16* end;
    int32_t scanned, negative, overflow;
    StringReadContext c{s, 0};
    const uint32_t magnitude = __wcstoul(base, 0x7FFFFFFF, __wStringRead, &c, &scanned, &negative, &overflow);
    const int32_t l = char16_wcstol(s, &end, base);
    Check(end == s + scanned);
    if (!overflow && magnitude <= (negative ? 0x80000000u : 0x7FFFFFFFu))
        Check(l == static_cast<int32_t>(negative ? 0u - magnitude : magnitude));
    const uint32_t u = char16_wcstoul(s, &end, base);
    Check(end == s + scanned && (overflow ? u == 0xFFFFFFFFu : u == (negative ? 0u - magnitude : magnitude)));
    c = {s, 0};
    __wcstoull(base, 0x7FFFFFFF, __wStringRead, &c, &scanned, &negative, &overflow);

    c = {s, 0};
    const long double viaReader = __wcstold(0x7FFFFFFF, __wStringRead, &c, &scanned, &overflow);
    const double d = char16_wcstod(s, &end);
    const double r = static_cast<double>(viaReader);
    Check(end == s + scanned && std::memcmp(&d, &r, sizeof d) == 0);

    Reader a{s};
    __wcstoul(base, width, Reader::Proc, &a, &scanned, &negative, &overflow);
    if (width < 1 || base == 1 || base > 36)
        Check(a.gets == 0 && a.ungets == 0 && scanned == 0);
    else
        Check(a.gets <= width + 1 && a.ungets == 1 && scanned <= width);
    size_t spaces = 0;
    while (s[spaces] == ' ' || (s[spaces] >= 9 && s[spaces] <= 13)) ++spaces;
    Reader b{s};
    __wcstold(width, Reader::Proc, &b, &scanned, &overflow);
    Check(b.gets <= static_cast<int>(width == 0 ? 0 : spaces) + width + 1 && b.ungets == 1);
    return 0;
}
