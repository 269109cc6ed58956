// Formatted output: the directive parser, the output engine with its integer,
// character, string, pointer and count conversions, the floating-point
// conversions on the decimal engine's digit strings, the string sink and the
// front ends.
//
// The engine formats in one pass, parsing each directive where it stands.
// Argument indexes ("^k") need the directive list that a first pass over the
// whole format makes (the types of the arguments to skip, and the smallest
// index); it is made only when an indexed directive is met, keeps the
// argument kinds of the first 32 directives on the stack and parses the
// format again for any beyond, so the engine never allocates.
//
// The string sink is the only sink the library passes, so the engine runs it
// inline (a template over the sink); any other WriteProc gets the callback
// protocol, with padding handed over in blocks rather than unit by unit.
#include <Char16/char16.h>
#include <Char16/char16_ctype_inline.h>

#include <cassert>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "internal/char16_string.h"
#include "internal/conversion.h"
#include "internal/decimal.h"
#include "internal/digit_pairs.h"
#include "internal/format.h"
#include "internal/literal.h"
#include "internal/wmem.h"

namespace {

using char16_internal::BoundedLength;
using char16_internal::FindUnitOrEnd;
using char16_internal::Literal;
using char16_internal::UnitLength;

// ---- Directives ------------------------------------------------------------

enum : uint8_t { JustifyLeft = 0, JustifyRight = 1, JustifyZeroFill = 2 };
enum : uint8_t { SignMinusOnly = 0, SignPlus = 1, SignSpace = 2 };
enum : uint8_t {
    LengthNone = 0,
    LengthChar = 1,        // hh
    LengthShort = 2,       // h
    LengthLong = 3,        // l
    LengthLongLong = 4,    // ll
    LengthLongDouble = 5,  // L
    LengthWide = 6,        // l with c or s
};
constexpr char16 ConversionInvalid = 0xFFFF;

// Field widths, integer texts with their precision and floating-point
// precisions stop at 509 units: the integer conversion buffer is 512 (text,
// sign, "0x" prefix and NUL).
constexpr int32_t kLimit = 509;
constexpr size_t kIntegerBuffer = 512;

struct FormatSpec {
    uint8_t justification;
    uint8_t sign_option;
    uint8_t precision_specified;
    uint8_t alternate_form;
    uint8_t length_modifier;
    char16 conversion;
    int32_t field_width;
    int32_t precision;
    int32_t argument_index;
    // This host's addition: "p" arrives as "x" but takes a 64-bit pointer.
    uint8_t pointer;
};

// va_list is an array type on this host; wrapped, its address can be handed on.
struct Arguments {
    va_list list;
};

// The arguments of one call: the cursor the engine reads, and a second list
// at the first argument for argument indexes. A variadic front end starts
// both with va_start, which stores each field on its own: a copy made with
// va_copy would read them back at once as one wide load.
struct CallArguments {
    Arguments cursor;
    Arguments start;
};
#define CHAR16_START_ARGUMENTS(arguments, last) \
    va_start((arguments).cursor.list, last);    \
    va_start((arguments).start.list, last)

void CopyArguments(CallArguments* arguments, va_list args) {
    va_copy(arguments->cursor.list, args);
    va_copy(arguments->start.list, args);
}
void EndArguments(CallArguments* arguments) {
    va_end(arguments->cursor.list);
    va_end(arguments->start.list);
}

// One decimal digit more, saturating at INT32_MAX: a width, precision or index
// of any length stays beyond every limit instead of wrapping to a small value.
inline int32_t Accumulate(int32_t value, char16 digit) {
    const int32_t d = digit - '0';
    return value > (INT32_MAX - d) / 10 ? INT32_MAX : value * 10 + d;
}

// Parses the directive whose "%" is at `directive` into `spec` and returns the
// position after it. "*" values come from `arguments`; nothing else does.
const char16* parse_format(const char16* directive, Arguments* arguments, FormatSpec* spec) {
    const char16* p = directive + 1;
    spec->precision_specified = 0;
    spec->alternate_form = 0;
    spec->length_modifier = LengthNone;
    spec->field_width = 0;
    spec->precision = 0;
    spec->argument_index = -1;
    spec->pointer = 0;
    spec->justification = JustifyRight;
    spec->sign_option = SignMinusOnly;
    if (*p == '%') {
        spec->conversion = '%';
        return p + 1;
    }

    for (;; ++p) {
        const char16 c = *p;
        if (c == '-') {
            spec->justification = JustifyLeft;
        } else if (c == '0') {
            if (spec->justification != JustifyLeft) spec->justification = JustifyZeroFill;
        } else if (c == '+') {
            spec->sign_option = SignPlus;
        } else if (c == ' ') {
            if (spec->sign_option != SignPlus) spec->sign_option = SignSpace;
        } else if (c == '#') {
            spec->alternate_form = 1;
        } else {
            break;
        }
    }

    int32_t width = 0;
    if (*p == '*') {
        width = va_arg(arguments->list, int);
        if (width < 0) {
            spec->justification = JustifyLeft;
            width = width == INT32_MIN ? INT32_MAX : -width;  // beyond the limit either way
        }
        ++p;
    } else {
        while (char16_isdigit(*p)) width = Accumulate(width, *p++);
    }
    spec->field_width = width;
    if (width > kLimit) {
        spec->conversion = ConversionInvalid;
        return *p == 0 ? p : p + 1;  // the unit after the width is skipped unexamined
    }

    if (*p == '.') {
        ++p;
        if (*p == '*') {
            spec->precision = va_arg(arguments->list, int);
            spec->precision_specified = spec->precision >= 0;
            ++p;
        } else {
            int32_t precision = 0;
            while (char16_isdigit(*p)) precision = Accumulate(precision, *p++);
            spec->precision = precision;
            spec->precision_specified = 1;
        }
    }

    if (*p == 'h') {
        spec->length_modifier = p[1] == 'h' ? LengthChar : LengthShort;
        p += p[1] == 'h' ? 2 : 1;
    } else if (*p == 'l') {
        spec->length_modifier = p[1] == 'l' ? LengthLongLong : LengthLong;
        p += p[1] == 'l' ? 2 : 1;
    } else if (*p == 'L') {
        spec->length_modifier = LengthLongDouble;
        ++p;
    }

    const char16 letter = *p;
    const uint8_t length = spec->length_modifier;
    bool valid = true;
    switch (letter) {
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            if (length == LengthLongDouble) spec->length_modifier = LengthLongLong;
            if (!spec->precision_specified)
                spec->precision = 1;
            else if (spec->justification == JustifyZeroFill)
                spec->justification = JustifyRight;
            break;
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            valid = length == LengthNone || length == LengthLong || length == LengthLongDouble;
            if (!spec->precision_specified)
                spec->precision = 6;
            else if (spec->precision == 0 && (letter == 'g' || letter == 'G'))
                spec->precision = 1;
            break;
        case 'f':
        case 'F':
            valid = length != LengthShort && length != LengthLongLong;
            if (!spec->precision_specified) spec->precision = 6;
            break;
        case 'c':
            if (length == LengthLong)
                spec->length_modifier = LengthWide;
            else
                valid = length == LengthNone && !spec->precision_specified;
            break;
        case 's':
            if (length == LengthLong)
                spec->length_modifier = LengthWide;
            else
                valid = length == LengthNone;
            break;
        case 'n':
            if (length == LengthLongDouble) spec->length_modifier = LengthLongLong;
            break;
        case 'p':
            spec->length_modifier = LengthLong;
            spec->alternate_form = 1;
            spec->precision = 8;
            spec->pointer = 1;
            break;
        default:
            valid = false;
            break;
    }
    spec->conversion = !valid ? ConversionInvalid : letter == 'p' ? char16{'x'} : letter;
    if (letter == 0) return p;  // never past the NUL
    ++p;

    if (*p == '^' && char16_isdigit(p[1])) {
        int32_t index = 0;
        for (++p; char16_isdigit(*p); ++p) index = Accumulate(index, *p);
        spec->argument_index = index;
    }
    return p;
}

// The records of the directives that are a letter alone ("%d", "%s", ...),
// as parse_format makes them, by letter; conversion 0 elsewhere.
struct PlainDirectives {
    FormatSpec specs[128];
    static constexpr FormatSpec Plain(char letter) {
        const bool integer = letter == 'd' || letter == 'i' || letter == 'o' || letter == 'u' ||
                             letter == 'x' || letter == 'X';
        const bool text = letter == 'c' || letter == 's' || letter == 'n';
        const int32_t precision = integer ? 1 : text ? 0 : 6;
        if (letter == 'p') return FormatSpec{JustifyRight, SignMinusOnly, 0, 1, LengthLong, 'x', 0, 8, -1, 1};
        return FormatSpec{
            JustifyRight, SignMinusOnly, 0, 0, LengthNone, static_cast<char16>(letter), 0, precision, -1, 0};
    }
    constexpr PlainDirectives() : specs() {
        for (int i = 0; i < 128; ++i) specs[i] = FormatSpec{0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        const char letters[] = "diouxXeEfFgGcsnp";
        for (const char* l = letters; *l != 0; ++l) specs[static_cast<unsigned char>(*l)] = Plain(*l);
    }
};
constexpr PlainDirectives kPlainDirectives;

// parse_format, with the letter-alone directives taken from the table.
inline const char16* ParseDirective(const char16* directive, Arguments* arguments, FormatSpec* spec) {
    const char16 letter = directive[1];
    if (letter < 128 && kPlainDirectives.specs[letter].conversion != 0 && directive[2] != '^') {
        *spec = kPlainDirectives.specs[letter];
        return directive + 2;
    }
    return parse_format(directive, arguments, spec);
}

// ---- Integer text ----------------------------------------------------------

constexpr const char16* kPairs = char16_internal::kDigitPairs<char16>.units;

inline char16* PutPair(unsigned pair, char16* p) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * pair, 2 * sizeof(char16));
    return p;
}

