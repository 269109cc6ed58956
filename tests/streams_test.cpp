// Numbers through real streams over the 16-bit unit. The oracle is the same
// operation on a char stream imbued with the classic locale (or the C
// library's printf in the "C" locale): the 16-bit streams must give the same
// text, value and state whatever the global locale, with a comma locale too.
#include <Char16/char16_locale.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <langinfo.h>

#include <gtest/gtest.h>

// glibc keeps the LOCPATH list of a loaded locale for the process's life;
// the sanitizer build would report it as a leak of the comma-locale tests.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace {

using String16 = std::basic_string<unsigned short>;
using OStream16 = std::basic_ostringstream<unsigned short>;
using IStream16 = std::basic_istringstream<unsigned short>;
using std::ios_base;

// The cast through unsigned char stops sign extension where char is signed: the byte 0xE9 becomes
// the unit 0x00E9, not 0xFFE9.
String16 Widen(const std::string& text) {
    String16 s;
    for (char c : text) s.push_back(static_cast<unsigned char>(c));
    return s;
}

// Units above ASCII are shown as \uXXXX so that they never match an oracle.
std::string Narrow(const String16& s) {
    std::string out;
    for (unsigned short u : s) {
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else {
            // A 16-bit unit needs at most four hex digits, so backslash, u, digits and terminator
            // take 7 of the 8 bytes.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", u);
            out += buf;
        }
    }
    return out;
}

String16 Units(std::initializer_list<unsigned short> units) { return String16(units); }

// One set of stream settings, applied alike to the 16-bit stream and to its char oracle. The fill
// is kept as a char and converted to the stream's own type.
struct Format {
    ios_base::fmtflags flags;
    std::streamsize precision;
    std::streamsize width;
    char fill;
};

std::string Describe(const Format& f) {
    std::ostringstream s;
    s << "flags " << std::hex << f.flags << std::dec << " precision " << f.precision << " width " << f.width
      << " fill '" << f.fill << "'";
    return s.str();
}

// Replaces the flags as a whole, so nothing set earlier on the stream survives. A formatted write
// uses the width up, so this has to run just before the value that is to be padded.
template <class Stream>
void Apply(Stream& s, const Format& f) {
    s.flags(f.flags);
    s.precision(f.precision);
    s.width(f.width);
    s.fill(static_cast<typename Stream::char_type>(f.fill));
}

// Streams are created under the current global locale and imbued with `loc`.
template <class T>
std::string Put16(const Format& f, T v, const std::locale& loc = std::locale()) {
    OStream16 os;
    os.imbue(loc);
    Apply(os, f);
    os << v;
    return Narrow(os.str());
}

// The stream takes the global locale when it is created, which may be the comma locale, so imbuing
// the classic one is what keeps this side a fixed oracle.
template <class T>
std::string PutClassic(const Format& f, T v) {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    Apply(os, f);
    os << v;
    return os.str();
}

// What one extraction leaves behind: comparing the remaining text as well shows a reader that gets
// the right value but stops at the wrong place.
template <class T>
struct Read {
    T value;
    ios_base::iostate state;
    std::string rest;  // what is left in the stream after the number
};

// A value put in the target before reading. If an extraction leaves the target alone, this shows
// in the result and is not mistaken for a stored zero. For bool it converts to true.
template <class T>
T Sentinel() {
    if constexpr (std::is_pointer<T>::value) {
        return reinterpret_cast<T>(uintptr_t{77});
    } else {
        return T(77);
    }
}

// Branching on the type at compile time avoids a comparison with zero that would be false for
// every unsigned value.
template <class T>
bool IsNegative(T v) {
    if constexpr (std::is_signed<T>::value) {
        return v < 0;
    } else {
        return false;
    }
}

// Plain equality is too strict for NaN and too loose for zero: here two NaNs are the same value,
// while 0.0 and -0.0 differ.
template <class T>
bool SameValue(T a, T b) {
    if constexpr (std::is_floating_point<T>::value) {
        if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
        return a == b && std::signbit(a) == std::signbit(b);
    } else {
        return a == b;
    }
}

template <class T>
Read<T> Get16(const String16& text, ios_base::fmtflags flags, const std::locale& loc = std::locale()) {
    // Reads one value from the start of text and records how the stream was left.
    IStream16 is(text);
    is.imbue(loc);
    // Setting the flags replaces the stream's defaults, skipws among them, so it is added back for
    // texts with leading blanks.
    is.flags(flags | ios_base::skipws);
    Read<T> r{Sentinel<T>(), {}, {}};
    is >> r.value;
    // The state is saved before clear() wipes it.
    r.state = is.rdstate();
    is.clear();
    // The buffer iterators take the units raw, so blanks left after the number are kept in the
    // rest.
    r.rest = Narrow(String16(std::istreambuf_iterator<unsigned short>(is), {}));
    return r;
}

// The same steps as Get16 on a char stream with the classic locale, whatever the global locale is.
// The two must stay alike for their results to be comparable.
template <class T>
Read<T> GetClassic(const std::string& text, ios_base::fmtflags flags) {
    std::istringstream is(text);
    is.imbue(std::locale::classic());
    is.flags(flags | ios_base::skipws);
    Read<T> r{Sentinel<T>(), {}, {}};
    is >> r.value;
    r.state = is.rdstate();
    is.clear();
    r.rest = std::string(std::istreambuf_iterator<char>(is), {});
    return r;
}

// The three parts are checked separately, so one failure does not hide the others, and `what`
// names the text being read.
template <class T>
void ExpectSameRead(const Read<T>& mine, const Read<T>& oracle, const std::string& what) {
    EXPECT_TRUE(SameValue(mine.value, oracle.value))
        << what << ": " << +mine.value << " vs " << +oracle.value;
    EXPECT_EQ(mine.state, oracle.state) << what;
    EXPECT_EQ(mine.rest, oracle.rest) << what;
}

// ---- Output tables, run under several global locales ---------------------------------

