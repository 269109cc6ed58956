// UTF-8 files through the file streams over the 16-bit unit, on real files in
// a temporary directory. The oracle for every byte is ICU's UTF-8 converter;
// for the units a read delivers before bad bytes, the library's own
// char16_convertfromchar8 (the longest valid beginning), which the streams
// must agree with.
#include <Char16/char16.h>
#include <Char16/char16_locale.h>

#include <stdlib.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "icu_oracle.h"

namespace {

using String16 = std::basic_string<unsigned short>;
using IFStream16 = std::basic_ifstream<unsigned short>;
using OFStream16 = std::basic_ofstream<unsigned short>;
using Codecvt16 = std::codecvt<unsigned short, char, std::mbstate_t>;
using std::ios_base;

const Codecvt16& Facet() { return std::use_facet<Codecvt16>(std::locale()); }

String16 Ascii(const std::string& text) { return String16(text.begin(), text.end()); }

// UTF-16 to UTF-8 and back through ICU; an empty optional-like flag for text
// ICU rejects.
std::string IcuUtf8(const String16& units) {
    std::string out(units.size() * 3 + 1, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(&out[0], static_cast<int32_t>(out.size()), &length,
                reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status));
    out.resize(static_cast<size_t>(length));
    return out;
}

bool IcuDecodes(const std::string& bytes, String16* units) {
    std::vector<UChar> out(bytes.size() + 1);
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &length, bytes.data(),
                  static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) return false;
    units->assign(out.begin(), out.begin() + length);
    return true;
}

// ICU's longest valid beginning of the bytes, as 16-bit units.
String16 LongestValidBeginning(const std::string& bytes) {
    bool whole;
    const std::u16string units = IcuValidBeginning(bytes, &whole);
    return String16(units.begin(), units.end());
}

std::string Hex(const std::string& bytes) {
    std::string s;
    for (unsigned char b : bytes) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02X ", b);
        s += buf;
    }
    return s;
}

// A scratch directory of the test's own, removed with everything in it.
class FileStreams : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "char16-fstream-XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    void WriteBytes(const std::string& path, const std::string& bytes) const {
        std::ofstream out(path, ios_base::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    }

    std::string ReadBytes(const std::string& path) const {
        std::ifstream in(path, ios_base::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    struct Read {
        String16 units;
        ios_base::iostate state;
    };

    // Every unit get() hands out, through a buffer of `buffer_units` units
    // (0: the default buffer, 1: unbuffered).
    Read ReadUnits(const std::string& path, size_t buffer_units = 0) const {
        IFStream16 in;
        std::vector<unsigned short> buffer(buffer_units);
        if (buffer_units == 1) in.rdbuf()->pubsetbuf(nullptr, 0);
        if (buffer_units > 1)
            in.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer_units));
        in.open(path);
        Read r;
        EXPECT_TRUE(in.is_open());
        for (;;) {
            const auto c = in.get();
            if (!in) break;
            r.units.push_back(c);
        }
        r.state = in.rdstate();
        return r;
    }

    // Writes the units through a buffer of `buffer_units` units, one put()
    // at a time or as one block; returns whether close() succeeded.
    bool WriteUnits(const std::string& path, const String16& units, size_t buffer_units = 0,
                    bool unit_by_unit = false) const {
        OFStream16 out;
        std::vector<unsigned short> buffer(buffer_units);
        if (buffer_units == 1) out.rdbuf()->pubsetbuf(nullptr, 0);
        if (buffer_units > 1)
            out.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer_units));
        out.open(path);
        EXPECT_TRUE(out.is_open());
        if (unit_by_unit)
            for (unsigned short u : units) out.put(u);
        else
            out.write(units.data(), static_cast<std::streamsize>(units.size()));
        out.close();
        return !out.fail();
    }

    std::filesystem::path dir_;
};

// ---- The facet --------------------------------------------------------------------