// Decimal digits of v ending at p, four at a time; returns the first.
template <class U>
inline __attribute__((always_inline)) char16* DecimalDigits(U v, char16* p) {
    while (v >= 10000) {
        const unsigned quad = static_cast<unsigned>(v % 10000);
        v /= 10000;
        p = PutPair(quad % 100, p);
        p = PutPair(quad / 100, p);
    }
    unsigned rest = static_cast<unsigned>(v);
    if (rest >= 100) {
        p = PutPair(rest % 100, p);
        rest /= 100;
    }
    if (rest >= 10) return PutPair(rest, p);
    *--p = static_cast<char16>('0' + rest);
    return p;
}

struct PowersOfTen {
    uint64_t values[20];
    constexpr PowersOfTen() : values() {
        uint64_t v = 1;
        for (int i = 0; i < 20; ++i, v *= 10) values[i] = v;
    }
};
constexpr PowersOfTen kPowersOfTen;

// The number of digits of v (at least one) in the base of conversion c.
template <class U>
inline uint32_t DigitCount(U v, char16 c) {
    const uint32_t bits = 64 - static_cast<uint32_t>(__builtin_clzll(static_cast<uint64_t>(v) | 1));
    if (c == 'x' || c == 'X') return (bits + 3) / 4;
    if (c == 'o') return (bits + 2) / 3;
    // bits x log10(2) is the count or one less.
    const uint32_t t = (bits * 1233) >> 12;
    const uint32_t n = t + (static_cast<uint64_t>(v) >= kPowersOfTen.values[t] ? 1 : 0);
    return n != 0 ? n : 1;
}