template <class T>
std::vector<T> IntegerValues() {
    using L = std::numeric_limits<T>;
    // Among these are neighbours where the number of digits changes, 7 and 8 in octal, 15 and 16
    // in hex, and the limits of the type. For unsigned types the minimum is simply 0 again.
    std::vector<T> v = {T(0),  T(1),   T(7),   T(8),     T(15),           T(16),
                        T(42), T(100), T(255), L::max(), T(L::max() - 1), L::min()};
    // 1234567 does not fit in 16 bits, so the two short types go without it.
    if constexpr (sizeof(T) > 2) v.push_back(T(1234567));
    if constexpr (L::is_signed) {
        v.push_back(T(-1));
        v.push_back(T(-42));
        v.push_back(T(L::min() + 1));
    }
    return v;
}

// The last entry sets no base at all, which prints as decimal.
const ios_base::fmtflags kBases[] = {ios_base::dec, ios_base::oct, ios_base::hex, ios_base::fmtflags()};
const ios_base::fmtflags kIntExtras[] = {ios_base::fmtflags(),
                                         ios_base::showbase,
                                         ios_base::showpos,
                                         ios_base::uppercase,
                                         ios_base::showbase | ios_base::uppercase,
                                         ios_base::showbase | ios_base::showpos};
// Width 0 asks for no padding, 12 pads the shorter texts on the right, and 30 exceeds even the
// longest 64-bit text, 22 octal digits and a prefix, so that the internal fill is always at work.
const struct Field {
    std::streamsize width;
    ios_base::fmtflags adjust;
    char fill;
} kFields[] = {{0, ios_base::fmtflags(), ' '}, {12, ios_base::left, '*'}, {30, ios_base::internal, '0'}};

template <class T>
void CheckIntegerOutput(const std::locale& loc) {
    // Each value goes through 4 bases, 6 flag sets and 3 fields, 72 formats. The locale is given
    // to the 16-bit side alone, so any influence of it shows as a difference. ASSERT_EQ leaves
    // this function at the first mismatch, and the caller goes on with the next type.
    for (T v : IntegerValues<T>())
        for (auto base : kBases)
            for (auto extra : kIntExtras)
                for (const Field& field : kFields) {
                    const Format f{base | extra | field.adjust, 6, field.width, field.fill};
                    ASSERT_EQ(Put16(f, v, loc), PutClassic(f, v)) << Describe(f) << " value " << +v;
                }
}

void CheckAllIntegerOutput(const std::locale& loc) {
    CheckIntegerOutput<short>(loc);
    // unsigned short is also the character type of these streams, yet it has to print as a number.
    CheckIntegerOutput<unsigned short>(loc);
    CheckIntegerOutput<int>(loc);
    CheckIntegerOutput<unsigned>(loc);
    CheckIntegerOutput<long>(loc);
    CheckIntegerOutput<unsigned long>(loc);
    CheckIntegerOutput<long long>(loc);
    CheckIntegerOutput<unsigned long long>(loc);
    // bool without boolalpha is an integer.
    for (bool b : {false, true}) {
        // With showpos and a width of 3, true comes out as ".+1".
        const Format f{ios_base::showpos, 6, 3, '.'};
        EXPECT_EQ(Put16(f, b, loc), PutClassic(f, b));
    }
}

// clang-format off
const double kDoubles[] = {0.0, -0.0, 1.0, 3.5, -3.5, 0.1, 1.0 / 3, 2.0 / 3, 0.5, 2.5, 1e-5, 123456789.0,
                           1234567.0, 1e15, 1e16, 1e21, 1e22, 1e100, 1e-300, 4.9406564584124654e-324,
                           2.2250738585072014e-308, 1.7976931348623157e308, 9.999999, 0.000123456,
                           HUGE_VAL, -HUGE_VAL, std::numeric_limits<double>::quiet_NaN()};
// Several of these lie outside the range of double or need more digits than it has, so a detour
// through double would change the text.
const long double kLongDoubles[] = {0.0L, -0.0L, 3.5L, 1.0L / 3, 0.1L, 1e4000L, -1e-4000L, LDBL_MAX, LDBL_MIN,
                                    LDBL_TRUE_MIN, 12345678901234567890.0L, HUGE_VALL};
// clang-format on
const ios_base::fmtflags kFloatModes[] = {ios_base::fmtflags(), ios_base::fixed, ios_base::scientific,
                                          ios_base::fixed | ios_base::scientific};
// showpoint keeps the decimal point and trailing zeros that the default notation drops, and
// uppercase changes the exponent letter and the names of infinity and NaN.
const ios_base::fmtflags kFloatExtras[] = {ios_base::fmtflags(), ios_base::showpoint,
                                           ios_base::showpos | ios_base::uppercase};
// 17 significant digits are enough to tell any two doubles apart, and 40 asks for digits beyond
// that. The negative entry tests how a precision below zero is treated.
const std::streamsize kPrecisions[] = {-1, 0, 6, 17, 40};

template <class T, size_t N>
void CheckFloatOutput(const T (&values)[N], const std::locale& loc) {
    // The array is taken by reference so that its size is deduced. Fields 0 and 2 are used, the
    // unpadded and the internal one, which gives 4 * 3 * 5 * 2 = 120 formats per value.
    for (T v : values)
        for (auto mode : kFloatModes)
            for (auto extra : kFloatExtras)
                for (auto precision : kPrecisions)
                    for (const Field& field : {kFields[0], kFields[2]}) {
                        const Format f{mode | extra | field.adjust, precision, field.width, field.fill};
                        ASSERT_EQ(Put16(f, v, loc), PutClassic(f, v)) << Describe(f) << " value " << v;
                    }
}

void CheckAllFloatOutput(const std::locale& loc) {
    CheckFloatOutput(kDoubles, loc);
    CheckFloatOutput(kLongDoubles, loc);
    // Long texts: every digit of the largest double, and long double subnormals.
    const Format fixed400{ios_base::fixed, 400, 0, ' '};
    // The largest double has 309 digits before the point, so with 400 decimals the text is 710
    // characters long, a test for any buffer of fixed size.
    EXPECT_EQ(Put16(fixed400, 1.7976931348623157e308, loc), PutClassic(fixed400, 1.7976931348623157e308));
    EXPECT_EQ(Put16(fixed400, LDBL_TRUE_MIN, loc), PutClassic(fixed400, LDBL_TRUE_MIN));
}

