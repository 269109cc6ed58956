// Formatted input: a table of cases run through all three entry points (the
// two front ends and the engine over a reader that checks the protocol),
// every target checked byte for byte against a sentinel so a store of the
// wrong width shows; exact-size buffers for the bounds; scan sets against a
// model over every unit; the narrowing trap; random formats and inputs
// against glibc's sscanf.
#include <Char16/char16.h>

#include <locale.h>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "locale_util.h"
#include "reader_util.h"
#include "test_util.h"

// glibc keeps the parsed LOCPATH of every newlocale that reads it (argz lists
// it never frees); that is the C library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace {

// ---- Entry points ----------------------------------------------------------

int VScan(const char16* input, const char16* format, ...) {
    va_list ap;
    va_start(ap, format);
    const int result = char16_vswscanf(input, format, ap);
    va_end(ap);
    return result;
}

int Engine(ReadProc proc, void* context, const char16* format, ...) {
    va_list ap;
    va_start(ap, format);
    const int result = __wsformatter(proc, context, format, ap);
    va_end(ap);
    return result;
}

// ---- Targets checked against a sentinel -------------------------------------

constexpr unsigned char kSentinel = 0xA5;
constexpr size_t kSlotSize = 64;
constexpr int kSlots = 4;

struct alignas(16) Slot {
    unsigned char bytes[kSlotSize];
};

// What a slot must hold afterwards: `bytes` at its start, the sentinel after.
struct Expect {
    std::vector<unsigned char> bytes;
};
template <typename T>
Expect Value(T v) {
    Expect e;
    e.bytes.resize(sizeof v);
    std::memcpy(e.bytes.data(), &v, sizeof v);
    return e;
}
Expect Bytes(const char* s, size_t n) { return {std::vector<unsigned char>(s, s + n)}; }
Expect Units(const char16_t* s, size_t n) {
    Expect e;
    e.bytes.resize(n * 2);
    std::memcpy(e.bytes.data(), s, n * 2);
    return e;
}
const Expect kUntouched;

struct Case {
    const char16_t* input;
    const char16_t* format;
    int result;
    std::vector<Expect> slots;  // the rest stay untouched
};

std::string Dump(const Slot& s, size_t n) {
    std::string out;
    char hex[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(hex, sizeof hex, "%02x ", s.bytes[i]);
        out += hex;
    }
    return out;
}

void CheckSlots(const Case& c, const Slot* slots, const char* path) {
    for (int i = 0; i < kSlots; ++i) {
        Slot want;
        std::memset(want.bytes, kSentinel, kSlotSize);
        if (i < static_cast<int>(c.slots.size()))
            std::copy(c.slots[i].bytes.begin(), c.slots[i].bytes.end(), want.bytes);
        EXPECT_EQ(std::memcmp(want.bytes, slots[i].bytes, kSlotSize), 0)
            << path << ", slot " << i << ": " << Dump(slots[i], 24) << "wanted " << Dump(want, 24);
    }
}

// Runs a case through swscanf, vswscanf and the engine over a checking
// reader; all three must give the result and the stores the case names.
void Run(const Case& c) {
    const Str16 input(c.input), format(c.format);
    SCOPED_TRACE(::testing::Message()
                 << "input \"" << std::string(c.input, c.input + U16(input).size()) << "\" format \""
                 << std::string(c.format, c.format + U16(format).size()) << "\"");
    Slot s[kSlots];
    auto reset = [&] { std::memset(s, kSentinel, sizeof s); };

    reset();
    EXPECT_EQ(char16_swscanf(input, format, &s[0], &s[1], &s[2], &s[3]), c.result) << "swscanf";
    CheckSlots(c, s, "swscanf");

    reset();
    EXPECT_EQ(VScan(input, format, &s[0], &s[1], &s[2], &s[3]), c.result) << "vswscanf";
    CheckSlots(c, s, "vswscanf");

    reset();
    CountingReader reader(input, true);
    EXPECT_EQ(Engine(CountingReader::Proc, &reader, format, &s[0], &s[1], &s[2], &s[3]), c.result)
        << "__wsformatter";
    CheckSlots(c, s, "__wsformatter");
    EXPECT_EQ(reader.fault(), "");
}

void RunAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) Run(c);
}

// ---- The cases ---------------------------------------------------------------