// The digits of v in the base of conversion c, ending at end; returns the
// first.
template <class U>
char16* WriteDigits(U v, char16 c, char16* end) {
    if (c == 'x' || c == 'X') {
        const char* digits = c == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
        do {
            *--end = static_cast<char16>(digits[v & 15]);
            v >>= 4;
        } while (v != 0);
    } else if (c == 'o') {
        do {
            *--end = static_cast<char16>('0' + (v & 7));
            v >>= 3;
        } while (v != 0);
    } else {
        end = DecimalDigits(v, end);
    }
    return end;
}

// The text of `magnitude` (negated already when `negative`) for `spec`, built
// backwards from buffer_end with a NUL in its last unit; null when the digits
// and the precision pass the limit.
template <class U>
char16* IntegerText(U magnitude, bool negative, const FormatSpec& spec, char16* buffer_end) {
    char16* const last = buffer_end - 1;
    *last = 0;
    const char16 c = spec.conversion;
    const bool octal = c == 'o', hex = c == 'x' || c == 'X';
    const bool hex_prefix = hex && spec.alternate_form;
    int32_t precision = spec.precision;
    if (magnitude == 0 && precision == 0 && !(octal && spec.alternate_form)) return last;

    char16* p = WriteDigits(magnitude, c, last);
    if (octal && spec.alternate_form && *p != '0') *--p = '0';
    // The common case, a plain directive: the digits and a minus sign.
    if (precision == 1 && spec.justification != JustifyZeroFill && spec.sign_option == SignMinusOnly &&
        !hex_prefix) {
        if (negative) *--p = '-';
        return p;
    }
    int32_t digits = static_cast<int32_t>(last - p);

    const bool is_signed = c == 'd' || c == 'i';
    const uint8_t sign_option = is_signed ? spec.sign_option : uint8_t{SignMinusOnly};
    const bool sign = negative || sign_option != SignMinusOnly;
    if (spec.justification == JustifyZeroFill) {
        precision = spec.field_width - (sign ? 1 : 0) - (hex_prefix ? 2 : 0);
        if (spec.pointer && precision < 8) precision = 8;  // a pointer keeps its eight digits
    }
    if (int64_t{digits} + 1 + precision > kLimit) return nullptr;
    while (digits < precision) {
        *--p = '0';
        ++digits;
    }
    if (hex_prefix) {
        *--p = c;
        *--p = '0';
    }
    if (negative)
        *--p = '-';
    else if (sign_option == SignPlus)
        *--p = '+';
    else if (sign_option == SignSpace)
        *--p = ' ';
    return p;
}

// The value is signed for "d" and "i", unsigned otherwise.
char16* long2str(int32_t value, char16* buffer_end, const FormatSpec& spec) {
    const bool negative = (spec.conversion == 'd' || spec.conversion == 'i') && value < 0;
    const uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return IntegerText(magnitude, negative, spec, buffer_end);
}

char16* longlong2str(int64_t value, char16* buffer_end, const FormatSpec& spec) {
    const bool negative = (spec.conversion == 'd' || spec.conversion == 'i') && value < 0;
    const uint64_t magnitude = negative ? 0u - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return IntegerText(magnitude, negative, spec, buffer_end);
}

// ---- Floating-point text ---------------------------------------------------

// The longest texts at precision 509: "f" a sign, 309 integer digits, the
// point and 509 decimals (820); "e" 517.
constexpr size_t kFloatBuffer = 832;

// A double's digits as the conversions use them: trailing zeros removed (at
// least one digit stays), E the power of ten of the first digit (0 for zero).
struct DigitString {
    uint8_t sign;
    char special;  // 0, or 'I' / 'N' for an infinity / a NaN
    int32_t length;
    int32_t exponent;
    char digits[32];
};

// The value rounded to `count` (1 to 32) significant digits by the decimal
// engine. Asking the engine for exactly the digits a precision keeps rounds
// the value once, from its exact expansion, where cutting a longer string
// again could land on a false tie.
void EngineDigits(double x, int32_t count, DigitString* d) {
    const DecimalForm form{0, static_cast<int16_t>(count)};
    DecimalRecord record;
    char16_internal::Num2Dec(&form, x, &record);
    d->sign = record.sign;
    const unsigned char first = record.digits[0];
    if (first == 'I' || first == 'N') {
        d->special = static_cast<char>(first);
        d->length = 1;
        d->exponent = 0;
        return;
    }
    d->special = 0;
    std::memcpy(d->digits, record.digits, sizeof d->digits);
    int32_t n = record.length;
    while (n > 1 && d->digits[n - 1] == '0') --n;
    d->length = n;
    d->exponent = first == '0' ? 0 : record.exponent + record.length - 1;
}

void ZeroDigits(uint8_t sign, DigitString* d) {
    d->sign = sign;
    d->special = 0;
    d->length = 1;
    d->exponent = 0;
    d->digits[0] = '0';
}

// A lower bound of floor(log10 |x|) that is off by at most one, for finite
// nonzero x, from its bits: log2(1 + f) >= f for the fraction f in [0, 1),
// and the bound gives away at most 0.026 of a decade.
int32_t Log10Floor(uint64_t magnitude_bits) {
    double log2;
    if (magnitude_bits >= uint64_t{1} << 52) {
        log2 = static_cast<double>(magnitude_bits) * 0x1p-52 - 1023.0;
    } else {  // subnormal: 2^t (1 + f) x 2^-1074
        const int t = 63 - __builtin_clzll(magnitude_bits);
        log2 = t - 1074 + (static_cast<double>(magnitude_bits) / static_cast<double>(uint64_t{1} << t) - 1.0);
    }
    const double y = log2 * 0.30102999566398119521 - 1e-9;
    const int32_t t = static_cast<int32_t>(y);
    return y < t ? t - 1 : t;
}

