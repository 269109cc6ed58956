// The integer parsers on arbitrary units, and the reader protocol of every
// parser. Byte 0: base (0 to 37) and a width (0 to 6); the rest are units.
// - The magnitude parsers agree with glibc's strtoull on the ASCII text (the
//   one documented difference: "0x" without a hexadecimal digit is no number).
// - The string doors agree with the reader-level parsers, set errno as they
//   document, and read back what they parsed once it is printed.
// - A width-limited parse reads at most width + 1 units (white space apart for
//   the floating-point parser), gives back exactly the unit it read last, and
//   ends as an unlimited parse of the text cut at the width does.
#include <Char16/char16.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"

namespace {

using namespace char16_fuzz;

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
        FUZZ_CHECK(action == ReadUnget && unit == r->last && ++r->ungets == 1);
        if (r->at_end)
            r->at_end = false;
        else
            --r->next;
        return unit;
    }
};

bool IsSpace(char16 u) { return u == ' ' || (u >= 9 && u <= 13); }

// The text up to its first unit above ASCII, which ends a number as the NUL
// does.
std::string Narrow(const char16* s) {
    std::string out;
    for (; *s != 0 && *s < 0x80; ++s) out += static_cast<char>(*s);
    return out;
}

struct Magnitude {
    uint64_t value;
    int32_t scanned, negative, overflow;
};

template <typename Parse>
Magnitude ParseString(Parse parse, int32_t base, int32_t width, const char16* s) {
    Magnitude m;
    StringReadContext c{s, 0};
    m.value = parse(base, width, __wStringRead, &c, &m.scanned, &m.negative, &m.overflow);
    return m;
}

bool Same(const Magnitude& a, const Magnitude& b) {
    return a.value == b.value && a.scanned == b.scanned && a.negative == b.negative &&
           a.overflow == b.overflow;
}

void CheckAgainstGlibc(const char16* s, int32_t base, const Magnitude& m64, const Magnitude& m32) {
    const std::string narrow = Narrow(s);
    const char* text = narrow.c_str();
    size_t p = 0;
    while (IsSpace(static_cast<char16>(text[p]))) ++p;
    const bool minus = text[p] == '-';
    if (text[p] == '-' || text[p] == '+') ++p;
    const bool bare_prefix = (base == 0 || base == 16) && text[p] == '0' && (text[p + 1] | 0x20) == 'x' &&
                             !std::isxdigit(static_cast<unsigned char>(text[p + 2]));
    errno = 0;
    char* end;
    const unsigned long long v = std::strtoull(text, &end, base);
    const bool range = errno == ERANGE;
    const int32_t consumed = bare_prefix ? 0 : static_cast<int32_t>(end - text);
    FUZZ_CHECK(m64.scanned == consumed && m32.scanned == consumed);
    // Both magnitudes are the same number modulo their width.
    FUZZ_CHECK(static_cast<uint32_t>(m64.value) == m32.value);
    if (consumed == 0) {
        FUZZ_CHECK(m64.value == 0 && m32.value == 0);
        return;
    }
    FUZZ_CHECK(m64.negative == minus && m32.negative == minus);
    const unsigned long long magnitude = minus ? 0 - v : v;
    FUZZ_CHECK(m64.overflow == range && m32.overflow == (range || magnitude > 0xFFFFFFFFu));
    if (!range) FUZZ_CHECK(m64.value == magnitude);
}