TEST(Wscanf, EndRuleAndCounts) {
    RunAll({
        {u"12 abc", u"%d %s", 2, {Value<int32_t>(12), Bytes("abc", 4)}},
        {u"abc", u"%d", 0, {}},
        {u" \t\r\n", u"%d", 0, {}},  // the parser gave its look-ahead back
        {u"x", u"%c", 1, {Bytes("x", 1)}},
        {u"x", u"%c%c", 1, {Bytes("x", 1)}},
        {u"ab", u"ab%c", -1, {}},  // the first conversion met the end
        {u"ab", u"ab%d", 0, {}},   // the parser gave the end back
        {u"ab", u"ab%s", 0, {}},   // the run gave the end back
        {u"5", u"%*d%c", 0, {}},   // the suppressed conversion counts
        {u"5", u"%d%c", 1, {Value<int32_t>(5)}},
        {u"a5", u"b%d", 0, {}},  // literal mismatch, pushed back
        {u"5 , 6", u"%d , %d", 2, {Value<int32_t>(5), Value<int32_t>(6)}},
        {u"5,6", u"%d , %d", 2, {Value<int32_t>(5), Value<int32_t>(6)}},
        {u"abc", u"  ", 0, {}},  // a format of white space alone
        {u"   ", u" ", 0, {}},
        {u"   ", u"", 0, {}},
        {u"5", u"%d ", 1, {Value<int32_t>(5)}},
        {u"ab cd", u"%*c%n", 0, {Value<int32_t>(1)}},  // %n counts nothing
        {u"abc1", u"%*[a-z]%n%d", 1, {Value<int32_t>(3), Value<int32_t>(1)}},
        {u"  ab  7", u"%*s%n %n%d", 1, {Value<int32_t>(4), Value<int32_t>(6), Value<int32_t>(7)}},
        {u"a", u"%n", 0, {Value<int32_t>(0)}},
        {u"a", u"a%n", 0, {Value<int32_t>(1)}},      // %n needs no input left
        {u"  %5", u"%%%d", 1, {Value<int32_t>(5)}},  // %% skips white space first
        {u"5%", u"%d%%", 1, {Value<int32_t>(5)}},
        {u"5", u"%%%d", 0, {}},
        {u"%", u"%*%", 0, {}},  // '*' makes '%' an unknown letter
    });
}

TEST(Wscanf, InvalidDirectivesEndTheScan) {
    RunAll({
        {u"5", u"%0d", 0, {}},
        {u"5", u"%00d", 0, {}},
        {u"5 6", u"%d %0d", 1, {Value<int32_t>(5)}},
        {u"1.5", u"%hf", 0, {}},
        {u"x", u"%Lc", 0, {}},
        {u"x", u"%hs", 0, {}},
        {u"x", u"%ll[x]", 0, {}},
        {u"5", u"%Ld", 0, {}},
        {u"5", u"%F", 0, {}},
        {u"5", u"%A", 0, {}},
        {u"5", u"%y", 0, {}},
        {u"5", u"% d", 0, {}},
        {u"5", u"%d%", 1, {Value<int32_t>(5)}},  // '%' last in the format
        {u"5", u"%5", 0, {}},
        {u"5", u"%l", 0, {}},
        {u"5", u"%*", 0, {}},
        {u"abc", u"%[abc", 0, {}},  // a set the format does not close
        {u"abc", u"%[^", 0, {}},
        {u"abc", u"%[]", 0, {}},
        {u"abc", u"%[a-", 0, {}},
        // Widths: up to 2^31 - 1, digits past that never overflow anything.
        {u"5", u"%2147483647d", 1, {Value<int32_t>(5)}},
        {u"ab", u"%2147483647c", 1, {Bytes("ab", 2)}},
        {u"ab", u"%2147483647s", 1, {Bytes("ab", 3)}},
        {u"5", u"%2147483648d", 0, {}},
        {u"5", u"%4294967301d", 0, {}},  // 2^32 + 5 must not wrap to 5
        {u"5", u"%99999999999999999999999d", 0, {}},
    });
}