// The digits for style "f" at `precision` decimals: rounded at 10^-precision
// when that position lies within the first 32 significant digits, all 32
// otherwise.
void FixedDigits(double x, int32_t precision, DigitString* d) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const uint8_t sign = static_cast<uint8_t>(bits >> 63);
    bits &= ~(uint64_t{1} << 63);
    if (bits == 0 || bits >= uint64_t{0x7FF} << 52) return EngineDigits(x, 1, d);
    const int32_t low = Log10Floor(bits);  // the first digit's power: low or low + 1
    const int32_t keep = low + 1 + precision;
    if (keep > 32) return EngineDigits(x, 32, d);  // nothing to round within 32 digits
    if (keep + 1 < 0) return ZeroDigits(sign, d);  // below half of 10^-precision
    if (keep >= 1) {
        EngineDigits(x, keep, d);
        if (d->exponent == low) return;
        // Either the first digit's power is low + 1 (keep was one short) or
        // rounding carried into a new first digit. One digit more tells:
        // if its first power is low, the carry was right.
        DigitString more;
        EngineDigits(x, keep + 1 > 32 ? 32 : keep + 1, &more);
        if (more.exponent != low) *d = more;
        return;
    }
    // The cut lies at the first digit or one above it.
    EngineDigits(x, 32, d);
    const int32_t k = d->exponent + 1 + precision;
    if (k >= 1) return EngineDigits(x, k, d);
    if (k < 0) return ZeroDigits(sign, d);
    // No digit kept: above half rounds up to 10^(E+1); a tie goes to 0.
    const char first = d->digits[0];
    if (first > '5' || (first == '5' && d->length > 1)) {
        d->digits[0] = '1';
        d->length = 1;
        d->exponent += 1;
    } else {
        ZeroDigits(sign, d);
    }
}

inline char16* PutSign(const DigitString& d, uint8_t sign_option, char16* p) {
    if (d.sign)
        *p++ = '-';
    else if (sign_option == SignPlus)
        *p++ = '+';
    else if (sign_option == SignSpace)
        *p++ = ' ';
    return p;
}

inline char16* PutDigits(const char* digits, int32_t count, char16* p) {
    for (int32_t i = 0; i < count; ++i) p[i] = static_cast<char16>(digits[i]);
    return p + count;
}

inline char16* PutZeros(int32_t count, char16* p) {
    for (int32_t i = 0; i < count; ++i) p[i] = '0';
    return p + (count > 0 ? count : 0);
}

// Style "e": d.length - 1 <= precision.
char16* StyleE(const DigitString& d, int32_t precision, const FormatSpec& spec, char16 letter, char16* p) {
    p = PutSign(d, spec.sign_option, p);
    *p++ = static_cast<char16>(d.digits[0]);
    if (precision != 0 || spec.alternate_form) *p++ = '.';
    p = PutDigits(d.digits + 1, d.length - 1, p);
    p = PutZeros(precision - (d.length - 1), p);
    *p++ = letter;
    int32_t e = d.exponent;
    *p++ = e < 0 ? '-' : '+';
    if (e < 0) e = -e;
    if (e >= 100) {
        *p++ = static_cast<char16>('0' + e / 100);
        e %= 100;
    }
    *p++ = static_cast<char16>('0' + e / 10);
    *p++ = static_cast<char16>('0' + e % 10);
    return p;
}

// Style "f": the digits end at or above 10^-precision.
char16* StyleF(const DigitString& d, int32_t precision, const FormatSpec& spec, char16* p) {
    p = PutSign(d, spec.sign_option, p);
    const int32_t n = d.length, e = d.exponent;
    const int32_t integer = e + 1 > 0 ? e + 1 : 0;
    if (integer == 0) {
        *p++ = '0';
    } else {
        const int32_t used = integer < n ? integer : n;
        p = PutDigits(d.digits, used, p);
        p = PutZeros(integer - used, p);
    }
    if (precision != 0 || spec.alternate_form) *p++ = '.';
    int32_t fraction = n - e - 1;
    if (fraction < 0) fraction = 0;
    if (e < 0) {
        p = PutZeros(-e - 1, p);
        p = PutDigits(d.digits, n, p);
    } else if (fraction > 0) {  // then the integer digits end inside the string
        p = PutDigits(d.digits + integer, fraction, p);
    }
    return PutZeros(precision - fraction, p);
}

// A floating-point directive's text, planned: the digits, the style they are
// laid out in, and the length of the text, known before it is written.
struct FloatText {
    DigitString digits;
    const char16* special;  // the text of an infinity or a NaN, else null
    bool fixed;             // style "f", else "e"
    int32_t precision;      // digits after the point in that style
    char16 letter;          // of the exponent
    uint32_t length;
};

inline uint32_t SignLength(const DigitString& d, const FormatSpec& spec) {
    return d.sign != 0 || spec.sign_option != SignMinusOnly ? 1 : 0;
}