TEST(Codecvt, PropertiesAndLookup) {
    const Codecvt16& f = Facet();
    EXPECT_EQ(f.encoding(), 0);
    EXPECT_EQ(f.max_length(), 4);
    EXPECT_FALSE(f.always_noconv());
    EXPECT_EQ(&f, &std::use_facet<Codecvt16>(std::locale::classic()));
    EXPECT_TRUE(std::has_facet<Codecvt16>(std::locale::classic()));
    // What a file buffer picks up, whatever its locale.
    IFStream16 in;
    in.imbue(std::locale::classic());
    EXPECT_EQ(&std::use_facet<Codecvt16>(in.getloc()), &f);
}

// Every sequence of one to three bytes, and the four-byte ones with each lead
// byte and second byte and the edge values of the other two: the facet
// accepts exactly what ICU accepts, with the same units, and calls a valid
// sequence cut short partial.
TEST(Codecvt, AgreesWithIcuOnEverySequence) {
    const Codecvt16& f = Facet();
    const unsigned char edges[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
    size_t checked = 0;
    auto check = [&](const std::string& bytes) {
        std::mbstate_t state{};
        unsigned short units[4];
        const char* from_next;
        unsigned short* to_next;
        const auto r =
            f.in(state, bytes.data(), bytes.data() + bytes.size(), from_next, units, units + 4, to_next);
        String16 expected;
        if (IcuDecodes(bytes, &expected)) {
            ASSERT_EQ(r, std::codecvt_base::ok) << Hex(bytes);
            ASSERT_EQ(String16(units, to_next), expected) << Hex(bytes);
            // Every proper beginning of it is partial and converts nothing.
            for (size_t cut = 1; expected.size() == 1 + (bytes.size() == 4) && cut < bytes.size(); ++cut) {
                std::mbstate_t s{};
                ASSERT_EQ(f.in(s, bytes.data(), bytes.data() + cut, from_next, units, units + 4, to_next),
                          std::codecvt_base::partial)
                    << Hex(bytes.substr(0, cut));
                ASSERT_EQ(from_next, bytes.data());
                ASSERT_EQ(to_next, units);
            }
        } else {
            // What ICU rejects the facet rejects, or converts the valid
            // characters before the first bad byte and stops there.
            ASSERT_NE(r, std::codecvt_base::ok) << Hex(bytes);
            ASSERT_EQ(String16(units, to_next), LongestValidBeginning(bytes)) << Hex(bytes);
            if (r == std::codecvt_base::partial) {
                // Only a valid beginning cut short by the end may be partial.
                ASSERT_GT(static_cast<unsigned char>(*from_next), 0xC1) << Hex(bytes);
                ASSERT_LT(bytes.data() + bytes.size() - from_next, 4) << Hex(bytes);
            }
        }
        ++checked;
    };
    for (unsigned b0 = 1; b0 < 0x100; ++b0) {
        check(std::string(1, static_cast<char>(b0)));
        for (unsigned b1 = 1; b1 < 0x100; ++b1) {
            const std::string two = {static_cast<char>(b0), static_cast<char>(b1)};
            check(two);
            if (b0 < 0xE0) continue;
            if (b0 < 0xF0) {
                for (unsigned b2 = 1; b2 < 0x100; ++b2) check(two + static_cast<char>(b2));
            } else if (b0 < 0xF8) {
                for (unsigned char b2 : edges)
                    for (unsigned char b3 : edges)
                        if (b2 != 0 && b3 != 0) check(two + static_cast<char>(b2) + static_cast<char>(b3));
            }
        }
    }
    EXPECT_GT(checked, 1000000u);
}

// Into exact-size buffers of every size (an overrun trips ASan), both
// directions give a beginning of the whole conversion, whole characters only
// except for the high half that one unit of room takes from a pair.
TEST(Codecvt, StaysInsideEveryBuffer) {
    const Codecvt16& f = Facet();
    const std::string bytes = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z\xF4\x8F\xBF\xBF\xC3\xA9";
    String16 units;
    ASSERT_TRUE(IcuDecodes(bytes, &units));
    for (size_t room = 0; room <= units.size(); ++room) {
        std::vector<unsigned short> out(room);
        std::mbstate_t state{};
        const char* from_next;
        unsigned short* to_next;
        const auto r = f.in(state, bytes.data(), bytes.data() + bytes.size(), from_next, out.data(),
                            out.data() + room, to_next);
        EXPECT_EQ(r, room < units.size() ? std::codecvt_base::partial : std::codecvt_base::ok) << room;
        EXPECT_TRUE(String16(out.data(), to_next) == units.substr(0, room)) << room;
    }
    for (size_t room = 0; room <= bytes.size(); ++room) {
        std::vector<char> out(room);
        std::mbstate_t state{};
        const unsigned short* from_next;
        char* to_next;
        const auto r = f.out(state, units.data(), units.data() + units.size(), from_next, out.data(),
                             out.data() + room, to_next);
        const std::string written(out.data(), to_next);
        String16 back;
        EXPECT_EQ(r, room < bytes.size() ? std::codecvt_base::partial : std::codecvt_base::ok) << room;
        EXPECT_EQ(written, bytes.substr(0, written.size())) << room;
        EXPECT_TRUE(IcuDecodes(written, &back) &&
                    back == units.substr(0, static_cast<size_t>(from_next - units.data())))
            << room;
        EXPECT_GT(written.size() + 4, room) << room;  // stops only for a character that does not fit
    }
}

// A character whose two units meet a buffer with room for one: the high half
// now, the low half from the state when the last byte is converted.
TEST(Codecvt, OneUnitOfRoomForAPair) {
    const Codecvt16& f = Facet();
    const std::string bytes = "\xF0\x9F\x98\x80";  // U+1F600
    std::mbstate_t state{};
    unsigned short unit;
    const char* from_next;
    unsigned short* to_next;
    EXPECT_EQ(f.in(state, bytes.data(), bytes.data() + 4, from_next, &unit, &unit + 1, to_next),
              std::codecvt_base::partial);
    EXPECT_EQ(unit, 0xD83D);
    EXPECT_EQ(from_next, bytes.data() + 4);
    // No byte left, and the low half still comes.
    EXPECT_EQ(f.in(state, from_next, from_next, from_next, &unit, &unit + 1, to_next), std::codecvt_base::ok);
    EXPECT_EQ(unit, 0xDE00);
    EXPECT_EQ(to_next, &unit + 1);

    // Writing: the high half waits in the state; unshift fails while it does.
    const unsigned short pair[] = {0xD83D, 0xDE00};
    char out[8];
    char* out_next;
    const unsigned short* units_next;
    std::mbstate_t wstate{};
    EXPECT_EQ(f.out(wstate, pair, pair + 1, units_next, out, out + 8, out_next), std::codecvt_base::ok);
    EXPECT_EQ(out_next, out);
    EXPECT_EQ(f.unshift(wstate, out, out + 8, out_next), std::codecvt_base::error);
    EXPECT_EQ(f.out(wstate, pair + 1, pair + 2, units_next, out, out + 8, out_next), std::codecvt_base::ok);
    EXPECT_EQ(std::string(out, out_next), bytes);
    EXPECT_EQ(f.unshift(wstate, out, out + 8, out_next), std::codecvt_base::noconv);
}

// length() is the bytes in() takes for at most max units, at every max, from
// every place and state an earlier in() can leave (a low half owed, no byte
// left), on text with every width of character and bad bytes in it.
TEST(Codecvt, LengthAgreesWithIn) {
    const Codecvt16& f = Facet();
    const std::string text =
        "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z\xF4\x8F\xBF\xBF"
        "b\xF0\x9F\x98";
    const std::string bad = text.substr(0, 11) + "\xC0\x80" + text;
    const std::string pair_last = text.substr(0, 10);
    for (const std::string& bytes : {text, bad, pair_last}) {
        const char* const end = bytes.data() + bytes.size();
        for (size_t first = 0; first <= 12; ++first) {
            std::mbstate_t start{};
            const char* from;
            unsigned short units[16];
            unsigned short* to_next;
            f.in(start, bytes.data(), end, from, units, units + first, to_next);
            for (size_t max = 0; max <= 12; ++max) {
                std::mbstate_t in_state = start, length_state = start;
                const char* from_next;
                f.in(in_state, from, end, from_next, units, units + max, to_next);
                EXPECT_EQ(f.length(length_state, from, end, max), from_next - from)
                    << "after " << first << " units, max " << max << " in " << Hex(bytes);
                EXPECT_EQ(std::memcmp(&in_state, &length_state, sizeof in_state), 0)
                    << "after " << first << " units, max " << max;
            }
        }
    }
}

// ---- Files ----------------------------------------------------------------------------

// Every BMP unit that is a character (U+FFFE too: a noncharacter is a unit
// like any other; only U+FFFF, the end value, is left out) and a sample of
// supplementary characters, written and read back whole.
TEST_F(FileStreams, RoundTripOfEveryCharacter) {
    String16 units;
    for (unsigned u = 0; u < 0xFFFF; ++u)
        if (u < 0xD800 || u > 0xDFFF) units.push_back(static_cast<unsigned short>(u));
    std::mt19937 rng(16);
    for (unsigned cp = 0x10000; cp <= 0x10FFFF; cp += 1 + static_cast<unsigned>(rng() % 200)) {
        units.push_back(static_cast<unsigned short>(0xD7C0 + (cp >> 10)));
        units.push_back(static_cast<unsigned short>(0xDC00 | (cp & 0x3FF)));
    }
    units.push_back(0xDBFF);
    units.push_back(0xDFFF);  // U+10FFFF

    const std::string path = Path("all.txt");
    ASSERT_TRUE(WriteUnits(path, units));
    EXPECT_TRUE(ReadBytes(path) == IcuUtf8(units));

    IFStream16 in(path);
    String16 back(units.size() + 1, 0);
    in.read(&back[0], static_cast<std::streamsize>(back.size()));
    EXPECT_EQ(in.gcount(), static_cast<std::streamsize>(units.size()));
    back.resize(static_cast<size_t>(in.gcount()));
    EXPECT_TRUE(back == units);
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(in.bad());
}

// A four-byte character at every offset from a buffer boundary, read and
// written through buffers of one to seven units (and unbuffered), comes out
// whole.
TEST_F(FileStreams, PairAcrossEveryBufferBoundary) {
    const std::string path = Path("pair.txt");
    for (size_t buffer : {1, 2, 3, 4, 5, 8}) {
        for (size_t offset = 0; offset < 20; ++offset) {
            // The pairs end the file for offsets of the odd half.
            const bool last = offset >= 10;
            const String16 units = Ascii(std::string(offset, 'x')) +
                                   String16{0xD83D, 0xDE00, 0xDBFF, 0xDFFF} + Ascii(last ? "" : "z");
            const std::string bytes =
                std::string(offset, 'x') + "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF" + (last ? "" : "z");
            WriteBytes(path, bytes);
            const Read r = ReadUnits(path, buffer);
            EXPECT_TRUE(r.units == units) << "buffer " << buffer << " offset " << offset;
            EXPECT_EQ(r.state, ios_base::eofbit | ios_base::failbit)
                << "buffer " << buffer << " offset " << offset;

            for (bool unit_by_unit : {false, true}) {
                EXPECT_TRUE(WriteUnits(path, units, buffer, unit_by_unit));
                EXPECT_EQ(Hex(ReadBytes(path)), Hex(bytes))
                    << "buffer " << buffer << " offset " << offset << (unit_by_unit ? " put" : " write");
            }
        }
    }
}

// Bad bytes at the start, in the middle (past several buffer refills) and at
// the very end of a file: every unit before them is delivered, then the
// stream fails (badbit), through any buffer size. The delivered units are
// ICU's longest valid beginning of the same bytes.
TEST_F(FileStreams, InvalidUtf8AnywhereFailsAfterWhatCameBefore) {
    const char* const kBad[] = {
        "\x80",              // stray continuation
        "\xC0\x80",          // overlong NUL
        "\xC1\xBF",          // overlong
        "\xE0\x9F\xBF",      // overlong three-byte
        "\xF0\x8F\xBF\xBF",  // overlong four-byte
        "\xED\xA0\x80",      // encoded high surrogate
        "\xED\xBF\xBF",      // encoded low surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xF5\x80\x80\x80",
        "\xFE",
        "\xFF",
        "\xC3"
        "a",  // continuation missing
        "\xE4\xB8"
        "a",  // three-byte cut short, then text
    };
    const std::string middle = "line one\n\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 caf\xC3\xA9\n";
    const std::string path = Path("bad.txt");
    for (const char* bad : kBad) {
        for (const std::string& before : {std::string(), middle + middle + middle}) {
            for (const std::string& after : {std::string(), std::string("tail\n")}) {
                const std::string bytes = before + bad + after;
                WriteBytes(path, bytes);
                for (size_t buffer : {0, 2, 5, 16}) {
                    const Read r = ReadUnits(path, buffer);
                    EXPECT_TRUE(r.units == LongestValidBeginning(bytes)) << Hex(bytes) << "buffer " << buffer;
                    EXPECT_TRUE(r.state & ios_base::badbit) << Hex(bytes) << "buffer " << buffer;
                }
                // getline fails the same way.
                IFStream16 in(path);
                String16 line;
                while (std::getline(in, line)) {
                }
                EXPECT_TRUE(in.bad()) << Hex(bytes);
            }
        }
    }
}

// A file that ends inside a character fails too.
TEST_F(FileStreams, CharacterCutShortByTheEndFails) {
    const std::string path = Path("cut.txt");
    for (const char* cut : {"\xC3", "\xE4\xB8", "\xF0\x9F\x98"}) {
        for (const std::string& before : {std::string(), std::string("ab")}) {
            WriteBytes(path, before + cut);
            for (size_t buffer : {0, 1, 3}) {
                const Read r = ReadUnits(path, buffer);
                EXPECT_TRUE(r.units == Ascii(before)) << Hex(before + cut);
                EXPECT_TRUE(r.state & ios_base::badbit) << Hex(before + cut) << "buffer " << buffer;
            }
        }
    }
}

TEST_F(FileStreams, EmptyFileAndLastLineWithoutNewline) {
    const std::string path = Path("lines.txt");
    WriteBytes(path, "");
    {
        IFStream16 in(path);
        String16 line = Ascii("old");
        EXPECT_FALSE(std::getline(in, line));
        EXPECT_TRUE(line.empty());
        EXPECT_EQ(in.rdstate(), ios_base::eofbit | ios_base::failbit);
    }
    WriteBytes(path, "first\n\nd\xC3\xA9j\xC3\xA0 vu");
    IFStream16 in(path);
    std::vector<String16> lines;
    String16 line;
    while (std::getline(in, line)) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0] == Ascii("first"));
    EXPECT_TRUE(lines[1].empty());
    EXPECT_TRUE(lines[2] == (String16{'d', 0xE9, 'j', 0xE0, ' ', 'v', 'u'}));
    EXPECT_EQ(in.rdstate(), ios_base::eofbit | ios_base::failbit);
}

