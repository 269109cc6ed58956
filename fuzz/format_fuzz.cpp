// The formatted-output front ends on arbitrary formats. Byte 0: bits 0-1 the
// argument pool, bit 2 the format's units as 16-bit pairs (else one byte a
// unit, through ByteUnit), bits 3-7 a rotation of the pool; byte 1 the room
// (0 to 239 a capacity, 240 to 255 the text's length - 7 to + 8); the rest
// the format, up to its first NUL, with at most forty "%" units (later ones
// are dropped), held in an exact-size heap copy.
//
// Every directive reads safe arguments: the pool is 400 integer slots and 8
// doubles (in registers; a ninth is read from the stack arguments, which the
// slots fill), passed alike to every front end. Pools:
// - 0: integers, with "s", "n" and "p" dropped from the format, so no
//   argument is ever taken as a pointer. glibc's snprintf is the oracle for
//   formats within the directives where Char16 means to print what C prints
//   (ASCII text, no argument index, the README's differences left out, at
//   most 32 significant digits);
// - 1: pointers to four exact-size strings whose counted length fits them,
//   "n" dropped: %s, %.Ns and %#s never read past their text;
// - 2: pointers to eight-byte cells, "s" dropped: %n stores the same counts
//   whatever the front end and the capacity.
// Checks: char16_swprintf, char16_vswprintf, char16_wsprintf,
// char16_fwprintf, char16_estimateformatsize and the engine over a callback
// sink and over __wStringWrite agree on the count and the text; at any
// capacity (0 and 1 included, in exact-size buffers) the text is a
// terminated prefix with -1 when cut; fwprintf writes the UTF-8 of the text
// up to a NUL or a lone surrogate.
#include <Char16/char16.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "internal/format.h"
#include "unicode_model.h"