// The digits and the layout of x for spec (precision at most 509).
void PlanFloat(double x, const FormatSpec& spec, FloatText* t) {
    const char16 c = spec.conversion;
    const bool upper = char16_isupper(c) != 0;
    int32_t precision = spec.precision;
    DigitString& d = t->digits;
    if (c == 'f' || c == 'F')
        FixedDigits(x, precision, &d);
    else if (c == 'e' || c == 'E')
        EngineDigits(x, precision < 32 ? precision + 1 : 32, &d);
    else
        EngineDigits(x, precision < 32 ? precision : 32, &d);

    if (d.special != 0) {
        t->special = d.special == 'N' ? Literal(u"NaN")
                     : d.sign         ? (upper ? Literal(u"-INF") : Literal(u"-inf"))
                                      : (upper ? Literal(u"INF") : Literal(u"inf"));
        t->length = static_cast<uint32_t>(UnitLength(t->special));
        return;
    }
    t->special = nullptr;
    t->letter = upper ? 'E' : 'e';
    const int32_t n = d.length, e = d.exponent;
    if (c == 'f' || c == 'F') {
        t->fixed = true;
    } else if (c == 'e' || c == 'E') {
        t->fixed = false;
    } else if (e >= -4 && e < precision) {  // "g": fixed when the exponent is in the precision
        t->fixed = true;
        precision = spec.alternate_form ? precision - e - 1 : n - e - 1;
        if (precision < 0) precision = 0;
    } else {
        t->fixed = false;
        precision = spec.alternate_form ? precision - 1 : n - 1;
    }
    t->precision = precision;
    const uint32_t point = precision != 0 || spec.alternate_form ? 1 : 0;
    const uint32_t p = static_cast<uint32_t>(precision);
    if (t->fixed) {
        t->length = SignLength(d, spec) + static_cast<uint32_t>(e + 1 > 0 ? e + 1 : 1) + point + p;
    } else {
        const int32_t magnitude = e < 0 ? -e : e;
        t->length = SignLength(d, spec) + 1 + point + p + 2 + (magnitude >= 100 ? 3 : 2);
    }
}

// Writes the planned text at out (t.length units).
void WriteFloat(const FloatText& t, const FormatSpec& spec, char16* out) {
    if (t.special != nullptr) {
        char16_internal::WMemCpy(out, t.special, t.length);
        return;
    }
    char16* const end = t.fixed ? StyleF(t.digits, t.precision, spec, out)
                                : StyleE(t.digits, t.precision, spec, t.letter, out);
    assert(end == out + t.length);
    (void)end;
}

// ---- Sinks -----------------------------------------------------------------

constexpr uint32_t kNoLimit = 0xFFFFFFFF;

// Copies n units. Short pieces, which were mostly written unit by unit just
// before, go unit by unit too: a wide load over several fresh narrow stores
// would wait for them all to retire.
inline void CopyUnits(char16* dest, const char16* src, uint32_t n) {
    if (n > 16) {
        std::memcpy(dest, src, n * sizeof(char16));
        return;
    }
    for (uint32_t i = 0; i < n; ++i) dest[i] = src[i];
}

// The string sink, run inline on copies of the context's fields.
class BufferSink {
public:
    explicit BufferSink(StringWriteContext* context)
        : context_(context), buffer_(context->buffer), capacity_(context->capacity), count_(context->count) {}
    void Finish() { context_->count = count_; }

    // Where n units may be written in place, when all of them fit.
    char16* Direct(uint32_t n) {
        if (buffer_ == nullptr || count_ > capacity_ || capacity_ - count_ < n) return nullptr;
        char16* dest = buffer_ + count_;
        count_ += n;
        return dest;
    }

    bool Write(const char16* units, uint32_t n) {
        char16* dest;
        const uint32_t m = Reserve(n, &dest);
        if (dest == nullptr) return Counting();
        CopyUnits(dest, units, m);
        return true;
    }
    bool Fill(char16 unit, uint32_t n) {
        char16* dest;
        const uint32_t m = Reserve(n, &dest);
        if (dest == nullptr) return Counting();
        for (uint32_t i = 0; i < m; ++i) dest[i] = unit;
        return true;
    }

private:
    bool Counting() const { return buffer_ == nullptr && capacity_ == kNoLimit; }
    // Room for up to n units; counts them. A null destination is counting
    // mode (n counted) or a missing buffer (a failure, nothing counted).
    uint32_t Reserve(uint32_t n, char16** dest) {
        if (buffer_ == nullptr) {
            *dest = nullptr;
            if (Counting()) count_ += n;
            return 0;
        }
        const uint32_t room = count_ < capacity_ ? capacity_ - count_ : 0;
        const uint32_t m = n <= room ? n : room;
        *dest = buffer_ + count_;
        count_ += m;
        return m;
    }

    StringWriteContext* context_;
    char16* buffer_;
    uint32_t capacity_;
    uint32_t count_;
};

// Any other WriteProc, through the callback protocol.
class CallbackSink {
public:
    CallbackSink(WriteProc proc, void* context) : proc_(proc), context_(context) {}
    void Finish() {}
    char16* Direct(uint32_t) { return nullptr; }

    bool Write(const char16* units, uint32_t n) { return proc_(context_, units, n) != nullptr; }
    bool Fill(char16 unit, uint32_t n) {
        static constexpr struct Pads {
            char16 spaces[64], zeros[64];
            constexpr Pads() : spaces(), zeros() {
                for (int i = 0; i < 64; ++i) spaces[i] = ' ', zeros[i] = '0';
            }
        } kPads;
        const char16* block = unit == '0' ? kPads.zeros : kPads.spaces;
        while (n != 0) {
            const uint32_t chunk = n < 64 ? n : 64;
            if (!Write(block, chunk)) return false;
            n -= chunk;
        }
        return true;
    }

private:
    WriteProc proc_;
    void* context_;
};

// ---- The engine ------------------------------------------------------------

// What a directive takes from the arguments, for skipping.
enum : uint8_t { TakesNothing, TakesInt, TakesLongLong, TakesPointer, TakesDouble, TakesLongDouble };