TEST(Wscanf, Integers) {
    RunAll({
        {u"  12", u"%3d", 1, {Value<int32_t>(1)}},  // white space counts toward the width
        {u"12345", u"%3d%d", 2, {Value<int32_t>(123), Value<int32_t>(45)}},
        {u"-5", u"%2d", 1, {Value<int32_t>(-5)}},
        {u"300", u"%hhd", 1, {Value<uint8_t>(44)}},
        {u"-1", u"%hd", 1, {Value<uint16_t>(0xFFFF)}},
        {u"70000", u"%hu", 1, {Value<uint16_t>(70000 & 0xFFFF)}},
        {u"-9223372036854775808", u"%lld", 1, {Value<int64_t>(INT64_MIN)}},
        {u"18446744073709551617", u"%llu", 1, {Value<uint64_t>(1)}},  // wraps
        {u"4294967297", u"%d", 1, {Value<int32_t>(1)}},
        {u"-2", u"%ld", 1, {Value<int32_t>(-2)}},  // l: 32 bits on every host
        {u"-1", u"%u", 1, {Value<uint32_t>(0xFFFFFFFF)}},
        {u"0x1f", u"%i", 1, {Value<int32_t>(31)}},
        {u"0X1F", u"%x", 1, {Value<int32_t>(31)}},
        {u"1f", u"%X", 1, {Value<int32_t>(31)}},
        {u"017", u"%i", 1, {Value<int32_t>(15)}},
        {u"019", u"%i%d", 2, {Value<int32_t>(1), Value<int32_t>(9)}},
        {u"-017", u"%o", 1, {Value<int32_t>(-15)}},
        {u"0xg", u"%i", 0, {}},  // "0x" needs a hex digit: not even the 0
        {u"0xg", u"%x", 0, {}},
        {u"0", u"%x", 1, {Value<int32_t>(0)}},
        {u"1f", u"%p", 1, {Value<void*>(reinterpret_cast<void*>(31))}},
        {u"0x7fffdeadbeef1234", u"%p", 1, {Value<void*>(reinterpret_cast<void*>(0x7fffdeadbeef1234))}},
        {u"12", u"%*d", 0, {}},
        {u"+", u"%d", 0, {}},
        {u"-x", u"%d%c", 0, {}},  // the sign stays consumed
    });
}

TEST(Wscanf, CountTargets) {
    RunAll({
        {u"abc", u"%*s%hhn", 0, {Value<int8_t>(3)}},
        {u"abc", u"%*s%hn", 0, {Value<int16_t>(3)}},
        {u"abc", u"%*s%ln", 0, {Value<int32_t>(3)}},
        {u"abc", u"%*s%lln", 0, {Value<int64_t>(3)}},
        {u"abc", u"%*s%Ln", 0, {kUntouched}},  // taken, nothing stored
        {u"abc", u"%*s%Ln%n", 0, {kUntouched, Value<int32_t>(3)}},
        {u"abc", u"%*s%*n%n", 0, {Value<int32_t>(3)}},
    });
}

TEST(Wscanf, FloatingPoint) {
    RunAll({
        {u"1.5e3", u"%f", 1, {Value<float>(1500.0f)}},
        {u"1.5e3", u"%lf", 1, {Value<double>(1500.0)}},
        {u"-0.1", u"%le", 1, {Value<double>(-0.1)}},
        {u"-0.1", u"%g", 1, {Value<float>(-0.1f)}},
        {u".5 5.", u"%a %E", 2, {Value<float>(0.5f), Value<float>(5.0f)}},
        // Parsed as a double first: this text lies just above the float
        // midpoint 1 + 2^-24 but its nearest double is the midpoint itself,
        // so the float is 1 (ties to even), not 1 + 2^-23.
        {u"1.0000000596046448", u"%f", 1, {Value<float>(1.0f)}},
        {u"   7", u"%1f", 1, {Value<float>(7.0f)}},  // white space is not in the width
        {u"1.5e3", u"%3lf%d", 1, {Value<double>(1.5)}},
        {u"1.5 7", u"%hhf %d", 2, {kUntouched, Value<int32_t>(7)}},
        {u"1e999", u"%lf", 1, {Value<double>(HUGE_VAL)}},  // no range error
        {u"1e", u"%lf", 0, {}},
        {u"inf", u"%lf", 0, {}},
        {u"1.5", u"%*f%n", 0, {Value<int32_t>(3)}},
    });
    // The long double target holds the double's value (its padding bytes are
    // not the engine's to set, so it is read as a value).
    long double ld = 0;
    EXPECT_EQ(char16_swscanf(Str16(u"0.1"), Str16(u"%Lf"), &ld), 1);
    EXPECT_EQ(ld, static_cast<long double>(0.1));
    ld = 0;
    EXPECT_EQ(char16_swscanf(Str16(u"0.1"), Str16(u"%llg"), &ld), 1);
    EXPECT_EQ(ld, static_cast<long double>(0.1));
}