// With badbit among the exceptions, both failures throw std::ios_base::failure.
TEST_F(FileStreams, ExceptionsOnRequest) {
    const std::string path = Path("throw.txt");
    WriteBytes(path, "ab\xFF");
    IFStream16 in(path);
    in.exceptions(ios_base::badbit);
    EXPECT_EQ(in.get(), 'a');
    EXPECT_EQ(in.get(), 'b');
    EXPECT_THROW(in.get(), ios_base::failure);

    OFStream16 out(path);
    out.exceptions(ios_base::badbit);
    out << String16{'a', 0xDC00};
    EXPECT_THROW(out.flush(), ios_base::failure);
}

// A byte-order mark is the character U+FEFF, read and written as any other.
TEST_F(FileStreams, ByteOrderMarkIsACharacter) {
    const std::string path = Path("bom.txt");
    WriteBytes(path, "\xEF\xBB\xBFhi");
    EXPECT_TRUE(ReadUnits(path).units == (String16{0xFEFF, 'h', 'i'}));
    ASSERT_TRUE(WriteUnits(path, String16{0xFEFF, 'h', 'i'}));
    EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBFhi");
}

// U+FFFF is the traits' end value: get() ends at it as at the end of the file.
TEST_F(FileStreams, EndValueEndsReading) {
    const std::string path = Path("ffff.txt");
    WriteBytes(path,
               "a\xEF\xBF\xBF"
               "b");
    IFStream16 in(path);
    EXPECT_EQ(in.get(), 'a');
    EXPECT_EQ(in.get(), 0xFFFF);
    EXPECT_TRUE(in.eof());
}