uint8_t ArgumentKind(const FormatSpec& spec) {
    switch (spec.conversion) {
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
            return spec.length_modifier == LengthLongDouble ? TakesLongDouble : TakesDouble;
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            return spec.pointer                             ? TakesPointer
                   : spec.length_modifier == LengthLongLong ? TakesLongLong
                                                            : TakesInt;
        case 'c':
            return TakesInt;
        case 'n':
        case 's':
            return TakesPointer;
        default:  // "%%" and invalid directives take nothing
            return TakesNothing;
    }
}

void SkipArgument(uint8_t kind, Arguments* arguments) {
    switch (kind) {
        case TakesInt:
            (void)va_arg(arguments->list, int);
            break;
        case TakesLongLong:
            (void)va_arg(arguments->list, long long);
            break;
        case TakesPointer:
            (void)va_arg(arguments->list, void*);
            break;
        case TakesDouble:
            (void)va_arg(arguments->list, double);
            break;
        case TakesLongDouble:
            (void)va_arg(arguments->list, long double);
            break;
        default:
            break;
    }
}

// The directive list that argument indexes need: every directive of the
// format, parsed from the start with "*" values taken from a copy of the
// arguments. It is made when the first indexed directive is met (a format
// without indexes never needs it) and keeps only what skipping uses: the
// count, the smallest index and the argument kinds of the first directives.
// Beyond those the format is parsed again, so no list is ever allocated.
class DirectiveList {
public:
    DirectiveList(const char16* format, Arguments* start) : format_(format), start_(start) {}

    int32_t base() {
        if (!made_) Make();
        return base_;
    }

    // Restarts `cursor` at the first argument and skips one argument for
    // each of the first `count` directives (all of them if there are fewer).
    void Skip(uint64_t count, Arguments* cursor) {
        if (!made_) Make();
        va_end(cursor->list);
        va_copy(cursor->list, start_->list);
        const size_t n = count < total_ ? static_cast<size_t>(count) : total_;
        if (n <= kKept) {
            for (size_t i = 0; i < n; ++i) SkipArgument(kinds_[i], cursor);
            return;
        }
        Walk([&](size_t, const FormatSpec& spec) {
            SkipArgument(ArgumentKind(spec), cursor);
            return --count != 0;
        });
    }

private:
    static constexpr size_t kKept = 32;

    template <class Visit>
    void Walk(Visit visit) {
        Arguments stars;
        va_copy(stars.list, start_->list);
        FormatSpec spec;
        size_t i = 0;
        for (const char16* p = FindUnitOrEnd(format_, '%'); *p != 0; p = FindUnitOrEnd(p, '%')) {
            p = ParseDirective(p, &stars, &spec);
            if (!visit(i++, spec)) break;
        }
        va_end(stars.list);
    }

    void Make() {
        made_ = true;
        total_ = 0;
        base_ = INT32_MAX;
        Walk([&](size_t i, const FormatSpec& spec) {
            if (i < kKept) kinds_[i] = ArgumentKind(spec);
            if (spec.argument_index >= 0 && spec.argument_index < base_) base_ = spec.argument_index;
            ++total_;
            return true;
        });
    }

    const char16* format_;
    Arguments* start_;  // at the first argument, never advanced: only copied
    bool made_ = false;
    size_t total_ = 0;
    int32_t base_ = INT32_MAX;
    uint8_t kinds_[kKept];
};

constexpr uint64_t kMaxCount = INT32_MAX;

template <class Sink>
class Engine {
public:
    explicit Engine(Sink* sink) : sink_(sink) {}