// ---- Integers -------------------------------------------------------------------------

TEST(Streams16Put, IntegersOfEveryWidthAndBase) { CheckAllIntegerOutput(std::locale()); }

TEST(Streams16Put, DocumentedCases) {
    const Format plain{ios_base::dec, 6, 0, ' '};
    // The expected texts are written out here, so these cases hold without the char streams as an
    // oracle.
    EXPECT_EQ(Put16(plain, 1234567L), "1234567");
    EXPECT_EQ(Put16(plain, 3.5), "3.5");
    EXPECT_EQ(Put16(Format{ios_base::hex | ios_base::showbase, 6, 0, ' '}, 255), "0xff");
    EXPECT_EQ(Put16(Format{ios_base::hex | ios_base::showbase | ios_base::uppercase, 6, 0, ' '}, 255),
              "0XFF");
    // Internal adjustment pads after the sign or the 0x prefix.
    EXPECT_EQ(Put16(Format{ios_base::internal, 6, 6, ' '}, -42), "-   42");
    // "+42" has 3 characters and the width is 6, so three fill characters go between the sign and
    // the digits.
    EXPECT_EQ(Put16(Format{ios_base::internal | ios_base::showpos, 6, 6, '*'}, 42), "+***42");
    // "0xff" leaves 4 of the 8 places, and they are filled behind the prefix.
    EXPECT_EQ(Put16(Format{ios_base::internal | ios_base::hex | ios_base::showbase, 6, 8, '0'}, 255),
              "0x0000ff");
    EXPECT_EQ(Put16(Format{ios_base::internal, 6, 8, ' '}, -3.5), "-    3.5");
    EXPECT_EQ(Put16(Format{ios_base::left, 6, 6, '.'}, -42), "-42...");
    // With no adjustment flag the fill goes in front of the sign, as it does for right adjustment.
    EXPECT_EQ(Put16(Format{ios_base::dec, 6, 6, '.'}, -42), "...-42");
    EXPECT_EQ(Put16(Format{ios_base::scientific | ios_base::uppercase, 2, 0, ' '}, 1e10), "1.00E+10");
}

TEST(Streams16Put, BoolalphaWritesOnlyThePadding) {
    // The true and false names are empty for this character type, so boolalpha has no text to
    // write and a width of 0 gives an empty result.
    const Format alpha{ios_base::boolalpha, 6, 0, '*'};
    EXPECT_EQ(Put16(alpha, true), "");
    EXPECT_EQ(Put16(alpha, false), "");
    // The empty name is still padded to the width, which leaves four fill characters and nothing
    // else.
    EXPECT_EQ(Put16(Format{ios_base::boolalpha, 6, 4, '*'}, true), "****");
    EXPECT_EQ(Put16(Format{ios_base::boolalpha | ios_base::left, 6, 4, '*'}, false), "****");
    EXPECT_EQ(Put16(Format{ios_base::fmtflags(), 6, 0, ' '}, true), "1");
    // The width is used up: the next item is not padded.
    OStream16 os;
    // The three blanks belong to true. The 7 follows directly, since the width went back to 0.
    os << std::boolalpha << std::setw(3) << true << 7;
    EXPECT_EQ(Narrow(os.str()), "   7");
}

// ---- Floating point -------------------------------------------------------------------

TEST(Streams16Put, FloatingPointMatchesClassicCharStreams) { CheckAllFloatOutput(std::locale()); }

// printf-style text of the C library in the "C" locale, on this thread only.
std::string CFormat(const char* format, ...) {
    // uselocale switches the calling thread alone, so the result is free of a global comma locale
    // without disturbing other threads.
    locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    locale_t old = uselocale(c);
    va_list args;
    va_start(args, format);
    // Must hold the longest text asked for below: 1e4000 in fixed notation has 4001 digits, a
    // point and 6 decimals, 4008 characters in all.
    std::vector<char> buf(8192);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    va_end(args);
    // The old locale goes back first, because freeing a locale that the thread still uses is
    // undefined.
    uselocale(old);
    freelocale(c);
    return buf.data();
}

TEST(Streams16Put, FloatingPointMatchesPrintf) {
    const double third = 1.0 / 3;
    // The flags map to printf conversions: neither gives %g, fixed %f, scientific %e, and both
    // together %a.
    EXPECT_EQ(Put16(Format{ios_base::fmtflags(), 6, 0, ' '}, third), CFormat("%.*g", 6, third));
    EXPECT_EQ(Put16(Format{ios_base::fmtflags(), 17, 0, ' '}, 0.1), CFormat("%.*g", 17, 0.1));
    EXPECT_EQ(Put16(Format{ios_base::fixed, 3, 0, ' '}, 2.0005), CFormat("%.*f", 3, 2.0005));
    // 2.5 lies exactly between two integers, so this case shows whether a tie is rounded as the C
    // library rounds it.
    EXPECT_EQ(Put16(Format{ios_base::fixed, 0, 0, ' '}, 2.5), CFormat("%.*f", 0, 2.5));
    EXPECT_EQ(Put16(Format{ios_base::fixed | ios_base::showpoint, 0, 0, ' '}, 3.0), CFormat("%#.*f", 0, 3.0));
    EXPECT_EQ(Put16(Format{ios_base::showpoint, 6, 0, ' '}, 100000.0), CFormat("%#.*g", 6, 100000.0));
    EXPECT_EQ(Put16(Format{ios_base::scientific, 60, 0, ' '}, third), CFormat("%.*e", 60, third));
    // The value is about 4.94e-324, so its first non-zero decimal is the 324th, and a limit of 330
    // still reaches it.
    EXPECT_EQ(Put16(Format{ios_base::fixed, 330, 0, ' '}, 5e-324), CFormat("%.*f", 330, 5e-324));
    // Hex notation ignores the stream's precision of 6, so the printf side has no precision
    // either.
    EXPECT_EQ(Put16(Format{ios_base::fixed | ios_base::scientific, 6, 0, ' '}, 1.0), CFormat("%a", 1.0));
    EXPECT_EQ(Put16(Format{ios_base::fixed | ios_base::scientific | ios_base::uppercase, 6, 0, ' '}, 0.1),
              CFormat("%A", 0.1));
    EXPECT_EQ(Put16(Format{ios_base::showpos, 6, 0, ' '}, 0.0), CFormat("%+.*g", 6, 0.0));
    const long double lthird = 1.0L / 3;
    EXPECT_EQ(Put16(Format{ios_base::fmtflags(), 30, 0, ' '}, lthird), CFormat("%.*Lg", 30, lthird));
    EXPECT_EQ(Put16(Format{ios_base::scientific, 25, 0, ' '}, LDBL_MAX), CFormat("%.*Le", 25, LDBL_MAX));
    EXPECT_EQ(Put16(Format{ios_base::fixed | ios_base::scientific, 6, 0, ' '}, lthird),
              CFormat("%La", lthird));
    EXPECT_EQ(Put16(Format{ios_base::fixed, 6, 0, ' '}, 1e4000L), CFormat("%.*Lf", 6, 1e4000L));
}