// The doors against the 32-bit magnitude, then back from printed text.
void CheckDoors(const char16* s, int32_t base, const Magnitude& m) {
    const uint32_t signed_magnitude =
        m.negative ? 0u - static_cast<uint32_t>(m.value) : static_cast<uint32_t>(m.value);
    char16* end;
    errno = 0;
    const int32_t l = char16_wcstol(s, &end, base);
    FUZZ_CHECK(end == s + m.scanned);
    const bool l_range = m.overflow || m.value > (m.negative ? 0x80000000u : 0x7FFFFFFFu);
    FUZZ_CHECK(errno == (l_range ? ERANGE : 0));
    FUZZ_CHECK(l_range ? l == (m.negative ? INT32_MIN : INT32_MAX)
                       : l == static_cast<int32_t>(signed_magnitude));
    if (base == 10) FUZZ_CHECK(char16_wtol(s) == l);

    errno = 0;
    const uint32_t u = char16_wcstoul(s, &end, base);
    FUZZ_CHECK(end == s + m.scanned && errno == (m.overflow ? ERANGE : 0));
    FUZZ_CHECK(u == (m.overflow ? 0xFFFFFFFFu : signed_magnitude));
    if (m.scanned == 0) return;

    // Printed and read again: the same value, all of the text consumed.
    char printed[40];
    const int32_t print_base = base == 8 || base == 16 ? base : 10;
    std::snprintf(printed, sizeof printed, print_base == 8 ? "%o" : print_base == 16 ? "%x" : "%u", u);
    std::vector<char16> wide(std::strlen(printed) + 1);
    for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<unsigned char>(printed[i]);
    errno = 0;
    FUZZ_CHECK(char16_wcstoul(wide.data(), &end, print_base) == u && end == wide.data() + wide.size() - 1);
    std::snprintf(printed, sizeof printed, "%d", l);
    wide.assign(std::strlen(printed) + 1, 0);
    for (size_t i = 0; i + 1 < wide.size(); ++i) wide[i] = static_cast<unsigned char>(printed[i]);
    FUZZ_CHECK(char16_wcstol(wide.data(), &end, 10) == l && end == wide.data() + wide.size() - 1);
    FUZZ_CHECK(errno == 0);
}

// A copy of s cut after `count` units.
std::vector<char16> Cut(const char16* s, size_t count) {
    std::vector<char16> cut(count + 1, 0);
    for (size_t i = 0; i < count && s[i] != 0; ++i) cut[i] = s[i];
    return cut;
}

void CheckWidths(const char16* s, int32_t base, int32_t width) {
    Reader a{s};
    Magnitude limited;
    limited.value =
        __wcstoul(base, width, Reader::Proc, &a, &limited.scanned, &limited.negative, &limited.overflow);
    if (width < 1 || base == 1 || base > 36) {
        FUZZ_CHECK(a.gets == 0 && a.ungets == 0 && limited.scanned == 0 && limited.value == 0);
    } else {
        FUZZ_CHECK(a.gets <= width + 1 && a.ungets == 1 && limited.scanned <= width);
        const std::vector<char16> cut = Cut(s, static_cast<size_t>(width));
        FUZZ_CHECK(Same(limited, ParseString(__wcstoul, base, 0x7FFFFFFF, cut.data())));
    }

    // The floating-point parser's width leaves leading white space out.
    size_t spaces = 0;
    while (IsSpace(s[spaces])) ++spaces;
    Reader b{s};
    int32_t scanned, overflow;
    const long double value = __wcstold(width, Reader::Proc, &b, &scanned, &overflow);
    FUZZ_CHECK(b.gets <= static_cast<int>(width == 0 ? 0 : spaces) + width + 1 && b.ungets == 1);
    if (width > 0) {
        const std::vector<char16> cut = Cut(s, spaces + static_cast<size_t>(width));
        StringReadContext c{cut.data(), 0};
        int32_t cut_scanned, cut_overflow;
        const long double cut_value = __wcstold(0x7FFFFFFF, __wStringRead, &c, &cut_scanned, &cut_overflow);
        FUZZ_CHECK(scanned == cut_scanned && overflow == cut_overflow);
        FUZZ_CHECK(std::memcmp(&value, &cut_value, 10) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int32_t base = data[0] % 38, width = data[0] / 38;  // width 0 to 6
    const std::vector<char16> text = Units(data + 1, size - 1);
    const char16* s = text.data();

    const Magnitude m32 = ParseString(__wcstoul, base, 0x7FFFFFFF, s);
    const Magnitude m64 = ParseString(__wcstoull, base, 0x7FFFFFFF, s);
    if (base != 1 && base <= 36) CheckAgainstGlibc(s, base, m64, m32);
    CheckDoors(s, base, m32);

    // The floating-point door and its reader-level parser.
    char16* end;
    StringReadContext c{s, 0};
    int32_t scanned, overflow;
    const long double via_reader = __wcstold(0x7FFFFFFF, __wStringRead, &c, &scanned, &overflow);
    errno = 0;
    const double d = char16_wcstod(s, &end);
    const double r = static_cast<double>(via_reader);
    FUZZ_CHECK(end == s + scanned && std::memcmp(&d, &r, sizeof d) == 0 && via_reader == r);
    FUZZ_CHECK(errno == (overflow ? ERANGE : 0));

    CheckWidths(s, base, width);
    return 0;
}