    __attribute__((always_inline)) int32_t Run(const char16* format, CallArguments* arguments) {
        DirectiveList list(format, &arguments->start);
        const bool ok = Output(format, &arguments->cursor, &list);
        sink_->Finish();
        return ok ? static_cast<int32_t>(count_) : -1;
    }

private:
    bool Output(const char16* format, Arguments* cursor, DirectiveList* list) {
        const char16* position = format;
        char16 buffer[kFloatBuffer];
        for (;;) {
            const char16* percent = FindUnitOrEnd(position, '%');
            if (percent != position && !Put(position, static_cast<size_t>(percent - position))) return false;
            if (*percent == 0) return true;

            FormatSpec spec;
            position = ParseDirective(percent, cursor, &spec);
            if (spec.argument_index >= 0 && spec.conversion != ConversionInvalid) {
                // Take the argument after those of the directives before the
                // index, counted from the smallest index.
                list->Skip(static_cast<uint64_t>(spec.argument_index - list->base()), cursor);
            }

            const char16* text = buffer;
            size_t length;
            switch (spec.conversion) {
                case '%':
                    buffer[0] = '%';
                    length = 1;
                    break;
                case 'd':
                case 'i':
                case 'o':
                case 'u':
                case 'x':
                case 'X': {
                    if (PlainInteger(spec)) {
                        if (spec.length_modifier == LengthLongLong) {
                            if (DirectInteger(static_cast<uint64_t>(va_arg(cursor->list, long long)), spec))
                                continue;
                        } else if (spec.length_modifier != LengthShort) {
                            if (DirectInteger(static_cast<uint32_t>(va_arg(cursor->list, int)), spec))
                                continue;
                        } else {
                            const int v = va_arg(cursor->list, int);
                            if (DirectInteger(spec.conversion == 'd' || spec.conversion == 'i'
                                                  ? static_cast<uint32_t>(static_cast<int16_t>(v))
                                                  : static_cast<uint16_t>(v),
                                              spec))
                                continue;
                        }
                        return false;
                    }
                    char16* end = buffer + kIntegerBuffer;
                    const char16* p;
                    if (spec.pointer) {
                        p = longlong2str(
                            static_cast<int64_t>(reinterpret_cast<uintptr_t>(va_arg(cursor->list, void*))),
                            end, spec);
                    } else if (spec.length_modifier == LengthLongLong) {
                        p = longlong2str(va_arg(cursor->list, long long), end, spec);
                    } else {
                        int32_t v = va_arg(cursor->list, int);
                        if (spec.length_modifier == LengthShort)
                            v = spec.conversion == 'd' || spec.conversion == 'i' ? static_cast<int16_t>(v)
                                                                                 : static_cast<uint16_t>(v);
                        p = long2str(v, end, spec);
                    }
                    if (p == nullptr) return Rest(percent);
                    text = p;
                    length = static_cast<size_t>(end - 1 - p);
                    break;
                }
                case 'e':
                case 'E':
                case 'f':
                case 'F':
                case 'g':
                case 'G': {
                    if (spec.precision > kLimit) return Rest(percent);
                    const double x = spec.length_modifier == LengthLongDouble
                                         ? static_cast<double>(va_arg(cursor->list, long double))
                                         : va_arg(cursor->list, double);
                    FloatText t;
                    PlanFloat(x, spec, &t);
                    // In place when it fills its field and fits.
                    if (static_cast<uint32_t>(spec.field_width) <= t.length &&
                        t.length <= kMaxCount - count_) {
                        if (char16* dest = sink_->Direct(t.length)) {
                            count_ += t.length;
                            WriteFloat(t, spec, dest);
                            continue;
                        }
                    }
                    WriteFloat(t, spec, buffer);
                    length = t.length;
                    break;
                }
                case 'c': {
                    const int value = va_arg(cursor->list, int);
                    if (spec.length_modifier == LengthWide) {
                        buffer[0] = static_cast<char16>(value);
                        length = 1;
                    } else {
                        // One byte of the system encoding.
                        const char byte[2] = {static_cast<char>(value & 0xFF), 0};
                        length = char16_internal::MbsToWcs(buffer, byte, 1) > 0 ? 1 : 0;
                    }
                    break;
                }
                case 's': {
                    const char16* s = va_arg(cursor->list, const char16*);
                    if (s == nullptr) s = Literal(u"");
                    if (spec.alternate_form) {
                        // A counted string: the length in the first unit's low byte.
                        length = s[0] & 0xFF;
                        text = s + 1;
                        if (spec.precision_specified && length > static_cast<size_t>(spec.precision))
                            length = static_cast<size_t>(spec.precision);
                    } else {
                        text = s;
                        length = spec.precision_specified
                                     ? BoundedLength(s, static_cast<size_t>(spec.precision))
                                     : UnitLength(s);
                    }
                    break;
                }
                case 'n': {
                    void* target = va_arg(cursor->list, void*);
                    const int32_t count = static_cast<int32_t>(count_);
                    switch (spec.length_modifier) {
                        case LengthShort:
                            *static_cast<int16_t*>(target) = static_cast<int16_t>(count);
                            break;
                        case LengthLongLong:
                            *static_cast<int64_t*>(target) = count;
                            break;
                        case LengthChar:
                            break;
                        default:
                            *static_cast<int32_t*>(target) = count;
                            break;
                    }
                    continue;
                }
                default:
                    return Rest(percent);
            }
            if (!Field(spec, text, length)) return false;
        }
    }

    // A directive whose text is its digits and a minus sign.
    static bool PlainInteger(const FormatSpec& spec) {
        return spec.precision == 1 && !spec.alternate_form && spec.sign_option == SignMinusOnly &&
               spec.justification != JustifyZeroFill && !spec.pointer;
    }

    // A plain integer, written in place when it fills its field and fits;
    // through the buffer otherwise. `bits` is the value as the argument holds
    // it (signed for "d" and "i"). False when the sink failed.
    template <class U>
    __attribute__((always_inline)) bool DirectInteger(U bits, const FormatSpec& spec) {
        const char16 c = spec.conversion;
        using S = typename std::make_signed<U>::type;
        const bool negative = (c == 'd' || c == 'i') && static_cast<S>(bits) < 0;
        const U magnitude = negative ? static_cast<U>(0 - bits) : bits;
        const uint32_t n = DigitCount(magnitude, c) + (negative ? 1 : 0);
        if (static_cast<uint32_t>(spec.field_width) <= n && n <= kMaxCount - count_) {
            if (char16* dest = sink_->Direct(n)) {
                count_ += n;
                if (c == 'x' || c == 'X' || c == 'o')
                    WriteDigits(magnitude, c, dest + n);
                else
                    DecimalDigits(magnitude, dest + n);
                if (negative) dest[0] = '-';
                return true;
            }
        }
        char16 text[kIntegerBuffer];
        const char16* p = IntegerText(magnitude, negative, spec, text + kIntegerBuffer);
        return Field(spec, p, static_cast<size_t>(text + kIntegerBuffer - 1 - p));
    }

    // An invalid directive: the rest of the format as it stands, then the end.
    bool Rest(const char16* percent) { return Put(percent, UnitLength(percent)); }

    bool Put(const char16* units, size_t n) {
        if (n > kMaxCount - count_) return false;
        count_ += n;
        return sink_->Write(units, static_cast<uint32_t>(n));
    }
    bool Pad(char16 unit, size_t n) {
        if (n > kMaxCount - count_) return false;
        count_ += n;
        return sink_->Fill(unit, static_cast<uint32_t>(n));
    }

    bool Field(const FormatSpec& spec, const char16* text, size_t length) {
        const size_t width = static_cast<size_t>(spec.field_width);
        if (length >= width) return length == 0 || Put(text, length);
        const size_t pads = width - length;
        if (spec.justification == JustifyLeft) return (length == 0 || Put(text, length)) && Pad(' ', pads);
        char16 unit = ' ';
        if (spec.justification == JustifyZeroFill) {
            unit = '0';
            // The sign goes before the zeros.
            if (length != 0 && (text[0] == '-' || text[0] == '+' || text[0] == ' ')) {
                if (!Put(text, 1)) return false;
                ++text;
                --length;
            }
        }
        return Pad(unit, pads) && (length == 0 || Put(text, length));
    }