// ---- The facet lookups ------------------------------------------------------------------

using NumGet16 = std::num_get<unsigned short>;
using NumPut16 = std::num_put<unsigned short>;

// A put facet of the application's own, installed in a locale: the lookups
// and the streams pass it by.
struct StarPut : NumPut16 {
    // Writes one star in place of the number, so any use of this facet for a long would be plain
    // in the output.
    iter_type do_put(iter_type out, ios_base&, char_type, long) const override {
        *out++ = '*';
        return out;
    }
};

TEST(Streams16Facets, OneGetAndOnePutFacetForEveryLocale) {
    // The locale takes over both facets and deletes them with its last copy, so there is no delete
    // here, and the pointers are good only while `own` lives.
    auto* star = new StarPut;
    auto* get = new NumGet16;
    // Each constructor copies a locale and adds one facet, so `own` ends up holding both.
    const std::locale own(std::locale(std::locale::classic(), star), get);
    const std::locale locales[] = {std::locale::classic(), std::locale(), own};
    for (const std::locale& loc : locales) {
        // Addresses are compared, not behaviour: each lookup has to return the same object,
        // whichever locale is asked.
        EXPECT_EQ(&std::use_facet<NumGet16>(loc), &std::use_facet<NumGet16>(std::locale::classic()));
        EXPECT_EQ(&std::use_facet<NumPut16>(loc), &std::use_facet<NumPut16>(std::locale::classic()));
        EXPECT_TRUE(std::has_facet<NumGet16>(loc));
        EXPECT_TRUE(std::has_facet<NumPut16>(loc));
    }
    // The facets installed in `own` are not what the lookup finds, and 42 printed through it below
    // comes out as digits, not as a star.
    EXPECT_NE(&std::use_facet<NumPut16>(own), star);
    EXPECT_NE(&std::use_facet<NumGet16>(own), get);
    EXPECT_EQ(Put16(Format{ios_base::dec, 6, 0, ' '}, 42L, own), "42");
}

// ---- Pointers and single units ----------------------------------------------------------

TEST(Streams16Put, PointersRoundTrip) {
    int object = 0;
    // A live object, null, and an address with its top bits set, which would go wrong if it passed
    // through a signed type.
    const void* pointers[] = {&object, nullptr,
                              reinterpret_cast<const void*>(uintptr_t{0xFFFFFFFFFFFFFFF0u})};
    for (const void* p : pointers) {
        const Format f{ios_base::fmtflags(), 6, 0, ' '};
        const std::string text = Put16(f, p);
        EXPECT_EQ(text, PutClassic(f, p));
        // A pointer is read as hex whatever the base flag says, so asking for dec must not change
        // the value.
        const Read<void*> back = Get16<void*>(Widen(text), ios_base::dec);
        EXPECT_EQ(back.value, p) << text;
        // The digits run to the end of the text, so the reader meets the end while looking for
        // more, and eofbit alone is the sign of a full read.
        EXPECT_EQ(back.state, ios_base::eofbit) << text;
    }
    EXPECT_EQ(Put16(Format{ios_base::internal, 6, 20, '0'}, static_cast<const void*>(&object)),
              PutClassic(Format{ios_base::internal, 6, 20, '0'}, static_cast<const void*>(&object)));
}

TEST(Streams16Put, ThroughAStreamBufferOfTheApplication) {
    // Sets up no put area, so the units written reach overflow one by one.
    struct Sink : std::basic_streambuf<unsigned short> {
        String16 text;
        // Called with the end-of-file value there is no unit to store. not_eof turns that value
        // into another one, because returning end-of-file would report failure.
        int_type overflow(int_type c) override {
            if (!traits_type::eq_int_type(c, traits_type::eof()))
                text.push_back(traits_type::to_char_type(c));
            return traits_type::not_eof(c);
        }
    } sink;
    std::basic_ostream<unsigned short> os(&sink);
    // The double nearest to 2.345 lies slightly above it, hence 2.35, and 48879 is 0xbeef. The
    // char literals go through the inserter that widens char text, and endl adds the newline.
    os << -12 << "|" << std::fixed << std::setprecision(2) << 2.345 << "|" << std::hex << 48879u << std::endl;
    EXPECT_EQ(Narrow(sink.text), "-12|2.35|beef\n");
    // A unit is a number to the formatted operators; put() writes the unit.
    OStream16 os2;
    // The formatted operator prints the numeric value of 'A', 65.
    os2 << static_cast<unsigned short>('A');
    os2.put('A');
    EXPECT_EQ(Narrow(os2.str()), "65A");
}

// ---- Input ------------------------------------------------------------------------------