TEST(Wscanf, Characters) {
    RunAll({
        {u"abc", u"%5c", 1, {Bytes("abc", 3)}},  // no terminator
        {u"abc", u"%2c%c", 2, {Bytes("ab", 2), Bytes("c", 1)}},
        {u" x", u"%c", 1, {Bytes(" ", 1)}},  // white space is not skipped
        {u" x", u" %c", 1, {Bytes("x", 1)}},
        {u"\u00E9x", u"%lc", 1, {Units(u"\u00E9", 1)}},
        {u"a\u3000b", u"%3lc", 1, {Units(u"a\u3000b", 3)}},
        // Narrow targets get the bytes of the system encoding (UTF-8 in
        // the "C" locale).
        {u"\u20AC", u"%c", 1, {Bytes("\xE2\x82\xAC", 3)}},
        {u"\u00E9t\u00E9", u"%s", 1, {Bytes("\xC3\xA9t\xC3\xA9", 6)}},
        // A unit with no representation ends the scan: what came before it
        // stays, with no terminator, and the conversion does not count.
        {u"ab\xD800"
         u"c",
         u"%s",
         0,
         {Bytes("ab", 2)}},
        {u"\xD800", u"%c", 0, {}},
        {u"a\xDC00", u"%2c", 0, {Bytes("a", 1)}},
        {u"\xD800", u"%lc", 1, {Units(u"\xD800", 1)}},
        {u"ab\xD800", u"%*s%n", 0, {Value<int32_t>(3)}},  // suppressed: nothing to convert
    });
}

TEST(Wscanf, StringsAndSets) {
    RunAll({
        {u"ab cd\tef\n", u"%s%s%s", 3, {Bytes("ab", 3), Bytes("cd", 3), Bytes("ef", 3)}},
        // Only ASCII white space ends %s.
        {u"a\u00A0b\u3000c\u2028d e", u"%ls", 1, {Units(u"a\u00A0b\u3000c\u2028d", 8)}},
        {u"abcdef", u"%3s%s", 2, {Bytes("abc", 4), Bytes("def", 4)}},
        {u"abcd", u"%[a-c]%c", 2, {Bytes("abc", 4), Bytes("d", 1)}},
        {u"x,y", u"%[^,],%s", 2, {Bytes("x", 2), Bytes("y", 2)}},
        {u"]a]b", u"%[]a]", 1, {Bytes("]a]", 4)}},
        {u"a]b", u"%[^]]%c", 2, {Bytes("a", 2), Bytes("]", 1)}},
        {u"]-a", u"%[]-a]", 1, {Bytes("]-a", 4)}},  // ']' first begins no range
        {u"a-ab", u"%[a-]", 1, {Bytes("a-a", 4)}},
        {u"zab", u"%[z-a]%c", 2, {Bytes("z", 2), Bytes("a", 1)}},  // downwards: z alone
        {u"b-d", u"%[-b-c]", 1, {Bytes("b-", 3)}},
        {u"a-c", u"%[a-c-e]", 1, {Bytes("a-c", 4)}},
        {u"xyz", u"%[abc]", 0, {}},
        {u"xyz", u"%[abc]%c", 0, {}},  // pushed back, then the scan ended
        {u"xyz", u"%*[xy]%c", 1, {Bytes("z", 1)}},
        {u"xy", u"%*[xy]%c", 0, {}},  // the suppressed run counts
        {u"abc", u"%2[a-z]%s", 2, {Bytes("ab", 3), Bytes("c", 2)}},
        {u"  ab", u"%[a-z]", 0, {}},  // %[ skips no white space
        {u"\u0100\u01FF\u0200\u02FF\u0300",
         u"%l[\u0100-\u02FF]",
         1,
         {Units(u"\u0100\u01FF\u0200\u02FF\0", 5)}},
        // A range that ends at 0xFFFF ends; a real U+FFFF ends the run as
        // the end of the input does.
        {u"\uFFFE\uFFF0\uFFFFx", u"%l[\uFFF0-\uFFFF]%n", 1, {Units(u"\uFFFE\uFFF0\0", 3), Value<int32_t>(2)}},
        {u"\u1234\uFFFEa", u"%l[^a]", 1, {Units(u"\u1234\uFFFE\0", 3)}},  // negation covers every unit
        {u"\u0161a", u"%l[a]", 0, {}},                                    // 0x0161's low byte is 'a'
    });
}