    Sink* sink_;
    uint64_t count_ = 0;
};

}  // namespace

// ---- Sink, engine and front ends ---------------------------------------------

void* char16_internal::StringWrite(void* context, const char16* units, uint32_t count) {
    auto* c = static_cast<StringWriteContext*>(context);
    if (c->buffer == nullptr) {
        if (c->capacity != kNoLimit) return nullptr;  // no buffer to store into
        c->count += count;
        return const_cast<char16*>(units);
    }
    const uint32_t room = c->count < c->capacity ? c->capacity - c->count : 0;
    const uint32_t m = count <= room ? count : room;
    char16* dest = c->buffer + c->count;
    WMemCpy(dest, units, m);
    c->count += m;
    return dest;
}

namespace {

template <class Sink>
inline __attribute__((always_inline)) int32_t Format(Sink* sink, const char16* format,
                                                     CallArguments* arguments) {
    return Engine<Sink>(sink).Run(format, arguments);
}

inline __attribute__((always_inline)) int32_t FormatInto(StringWriteContext* context, const char16* format,
                                                         CallArguments* arguments) {
    BufferSink sink(context);
    return Format(&sink, format, arguments);
}

// char16_vswprintf's rules for the result and the terminating NUL.
int FormatIntoBuffer(char16* buffer, size_t capacity, const char16* format, CallArguments* arguments) {
    if (buffer == nullptr) capacity = 0;  // nothing can be stored
    StringWriteContext context{buffer, capacity < kNoLimit ? static_cast<uint32_t>(capacity) : kNoLimit, 0};
    const int32_t r = FormatInto(&context, format, arguments);
    if (r >= 0 && static_cast<size_t>(r) < capacity) {
        buffer[r] = 0;
        return r;
    }
    // Cut, or failed: the text so far stays terminated.
    if (capacity != 0) buffer[context.count < capacity ? context.count : capacity - 1] = 0;
    return -1;
}

int FormatToStream(FILE* stream, const char16* format, CallArguments* arguments) {
    char16 text[2048];
    const int r = FormatIntoBuffer(text, 2048, format, arguments);
    // A unit takes at most three UTF-8 bytes (a surrogate pair four for two).
    char utf8[3 * 2047 + 1];
    char16_internal::ConvertToChar8(text, utf8, sizeof utf8 - 1);
    const size_t bytes = std::strlen(utf8);
    if (bytes != 0 && std::fwrite(utf8, 1, bytes, stream) != bytes) return -1;
    return r;
}

}  // namespace

int32_t char16_internal::WPFormatter(WriteProc write_proc, void* write_context, const char16* format,
                                     va_list args) {
    CallArguments arguments;
    CopyArguments(&arguments, args);
    int32_t r;
    if (write_proc == &StringWrite || write_proc == &__wStringWrite) {
        BufferSink sink(static_cast<StringWriteContext*>(write_context));
        r = Format(&sink, format, &arguments);
    } else {
        CallbackSink sink(write_proc, write_context);
        r = Format(&sink, format, &arguments);
    }
    EndArguments(&arguments);
    return r;
}

int char16_internal::VSWPrintf(char16* buffer, size_t capacity, const char16* format, va_list args) {
    CallArguments arguments;
    CopyArguments(&arguments, args);
    const int r = FormatIntoBuffer(buffer, capacity, format, &arguments);
    EndArguments(&arguments);
    return r;
}

int char16_internal::WriteFormatted(FILE* stream, const char16* format, va_list args) {
    CallArguments arguments;
    CopyArguments(&arguments, args);
    const int r = FormatToStream(stream, format, &arguments);
    EndArguments(&arguments);
    return r;
}

extern "C" {

CHAR16_API void* __wStringWrite(void* context, const char16* units, uint32_t count) {
    return char16_internal::StringWrite(context, units, count);
}

CHAR16_API int char16_vswprintf(char16* buffer, size_t capacity, const char16* format, va_list args) {
    return char16_internal::VSWPrintf(buffer, capacity, format, args);
}

CHAR16_API int char16_swprintf(char16* buffer, size_t capacity, const char16* format, ...) {
    CallArguments arguments;
    CHAR16_START_ARGUMENTS(arguments, format);
    const int r = FormatIntoBuffer(buffer, capacity, format, &arguments);
    EndArguments(&arguments);
    return r;
}

CHAR16_API int char16_wsprintf(char16* buffer, const char16* format, ...) {
    CallArguments arguments;
    CHAR16_START_ARGUMENTS(arguments, format);
    StringWriteContext context{buffer, kNoLimit, 0};
    const int32_t r = FormatInto(&context, format, &arguments);
    EndArguments(&arguments);
    if (buffer != nullptr) buffer[context.count] = 0;
    return r;
}

CHAR16_API size_t char16_estimateformatsize(const char16* format, va_list args) {
    CallArguments arguments;
    CopyArguments(&arguments, args);
    StringWriteContext context{nullptr, kNoLimit, 0};
    const uint32_t r = static_cast<uint32_t>(FormatInto(&context, format, &arguments));
    EndArguments(&arguments);
    return static_cast<size_t>(r > context.count ? r : context.count) + 1;
}

CHAR16_API int char16_wprintf(const char16* format, ...) {
    CallArguments arguments;
    CHAR16_START_ARGUMENTS(arguments, format);
    const int r = FormatToStream(stdout, format, &arguments);
    EndArguments(&arguments);
    return r;
}

}  // extern "C"