template <class T>
void CheckIntegerRoundTrip(const std::locale& loc) {
    // Writes each value in three bases and three flag sets, then reads it back once with the base
    // it was written in and once with none.
    for (T v : IntegerValues<T>())
        for (auto base : {ios_base::dec, ios_base::oct, ios_base::hex})
            for (auto extra : {ios_base::fmtflags(), ios_base::showbase, ios_base::showpos}) {
                const std::string text = Put16(Format{base | extra, 6, 0, ' '}, v, loc);
                for (auto read_base : {base, ios_base::fmtflags()}) {  // none: the prefix decides
                    const Read<T> mine = Get16<T>(Widen(text), read_base, loc);
                    // The oracle reads the same text, so this comparison holds for lossy
                    // combinations too. The check of the original value further down covers only
                    // those that can come back.
                    ExpectSameRead(mine, GetClassic<T>(text, read_base), text);
                    // Negative values leave dec as their unsigned pattern, which
                    // overflows on the way back; without a base the prefix decides.
                    const bool base_known =
                        read_base == base || base == ios_base::dec || extra == ios_base::showbase;
                    // The value 8 in octal without a prefix is "10", which reads as ten when no
                    // base is given. The short -1 in hex is "ffff", which is 65535 and does not
                    // fit on the way back.
                    if (base_known && (base == ios_base::dec || !IsNegative(v))) {
                        EXPECT_EQ(mine.value, v) << text;
                        EXPECT_EQ(mine.state, ios_base::eofbit) << text;
                    }
                }
            }
}

void CheckAllIntegerRoundTrips(const std::locale& loc) {
    CheckIntegerRoundTrip<short>(loc);
    CheckIntegerRoundTrip<unsigned short>(loc);
    CheckIntegerRoundTrip<int>(loc);
    CheckIntegerRoundTrip<unsigned>(loc);
    CheckIntegerRoundTrip<long>(loc);
    CheckIntegerRoundTrip<unsigned long>(loc);
    CheckIntegerRoundTrip<long long>(loc);
    CheckIntegerRoundTrip<unsigned long long>(loc);
}

// The digits must be enough to identify a value of type T, or the exact comparison fails through
// rounding: 17 for double, 9 for float, and 21 for the long doubles.
template <class T>
void CheckFloatRoundTrip(T v, int digits, const std::locale& loc) {
    // In scientific notation the precision counts the digits after the point, so that text carries
    // one significant digit more than the default one.
    for (auto mode : {ios_base::fmtflags(), ios_base::scientific}) {
        const std::string text = Put16(Format{mode, digits, 0, ' '}, v, loc);
        const Read<T> back = Get16<T>(Widen(text), ios_base::fmtflags(), loc);
        ASSERT_TRUE(SameValue(back.value, v)) << text;
        ASSERT_EQ(back.state, ios_base::eofbit) << text;
    }
}

void CheckAllFloatRoundTrips(const std::locale& loc) {
    // The seed is fixed and the engine's sequence is defined by the standard, so a failing value
    // turns up again in the next run.
    std::mt19937_64 random(20240601);
    for (int i = 0; i < 400; ++i) {
        uint64_t bits = random();
        double d;
        // Random bit patterns spread over the whole range of exponents, subnormals included,
        // unlike random numbers from an interval.
        std::memcpy(&d, &bits, sizeof d);
        // Infinity and NaN are written as words, which number input does not accept.
        if (!std::isfinite(d)) continue;
        CheckFloatRoundTrip(d, 17, loc);
        // The division brings the largest double, about 1.8e308, down to 1.8e18, inside the range
        // of float, where the cast is defined. Small values become zero on the way.
        CheckFloatRoundTrip(static_cast<float>(d / 1e290), 9, loc);
    }
    for (long double v : kLongDoubles)
        if (std::isfinite(v)) CheckFloatRoundTrip(v, 21, loc);
    for (double v : kDoubles)
        if (std::isfinite(v)) CheckFloatRoundTrip(v, 17, loc);
}

TEST(Streams16Get, IntegersRoundTripInEveryWidthAndBase) { CheckAllIntegerRoundTrips(std::locale()); }

TEST(Streams16Get, FloatingPointRoundTrips) { CheckAllFloatRoundTrips(std::locale()); }

TEST(Streams16Get, HexDigitsAndPrefix) {
    for (const char* text : {"ff", "FF", "fF", "0xff", "0XFF", "0x00ff", "fg", "0x", "0xg", "-ff", "+0x1F"}) {
        // In hex the prefix is optional, and the number ends at the first unit that is no hex
        // digit: "fg" gives 15 and leaves the g.
        ExpectSameRead(Get16<long>(Widen(text), ios_base::hex), GetClassic<long>(text, ios_base::hex), text);
    }
    // This result is written out as well, so it does not rest on the oracle alone.
    const Read<long> ff = Get16<long>(Widen("ff"), ios_base::hex);
    EXPECT_EQ(ff.value, 255);
    EXPECT_EQ(ff.state, ios_base::eofbit);
}

// Text that is not a number, or is one only in part, gives the standard
// algorithms' value, state and stopping point.
// clang-format off
const char* const kMalformed[] = {
    "", " ", "-", "+", "x", "0x", "0x1g", "--1", "+-1", "1e", "1e+", "1e+x", ".", "-.", ".5", "5.", "1..2",
    "1.2.3", "e5", "1e5x", "inf", "nan", "0x1p3", "1e400", "-1e400", "1e-400", "017", "08", "1,234", "  42",
    "\t-7\n", "4 2", "99999999999999999999999", "-9223372036854775809", "65536", "-32769", "4294967296",
    "18446744073709551616", "0000000000000000000000000001", "true", "1", "0", "2",
};
// clang-format on

template <class T>
void CheckMalformed(ios_base::fmtflags flags, const std::locale& loc) {
    // The failures inside are non-fatal, so one bad text does not keep the remaining ones from
    // being tried.
    for (const char* text : kMalformed)
        ExpectSameRead(Get16<T>(Widen(text), flags, loc), GetClassic<T>(text, flags), text);
}

