// Floating-point parsing: the documented cases and the range rules, widths
// against truncated text, hostile input, the string door against the reader
// level, and oracles: glibc's "%.17g" round trip, glibc strtod on short
// decimals and on text cut to 20 digits, the decimal engine, and the exact
// fixture of decimals next to ties.
#include <Char16/char16.h>

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "reader_util.h"
#include "test_util.h"

namespace {

struct Parsed {
    double value;
    long consumed;
    bool erange;
};

// The string door with errno preset to a sentinel, so "untouched" is checked.
Parsed Wcstod(const Str16& s) {
    char16* end = nullptr;
    errno = 12345;
    const double v = char16_wcstod(s, &end);
    const bool erange = errno == ERANGE;
    EXPECT_TRUE(erange || errno == 12345) << "errno " << errno;
    return {v, end - s.get(), erange};
}
Parsed Wcstod(const std::string& ascii) { return Wcstod(Str16(std::u16string(ascii.begin(), ascii.end()))); }

// The same text through the reader-level parser.
Parsed ViaReader(int32_t width, CountingReader* reader) {
    int32_t scanned = -7, overflow = -7;
    const long double v = __wcstold(width, CountingReader::Proc, reader, &scanned, &overflow);
    return {static_cast<double>(v), scanned, overflow != 0};
}

std::string Repeat(const char* piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

void ExpectSame(const Parsed& got, double value, long consumed, bool erange) {
    EXPECT_EQ(Bits(got.value), Bits(value)) << got.value << " vs " << value;
    EXPECT_EQ(got.consumed, consumed);
    EXPECT_EQ(got.erange, erange);
}

TEST(Wcstod, DocumentedCases) {
    const double inf = HUGE_VAL;
    const struct {
        const char16_t* text;
        double value;
        long consumed;
        bool erange;
    } rows[] = {
        {u"  -1.5e3x", -1500, 8, false},
        {u"1.", 1, 2, false},
        {u".5", 0.5, 2, false},
        {u"-.5e-1", -0.05, 6, false},
        {u"00012.500", 12.5, 9, false},
        {u"0", 0, 1, false},
        {u"-0", -0.0, 2, false},
        {u"-0.000", -0.0, 6, false},
        {u"+7", 7, 2, false},
        {u"7e+2", 700, 4, false},
        {u"7E-0002", 0.07, 7, false},
        {u"7e0000", 7, 6, false},
        {u"1e", 1, 0, false},
        {u"1e+", 1, 0, false},
        {u"1.5e", 1.5, 0, false},
        {u"1.5e-x", 1.5, 0, false},
        {u".", 0, 0, false},
        {u"-", -0.0, 0, false},
        {u"-.", -0.0, 0, false},
        {u"+-1", 0, 0, false},
        {u"", 0, 0, false},
        {u" \t\n\v\f\r", 0, 0, false},
        {u"e5", 0, 0, false},
        {u"0x1p3", 0, 1, false},
        {u"inf", 0, 0, false},
        {u"-infinity", -0.0, 0, false},
        {u"nan", 0, 0, false},
        {u"1..5", 1, 2, false},
        {u"1.5.5", 1.5, 3, false},
        {u"1e5e5", 1e5, 3, false},
        // 20 significant digits are kept, the rest cut.
        {u"123456789012345678901234567890", 123456789012345678900000000000.0, 30, false},
        {u"0.000001234", 0.000001234, 11, false},
        // Range errors.
        {u"1e5000", inf, 6, true},
        {u"1e40000", inf, 7, true},
        {u"-1e40000", -inf, 8, true},
        {u"1e-40000", 0, 8, true},
        {u"1e309", inf, 5, true},
        {u"1.8e308", inf, 7, true},
        {u"1.7976931348623157e308", DBL_MAX, 22, false},
        {u"1.7976931348623158079e308", DBL_MAX, 25, false},  // below the midpoint to 2^1024
        {u"1.797693134862315808e308", inf, 24, true},
        // Short texts next to a midpoint between two doubles.
        {u"8.439398533053e-243", FromBits(0x0DACCFF3276F868C), 19, false},
        {u"2.335141086879e230", FromBits(0x6FC340A1C932C1EE), 18, false},
        {u"1.75726621358069e-307", FromBits(0x003F971AE43DEF63), 21, false},
        {u"2.2250738585072014e-308", DBL_MIN, 23, false},
        {u"2.2250738585072011e-308", 0, 23, true},  // rounds to a subnormal
        {u"-4.9406564584124654e-324", -0.0, 24, true},
        {u"3e-324", 0, 6, true},
        {u"2e-324", 0, 6, false},  // converts to zero: no range error
        {u"1e-400", 0, 6, false},
        {u"-1e-400", -0.0, 7, false},
        // A number of zeros is a zero of its sign, whatever the exponent.
        {u"0e40000", 0, 7, false},
        {u"-0e99999", -0.0, 8, false},
        {u"0.0e-99999999999999", 0, 19, false},
        // A negative exponent out of range keeps the number's sign.
        {u"-1e-40000", -0.0, 9, true},
        // The range is judged on the exponent and the digits' shift together.
        {u"1e99999999999", inf, 13, true},
        {u"1e-99999999999", 0, 14, true},
        {u"-1e-99999999999", -0.0, 15, true},
        // Non-ASCII units are neither digits nor space nor signs; no unit is
        // read by its low byte (U+0130 '0', U+0139 '9', U+0165 'e', U+012E '.').
        {u"\uFF10", 0, 0, false},
        {u"\u0130", 0, 0, false},
        {u"\u00A01", 0, 0, false},
        {u"1\u01655", 1, 1, false},
        {u"1\u012E5", 1, 1, false},
        {u"1\u0139", 1, 1, false},
        {u"1e\u0139", 1, 0, false},
        {u"\u012D1", 0, 0, false},
        // U+FFFF ends the number like the end of the text.
        {u"12\uFFFF3", 12, 2, false},
        {u"1e\uFFFF3", 1, 0, false},
        {u"\uFFFF", 0, 0, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "row #" << (&r - rows));
        Str16 s(r.text);
        ExpectSame(Wcstod(s), r.value, r.consumed, r.erange);
        CountingReader reader(s);
        ExpectSame(ViaReader(0x7FFFFFFF, &reader), r.value, r.consumed, r.erange);
        EXPECT_EQ(reader.fault(), "");
    }
    EXPECT_EQ(char16_wcstod(Str16(u"2.5"), nullptr), 2.5);
}

// Runs of thousands of digits: the shift they give must meet the exponent
// without overflow, whichever side it is on.
TEST(Wcstod, LongRunsAndTheirShift) {
    const std::string zeros = Repeat("0", 40000);
    ExpectSame(Wcstod("0." + zeros + "1"), 0, 40003, true);
    ExpectSame(Wcstod("-0." + zeros + "1"), -0.0, 40004, true);
    ExpectSame(Wcstod("1" + zeros + "e-40000"), 1, 40008, false);
    ExpectSame(Wcstod("1" + zeros), HUGE_VAL, 40001, true);
    ExpectSame(Wcstod("0." + zeros + "1e40001"), 1, 40009, false);
    // 100,000 significant digits: the first 20 count, the cut ones shift.
    const std::string run = Repeat("1234567890", 10000);
    ExpectSame(Wcstod(run + "e-99990"), std::strtod("12345678901234567890e-10", nullptr), 100007, false);
    ExpectSame(Wcstod("." + run + "e20"), std::strtod("12345678901234567890", nullptr), 100004, false);
    // Thousands of exponent digits.
    const std::string nines = Repeat("9", 5000);
    ExpectSame(Wcstod("1e" + Repeat("0", 5000) + "5"), 1e5, 5003, false);
    ExpectSame(Wcstod("1e" + nines), HUGE_VAL, 5002, true);
    ExpectSame(Wcstod("-1e-" + nines), -0.0, 5004, true);
    ExpectSame(Wcstod("0e" + nines), 0, 5002, false);
    ExpectSame(Wcstod("1" + zeros + "e-" + Repeat("0", 3000) + "40000"), 1, 43008, false);
}

// Every unit before a digit and between two: only the ASCII digits, space,
// signs, point and exponent mark take part.
TEST(Wcstod, EveryUnit) {
    for (uint32_t u = 1; u <= 0xFFFF; ++u) {
        const char16 c = static_cast<char16>(u);
        const bool space = u == ' ' || (u >= 9 && u <= 13), digit = u >= '0' && u <= '9';
        const Parsed lead = Wcstod(Str16(std::vector<char16>{c, '5'}));
        const Parsed mid = Wcstod(Str16(std::vector<char16>{'1', c, '5'}));
        double lead_value = 0, mid_value = 1;
        long lead_consumed = 2, mid_consumed = 3;
        if (space)
            lead_value = 5;
        else if (digit)
            lead_value = (u - '0') * 10 + 5;
        else if (u == '+')
            lead_value = 5;
        else if (u == '-')
            lead_value = -5;
        else if (u == '.')
            lead_value = 0.5;
        else
            lead_consumed = 0;
        if (digit)
            mid_value = 105 + (u - '0') * 10;
        else if (u == '.')
            mid_value = 1.5;
        else if (u == 'e' || u == 'E')
            mid_value = 1e5;
        else
            mid_consumed = 1;
        ASSERT_EQ(lead.value, lead_value) << std::hex << u;
        ASSERT_EQ(lead.consumed, lead_consumed) << std::hex << u;
        ASSERT_EQ(mid.value, mid_value) << std::hex << u;
        ASSERT_EQ(mid.consumed, mid_consumed) << std::hex << u;
    }
}

// Every unit that is no ASCII digit ends a long digit run wherever it
// stands, and no read passes the text's end or its start (the page faults on
// one, in every build).
TEST(Wcstod, LongDigitRunsEndAtTheirFirstOtherUnit) {
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
        if ((u >= '0' && u <= '9') || u == '.' || u == 'e' || u == 'E') continue;
        const char16 c = static_cast<char16>(u);
        const Parsed integer = Wcstod(Str16(std::vector<char16>{'1', '2', '3', '4', '5', '6', c, '9'}));
        const Parsed fraction = Wcstod(Str16(std::vector<char16>{'.', '1', '2', '3', '4', '5', '6', c, '9'}));
        ASSERT_EQ(integer.value, 123456) << std::hex << u;
        ASSERT_EQ(integer.consumed, 6) << std::hex << u;
        ASSERT_EQ(fraction.value, 0.123456) << std::hex << u;
        ASSERT_EQ(fraction.consumed, 7) << std::hex << u;
    }
    GuardedPage page;
    for (size_t n = 1; n <= 40; ++n) {
        std::string run;
        for (size_t i = 0; i < n; ++i) run += static_cast<char>('1' + (i * 7 + 3) % 9);
        for (const std::string& text : {run, "0." + run, run + ".25", run + "e-7", "-" + run + "." + run}) {
            for (const bool at_end : {true, false}) {
                char16* end = nullptr;
                const char16* units = page.Place(std::u16string(text.begin(), text.end()), at_end);
                ASSERT_EQ(char16_wcstod(units, &end), std::strtod(text.c_str(), nullptr)) << text;
                ASSERT_EQ(end - units, static_cast<long>(text.size())) << text;
            }
        }
    }
}

// A width of w over a text behaves as the unlimited parse over its leading
// white space and the w units after it; the reader is asked for at most
// w + 1 units beyond the white space and gets exactly the lookahead back.
TEST(WcstoldReader, WidthIsTruncation) {
    const char16_t* texts[] = {u"1.5e3",    u"  -12.75E-2x",
                               u"   7",     u".5",
                               u"-.e1",     u"0x1p3",
                               u"1e+",      u"  ",
                               u"00.00e00", u"123456789012345678901234567890",
                               u"9￿9",    u""};
    for (const char16_t* const& t : texts) {
        const std::u16string text(t);
        const size_t lead = std::min(text.find_first_not_of(u" \t"), text.size());
        for (int32_t w = -1; w <= static_cast<int32_t>(text.size()) + 2; ++w) {
            SCOPED_TRACE(testing::Message() << "text #" << (&t - texts) << " width " << w);
            Str16 full(text), cut(text.substr(0, w <= 0 ? 0 : lead + static_cast<size_t>(w)));
            CountingReader reader(full), whole(cut);
            const Parsed a = ViaReader(w, &reader);
            const Parsed b = ViaReader(0x7FFFFFFF, &whole);
            EXPECT_EQ(Bits(a.value), Bits(b.value));
            EXPECT_EQ(a.consumed, b.consumed);
            EXPECT_EQ(a.erange, b.erange);
            EXPECT_LE(reader.gets(), (w <= 0 ? 0 : static_cast<int>(lead) + w) + 1);
            EXPECT_EQ(reader.ungets(), 1);
            EXPECT_EQ(reader.fault(), "");
            if (a.consumed > 0) {
                EXPECT_EQ(reader.position(), a.consumed);
            }
        }
    }
    // Random text from the grammar's pieces, every width.
    std::mt19937 rng(3);
    const char16_t pieces[] = u"0123456789000..eE+-- \u0130\uFFFF";
    for (int iter = 0; iter < 3000; ++iter) {
        std::u16string text;
        for (int n = static_cast<int>(rng() % 14); n > 0; --n) text += pieces[rng() % 23];
        const size_t lead = std::min(text.find_first_not_of(u" "), text.size());
        for (int32_t w = 0; w <= static_cast<int32_t>(text.size() - lead) + 1; ++w) {
            Str16 full(text), cut(text.substr(0, w == 0 ? 0 : lead + static_cast<size_t>(w)));
            CountingReader reader(full), whole(cut);
            const Parsed a = ViaReader(w, &reader);
            const Parsed b = ViaReader(0x7FFFFFFF, &whole);
            ASSERT_EQ(Bits(a.value), Bits(b.value)) << "iteration " << iter << " width " << w;
            ASSERT_EQ(a.consumed, b.consumed) << "iteration " << iter << " width " << w;
            ASSERT_EQ(a.erange, b.erange) << "iteration " << iter << " width " << w;
            ASSERT_LE(reader.gets(), (w == 0 ? 0 : static_cast<int>(lead) + w) + 1);
            ASSERT_EQ(reader.fault(), "");
        }
    }
    // The documented ones.
    Str16 s(u"1.5e3"), spaced(u"   7");
    CountingReader r1(s), r2(s), r3(spaced);
    ExpectSame(ViaReader(3, &r1), 1.5, 3, false);
    EXPECT_EQ(r1.position(), 3);  // the reader rests on the e
    ExpectSame(ViaReader(0, &r2), 0, 0, false);
    EXPECT_EQ(r2.gets(), 1);
    EXPECT_EQ(r2.position(), 0);
    ExpectSame(ViaReader(1, &r3), 7, 4, false);
}

// 2^31 copies of one unit and then "5": more than a 32-bit count holds. One
// 2 MiB page of the unit is mapped 2048 times over (4 GiB of address space,
// 2 MiB of memory).
class HugeRun {
public:
    explicit HugeRun(char16 unit) {
        const size_t chunk_bytes = kChunkUnits * sizeof(char16);
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        total_ = kChunks * chunk_bytes + page_;
        base_ = static_cast<char*>(
            mmap(nullptr, total_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
        fd_ = memfd_create("spaces", 0);
        if (base_ == MAP_FAILED || fd_ < 0 || ftruncate(fd_, static_cast<off_t>(chunk_bytes)) != 0) return;
        void* fill = mmap(nullptr, chunk_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (fill == MAP_FAILED) return;
        std::fill_n(static_cast<char16*>(fill), kChunkUnits, unit);
        munmap(fill, chunk_bytes);
        for (size_t i = 0; i < kChunks; ++i)
            if (mmap(base_ + i * chunk_bytes, chunk_bytes, PROT_READ, MAP_SHARED | MAP_FIXED, fd_, 0) ==
                MAP_FAILED)
                return;
        void* tail = mmap(base_ + kChunks * chunk_bytes, page_, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (tail == MAP_FAILED) return;
        tail_ = static_cast<char16*>(tail);
        tail_[0] = '5';
        tail_[1] = 0;
    }
    ~HugeRun() {
        if (base_ != MAP_FAILED) munmap(base_, total_);
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return tail_ != nullptr; }
    const char16* text() const { return reinterpret_cast<const char16*>(base_); }
    const char16* five() const { return tail_; }

private:
    static constexpr size_t kChunkUnits = size_t{1} << 20, kChunks = 2048;
    char* base_ = static_cast<char*>(MAP_FAILED);
    size_t page_ = 0, total_ = 0;
    int fd_ = -1;
    char16* tail_ = nullptr;
};

// The string door's end pointer is past the 5, not wrapped before the text.
TEST(Wcstod, WhiteSpaceBeyondA32BitCount) {
    const HugeRun text(' ');
    ASSERT_TRUE(text.ok());
    char16* end = nullptr;
    EXPECT_EQ(char16_wcstod(text.text(), &end), 5.0);
    EXPECT_EQ(end, text.five() + 1);
}

// A number longer than the width (2^31 - 1 units) stops there, as the
// reader-level parse does: 20 digits and 2^31 - 21 cut ones, far past the
// largest double.
TEST(Wcstod, NumberLongerThanTheWidth) {
    const HugeRun text('1');
    ASSERT_TRUE(text.ok());
    char16* end = nullptr;
    errno = 0;
    EXPECT_EQ(char16_wcstod(text.text(), &end), HUGE_VAL);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(end, text.text() + 0x7FFFFFFF);
}

// The reader-level count is 32 bits: it saturates.
TEST(WcstoldReader, CountSaturatesPastA32BitCount) {
    const HugeRun text(' ');
    ASSERT_TRUE(text.ok());
    StringReadContext context{text.text(), 0};
    int32_t scanned = 0, overflow = -1;
    EXPECT_EQ(__wcstold(1, __wStringRead, &context, &scanned, &overflow), 5.0L);
    EXPECT_EQ(scanned, INT32_MAX);
    EXPECT_EQ(overflow, 0);
    EXPECT_EQ(context.next, text.five() + 1);
}

// The string door has a scan of its own: random text from the grammar's
// pieces, with long runs of digits and zeros, gives the same value, end and
// range error through the reader level. Exact-size buffers: a read past
// the end trips AddressSanitizer.
TEST(Wcstod, StringDoorAgreesWithTheReader) {
    std::mt19937_64 rng(13);
    const char16_t pieces[] = u"0123456789.eE+- x\u0130";
    for (int iter = 0; iter < 200000; ++iter) {
        std::u16string text;
        if (rng() % 8 == 0) text += u" \t"[rng() % 2];
        if (rng() % 3 == 0) text += u"+-"[rng() % 2];
        const int runs = 1 + static_cast<int>(rng() % 4);
        for (int r = 0; r < runs; ++r) {
            const int kind = static_cast<int>(rng() % 6);
            const size_t n = rng() % (kind == 0 ? 45 : 6);
            for (size_t i = 0; i < n; ++i)
                text += kind == 1
                            ? u'0'
                            : (kind == 2 ? pieces[rng() % 17] : static_cast<char16_t>(u'0' + rng() % 10));
            if (rng() % 3 == 0) text += u".eE"[rng() % 3];
            if (rng() % 8 == 0) text += rng() % 2 ? u"-3" : u"+12";
        }
        Str16 s(text);
        CountingReader reader(s);
        const Parsed door = Wcstod(s), proc = ViaReader(0x7FFFFFFF, &reader);
        ASSERT_EQ(Bits(door.value), Bits(proc.value)) << "iteration " << iter;
        ASSERT_EQ(door.consumed, proc.consumed) << "iteration " << iter;
        ASSERT_EQ(door.erange, proc.erange) << "iteration " << iter;
    }
}

// The conversion rounds to nearest, ties to even, whatever rounding mode the
// program has set: short decimals (the ones a single division of doubles
// could convert) and long ones give the same double in every mode.
TEST(Wcstod, IgnoresTheRoundingMode) {
    std::mt19937_64 rng(31);
    std::vector<std::string> texts = {"0.1", "3.25", "1e-22", "9007199254740993", "2.5e-1", "7e22"};
    for (int i = 0; i < 2000; ++i) {
        std::string digits = std::to_string(1 + rng() % 9);
        for (int n = static_cast<int>(rng() % 17); n > 0; --n) digits += static_cast<char>('0' + rng() % 10);
        texts.push_back(digits + "e" + std::to_string(static_cast<int>(rng() % 61) - 30));
    }
    std::vector<uint64_t> nearest;
    for (const std::string& t : texts) nearest.push_back(Bits(Wcstod(t).value));
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        for (size_t i = 0; i < texts.size(); ++i) {
            const double v = Wcstod(texts[i]).value;
            DecimalRecord record{};
            const std::string& t = texts[i];
            const size_t e = t.find('e');
            const std::string digits = t.substr(0, e == std::string::npos ? t.size() : e);
            if (digits.find('.') == std::string::npos && digits.size() <= 32) {
                record.length = static_cast<uint8_t>(digits.size());
                record.exponent =
                    static_cast<int16_t>(e == std::string::npos ? 0 : std::stoi(t.substr(e + 1)));
                std::memcpy(record.digits, digits.data(), digits.size());
                EXPECT_EQ(Bits(__dec2num(&record)), nearest[i]) << t << " in mode " << mode;
            }
            EXPECT_EQ(Bits(v), nearest[i]) << t << " in mode " << mode;
        }
    }
    std::fesetround(FE_TONEAREST);
}

// The decimals of the exact fixture (data/make_decimal_ties.py) that have at
// most 20 digits, next to ties, as text: the parser keeps them whole, so the
// result is the fixture's double under the range rules.
TEST(Wcstod, TiesFixture) {
    std::ifstream in(CHAR16_TEST_DATA "/decimal_ties.txt");
    ASSERT_TRUE(in) << "missing " CHAR16_TEST_DATA "/decimal_ties.txt";
    int rows = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream row(line);
        std::string kind, digits, hex;
        int exponent;
        row >> kind >> digits >> exponent >> hex;
        if (kind != "d2n" || digits.size() > 20) continue;
        const double d = FromBits(std::stoull(hex, nullptr, 16));
        const bool subnormal = d != 0 && d<DBL_MIN, infinite = d> DBL_MAX;
        for (const char* sign : {"", "-"}) {
            const std::string text = sign + digits + "e" + std::to_string(exponent);
            const double expect = std::copysign(subnormal ? 0.0 : d, *sign ? -1.0 : 1.0);
            ExpectSame(Wcstod(text), expect, static_cast<long>(text.size()), subnormal || infinite);
        }
        ++rows;
    }
    EXPECT_GE(rows, 150);
}

// Every finite double printed by glibc with "%.17g" comes back bit for bit;
// a subnormal comes back as a zero of its sign with a range error.
TEST(Wcstod, RoundTripsGlibcSeventeenDigits) {
    std::mt19937_64 rng(42);
    for (int iter = 0; iter < 300000; ++iter) {
        uint64_t bits = rng();
        if (iter % 16 == 0) bits &= 0x800FFFFFFFFFFFFFu;  // subnormals and zeros
        if (iter % 16 == 1)
            bits =
                (bits & 0x800FFFFFFFFFFFFFu) | (static_cast<uint64_t>(1 + iter % 3) << 52);  // near DBL_MIN
        if (iter % 16 == 2)
            bits = (bits & 0x800FFFFFFFFFFFFFu) |
                   (static_cast<uint64_t>(2046 - iter % 3) << 52);  // near DBL_MAX
        const double d = FromBits(bits);
        if (!std::isfinite(d)) continue;
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", d);
        const Parsed p = Wcstod(text);
        const bool subnormal = d != 0 && std::fabs(d) < DBL_MIN;
        ASSERT_EQ(Bits(p.value), subnormal ? (bits & 0x8000000000000000u) : bits) << text;
        ASSERT_EQ(p.consumed, static_cast<long>(std::strlen(text))) << text;
        ASSERT_EQ(p.erange, subnormal) << text;
    }
}

// glibc's strtod is correctly rounded: on decimals of at most 17 significant
// digits (at most 20 would do) the two agree, apart from the range rules.
TEST(Wcstod, AgreesWithGlibcOnShortDecimals) {
    std::mt19937_64 rng(7);
    auto pick = [&](uint64_t n) { return rng() % n; };
    for (int iter = 0; iter < 300000; ++iter) {
        const int digits = 1 + static_cast<int>(pick(iter % 2 ? 17 : 6));
        std::string mantissa;
        for (int i = 0; i < digits; ++i) mantissa += static_cast<char>('0' + pick(10));
        const size_t point = pick(static_cast<uint64_t>(digits) + 1);
        std::string text = pick(4) == 0 ? "-" : "";
        text += mantissa.substr(0, point) + "." + mantissa.substr(point);
        if (text.back() == '.' && pick(2)) text.pop_back();
        const int range = iter % 3 == 0 ? 25 : 345;
        if (pick(5) != 0) text += "e" + std::to_string(static_cast<int>(pick(2 * range + 1)) - range);
        errno = 0;
        char* end;
        const double g = std::strtod(text.c_str(), &end);
        const bool g_range = errno == ERANGE;
        const Parsed p = Wcstod(text);
        ASSERT_EQ(p.consumed, end - text.c_str()) << text;
        if (g != 0 && std::fabs(g) < DBL_MIN) {  // subnormal: a range error here
            ASSERT_EQ(Bits(p.value), Bits(std::copysign(0.0, g))) << text;
            ASSERT_TRUE(p.erange) << text;
        } else if (g == 0) {  // all zeros, or below half the smallest subnormal
            ASSERT_EQ(Bits(p.value), Bits(g)) << text;
            ASSERT_FALSE(p.erange) << text;
        } else {
            ASSERT_EQ(Bits(p.value), Bits(g)) << text;
            ASSERT_EQ(p.erange, g_range) << text;
        }
    }
}

// Past the 20th significant digit, digits are cut and no sticky digit
// stands for them: glibc on the text cut to 20 digits is the oracle.
TEST(Wcstod, CutsAfterTwentyDigits) {
    // 2^53 + 1 is a midpoint; a 1 at the 23rd digit would round up, the cut
    // leaves the tie, which goes to the even neighbour.
    ExpectSame(Wcstod("9007199254740993.0000001"), 9007199254740992.0, 24, false);
    std::mt19937_64 rng(99);
    for (int iter = 0; iter < 20000; ++iter) {
        const int digits = 21 + static_cast<int>(rng() % 30);
        std::string all = std::to_string(1 + rng() % 9);
        while (static_cast<int>(all.size()) < digits) all += static_cast<char>('0' + rng() % 10);
        const int exponent = static_cast<int>(rng() % 601) - 300;
        const std::string text = all + "e" + std::to_string(exponent);
        const std::string cut = all.substr(0, 20) + "e" + std::to_string(exponent + digits - 20);
        const double g = std::strtod(cut.c_str(), nullptr);
        const Parsed p = Wcstod(text);
        if (g != 0 && std::fabs(g) < DBL_MIN) continue;  // subnormal: covered above
        ASSERT_EQ(Bits(p.value), Bits(g)) << text;
        ASSERT_EQ(p.consumed, static_cast<long>(text.size())) << text;
    }
}

// The parser hands the engine the digits as an integer, not as a record;
// the result must be the record's. Random numbers, and numbers within
// 10^-19 of a midpoint between two doubles (printed from the exact midpoint
// in long double), where glibc must agree as well.
TEST(Wcstod, GivesTheEnginesResult) {
    std::mt19937_64 rng(5);
    for (int iter = 0; iter < 100000; ++iter) {
        std::string digits;
        int exponent;
        if (iter % 2 == 0) {
            digits = std::to_string(1 + rng() % 9);
            const int count = 1 + static_cast<int>(rng() % 19);
            while (static_cast<int>(digits.size()) < count) digits += static_cast<char>('0' + rng() % 10);
            exponent = static_cast<int>(rng() % 640) - 340;
        } else {
            double d;
            do d = FromBits(rng() >> 1);
            while (!(std::isfinite(d) && d >= DBL_MIN));
            const long double mid = (static_cast<long double>(d) + std::nextafter(d, HUGE_VAL)) / 2;
            char text[64];
            std::snprintf(text, sizeof text, "%.*Le", 16 + iter % 3, mid);  // 17 to 19 digits
            const std::string t(text);
            const size_t e = t.find('e');
            digits = t.substr(0, 1) + t.substr(2, e - 2);
            exponent = std::atoi(t.c_str() + e + 1) - static_cast<int>(digits.size()) + 1;
        }
        const std::string text = digits + "e" + std::to_string(exponent);
        DecimalRecord record{};
        record.exponent = static_cast<int16_t>(exponent);
        record.length = static_cast<uint8_t>(digits.size());
        std::memcpy(record.digits, digits.data(), digits.size());
        const double engine = __dec2num(&record);
        if (!(engine >= DBL_MIN && engine <= DBL_MAX)) continue;  // the range rules apply
        const Parsed p = Wcstod(text);
        ASSERT_EQ(Bits(p.value), Bits(engine)) << text;
        ASSERT_FALSE(p.erange) << text;
        if (iter % 2 == 1) {
            ASSERT_EQ(Bits(p.value), Bits(std::strtod(text.c_str(), nullptr))) << text;
        }
    }
}

}  // namespace