// A lone surrogate cannot be written: the text before it reaches the file,
// nothing after it does, and the stream fails without an exception.
TEST_F(FileStreams, LoneSurrogateFailsTheWrite) {
    const std::string path = Path("lone.txt");
    const String16 cases[] = {
        {'a', 'b', 0xDC00, 'c', 'd'},  // low half alone
        {'a', 'b', 0xD800, 'c', 'd'},  // high half followed by no low half
        {'a', 'b', 0xD800, 0xD800, 0xDC00},
    };
    for (const String16& units : cases) {
        for (size_t buffer : {0, 1, 2, 3}) {
            for (bool unit_by_unit : {false, true}) {
                EXPECT_FALSE(WriteUnits(path, units, buffer, unit_by_unit)) << "buffer " << buffer;
                EXPECT_EQ(ReadBytes(path), "ab") << "buffer " << buffer << (unit_by_unit ? " put" : " write");
            }
        }
    }
    // A high half left pending at the end: close() fails, the rest is there.
    for (size_t buffer : {0, 1, 4}) {
        OFStream16 out;
        std::vector<unsigned short> storage(buffer);
        if (buffer == 1) out.rdbuf()->pubsetbuf(nullptr, 0);
        if (buffer > 1) out.rdbuf()->pubsetbuf(storage.data(), static_cast<std::streamsize>(buffer));
        out.open(path);
        out << Ascii("ab") << String16{0xD83D};
        out.flush();
        EXPECT_TRUE(out.good());  // the pair may still be completed
        out.close();
        EXPECT_TRUE(out.fail()) << "buffer " << buffer;
        EXPECT_EQ(ReadBytes(path), "ab");
    }
}