void CheckAllMalformed(const std::locale& loc) {
    // The same text can mean different numbers: "017" is 17 in dec, 15 in oct, 23 in hex, and 15
    // again with no base, where the leading 0 selects octal.
    for (auto flags : {ios_base::dec, ios_base::hex, ios_base::oct, ios_base::fmtflags()}) {
        CheckMalformed<short>(flags, loc);
        CheckMalformed<unsigned short>(flags, loc);
        CheckMalformed<int>(flags, loc);
        CheckMalformed<unsigned>(flags, loc);
        CheckMalformed<long>(flags, loc);
        CheckMalformed<unsigned long>(flags, loc);
        CheckMalformed<long long>(flags, loc);
        CheckMalformed<unsigned long long>(flags, loc);
        CheckMalformed<bool>(flags, loc);
    }
    // The base flags select integer notation and not the floating-point format, so one pass is
    // enough for these types.
    CheckMalformed<float>(ios_base::fmtflags(), loc);
    CheckMalformed<double>(ios_base::fmtflags(), loc);
    CheckMalformed<long double>(ios_base::fmtflags(), loc);
}

TEST(Streams16Get, MalformedTextAsTheStandardAlgorithmsRead) { CheckAllMalformed(std::locale()); }

TEST(Streams16Get, BoolalphaWithTheEmptyNames) {
    for (const char* text : {"true", "false", "1", "0"}) {
        // With empty names for true and false no text can match, so even "1" fails, although it
        // would be read without boolalpha.
        const Read<bool> r = Get16<bool>(Widen(text), ios_base::boolalpha);
        EXPECT_FALSE(r.value) << text;
        EXPECT_EQ(r.state, ios_base::failbit) << text;
        EXPECT_EQ(r.rest, text);  // nothing is consumed
    }
    // On an empty stream the end is met as well, which adds eofbit to the failure.
    EXPECT_EQ(Get16<bool>(String16(), ios_base::boolalpha).state, ios_base::failbit | ios_base::eofbit);
}

TEST(Streams16Get, StopsAtTheUnitFFFF) {
    // 0xFFFF has to act as the end of the input: the number before it is complete, eofbit is set,
    // and the 4 behind it is not reached.
    const Read<long> n = Get16<long>(Units({'1', '2', '3', 0xFFFF, '4'}), ios_base::dec);
    EXPECT_EQ(n.value, 123);
    EXPECT_EQ(n.state, ios_base::eofbit);
    EXPECT_EQ(n.rest, "");  // the stream ends there

    const Read<long> hex = Get16<long>(Units({'f', 'f', 0xFFFF}), ios_base::hex);
    EXPECT_EQ(hex.value, 255);
    EXPECT_EQ(hex.state, ios_base::eofbit);

    const Read<double> d = Get16<double>(Units({'1', '.', '5', 0xFFFF, '7'}), ios_base::fmtflags());
    EXPECT_EQ(d.value, 1.5);
    EXPECT_EQ(d.state, ios_base::eofbit);

    // The exponent has no digits when the input ends, so the outcome must be that of a char stream
    // holding just "1e".
    const Read<double> e = Get16<double>(Units({'1', 'e', 0xFFFF, '5'}), ios_base::fmtflags());
    EXPECT_EQ(e.state, GetClassic<double>("1e", ios_base::fmtflags()).state);

    // The first number stops at the blank. The second read skips the blank, meets 0xFFFF and finds
    // no digit, so both failbit and eofbit are set.
    IStream16 is(Units({'7', ' ', 0xFFFF, ' ', '8'}));
    long a = 0, b = 0;
    is >> a >> b;
    EXPECT_EQ(a, 7);
    EXPECT_TRUE(is.fail() && is.eof());

    const String16 text = Units({'a', 'b', 0xFFFF, 'c'});
    IStream16 units(text);
    // The iterator compares equal to the end iterator at 0xFFFF, so two units are counted and the
    // c is left out.
    EXPECT_EQ(std::distance(std::istreambuf_iterator<unsigned short>(units), {}), 2);
}

// A unit above ASCII ends a number wherever it stands, whatever its low byte:
// it reads as the non-numeric '?' would.
TEST(Streams16Get, UnitsAboveAsciiEndANumber) {
    // Cut to its low byte, 0x0130 would be '0', 0x0165 'e', 0x0120 a blank, 0x012D '-', 0x012E '.'
    // and 0x0178 'x'. Others are digits or spaces of other scripts, the first unit above ASCII,
    // and the neighbour of 0xFFFF.
    const unsigned short traps[] = {0x0130, 0x0139, 0x0165, 0x0145, 0x0125, 0x0120, 0x012D, 0x012B,
                                    0x012E, 0x0178, 0xFF10, 0x0663, 0x00A0, 0x3000, 0x0080, 0xFFFE};
    // The shapes put the unit after a digit, at the start, after the point, in the exponent, after
    // a prefix zero, after a sign, and alone.
    const char* const shapes[] = {"1?2", "?2", "1.?5", "1e?5", "0?ff", "-?1", "?"};
    for (unsigned short trap : traps)
        for (const char* shape : shapes) {
            String16 text = Widen(shape);
            for (auto& u : text)
                if (u == '?') u = trap;
            // The oracle comes in by value, so its rest can be rewritten before the comparison.
            const auto expect = [&](auto mine, auto oracle) {
                std::string rest = oracle.rest;
                const size_t at = rest.find('?');
                if (at != std::string::npos) rest.replace(at, 1, Narrow(String16(1, trap)));
                oracle.rest = rest;
                ExpectSameRead(mine, oracle, shape + std::string(" with ") + Narrow(String16(1, trap)));
            };
            expect(Get16<long>(text, ios_base::dec), GetClassic<long>(shape, ios_base::dec));
            expect(Get16<long>(text, ios_base::hex), GetClassic<long>(shape, ios_base::hex));
            expect(Get16<double>(text, ios_base::fmtflags()),
                   GetClassic<double>(shape, ios_base::fmtflags()));
        }
}

