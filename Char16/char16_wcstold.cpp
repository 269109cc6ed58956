// Floating-point parsing: a scanner that gathers sign, up to 20 significant
// digits and a decimal exponent from a reader, the conversion of what it
// gathered into a double, and the two doors.
//
// The scanner is the parser state machine written as straight-line code, as
// in the integer parser: white space, sign, integer digits, point, fraction
// digits and exponent follow each other in a fixed order, each a block, and
// leaving early when the width is used up is a test after every unit.
//
// The conversion hands the digits to the decimal engine (__dec2num), with one
// shortcut in front of it. For up to 19 digits the value m x 10^q is
// multiplied out with a 128-bit approximation of 10^q; when that product is
// clearly away from every midpoint between two doubles, the nearest double is
// known and is what the engine's correction would settle on, since the
// engine's 32-digit comparisons only go astray within about 10^-30 of a
// midpoint while the shortcut stays 2^-73 away. Anything closer, and every
// result outside the normal range, takes the engine's path.
#include <Char16/char16.h>
#include <Char16/char16_ctype_inline.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "internal/char16_reader.h"
#include "internal/decimal.h"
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

// ---- The shortcut: m x 10^q with a 128-bit power of ten ------------------

// 10^q ~= (hi * 2^64 + lo) * 2^exp with hi's top bit set, truncated, for
// kMinPow <= q <= kMaxPow: every q for which some m of 1 to 19 digits gives
// a normal double. Made at compile time by repeated multiplication and
// division by ten of a 256-bit number, each step truncated (the errors stay
// below 2^-240 relative, far under the final cut to 128 bits).
constexpr int kMinPow = -327, kMaxPow = 308;

struct Pow10 {
    uint64_t hi, lo;
    int32_t exp;
};

struct Pow10Table {
    Pow10 entry[kMaxPow - kMinPow + 1];

    // A 256-bit value b[3]:b[2]:b[1]:b[0] times 2^e, kept with b[3]'s top bit set.
    struct Wide {
        uint64_t b[4];
        int32_t e;
    };
    static constexpr void Normalize(Wide& w) {
        while ((w.b[3] >> 63) == 0) {
            for (int i = 3; i > 0; --i) w.b[i] = (w.b[i] << 1) | (w.b[i - 1] >> 63);
            w.b[0] <<= 1;
            --w.e;
        }
    }
    static constexpr void TimesTen(Wide& w) {
        unsigned __int128 carry = 0;
        uint64_t r[5] = {};
        for (int i = 0; i < 4; ++i) {
            const unsigned __int128 p = static_cast<unsigned __int128>(w.b[i]) * 10 + carry;
            r[i] = static_cast<uint64_t>(p);
            carry = p >> 64;
        }
        r[4] = static_cast<uint64_t>(carry);  // 1 to 9: shift it back in
        while (r[4] != 0) {
            for (int i = 0; i < 4; ++i) r[i] = (r[i] >> 1) | (r[i + 1] << 63);
            r[4] >>= 1;
            ++w.e;
        }
        for (int i = 0; i < 4; ++i) w.b[i] = r[i];
    }
    static constexpr void OverTen(Wide& w) {
        unsigned __int128 rest = 0;
        for (int i = 3; i >= 0; --i) {
            const unsigned __int128 cur = (rest << 64) | w.b[i];
            w.b[i] = static_cast<uint64_t>(cur / 10);
            rest = cur % 10;
        }
        Normalize(w);
    }
    static constexpr Pow10 Cut(const Wide& w) { return {w.b[3], w.b[2], w.e + 128}; }

    constexpr Pow10Table() : entry() {
        Wide up = {{0, 0, 0, uint64_t{1} << 63}, -255};
        Wide down = up;
        entry[-kMinPow] = Cut(up);
        for (int q = 1; q <= kMaxPow; ++q) {
            TimesTen(up);
            entry[q - kMinPow] = Cut(up);
        }
        for (int q = -1; q >= kMinPow; --q) {
            OverTen(down);
            entry[q - kMinPow] = Cut(down);
        }
    }
};

constexpr Pow10Table kPow10;