// A literal U+FFFF in the format matches a real U+FFFF only, never the end.
TEST(Wscanf, LiteralFFFF) {
    RunAll({
        {u"a\uFFFFb", u"a\uFFFF%c", 1, {Bytes("b", 1)}},
        // %c stops at a real U+FFFF and gives it back, as a run does.
        {u"ab\uFFFFcd", u"%4c%n\uFFFF%s", 2, {Bytes("ab", 2), Value<int32_t>(2), Bytes("cd\0", 3)}},
        {u"a", u"a\uFFFF%n", 0, {}},
    });
}

// Units whose low byte is an ASCII digit, letter, '%' or space are none of
// them; nor is a full-width digit.
TEST(Wscanf, NarrowingTrap) {
    RunAll({
        {u"\u0130", u"%d", 0, {}},                                           // low byte '0'
        {u"\uFF10", u"%d", 0, {}},                                           // full-width 0
        {u"1\u0139", u"%d%n", 1, {Value<int32_t>(1), Value<int32_t>(1)}},    // low byte '9'
        {u"\uFF21", u"%x", 0, {}},                                           // full-width A
        {u"1\u0165", u"%lf%n", 1, {Value<double>(1.0), Value<int32_t>(1)}},  // low byte 'e'
        {u"\u0161"
         u"5",
         u"a%d",
         0,
         {}},  // low byte 'a'
        {u"\u0125"
         u"5",
         u"%%%d",
         0,
         {}},                                             // low byte '%'
        {u"\u0120x", u" %lc", 1, {Units(u"\u0120", 1)}},  // low byte ' '
        {u"a\u0120b c", u"%ls", 1, {Units(u"a\u0120b\0", 4)}},
        {u"\u0120"
         u"5",
         u"%d",
         0,
         {}},
        {u" 5", u"\u0120%d", 0, {}},  // in the format: a literal, not white space
        {u"\u01305", u"%[0-9]", 0, {}},
    });
}

TEST(Wscanf, NullOrEmptyInput) {
    int32_t v = 7;
    EXPECT_EQ(char16_swscanf(nullptr, Str16(u"%d"), &v), -1);
    EXPECT_EQ(char16_swscanf(Str16(u""), Str16(u"%d"), &v), -1);
    EXPECT_EQ(VScan(nullptr, Str16(u"%d"), &v), -1);
    EXPECT_EQ(VScan(Str16(u""), Str16(u"%n"), &v), -1);
    EXPECT_EQ(v, 7);
}

// Exact-size heap targets: a store past what the width allows trips ASan.
TEST(Wscanf, TargetsHoldNoMoreThanTheWidth) {
    std::unique_ptr<char[]> one(new char[1]);
    EXPECT_EQ(char16_swscanf(Str16(u"xyz"), Str16(u"%c"), one.get()), 1);
    EXPECT_EQ(one[0], 'x');
    std::unique_ptr<char[]> three(new char[3]);
    EXPECT_EQ(char16_swscanf(Str16(u"xyz"), Str16(u"%3c"), three.get()), 1);
    EXPECT_EQ(std::string(three.get(), 3), "xyz");
    std::unique_ptr<char[]> four(new char[4]);
    EXPECT_EQ(char16_swscanf(Str16(u"abcdef"), Str16(u"%3s"), four.get()), 1);
    EXPECT_STREQ(four.get(), "abc");
    EXPECT_EQ(char16_swscanf(Str16(u"abcdef"), Str16(u"%3[a-z]"), four.get()), 1);
    EXPECT_STREQ(four.get(), "abc");
    std::unique_ptr<char16[]> wide(new char16[4]);
    EXPECT_EQ(char16_swscanf(Str16(u"abcdef"), Str16(u"%3ls"), wide.get()), 1);
    EXPECT_EQ(U16(wide.get()), u"abc");
    std::unique_ptr<char16[]> wide_one(new char16[1]);
    EXPECT_EQ(char16_swscanf(Str16(u"\u3042"), Str16(u"%lc"), wide_one.get()), 1);
    EXPECT_EQ(wide_one[0], 0x3042);
    // A unit of three bytes needs three bytes and the terminator.
    EXPECT_EQ(char16_swscanf(Str16(u"\u20ACx"), Str16(u"%1s"), four.get()), 1);
    EXPECT_STREQ(four.get(), "\xE2\x82\xAC");
}