// Strings and numbers through the existing facets, to a file and back.
TEST_F(FileStreams, NumbersAndStrings) {
    const std::string path = Path("numbers.txt");
    {
        OFStream16 out(path);
        out << Ascii("x = ") << 1234567 << Ascii(" ") << 3.5 << Ascii(" ") << std::hex << 255
            << String16{' ', 0x4E2D, '\n'};
        ASSERT_TRUE(out.good());
    }
    EXPECT_EQ(ReadBytes(path), "x = 1234567 3.5 ff \xE4\xB8\xAD\n");
    IFStream16 in(path);
    String16 word;
    long n = 0;
    double d = 0;
    int h = 0;
    in >> word >> word >> n >> d >> std::hex >> h;
    EXPECT_EQ(n, 1234567);
    EXPECT_EQ(d, 3.5);
    EXPECT_EQ(h, 255);
    EXPECT_FALSE(in.fail());
}

// A position taken anywhere, between the halves of a pair too, leads back to
// the same units.
TEST_F(FileStreams, PositionsLeadBack) {
    const std::string path = Path("seek.txt");
    const std::string bytes = "a\xF0\x9F\x98\x80\xC3\xA9\xE4\xB8\xADz\xF4\x8F\xBF\xBF";
    WriteBytes(path, bytes);
    String16 expected;
    ASSERT_TRUE(IcuDecodes(bytes, &expected));
    for (size_t buffer : {1, 2, 3, 0}) {
        IFStream16 in;
        std::vector<unsigned short> storage(buffer);
        if (buffer == 1) in.rdbuf()->pubsetbuf(nullptr, 0);
        if (buffer > 1) in.rdbuf()->pubsetbuf(storage.data(), static_cast<std::streamsize>(buffer));
        in.open(path);
        std::vector<IFStream16::pos_type> positions;
        for (size_t i = 0; i < expected.size(); ++i) {
            positions.push_back(in.tellg());
            ASSERT_EQ(in.get(), expected[i]);
        }
        for (size_t i = 0; i < positions.size(); ++i) {
            in.clear();
            in.seekg(positions[i]);
            String16 rest;
            for (auto c = in.get(); in; c = in.get()) rest.push_back(c);
            EXPECT_TRUE(rest == expected.substr(i)) << "buffer " << buffer << " position " << i;
        }
    }
}