// The nearest double to m x 10^q when it is normal and the product is far
// enough from a midpoint to be certain; false sends the number to the engine.
bool Shortcut(uint64_t m, int64_t q, double& result) {
    if (q < kMinPow || q > kMaxPow) return false;
    const Pow10& p = kPow10.entry[q - kMinPow];
    const int lz = __builtin_clzll(m);
    const uint64_t mn = m << lz;
    const unsigned __int128 low = static_cast<unsigned __int128>(mn) * p.lo;
    const unsigned __int128 high = static_cast<unsigned __int128>(mn) * p.hi;
    // The top 128 bits of the 192-bit product, with the top bit set.
    unsigned __int128 h = high + static_cast<uint64_t>(low >> 64);
    int shift = 0;
    if ((h >> 127) == 0) {
        h = (h << 1) | (static_cast<uint64_t>(low) >> 63);
        shift = 1;
    }
    // h approximates the exact value to a few units; its top 53 bits are the
    // candidate significand, the 75 below decide the rounding. Ambiguous when
    // they lie within 2^54 units (2^-20 of a unit in the last place) of the
    // midpoint pattern 1000...0.
    constexpr unsigned __int128 kHalf = static_cast<unsigned __int128>(1) << 74;
    constexpr unsigned __int128 kMargin = static_cast<unsigned __int128>(1) << 54;
    const unsigned __int128 below = h & ((kHalf << 1) - 1);
    if (below > kHalf - kMargin && below < kHalf + kMargin) return false;
    uint64_t significand = static_cast<uint64_t>(h >> 75) + (below > kHalf ? 1 : 0);
    int64_t exp2 = 139 - shift + p.exp - lz;  // value = significand x 2^exp2
    if (significand == uint64_t{1} << 53) {
        significand >>= 1;
        ++exp2;
    }
    // The lowest and highest binades go to the engine, which owns the
    // subnormal and overflow rules.
    const int64_t biased = exp2 + 52 + 1023;
    if (biased < 2 || biased > 2045) return false;
    const uint64_t bits = (static_cast<uint64_t>(biased) << 52) | (significand & ((uint64_t{1} << 52) - 1));
    std::memcpy(&result, &bits, sizeof result);
    return true;
}

// ---- From the gathered number to a double ---------------------------------

double Convert(const Gathered& g, int32_t* overflow) {
    const double zero = g.negative ? -0.0 : 0.0;
    // No digit kept means only zeros: a zero of the text's sign, whatever
    // the exponent says (the first kept digit is never 0).
    if (g.count == 0) return zero;
    // Trailing zeros come off first, each raising the exponent of the last
    // digit: they count in the range test.
    const int64_t exponent = g.exponent_negative ? -g.exponent : g.exponent;
    int64_t total = exponent + g.shift;  // decimal exponent of the last digit kept
    int digits = g.count;
    uint64_t head = g.head;
    bool has_last = digits == kMaxDigits;
    if (has_last && g.last == 0) {
        has_last = false;
        --digits;
        ++total;
    }
    if (!has_last) {
        while (head % 10 == 0) {
            head /= 10;
            --digits;
            ++total;
        }
    }
    // Judged before anything narrows it: a shift of many thousand digits may
    // cancel the exponent.
    if (total < -32768 || total > 32767) {
        *overflow = 1;
        return total < 0 ? zero : (g.negative ? -HUGE_VAL : HUGE_VAL);
    }
    double r;
    if (!has_last && Shortcut(head, total, r)) return g.negative ? -r : r;

    DecimalRecord record;
    record.sign = 0;
    record.exponent = static_cast<int16_t>(total);
    record.length = static_cast<uint8_t>(digits);
    const int head_digits = has_last ? kWordDigits : digits;
    for (int i = head_digits - 1; i >= 0; --i, head /= 10)
        record.digits[i] = static_cast<unsigned char>('0' + head % 10);
    if (has_last) record.digits[kWordDigits] = static_cast<unsigned char>('0' + g.last);
    // The engine leaves errno alone by contract; the save makes that a
    // property of this door too, whatever libm does underneath.
    const int saved_errno = errno;
    r = char16_internal::Dec2Num(&record);
    errno = saved_errno;
    if (r != 0 && r < DBL_MIN) {  // subnormal results are range errors
        *overflow = 1;
        return zero;
    }
    if (r > DBL_MAX) {
        *overflow = 1;
        return g.negative ? -HUGE_VAL : HUGE_VAL;
    }
    return g.negative ? -r : r;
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

}  // namespace

long double char16_internal::WcsToLd(int32_t max_width, ReadProc read_proc, void* read_context,
                                     int32_t* chars_scanned, int32_t* overflow) {
    ProcSource in(read_proc, read_context);
    uint64_t units;
    const double value = Parse(max_width, in, &units, overflow);
    // The count is 32 bits; more white space than that saturates it.
    *chars_scanned = units > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(units);
    return value;
}

extern "C" {

CHAR16_API long double __wcstold(int32_t max_width, ReadProc read_proc, void* read_context,
                                 int32_t* chars_scanned, int32_t* overflow) {
    return char16_internal::WcsToLd(max_width, read_proc, read_context, chars_scanned, overflow);
}

CHAR16_API double char16_wcstod(const char16* str, char16** endptr) {
    StringSource in(str);
    uint64_t units;
    int32_t overflow;
    const double value = Parse(0x7FFFFFFF, in, &units, &overflow);
    // The source rests on the unit after the number: the end, however much
    // white space came before it.
    if (endptr != nullptr) *endptr = const_cast<char16*>(units != 0 ? in.next() : str);
    if (overflow) errno = ERANGE;
    return value;
}

}  // extern "C"