// A Latin-9 locale, made with localedef into a scratch directory that LOCPATH
// names while it lives; null when localedef or its data is missing here.
class Latin9Locale {
public:
    Latin9Locale() : locale_(MakeScratchLocale("en_US", "ISO-8859-15")) {}
    ~Latin9Locale() {
        if (locale_ != static_cast<locale_t>(0)) freelocale(locale_);
    }
    locale_t get() const { return locale_; }

private:
    locale_t locale_;
};

// Narrow targets take the bytes of the calling thread's locale: in Latin-9
// the euro sign is the one byte 0xA4, and a unit Latin-9 lacks ends the scan.
TEST(Wscanf, NarrowTargetsFollowTheLocale) {
    const Latin9Locale latin9;
    if (latin9.get() == static_cast<locale_t>(0))
        GTEST_SKIP() << "localedef cannot make a Latin-9 locale here";
    const locale_t previous = uselocale(latin9.get());
    char out[8];
    std::memset(out, kSentinel, sizeof out);
    EXPECT_EQ(char16_swscanf(Str16(u"\u20ACab c"), Str16(u"%s"), out), 1);
    EXPECT_STREQ(out,
                 "\xA4"
                 "ab");
    std::memset(out, kSentinel, sizeof out);
    EXPECT_EQ(char16_swscanf(Str16(u"\u00E9"), Str16(u"%c"), out), 1);
    EXPECT_EQ(std::string(out, 2), "\xE9\xA5");
    std::memset(out, kSentinel, sizeof out);
    EXPECT_EQ(char16_swscanf(Str16(u"ab\u00A4c"), Str16(u"%[a-z\u00A4]"), out),
              0);  // U+00A4 is not in Latin-9
    EXPECT_EQ(std::string(out, 3), "ab\xA5");
    uselocale(previous);
}

// ---- Scan sets against a model, every unit -------------------------------------

TEST(Wscanf, ScanSetsMatchAModel) {
    std::mt19937 rng(11);
    // Units near block edges and the ends of the range, and some anywhere.
    const uint32_t interesting[] = {1,      0x7F,   0x80,   0xFF,   0x100,  0x1FF,  0x200, 0xD7FF,
                                    0xD800, 0xDFFF, 0xE000, 0xFEFF, 0xFF00, 0xFFFE, 0xFFFF};
    auto pick = [&]() -> uint32_t {
        if (rng() % 2) return interesting[rng() % (sizeof interesting / sizeof *interesting)];
        return static_cast<uint32_t>(1 + rng() % 0xFFFE);
    };
    for (int round = 0; round < 12; ++round) {
        std::vector<bool> member(0x10000, false);
        std::u16string format = u"%l[";
        const bool negate = rng() % 2;
        if (negate) format += u'^';
        const int items = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < items; ++i) {
            uint32_t a = pick(), b = pick();
            if (a == ']' || a == '^' || a == '-') a = 'a';
            if (b == ']' || b == '-') b = 'b';
            if (rng() % 3 == 0) {
                format += static_cast<char16_t>(a);
                member[a] = true;
            } else {
                format += static_cast<char16_t>(a);
                format += u'-';
                format += static_cast<char16_t>(b);
                for (uint32_t u = a; u <= (b > a ? b : a); ++u) member[u] = true;
            }
        }
        format += u"]";
        if (negate) member.flip();
        const Str16 fmt(format);
        SCOPED_TRACE(::testing::Message() << "round " << round);
        int wrong = 0;
        for (uint32_t u = 1; u <= 0xFFFE && wrong < 5; ++u) {
            const char16 text[] = {static_cast<char16>(u), 0};
            char16 out[2] = {0xAAAA, 0xAAAA};
            const int r = char16_swscanf(text, fmt, out);
            if (r != (member[u] ? 1 : 0) || (r == 1 && out[0] != u)) {
                ADD_FAILURE() << "unit " << std::hex << u << ": result " << r;
                ++wrong;
            }
        }
    }
}