namespace {

using namespace char16_fuzz;

enum Pool { kIntegers = 0, kStrings = 1, kCounts = 2 };

// Up to 40 directives, so that argument indexes reach past the 32 whose
// kinds the engine keeps. A directive reads at most five slots (two "*" and a
// long double); after an index restarts the arguments, skipping takes at
// most three a directive: 400 slots are never used up.
constexpr int kSlots = 400, kDoubles = 8, kMaxPercents = 40;
constexpr size_t kFull = 65536;  // forty fields of at most 820 units and the format fit

// The slots and doubles every front end gets, in this order.
uint64_t I[kSlots];
double D[kDoubles];

#define I8(b) I[b], I[b + 1], I[b + 2], I[b + 3], I[b + 4], I[b + 5], I[b + 6], I[b + 7]
#define I40(b) I8(b), I8(b + 8), I8(b + 16), I8(b + 24), I8(b + 32)
#define POOL                                                                                              \
    I40(0), I40(40), I40(80), I40(120), I40(160), I40(200), I40(240), I40(280), I40(320), I40(360), D[0], \
        D[1], D[2], D[3], D[4], D[5], D[6], D[7]

const uint64_t kIntegerValues[32] = {0,
                                     1,
                                     static_cast<uint64_t>(-1),
                                     7,
                                     42,
                                     'A',
                                     ' ',
                                     0x7F,
                                     0x80,
                                     0xE9,
                                     255,
                                     256,
                                     300,
                                     static_cast<uint64_t>(-300),
                                     509,
                                     510,
                                     static_cast<uint64_t>(-509),
                                     65535,
                                     65536,
                                     static_cast<uint64_t>(-32768),
                                     0x7FFFFFFF,
                                     static_cast<uint64_t>(INT32_MIN),
                                     0xFFFFFFFF,
                                     0x100000000,
                                     0x8000000000000000,
                                     0x7FFFFFFFFFFFFFFF,
                                     static_cast<uint64_t>(-2),
                                     1000000007,
                                     123456789012345,
                                     12,
                                     3,
                                     0xDEADBEEF00000000};

const double kDoubleValues[16] = {
    1.5,      -0.0,    0.1, 1e22,  123456.789,          5e-324, 1.7976931348623157e308,
    HUGE_VAL, -2.5,    NAN, 0.125, 9.5367431640625e-07, 1e-5,   2.2250738585072014e-308,
    999999.5, -3.14159};

// Pool 1: four strings, each with a first unit whose low byte (a counted
// length for %#s) fits what follows it.
std::vector<char16> gStrings[4];
// Pool 2: one cell for each slot; %lln stores eight bytes.
std::unique_ptr<int64_t[]> gCells;

void MakeStrings() {
    gStrings[0] = {0};
    gStrings[1] = {0x0100, 0};
    gStrings[2] = {0xD803, 0xDC00, 0x41, 0xFFFF, 0};
    gStrings[3].assign(300, 0);
    gStrings[3][0] = 0x01FF;
    for (int i = 1; i < 299; ++i) gStrings[3][i] = static_cast<char16>(i % 7 == 0 ? 0x4E2D : 'a' + i % 26);
}

void ResetCells() {
    for (int i = 0; i < kSlots; ++i) gCells[i] = 0x5A5A5A5A5A5A5A5A;
}

std::vector<int64_t> Cells() { return std::vector<int64_t>(gCells.get(), gCells.get() + kSlots); }

void FillPool(Pool pool, unsigned rotation) {
    for (int k = 0; k < kDoubles; ++k) D[k] = kDoubleValues[(k + rotation) % 16];
    for (int k = 0; k < kSlots; ++k) {
        switch (pool) {
            case kIntegers:
                I[k] = kIntegerValues[(k + rotation) % 32];
                break;
            case kStrings:
                I[k] = reinterpret_cast<uintptr_t>(gStrings[(k + rotation) % 4].data());
                break;
            case kCounts:
                I[k] = reinterpret_cast<uintptr_t>(&gCells[k]);
                break;
        }
    }
}

// ---- Front ends, each called with the same three fixed arguments ------------

struct Collector {
    std::vector<char16> text;
    static void* Proc(void* context, const char16* units, uint32_t count) {
        FUZZ_CHECK(count >= 1);
        auto* c = static_cast<Collector*>(context);
        c->text.insert(c->text.end(), units, units + count);
        return c;
    }
};

size_t Estimate(void*, size_t, const char16* format, ...) {
    va_list args;
    va_start(args, format);
    const size_t n = char16_estimateformatsize(format, args);
    va_end(args);
    return n;
}

// With two fixed arguments, as char16_wsprintf and char16_fwprintf have.
size_t Estimate2(void*, const char16* format, ...) {
    va_list args;
    va_start(args, format);
    const size_t n = char16_estimateformatsize(format, args);
    va_end(args);
    return n;
}

int Callback(Collector* c, size_t, const char16* format, ...) {
    va_list args;
    va_start(args, format);
    const int r = char16_internal::WPFormatter(&Collector::Proc, c, format, args);
    va_end(args);
    return r;
}

int StringSink(StringWriteContext* context, size_t, const char16* format, ...) {
    va_list args;
    va_start(args, format);
    const int r = char16_internal::WPFormatter(&__wStringWrite, context, format, args);
    va_end(args);
    return r;
}

int VSWPrintf(char16* buffer, size_t capacity, const char16* format, ...) {
    va_list args;
    va_start(args, format);
    const int r = char16_vswprintf(buffer, capacity, format, args);
    va_end(args);
    return r;
}

// A heap block of exactly `capacity` units (a valid pointer for 0 too).
std::unique_ptr<char16[]> Exact(size_t capacity) {
    std::unique_ptr<char16[]> block(new char16[capacity]);
    for (size_t i = 0; i < capacity; ++i) block[i] = 0xBEEF;
    return block;
}

// Whether the n units at `units` begin the whole text.
bool Begins(const char16* units, const std::vector<char16>& full, size_t n) {
    return std::equal(units, units + n, full.begin());
}

// A capacity-limited front end's buffer for a text of r units.
void CheckCut(const char16* buffer, size_t capacity, int result, const std::vector<char16>& full, int r) {
    if (capacity == 0) {
        FUZZ_CHECK(result == -1);
        return;
    }
    const size_t n = static_cast<size_t>(r);
    FUZZ_CHECK(result == (n < capacity ? r : -1));
    const size_t kept = n < capacity ? n : capacity - 1;
    FUZZ_CHECK(Begins(buffer, full, kept) && buffer[kept] == 0);
}

// ---- The glibc oracle ------------------------------------------------------------

// The power of ten of x's first digit once rounded to 1 + `decimals` digits.
int Exponent(double x, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", decimals, x);
    return std::atoi(std::strchr(text, 'e') + 1);
}

// The C format that prints what Char16 prints for `format` over the integer
// pool, or "" when the format leaves the directives where the two agree:
// any unit outside ASCII, an argument index, an invalid directive (Char16
// prints the rest of the format), a long double, an infinity or NaN, more
// than 32 significant digits, the README's differences (%#x of 0, a sign
// before no digits, %c of a byte that is no ASCII character), and a glibc
// fault (below). Lengths are
// Char16's ("l" is 32 bits, "hh" does not narrow) turned into C's.
std::string CFormat(const char16* format) {
    std::string c;
    int gp = 0, fp = 0;
    // Forty directives read at most 120 slots.
    auto next_int = [&]() -> uint64_t { return I[gp++]; };
    for (const char16* p = format; *p != 0;) {
        if (*p >= 0x80 || *p == '^') return "";
        if (*p != '%') {
            c += static_cast<char>(*p++);
            continue;
        }
        ++p;
        if (*p == '%') {
            c += "%%";
            ++p;
            continue;
        }
        c += '%';
        bool plus = false, space = false, alternate = false, zero = false;
        for (; *p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0'; ++p) {
            plus |= *p == '+';
            space |= *p == ' ';
            alternate |= *p == '#';
            zero |= *p == '0';
            c += static_cast<char>(*p);
        }
        if (*p == '*') {
            const int w = static_cast<int>(next_int());
            if (w < -400 || w > 400) return "";
            c += '*';
            ++p;
        } else {
            int w = 0;
            for (; *p >= '0' && *p <= '9'; ++p) {
                w = w * 10 + (*p - '0');
                if (w > 400) return "";
                c += static_cast<char>(*p);
            }
        }
        int precision = -1;
        if (*p == '.') {
            c += '.';
            ++p;
            if (*p == '*') {
                const int v = static_cast<int>(next_int());
                if (v > 400) return "";
                precision = v < 0 ? -1 : v;
                c += '*';
                ++p;
            } else {
                precision = 0;
                for (; *p >= '0' && *p <= '9'; ++p) {
                    precision = precision * 10 + (*p - '0');
                    if (precision > 400) return "";
                    c += static_cast<char>(*p);
                }
            }
        }
        std::string length;
        if (*p == 'h' || *p == 'l') {
            length = static_cast<char>(*p++);
            if (*p == length[0]) length += static_cast<char>(*p++);
        } else if (*p == 'L') {
            length = "L";
            ++p;
        }
        const char16 letter = *p++;
        switch (letter) {
            case 'd':
            case 'i':
            case 'o':
            case 'u':
            case 'x':
            case 'X': {
                const bool wide = length == "ll" || length == "L";
                const uint64_t v = next_int();
                const bool is_zero = wide            ? v == 0
                                     : length == "h" ? static_cast<uint16_t>(v) == 0
                                                     : static_cast<uint32_t>(v) == 0;
                const bool is_signed = letter == 'd' || letter == 'i';
                if (is_zero && alternate && (letter == 'x' || letter == 'X')) return "";
                if (is_zero && precision == 0 && is_signed && (plus || space)) return "";
                c += wide ? "ll" : length == "h" ? "h" : "";
                break;
            }
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G': {
                const bool fixed = letter == 'f' || letter == 'F';
                if (!(length.empty() || length == "l" || (length == "hh" && fixed))) return "";
                if (fp >= kDoubles) return "";
                const double x = D[fp++];
                if (!std::isfinite(x)) return "";
                const int P = precision < 0                    ? 6
                              : letter == 'g' || letter == 'G' ? (precision == 0 ? 1 : precision)
                                                               : precision;
                if (fixed) {
                    // The digits printed: the integer ones and P decimals (log10
                    // may be one off).
                    const int e = x == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(x))));
                    if (x != 0 && e + 2 + P > 32) return "";
                } else if (P + (letter == 'e' || letter == 'E' ? 1 : 0) > 32) {
                    return "";
                } else if (alternate && (letter == 'g' || letter == 'G') && x != 0 &&
                           Exponent(x, P - 1) != Exponent(x, 40)) {
                    // glibc's "#" with "g" keeps the precision of the value
                    // before rounding carried into a new power of ten (%#.3g
                    // of 999.5 is "1.e+03", not "1.00e+03").
                    return "";
                }
                break;
            }
            case 'c': {
                if (!length.empty() || precision >= 0 || plus || space || alternate || zero) return "";
                const unsigned byte = static_cast<unsigned>(next_int() & 0xFF);
                if (byte == 0 || byte >= 0x80) return "";
                break;
            }
            default:
                return "";
        }
        c += static_cast<char>(letter);
    }
    return c.empty() ? std::string("%s") : c;  // "%s" stands for the empty format
}