// ---- getline ---------------------------------------------------------------------------

// A stream buffer without a get area: every unit through underflow/uflow.
class UnitByUnitBuf : public std::basic_streambuf<unsigned short> {
public:
    explicit UnitByUnitBuf(const String16& text) : text_(text) {}

protected:
    int_type underflow() override { return next_ < text_.size() ? text_[next_] : traits_type::eof(); }
    int_type uflow() override { return next_ < text_.size() ? text_[next_++] : traits_type::eof(); }

private:
    String16 text_;
    size_t next_ = 0;
};

// The 16-bit getline against libstdc++'s char getline on the same text:
// the same lines and the same state after each, through a string stream and
// through a buffer without a get area.
TEST(Getline, AgreesWithTheCharGetline) {
    const char* const kTexts[] = {"",         "\n",           "one",       "one\n",
                                  "one\ntwo", "one\n\ntwo\n", "\n\nx\n\n", "a;b;;c"};
    for (const char* text : kTexts) {
        for (char delimiter : {'\n', ';'}) {
            std::istringstream oracle(text);
            std::basic_istringstream<unsigned short> mine(Ascii(text));
            UnitByUnitBuf unbuffered(Ascii(text));
            std::basic_istream<unsigned short> slow(&unbuffered);
            for (int i = 0; i < 8; ++i) {
                std::string expected = "old";
                String16 line = Ascii("old"), slow_line = Ascii("old");
                std::getline(oracle, expected, delimiter);
                std::getline(mine, line, static_cast<unsigned short>(delimiter));
                std::getline(slow, slow_line, static_cast<unsigned short>(delimiter));
                EXPECT_TRUE(line == Ascii(expected)) << '"' << text << "\" line " << i;
                EXPECT_TRUE(slow_line == Ascii(expected)) << '"' << text << "\" line " << i;
                EXPECT_EQ(mine.rdstate(), oracle.rdstate()) << '"' << text << "\" line " << i;
                EXPECT_EQ(slow.rdstate(), oracle.rdstate()) << '"' << text << "\" line " << i;
            }
        }
    }
}

TEST(Getline, EndValueEndsTheLine) {
    std::basic_istringstream<unsigned short> in(String16{'a', 'b', 0xFFFF, 'c', '\n'});
    String16 line;
    EXPECT_TRUE(std::getline(in, line));
    EXPECT_TRUE(line == Ascii("ab"));
    EXPECT_EQ(in.rdstate(), ios_base::eofbit);
}

}  // namespace