// ---- Against glibc's sscanf ----------------------------------------------------

// Random formats of a few directives with matching input, in the ASCII both
// read alike: integers of every base (widths only where no white space or
// prefix is cut), %s, %c and sets of ranges, decimal floats of at most 15
// digits. Left out by construction: the end rule, overflow (wrapped here,
// clamped there), white space inside an integer's width, reversed ranges,
// %hhf, hexadecimal floats and inf/nan.
class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    void Make(std::string& format, std::string& input, int& directives) {
        format.clear();
        input.clear();
        directives = 1 + static_cast<int>(rng_() % 4);
        for (int i = 0; i < directives; ++i) {
            if (i > 0) {
                // Separators: white space in the format skips any in the input.
                format += ' ';
                input += Pick({" ", "  ", "\t", "\n "});
            }
            // Only the last directive's width may cut its text short: what
            // it leaves is then read by nothing but the final %n.
            last_ = i == directives - 1;
            const size_t start = format.size();
            Directive(format, input);
            if (rng_() % 8 == 0) format.insert(start + 1, "*");
        }
        if (rng_() % 2) input += Pick({" ", ";", "#"});
    }

private:
    std::string Pick(std::initializer_list<const char*> options) {
        return *(options.begin() + rng_() % options.size());
    }
    uint64_t Below(uint64_t n) { return rng_() % n; }

    std::string Digits(int count, int base) {
        static const char kDigits[] = "0123456789abcdefABCDEF";
        std::string s;
        for (int i = 0; i < count; ++i) {
            int d = static_cast<int>(Below(static_cast<uint64_t>(base)));
            if (base == 16 && d >= 10 && rng_() % 2) d += 6;  // upper case
            s += kDigits[d];
        }
        return s;
    }

    void Directive(std::string& format, std::string& input) {
        switch (Below(6)) {
            case 0:
            case 1:
                Integer(format, input);
                break;
            case 2:
                Float(format, input);
                break;
            case 3: {  // %s
                std::string word = Word("abcXYZ019.-+_");
                std::string width;
                if (rng_() % 2) width = std::to_string(Below(6) + (last_ ? 1 : word.size()));
                format += "%" + width + "s";
                input += word;
                break;
            }
            case 4: {  // %c
                const int n = 1 + static_cast<int>(Below(3));
                format += n == 1 && rng_() % 2 ? "%c" : "%" + std::to_string(n) + "c";
                for (int i = 0; i < n; ++i) input += static_cast<char>('!' + Below(94));
                break;
            }
            default:
                Set(format, input);
        }
    }

    std::string Word(const char* alphabet) {
        std::string w;
        const size_t n = std::strlen(alphabet);
        const int length = 1 + static_cast<int>(Below(8));
        for (int i = 0; i < length; ++i) w += alphabet[Below(n)];
        return w;
    }

    void Integer(std::string& format, std::string& input) {
        static const char* const kLetters[] = {"d", "i", "o", "u", "x", "X"};
        const std::string letter = kLetters[Below(6)];
        static const char* const kMods[] = {"", "hh", "h", "ll"};
        const std::string mod = kMods[Below(4)];
        const int bits = mod == "hh" ? 7 : mod == "h" ? 15 : mod == "ll" ? 63 : 31;
        int base = letter == "o" ? 8 : letter == "x" || letter == "X" ? 16 : 10;
        std::string prefix;
        if (letter == "i") {
            const uint64_t kind = Below(3);
            base = kind == 0 ? 10 : kind == 1 ? 8 : 16;
            prefix = base == 8 ? "0" : base == 16 ? Pick({"0x", "0X"}) : "";
        } else if (base == 16 && rng_() % 4 == 0) {
            prefix = Pick({"0x", "0X"});
        }
        // A magnitude that fits the target's signed range.
        const uint64_t value = rng_() % 3 ? Below(uint64_t{1} << bits) : Below(1000);
        std::string digits;
        for (uint64_t v = value; v != 0 || digits.empty(); v /= static_cast<uint64_t>(base))
            digits.insert(digits.begin(), "0123456789abcdef"[v % static_cast<uint64_t>(base)]);
        if (base == 16 && rng_() % 2)
            for (char& c : digits) c = static_cast<char>(std::toupper(c));
        if (base == 8 && prefix == "0" && digits == "0") digits = "7";
        const std::string sign = rng_() % 4 == 0 ? "-" : rng_() % 8 == 0 ? "+" : "";
        const std::string text = sign + prefix + digits;
        std::string width;
        // A width may cut the digits, never the sign or a prefix.
        if (prefix.empty() && rng_() % 3 == 0)
            width = std::to_string(Below(3) + (last_ ? sign.size() + 1 : text.size()));
        format += "%" + width + mod + letter;
        input += text;
    }

    void Float(std::string& format, std::string& input) {
        const int digits = 1 + static_cast<int>(Below(15));
        std::string mantissa = Digits(digits, 10);
        const int point = static_cast<int>(Below(static_cast<uint64_t>(digits) + 1));
        if (rng_() % 3) mantissa.insert(static_cast<size_t>(point), ".");
        std::string text = (rng_() % 3 == 0 ? "-" : "") + mantissa;
        if (rng_() % 2) {
            text += Pick({"e", "E"});
            text += Pick({"", "+", "-"});
            text += std::to_string(Below(280));
        }
        const bool wide = rng_() % 2;
        std::string width;
        if (rng_() % 4 == 0) width = std::to_string(text.size() + Below(3));
        format += "%" + width + (wide ? "l" : "") + Pick({"f", "e", "g", "E", "G", "a"});
        input += text;
    }

    void Set(std::string& format, std::string& input) {
        std::string set, members;
        const bool negate = rng_() % 3 == 0;
        if (rng_() % 5 == 0) {
            set += ']';
            members += ']';
        }
        const int items = 1 + static_cast<int>(Below(3));
        for (int i = 0; i < items; ++i) {
            char a = static_cast<char>('a' + Below(20));
            if (rng_() % 2) {
                const char b = static_cast<char>(a + Below(6));
                set += std::string{a, '-', b};
                for (char c = a; c <= b; ++c) members += c;
            } else {
                set += a;
                members += a;
            }
        }
        // A negated set names the separators, so that it stops at them.
        if (negate) set += " \t\n";
        if (rng_() % 5 == 0) {
            set += '-';
            members += '-';
        }
        std::string word;
        const int length = 1 + static_cast<int>(Below(6));
        for (int i = 0; i < length; ++i) {
            if (negate) {
                char c;
                do c = static_cast<char>('!' + Below(94));
                while (members.find(c) != std::string::npos);
                word += c;
            } else {
                word += members[Below(members.size())];
            }
        }
        std::string width;
        if (rng_() % 3 == 0) width = std::to_string(Below(3) + (last_ ? 1 : word.size()));
        format += "%" + width + "[" + (negate ? "^" : "") + set + "]";
        input += word;
    }

    std::mt19937_64 rng_;
    bool last_ = false;
};

TEST(Wscanf, AgreesWithGlibcSscanf) {
    Generator gen(20240611);
    std::string format, input;
    int directives;
    int disagreements = 0;
    for (int round = 0; round < 20000 && disagreements < 10; ++round) {
        gen.Make(format, input, directives);
        format += "%n";
        Slot ours[6], theirs[6];
        std::memset(ours, kSentinel, sizeof ours);
        std::memset(theirs, kSentinel, sizeof theirs);
        const int expected = std::sscanf(input.c_str(), format.c_str(), &theirs[0], &theirs[1], &theirs[2],
                                         &theirs[3], &theirs[4], &theirs[5]);
        const Str16 input16(std::u16string(input.begin(), input.end()));
        const Str16 format16(std::u16string(format.begin(), format.end()));
        const int got =
            char16_swscanf(input16, format16, &ours[0], &ours[1], &ours[2], &ours[3], &ours[4], &ours[5]);
        if (got != expected || std::memcmp(ours, theirs, sizeof ours) != 0) {
            ADD_FAILURE() << "input \"" << input << "\" format \"" << format << "\": " << got << " vs glibc "
                          << expected;
            ++disagreements;
        }
    }
}

}  // namespace
