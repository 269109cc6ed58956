// Floating-point parsing: a scanner that gathers sign, up to 20 significant
// digits and a decimal exponent from a reader, the same scan on a string's
// units, the conversion of what they gathered into a double, and the two
// doors.
//
// The scanner is the parser state machine written as straight-line code, as
// in the integer parser: white space, sign, integer digits, point, fraction
// digits and exponent follow each other in a fixed order, each a block, and
// leaving early when the width is used up is a test after every unit. The
// string door has a scan of its own on the units, with no width test per
// unit: it reads long digit runs eight units at a time, and hands a number
// longer than the width (2^31 - 1 units) to the general scan, which cuts it
// where the width says.
//
// The conversion hands the digits, as one integer and an exponent, to the
// decimal engine's entry for them (Dec2NumFast, and its inline fast exit
// NearestDouble64), which is correctly rounded; the parser keeps no power
// table of its own.
#include <Char16/char16.h>
#include <Char16/char16_ctype_inline.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "internal/char16_reader.h"
#include "internal/decimal.h"
#include "internal/digit_run.h"
#include "internal/parsers.h"

namespace {

using char16_internal::ProcSource;
using char16_internal::StringSource;

constexpr int kMaxDigits = 20;   // significant digits kept; the rest are cut, not rounded
constexpr int kWordDigits = 19;  // digits that always fit in 64 bits

// The exponent text is read into 64 bits and stops growing here: far beyond
// the largest exponent that can matter (32767) plus the widest digit shift a
// 2^31-unit width allows, so a saturated exponent is still judged right.
constexpr int64_t kExponentCap = int64_t{1} << 40;

// What the scanner gathered from the text: the significant digits (the first
// nonzero, at most kMaxDigits) as the integer of their first 19 and the 20th
// apart, and the decimal exponent of the last of them as exponent + shift.
struct Gathered {
    uint64_t head = 0;     // the first min(count, 19) digits
    int count = 0;         // digits kept
    int last = 0;          // the 20th digit, when count is 20
    int64_t exponent = 0;  // the exponent text's magnitude, saturated
    int64_t shift = 0;     // digits cut from the integer part less fraction digits kept or skipped
    bool negative = false;
    bool exponent_negative = false;
};

// Reads one number. Returns whether the text was a number (the parse ended
// in one of the complete states); consumed counts the units that belong to
// it, leading white space apart, which is counted in spaces (any number of
// them: white space does not count toward the width). The unit after the
// number is given back in every case.
//
// No test looks for the end of the input: CHAR16_EOF is neither space, sign,
// point, digit nor exponent mark, so it ends the number wherever it comes,
// in the same state as the end test would have left.
template <typename Source>
bool ScanNumber(int32_t max_width, Source& in, Gathered& g, uint32_t& consumed, uint64_t& spaces) {
    const uint32_t width = max_width > 0 ? static_cast<uint32_t>(max_width) : 0;
    consumed = 0;
    spaces = 0;
    uint32_t unit = in.Get();
    bool complete = false;
    auto next = [&] {
        ++consumed;
        unit = in.Get();
        return consumed < width;
    };
    [&] {
        if (width == 0) return;
        while (char16_isspace(unit)) {
            ++spaces;
            unit = in.Get();
        }
        if (unit == '+' || unit == '-') {
            g.negative = unit == '-';
            if (!next()) return;
        }
        if (unit == '.') {
            // A point first needs a digit after it.
            if (!next() || !char16_isdigit(unit)) return;
        } else {
            if (!char16_isdigit(unit)) return;
            complete = true;
            while (unit == '0')  // leading zeros of the integer part
                if (!next()) return;
            while (char16_isdigit(unit) && g.count < kWordDigits) {
                g.head = g.head * 10 + (unit - '0');
                ++g.count;
                if (!next()) return;
            }
            if (char16_isdigit(unit)) {
                g.last = static_cast<int>(unit - '0');
                g.count = kMaxDigits;
                if (!next()) return;
                while (char16_isdigit(unit)) {  // cut, each one a power of ten
                    ++g.shift;
                    if (!next()) return;
                }
            }
            if (unit != '.') goto exponent;
            if (!next()) return;
        }
        complete = true;
        // Fraction digits: each one kept (or skipped as a leading zero)
        // lowers the exponent of the last digit by one.
        if (g.count == 0) {
            while (unit == '0') {
                --g.shift;
                if (!next()) return;
            }
        }
        while (char16_isdigit(unit) && g.count < kWordDigits) {
            g.head = g.head * 10 + (unit - '0');
            ++g.count;
            --g.shift;
            if (!next()) return;
        }
        if (char16_isdigit(unit) && g.count == kWordDigits) {
            g.last = static_cast<int>(unit - '0');
            g.count = kMaxDigits;
            --g.shift;
            if (!next()) return;
        }
        while (char16_isdigit(unit))  // cut
            if (!next()) return;
    exponent:
        if (unit != 'e' && unit != 'E') return;
        complete = false;  // an exponent mark needs a digit
        if (!next()) return;
        if (unit == '+' || unit == '-') {
            g.exponent_negative = unit == '-';
            if (!next()) return;
        }
        if (!char16_isdigit(unit)) return;
        complete = true;
        do {
            if (g.exponent < kExponentCap) g.exponent = g.exponent * 10 + (unit - '0');
            if (!next()) return;
        } while (char16_isdigit(unit));
    }();
    in.Unget(unit);
    return complete;
}

// ---- The string door's scan -------------------------------------------------

// Adds the digits at p to the head while it has fewer than 19 and returns
// the first unit not taken. The first four are taken one at a time (most
// runs are short); in a longer run, the digits that fit are counted first
// and then read eight units at a time from memory known to hold them,
// which shortens the chain of multiplications.
inline const char16* TakeDigits(const char16* p, Gathered& g) {
    uint64_t head = g.head;
    int count = g.count;
    const int stop = count + 4 < kWordDigits ? count + 4 : kWordDigits;
    for (uint32_t d; count < stop && (d = static_cast<uint32_t>(*p - '0')) < 10; ++p, ++count)
        head = head * 10 + d;
    if (count == stop && count < kWordDigits && char16_isdigit(*p)) {
        const size_t room = static_cast<size_t>(kWordDigits - count);
        size_t n = 1;
        while (n < room && char16_isdigit(p[n])) ++n;
        // With the four just taken, a run of four more has eight digits.
        head =
            n >= 4 ? char16_internal::AppendLongRun(head, p, n) : char16_internal::AppendDigits(head, p, n);
        count += static_cast<int>(n);
        p += n;
    }
    g.head = head;
    g.count = count;
    return p;
}

// The grammar of ScanNumber on the units of a string, gathering the same
// number, with no width test per unit. Returns the units consumed with the
// white space (0 when the text is no number) in *units, or false when the
// number, without its white space, would be longer than the width: the
// caller then runs ScanNumber, which stops at the width.
inline bool ScanText(const char16* str, Gathered& g, uint64_t* units) {
    const char16* p = str;
    while (__builtin_expect(char16_isspace(*p), 0)) ++p;
    const char16* const start = p;
    if (__builtin_expect(*p == '+' || *p == '-', 0)) {
        g.negative = *p == '-';
        ++p;
    }
    const char16* const integer = p;
    while (*p == '0') ++p;  // leading zeros
    p = TakeDigits(p, g);
    if (__builtin_expect(char16_isdigit(*p), 0)) {
        // The 20th significant digit, and integer digits cut after it, each
        // raising the exponent of the last digit kept.
        g.last = *p - '0';
        g.count = kMaxDigits;
        const char16* const cut = ++p;
        while (char16_isdigit(*p)) ++p;
        g.shift += p - cut;
    }
    bool complete = p != integer;
    if (*p == '.') {
        const char16* const fraction = ++p;
        if (g.count == 0) {
            // Leading fraction zeros before any digit lower the exponent.
            while (*p == '0') ++p;
            g.shift -= p - fraction;
        }
        // Fraction digits kept lower the exponent of the last one; those
        // after the 20th are cut.
        const char16* const kept = p;
        p = TakeDigits(p, g);
        if (__builtin_expect(g.count == kWordDigits && char16_isdigit(*p), 0)) {
            g.last = *p++ - '0';
            g.count = kMaxDigits;
        }
        g.shift -= p - kept;
        while (char16_isdigit(*p)) ++p;
        complete |= p != fraction;
    }
    if (!complete) {  // a sign or a point alone, or nothing
        *units = 0;
        return true;
    }
    if ((*p | 0x20) == 'e') {
        const char16* q = p + 1;
        bool negative = false;
        if (*q == '+' || *q == '-') {
            negative = *q == '-';
            ++q;
        }
        if (char16_isdigit(*q)) {
            int64_t e = 0;
            do {
                if (e < kExponentCap) e = e * 10 + (*q - '0');
                ++q;
            } while (char16_isdigit(*q));
            g.exponent = e;
            g.exponent_negative = negative;
        } else {
            complete = false;  // an exponent mark needs a digit
        }
        p = q;
    }
    if (__builtin_expect(p - start > 0x7FFFFFFF, 0)) return false;
    *units = complete ? static_cast<uint64_t>(p - str) : 0;
    return true;
}

// ---- From the gathered number to a double ---------------------------------

// Trailing zeros of the digits kept, each of which would raise the exponent
// of the last one.
__attribute__((noinline)) int TrailingZeros(uint64_t head, int count, int last) {
    if (count == kMaxDigits && last != 0) return 0;
    int zeros = count == kMaxDigits ? 1 : 0;
    for (; head % 10 == 0; head /= 10) ++zeros;
    return zeros;
}

// The range rules on a magnitude's bits, and the sign.
inline double Finish(uint64_t bits, bool negative, int32_t* overflow) {
    constexpr uint64_t kSmallestNormal = uint64_t{1} << 52;
    if (__builtin_expect(bits - kSmallestNormal >= char16_decimal::kInfinityBits - kSmallestNormal, 0)) {
        // Zero stays zero; a subnormal is a range error that gives zero,
        // an infinity one that stays.
        if (bits != 0) *overflow = 1;
        if (bits != char16_decimal::kInfinityBits) bits = 0;
    }
    bits |= static_cast<uint64_t>(negative) << 63;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The gathered number's fields one by one: the string door's stay in
// registers.
__attribute__((noinline)) double ConvertRare(uint64_t head, int count, int last, bool negative, int64_t total,
                                             int32_t* overflow) {
    const double zero = negative ? -0.0 : 0.0;
    // No digit kept means only zeros: a zero of the text's sign, whatever
    // the exponent says (the first kept digit is never 0).
    if (count == 0) return zero;
    // The range is judged with the trailing zeros taken off; they cannot
    // move a total this far inside it out of it.
    if (total < -32768 || total > 32767 - kMaxDigits) total += TrailingZeros(head, count, last);
    if (total < -32768 || total > 32767) {
        *overflow = 1;
        return total < 0 ? zero : (negative ? -HUGE_VAL : HUGE_VAL);
    }
    const int32_t q = static_cast<int32_t>(total);
    const double r = count == kMaxDigits
                         ? char16_internal::Dec2NumFast(
                               static_cast<unsigned __int128>(head) * 10 + static_cast<unsigned>(last), q)
                         : char16_internal::Dec2NumFast(head, q);
    uint64_t bits;
    std::memcpy(&bits, &r, sizeof bits);
    return Finish(bits, negative, overflow);
}

// Inline in each caller, so that the string door keeps the gathered number
// in registers. The common number has 1 to 19 digits and an exponent within
// the table's range, where neither the range test nor trailing zeros can
// matter; the rest is ConvertRare's.
__attribute__((always_inline)) inline double Convert(const Gathered& g, int32_t* overflow) {
    const int64_t total = (g.exponent_negative ? -g.exponent : g.exponent) + g.shift;
    if (static_cast<unsigned>(g.count - 1) < kWordDigits &&
        static_cast<uint64_t>(total - char16_decimal::kPow10FractionMin) <=
            static_cast<uint64_t>(308 - char16_decimal::kPow10FractionMin))
        return Finish(char16_decimal::NearestDouble64(g.head, static_cast<int32_t>(total)), g.negative,
                      overflow);
    return ConvertRare(g.head, g.count, g.last, g.negative, total, overflow);
}

// Parses one number; `units` is what it consumed with its leading white
// space, 0 when the text was no number. A failed parse still has a value:
// that of what was gathered.
template <typename Source>
double Parse(int32_t max_width, Source& in, uint64_t* units, int32_t* overflow) {
    *overflow = 0;
    Gathered g;
    uint32_t consumed;
    uint64_t spaces;
    const bool complete = ScanNumber(max_width, in, g, consumed, spaces);
    *units = complete ? consumed + spaces : 0;
    return Convert(g, overflow);
}

// A number longer than the width: the general scan, which stops there.
__attribute__((noinline)) double WcstodByWidth(const char16* str, char16** endptr) {
    StringSource in(str);
    uint64_t units;
    int32_t overflow;
    const double value = Parse(0x7FFFFFFF, in, &units, &overflow);
    if (endptr != nullptr) *endptr = const_cast<char16*>(str) + units;
    if (overflow) errno = ERANGE;
    return value;
}

}  // namespace

namespace {

template <typename Source>
long double ParseCounted(int32_t max_width, Source& in, int32_t* chars_scanned, int32_t* overflow) {
    uint64_t units;
    const double value = Parse(max_width, in, &units, overflow);
    // The count is 32 bits; more white space than that saturates it.
    *chars_scanned = units > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(units);
    return value;
}

}  // namespace

long double char16_internal::WcsToLd(int32_t max_width, ReadProc read_proc, void* read_context,
                                     int32_t* chars_scanned, int32_t* overflow) {
    ProcSource in(read_proc, read_context);
    return ParseCounted(max_width, in, chars_scanned, overflow);
}

long double char16_internal::WcsToLd(int32_t max_width, StringSource& in, int32_t* chars_scanned,
                                     int32_t* overflow) {
    return ParseCounted(max_width, in, chars_scanned, overflow);
}

extern "C" {

CHAR16_API long double __wcstold(int32_t max_width, ReadProc read_proc, void* read_context,
                                 int32_t* chars_scanned, int32_t* overflow) {
    return char16_internal::WcsToLd(max_width, read_proc, read_context, chars_scanned, overflow);
}

CHAR16_API double char16_wcstod(const char16* str, char16** endptr) {
    Gathered g;
    uint64_t units;
    if (__builtin_expect(!ScanText(str, g, &units), 0)) return WcstodByWidth(str, endptr);
    int32_t overflow = 0;
    const double value = Convert(g, &overflow);
    // Counted in 64 bits: however much white space came first.
    if (endptr != nullptr) *endptr = const_cast<char16*>(str) + units;
    if (overflow) errno = ERANGE;
    return value;
}

}  // extern "C"