void CheckAgainstGlibc(const char16* format, const std::vector<char16>& text, int r) {
    const std::string c = CFormat(format);
    if (c.empty()) return;
    static std::vector<char> expected(kFull);
    const int e = c == "%s" ? std::snprintf(expected.data(), kFull, "%s", "")
                            : std::snprintf(expected.data(), kFull, c.c_str(), POOL);
    FUZZ_CHECK(e == r);
    for (int i = 0; i < r; ++i) FUZZ_CHECK(text[i] == static_cast<unsigned char>(expected[i]));
}

// What char16_fwprintf writes for the text: its UTF-8 up to a NUL or a lone
// surrogate, of at most 2047 units.
std::string StreamBytes(const std::vector<char16>& text, int r) {
    std::vector<char16> cut(text.begin(), text.begin() + (r < 2047 ? r : 2047));
    cut.push_back(0);
    std::string bytes;
    for (const uint32_t cp : DecodeUtf16(cut.data()).code_points) AppendUtf8(bytes, cp);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096) return 0;
    if (gStrings[0].empty()) {
        MakeStrings();
        gCells.reset(new int64_t[kSlots]);
    }
    const Pool pool = static_cast<Pool>((data[0] & 3) == 3 ? 0 : data[0] & 3);
    const bool pairs = (data[0] & 4) != 0;
    FillPool(pool, data[0] >> 3);
    const uint8_t room = data[1];

    std::vector<char16> units;
    int percents = 0;
    for (size_t i = 2; i < size; i += pairs ? 2 : 1) {
        char16 u;
        if (pairs) {
            if (i + 1 >= size) break;
            std::memcpy(&u, data + i, sizeof u);
        } else {
            u = ByteUnit(data[i]);
        }
        if (u == 0) break;
        if (u == '%' && ++percents > kMaxPercents) continue;
        if ((u == 'n' && pool != kCounts) || (u == 's' && pool != kStrings) ||
            (u == 'p' && pool == kIntegers))
            continue;
        units.push_back(u);
    }
    units.push_back(0);
    // An exact-size copy: a read past the NUL trips ASan.
    std::unique_ptr<char16[]> copy(new char16[units.size()]);
    std::memcpy(copy.get(), units.data(), units.size() * sizeof(char16));
    const char16* f = copy.get();
    // A long double, and a ninth double (from a ninth directive, or an index
    // skipping eight), come from the stack arguments.
    const bool from_stack = std::find(units.begin(), units.end(), 'L') != units.end() ||
                            std::find(units.begin(), units.end(), '^') != units.end() || percents > 8;

    // The whole text, and the counts %n stored with it.
    static std::vector<char16> full(kFull);
    if (pool == kCounts) ResetCells();
    const int r = char16_swprintf(full.data(), kFull, f, POOL);
    FUZZ_CHECK(r >= 0 && static_cast<size_t>(r) < kFull && full[r] == 0);
    const std::vector<int64_t> cells = pool == kCounts ? Cells() : std::vector<int64_t>();
    auto same_counts = [&] { return pool != kCounts || Cells() == cells; };
    const size_t n = static_cast<size_t>(r);

    if (pool == kCounts) ResetCells();
    FUZZ_CHECK(Estimate(nullptr, 0, f, POOL) == n + 1 && same_counts());

    Collector collector;
    if (pool == kCounts) ResetCells();
    FUZZ_CHECK(Callback(&collector, 0, f, POOL) == r && same_counts());
    FUZZ_CHECK(collector.text.size() == n && Begins(collector.text.data(), full, n));

    if (pool == kIntegers) CheckAgainstGlibc(f, full, r);

    // At a capacity that may cut the text.
    const size_t capacity = room < 240 ? room : n + room - 240 < 7 ? 0 : n + room - 240 - 7;
    {
        std::unique_ptr<char16[]> buffer = Exact(capacity);
        if (pool == kCounts) ResetCells();
        CheckCut(buffer.get(), capacity, char16_swprintf(buffer.get(), capacity, f, POOL), full, r);
        FUZZ_CHECK(same_counts());
    }
    {
        std::unique_ptr<char16[]> buffer = Exact(capacity);
        if (pool == kCounts) ResetCells();
        CheckCut(buffer.get(), capacity, VSWPrintf(buffer.get(), capacity, f, POOL), full, r);
        FUZZ_CHECK(same_counts());
    }
    {
        // The sink stores what fits and writes no NUL.
        std::unique_ptr<char16[]> buffer = Exact(capacity);
        StringWriteContext context{buffer.get(), static_cast<uint32_t>(capacity), 0};
        if (pool == kCounts) ResetCells();
        FUZZ_CHECK(StringSink(&context, 0, f, POOL) == r && same_counts());
        const size_t stored = n < capacity ? n : capacity;
        FUZZ_CHECK(context.count == stored && Begins(buffer.get(), full, stored));
        for (size_t i = stored; i < capacity; ++i) FUZZ_CHECK(buffer[i] == 0xBEEF);
    }

    // The front ends with two fixed arguments: their stack arguments begin
    // one slot later, so only what comes from there may differ from the
    // others'.
    if (pool == kCounts) ResetCells();
    const size_t need = Estimate2(nullptr, f, POOL);
    const std::vector<int64_t> wcells = pool == kCounts ? Cells() : std::vector<int64_t>();
    FUZZ_CHECK(need >= 1 && (from_stack || (need == n + 1 && same_counts())));
    std::unique_ptr<char16[]> exact = Exact(need);
    if (pool == kCounts) ResetCells();
    const int w = char16_wsprintf(exact.get(), f, POOL);
    FUZZ_CHECK(w >= 0 && static_cast<size_t>(w) + 1 == need && exact[w] == 0);
    FUZZ_CHECK(pool != kCounts || Cells() == wcells);
    const std::vector<char16> wtext(exact.get(), exact.get() + w);
    if (!from_stack) FUZZ_CHECK(Begins(wtext.data(), full, n));

    char* bytes = nullptr;
    size_t byte_count = 0;
    FILE* stream = open_memstream(&bytes, &byte_count);
    FUZZ_CHECK(stream != nullptr);
    if (pool == kCounts) ResetCells();
    const int s = char16_fwprintf(stream, f, POOL);
    FUZZ_CHECK(pool != kCounts || Cells() == wcells);
    std::fclose(stream);
    FUZZ_CHECK(s == (w < 2048 ? w : -1));
    FUZZ_CHECK(std::string(bytes, byte_count) == StreamBytes(wtext, w));
    std::free(bytes);
    return 0;
}