TEST(Streams16Get, SkipsOnlyAsciiSpace) {
    // The six ASCII blanks are skipped together before the number.
    const Read<int> ascii = Get16<int>(Widen(" \t\n\v\f\r42"), ios_base::dec);
    EXPECT_EQ(ascii.value, 42);
    // The first three are spaces in Unicode. The low bytes of 0x0120 and 0x0109 are the ASCII
    // blank and tab, which catches a test that looks at the low byte only.
    for (unsigned short space : std::vector<unsigned short>{0x00A0, 0x2028, 0x3000, 0x0120, 0x0109}) {
        const Read<int> r = Get16<int>(Units({space, '4', '2'}), ios_base::dec);
        // No eofbit here: the reader stops at the first unit and the digits are still waiting.
        EXPECT_EQ(r.state, ios_base::failbit) << space;
    }
}

// Over a buffer of exactly the text's units: the sanitizer build catches any
// read past its end.
class ExactBuffer : public std::basic_streambuf<unsigned short> {
public:
    // Copies the text into an array without a terminator or spare room, and makes that array the
    // whole get area. underflow is not overridden, so the base class reports end of file once the
    // area is used up.
    explicit ExactBuffer(const String16& text) : units_(new unsigned short[text.size()]) {
        std::copy(text.begin(), text.end(), units_.get());
        setg(units_.get(), units_.get(), units_.get() + text.size());
    }

private:
    // The get area points into this array, so it has to live as long as the buffer does.
    std::unique_ptr<unsigned short[]> units_;
};

template <class T>
void ReadExact(const char* text, ios_base::fmtflags flags) {
    const String16 units = Widen(text);
    // Declared before the stream, which keeps only a pointer to it, so that it is destroyed after
    // the stream.
    ExactBuffer buffer(units);
    std::basic_istream<unsigned short> is(&buffer);
    is.flags(flags | ios_base::skipws);
    T value = Sentinel<T>();
    is >> value;
    // Value and state still have to match the char stream, so stopping early to stay inside the
    // buffer would not pass.
    const Read<T> oracle = GetClassic<T>(text, flags);
    EXPECT_EQ(is.rdstate(), oracle.state) << text;
    EXPECT_TRUE(SameValue(value, oracle.value)) << text;
}

TEST(Streams16Get, NeverReadsPastTheStreamBuffer) {
    for (const char* text : kMalformed) {
        ReadExact<long>(text, ios_base::dec);
        ReadExact<unsigned long long>(text, ios_base::hex);
        ReadExact<bool>(text, ios_base::fmtflags());
        ReadExact<double>(text, ios_base::fmtflags());
        ReadExact<long double>(text, ios_base::fmtflags());
    }
}

TEST(Streams16Get, LinesAndWords) {
    IStream16 is(Widen("12 apples\n3.25 pears\n"));
    int count = 0;
    String16 word;
    double weight = 0;
    is >> count;
    // ws removes the blank that the number left behind. getline then reads to the newline and
    // drops it, so the next number starts on the second line.
    std::getline(is >> std::ws, word);
    is >> weight;
    EXPECT_EQ(count, 12);
    EXPECT_EQ(Narrow(word), "apples");
    EXPECT_EQ(weight, 3.25);
}

// ---- A comma locale as the global locale ---------------------------------------------------

// de_DE.UTF-8 (decimal comma, '.' grouping by threes), built with localedef
// once per machine into a cache under the temporary directory. Returns the
// locale's name, or "" when this machine cannot build it.
bool CommaLocaleIn(const std::string& dir) {
    // LOCPATH stays set when this returns, because the fixture later opens the locale by name and
    // needs the same directory.
    setenv("LOCPATH", dir.c_str(), 1);
    locale_t loc = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
    if (loc == nullptr) return false;
    // Loading is not proof enough: the locale has to have the comma the tests depend on. The
    // string belongs to the locale, so it is compared before freelocale.
    const bool comma = std::strcmp(nl_langinfo_l(RADIXCHAR, loc), ",") == 0;
    freelocale(loc);
    return comma;
}

// Starts localedef directly, without a shell, so the path needs no quoting. A true result means
// that the program was started, not that it built a locale.
bool RunLocaledef(const std::string& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // argv takes pointers to writable char, so the arguments are held in strings, which have to
    // stay alive until the spawn call returns.
    std::string arg0 = "localedef", i = "-i", de = "de_DE", f = "-f", utf8 = "UTF-8", path = out;
    char* argv[] = {&arg0[0], &i[0], &de[0], &f[0], &utf8[0], &path[0], nullptr};
    pid_t pid;
    // Looks localedef up in PATH. The error comes back as the return value and not through errno.
    const int spawned = posix_spawnp(&pid, "localedef", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    // Waits for the child, so that its files are complete when the caller looks for them and no
    // finished process is left behind.
    waitpid(pid, &status, 0);
    return true;  // warnings give a non-zero status with a usable locale: the caller checks it
}

// Uses the cached locale when there is one. Otherwise it builds into a fresh directory, moves that
// into the cache's place and loads it from there. An empty result means no locale, and the fixture
// then skips its tests.
std::string MakeCommaLocale() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) return "";
    const std::string name = "de_DE.UTF-8";
    // The user id in the name gives each user of a shared temporary directory a cache of their
    // own.
    const fs::path cache = base / ("char16-test-locales-" + std::to_string(getuid()));
    // glibc remembers a failed look-up by path for the life of the process, so
    // it is asked only about directories that hold the locale's files.
    bool stale = false;
    if (fs::exists(cache / name / "LC_NUMERIC", ec)) {
        if (CommaLocaleIn(cache)) return name;
        fs::remove_all(cache, ec);  // the next run rebuilds it
        stale = true;
    }
    // The build goes into a directory of its own, so that a half-written locale is not visible
    // under the cache's name.
    std::string work = (base / "char16-locales-XXXXXX").string();
    if (mkdtemp(&work[0]) == nullptr) return "";
    // The exit status of localedef says too little, so the presence of LC_NUMERIC decides whether
    // the build produced something usable.
    if (!RunLocaledef(work + "/" + name) || !fs::exists(fs::path(work) / name / "LC_NUMERIC", ec)) {
        fs::remove_all(work, ec);
        return "";
    }
    // In this process the cache path may already be remembered as failed, so the new files are
    // loaded from the work directory, which therefore stays where it is.
    if (stale) return CommaLocaleIn(work) ? name : "";
    // Both paths have the same parent directory, so the finished tree appears in a single step.
    // The rename fails if another run has already filled the cache.
    fs::rename(work, cache, ec);
    if (ec) fs::remove_all(work, ec);  // another run was first: its copy serves as well
    if (CommaLocaleIn(cache)) return name;
    // Undoes the setting made by CommaLocaleIn, so that later locale look-ups are not sent to this
    // directory.
    unsetenv("LOCPATH");
    return "";
}

// Makes the comma locale global for the length of one test and puts the classic one back
// afterwards. The name is worked out once for the suite, since building a locale is slow compared
// with the tests.
class CommaLocale : public ::testing::Test {
protected:
    static void SetUpTestSuite() { name_ = new std::string(MakeCommaLocale()); }
    static void TearDownTestSuite() { delete name_; }

    void SetUp() override {
        // The skip comes before anything global is changed.
        if (name_->empty()) GTEST_SKIP() << "no comma locale: localedef or the de_DE locale data is missing";
        comma_ = std::locale(name_->c_str());
        std::locale::global(comma_);  // sets the C library's locale too
        // The comma must reach the char streams and printf, or the test proves nothing.
        std::ostringstream narrow;
        narrow << 3.5 << ' ' << 1234567;
        ASSERT_EQ(narrow.str(), "3,5 1.234.567");
        char printed[16];
        std::snprintf(printed, sizeof printed, "%g", 3.5);
        ASSERT_STREQ(printed, "3,5");
    }
    void TearDown() override {
        // Runs after a skip or a failed assertion too, so a test that follows in the same process
        // starts with the classic locale.
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
    }

    static std::string* name_;
    std::locale comma_;
};
std::string* CommaLocale::name_ = nullptr;

TEST_F(CommaLocale, OutputKeepsTheClassicPunctuation) {
    // No locale is passed here, so the stream takes the global one, the comma locale. The runs
    // below pass it explicitly.
    EXPECT_EQ(Put16(Format{ios_base::dec, 6, 0, ' '}, 1234567L), "1234567");
    EXPECT_EQ(Put16(Format{ios_base::dec, 6, 0, ' '}, 3.5), "3.5");
    CheckAllIntegerOutput(comma_);  // streams created under the comma locale and imbued with it
    CheckAllFloatOutput(comma_);
}

TEST_F(CommaLocale, InputKeepsTheClassicPunctuation) {
    const Read<double> comma = Get16<double>(Widen("3,5"), ios_base::fmtflags());
    // The comma is no decimal point to these streams, so the number ends before it and the rest
    // starts with it.
    EXPECT_EQ(comma.value, 3.0);
    EXPECT_EQ(comma.rest, ",5");
    const Read<double> point = Get16<double>(Widen("1.234.567"), ios_base::fmtflags(), comma_);
    // The points are not taken as grouping: the first is the decimal point and the second ends the
    // number.
    EXPECT_EQ(point.value, 1.234);
    EXPECT_EQ(point.rest, ".567");
    const Read<long> grouped = Get16<long>(Widen("1.234.567"), ios_base::dec, comma_);
    // An integer has no decimal point either, so reading stops after the 1.
    EXPECT_EQ(grouped.value, 1);
    EXPECT_EQ(grouped.rest, ".234.567");
    CheckAllIntegerRoundTrips(comma_);
    CheckAllFloatRoundTrips(comma_);
    CheckAllMalformed(comma_);
}

// ---- Threads ----------------------------------------------------------------------------

// Several threads format and parse at once, from the first use of the facets
// on (each test runs in a process of its own under CTest).
void RunConcurrentStreams(const std::locale& loc) {
    // The format, the value, and the text expected for it, worked out ahead so that the threads
    // only have to compare.
    struct Case {
        Format format;
        double value;
        std::string expected;
    };
    std::vector<Case> cases;
    for (double v : {3.5, -0.1, 1.0 / 3, 1e300, 6.02214076e23, 123456.0})
        for (auto mode : {ios_base::fmtflags(), ios_base::fixed, ios_base::scientific})
            cases.push_back({Format{mode, 12, 0, ' '}, v, ""});
    for (Case& c : cases) c.expected = PutClassic(c.format, c.value);  // char streams only

    constexpr int kThreads = 8, kRounds = 150;
    // Each thread counts in its own element, so no lock is needed, and the checks are made after
    // the joins.
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round)
                for (const Case& c : cases) {
                    OStream16 os;
                    os.imbue(loc);
                    Apply(os, c.format);
                    // The integers change with the round, so text mixed up between threads or
                    // rounds would show. Round 2 writes 1000002 and 2 * 4099 = 8198 in hex,
                    // "2006".
                    os << c.value << " " << 1000000 + round << " " << std::hex << round * 4099;
                    std::ostringstream rest;
                    rest.imbue(std::locale::classic());
                    rest << " " << 1000000 + round << " " << std::hex << round * 4099;
                    if (Narrow(os.str()) != c.expected + rest.str()) ++failures[t];
                    IStream16 is(os.str());
                    is.imbue(loc);
                    double back = 0;
                    long n = 0, h = 0;
                    is >> back >> n >> std::hex >> h;
                    // The integers have to come back exactly. The double was written with 12
                    // digits, which need not restore a value such as 1.0 / 3, so it is not
                    // compared.
                    if (is.fail() || n != 1000000 + round || h != round * 4099) ++failures[t];
                }
        });
    // Joining comes before reading the counters, so the threads' last writes to them are visible
    // here.
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

TEST(Streams16Threads, ConcurrentFormattingAndParsing) { RunConcurrentStreams(std::locale()); }

TEST_F(CommaLocale, ConcurrentFormattingAndParsing) { RunConcurrentStreams(comma_); }

}  // namespace
