// Encoding conversion: exhaustive round trips against ICU's converters,
// malformed UTF-8 and lone surrogates at every position, truncation at every
// capacity into exact-size buffers, sources against inaccessible pages, and
// the system encoding under "C" and under locales made with localedef. A
// VARIANTS test: every case runs under each vector variant the CPU has.
#include <Char16/char16.h>

#include <langinfo.h>
#include <locale.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "icu_oracle.h"
#include "isa_util.h"
#include "test_util.h"

// glibc keeps the parsed LOCPATH of every newlocale and setlocale that reads
// it (argz lists it never frees); that is the C library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace {

// ---- Oracles (ICU) and exact-size wrappers around the functions under test --

std::string IcuToUtf8(const std::u16string& s) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(nullptr, 0, &length, s.data(), static_cast<int32_t>(s.size()), &status);
    std::string out(static_cast<size_t>(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), length, nullptr, s.data(), static_cast<int32_t>(s.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING) << u_errorName(status);
    return out;
}

std::u16string IcuFromUtf8(const std::string& s) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, s.data(), static_cast<int32_t>(s.size()), &status);
    std::u16string out(static_cast<size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8(out.data(), length, nullptr, s.data(), static_cast<int32_t>(s.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING) << u_errorName(status);
    return out;
}

std::u32string IcuToUtf32(const std::u16string& s) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF32(nullptr, 0, &length, s.data(), static_cast<int32_t>(s.size()), &status);
    std::u32string out(static_cast<size_t>(length), U'\0');
    status = U_ZERO_ERROR;
    u_strToUTF32(reinterpret_cast<UChar32*>(out.data()), length, nullptr, s.data(),
                 static_cast<int32_t>(s.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING) << u_errorName(status);
    return out;
}

// Exact-size heap copies of 8-bit text, so that reading past the NUL trips ASan.
std::unique_ptr<char[]> Bytes(const std::string& s) {
    std::unique_ptr<char[]> p(new char[s.size() + 1]);
    std::memcpy(p.get(), s.c_str(), s.size() + 1);
    return p;
}

// Each wrapper hands the function a buffer of exactly capacity + 1 units and
// checks that a NUL ends what it wrote.
std::string ToChar8(const std::u16string& s, size_t capacity) {
    Str16 src(s);
    std::unique_ptr<char[]> dest(new char[capacity + 1]);
    std::memset(dest.get(), 0x55, capacity + 1);
    char16_converttochar8(src, dest.get(), capacity);
    const size_t n = strnlen(dest.get(), capacity + 1);
    EXPECT_LE(n, capacity);
    for (size_t i = n + 1; i <= capacity; ++i) EXPECT_EQ(dest[i], 0x55) << "changed past the NUL at " << i;
    return std::string(dest.get(), n);
}

std::u32string ToChar32(const std::u16string& s, size_t capacity) {
    Str16 src(s);
    std::unique_ptr<uint32_t[]> dest(new uint32_t[capacity + 1]);
    std::fill_n(dest.get(), capacity + 1, 0x55555555u);
    char16_converttochar32(src, dest.get(), capacity);
    std::u32string out;
    for (size_t i = 0; i <= capacity && dest[i] != 0; ++i) out.push_back(static_cast<char32_t>(dest[i]));
    EXPECT_LE(out.size(), capacity);
    for (size_t i = out.size() + 1; i <= capacity; ++i)
        EXPECT_EQ(dest[i], 0x55555555u) << "changed past the NUL";
    return out;
}

std::u16string FromChar8(const std::string& s, size_t capacity) {
    auto src = Bytes(s);
    std::unique_ptr<char16[]> dest(new char16[capacity + 1]);
    std::fill_n(dest.get(), capacity + 1, char16{0x5555});
    char16_convertfromchar8(dest.get(), src.get(), capacity);
    std::u16string out;
    for (size_t i = 0; i <= capacity && dest[i] != 0; ++i) out.push_back(static_cast<char16_t>(dest[i]));
    EXPECT_LE(out.size(), capacity);
    for (size_t i = out.size() + 1; i <= capacity; ++i) EXPECT_EQ(dest[i], 0x5555) << "changed past the NUL";
    return out;
}

struct MbResult {
    int32_t returned;
    std::u16string text;
    bool untouched;  // dest still holds its fill pattern
};

MbResult Mbstowcs(const std::string& s, size_t capacity, bool as_mbtowc = false) {
    auto src = Bytes(s);
    std::unique_ptr<char16[]> dest(new char16[capacity + 1]);
    std::fill_n(dest.get(), capacity + 1, char16{0x5555});
    MbResult r;
    r.returned = as_mbtowc ? char16_mbtowc(dest.get(), src.get(), capacity)
                           : char16_mbstowcs(dest.get(), src.get(), capacity);
    r.untouched = true;
    for (size_t i = 0; i <= capacity; ++i) r.untouched &= dest[i] == 0x5555;
    if (!r.untouched) {
        size_t n = 0;
        while (n <= capacity && dest[n] != 0) r.text.push_back(static_cast<char16_t>(dest[n++]));
        EXPECT_LE(n, capacity) << "no NUL within capacity + 1";
    }
    return r;
}

struct WcsResult {
    size_t returned;
    std::string text;
};

// A destination of exactly `size` bytes.
WcsResult Wcstombs(const std::u16string& s, size_t size) {
    Str16 src(s);
    std::unique_ptr<char[]> dest(new char[size + (size == 0)]);
    std::memset(dest.get(), 0x55, size + (size == 0));
    WcsResult r{char16_wcstombs(size == 0 ? dest.get() : dest.get(), src, size), {}};
    if (size == 0) {
        EXPECT_EQ(dest[0], 0x55) << "wrote with size 0";
    } else {
        const size_t n = strnlen(dest.get(), size);
        EXPECT_LT(n, size) << "no NUL within size";
        r.text.assign(dest.get(), n);
    }
    return r;
}

constexpr size_t kFailed = static_cast<size_t>(-1);

std::u16string MixedText(std::mt19937& rng, size_t characters);

// The library's answer for `u16` through every 16-bit-to-8/32 door must be
// ICU's; and ICU's UTF-8 must come back as the same units.
void ExpectRoundTrip(const std::u16string& u16) {
    const std::string u8 = IcuToUtf8(u16);
    EXPECT_EQ(ToChar8(u16, u8.size()), u8);
    EXPECT_EQ(ToChar32(u16, u16.size()), IcuToUtf32(u16));
    EXPECT_EQ(FromChar8(u8, u16.size()), u16);
    EXPECT_EQ(IcuFromUtf8(u8), u16);
}

// ---- Round trips --------------------------------------------------------------

TEST(RoundTrip, EveryBmpUnitAlone) {
    for (unsigned u = 1; u <= 0xFFFF; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        const std::u16string s(1, static_cast<char16_t>(u));
        const std::string u8 = IcuToUtf8(s);
        ASSERT_EQ(ToChar8(s, 4), u8) << std::hex << u;
        ASSERT_EQ(FromChar8(u8, 1), s) << std::hex << u;
        ASSERT_EQ(ToChar32(s, 1), std::u32string(1, static_cast<char32_t>(u))) << std::hex << u;
    }
}

TEST(RoundTrip, AllBmpUnitsInOneString) {
    std::u16string all;
    for (unsigned u = 1; u <= 0xFFFF; ++u)
        if (u < 0xD800 || u > 0xDFFF) all.push_back(static_cast<char16_t>(u));
    ExpectRoundTrip(all);
}

TEST(RoundTrip, SupplementaryCodePoints) {
    std::u16string all;
    for (char32_t c = 0x10000; c <= 0x10FFFF; ++c) {
        all.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
        all.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
    }
    ExpectRoundTrip(all);
    // One at a time, across every lead unit and the ends of each plane.
    for (char32_t c = 0x10000; c <= 0x10FFFF; c += 0x3FF) {
        const std::u16string s = all.substr(2 * (c - 0x10000), 2);
        ASSERT_EQ(ToChar8(s, 4), IcuToUtf8(s)) << std::hex << c;
        ASSERT_EQ(ToChar32(s, 1), std::u32string(1, c)) << std::hex << c;
        ASSERT_EQ(FromChar8(IcuToUtf8(s), 2), s) << std::hex << c;
    }
}

// Mixed scripts in random order exercise the switches between the ASCII fast
// path and the per-character paths.
TEST(RoundTrip, RandomMixedText) {
    std::mt19937 rng(4);
    const char32_t pool[] = {'a',    ' ',    '7',    0x7F,   0x80,   0xE9,    0x7FF,   0x800,
                             0x4E2D, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
    for (int iter = 0; iter < 2000; ++iter) {
        std::u16string s;
        const size_t length = rng() % 80;
        const bool mostly_ascii = rng() % 2 == 0;
        for (size_t i = 0; i < length; ++i) {
            const char32_t c = mostly_ascii && rng() % 8 != 0 ? static_cast<char32_t>('a' + rng() % 26)
                                                              : pool[rng() % std::size(pool)];
            if (c < 0x10000) {
                s.push_back(static_cast<char16_t>(c));
            } else {
                s.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
                s.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
            }
        }
        ExpectRoundTrip(s);
    }
}

// Every length of a text of all kinds of characters, starting at every unit
// of a 32-byte block (and every byte of one for UTF-8): the vector blocks and
// the steps between them meet every character at every offset, and the NUL
// or a lone high half (a pair cut) at every place. Capacities are ample.
TEST(RoundTrip, EveryLengthAtEveryAlignment) {
    std::mt19937 rng(31);
    const std::u16string text = MixedText(rng, 250);
    std::vector<char16> units(text.size() + 32);
    char16* const block =
        reinterpret_cast<char16*>((reinterpret_cast<uintptr_t>(units.data()) + 31) & ~uintptr_t{31});
    std::vector<char> bytes(4 * text.size() + 64), raw(4 * text.size() + 64);
    char* const block8 =
        reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw.data()) + 31) & ~uintptr_t{31});
    for (size_t length = 0; length <= text.size() - 16; ++length) {
        const std::u16string cut = text.substr(0, length);
        size_t valid = 0;  // units before the first lone surrogate
        while (valid < cut.size()) {
            const char16_t u = cut[valid];
            if (u < 0xD800 || u > 0xDFFF) {
                ++valid;
            } else if (u <= 0xDBFF && valid + 1 < cut.size() && cut[valid + 1] >= 0xDC00 &&
                       cut[valid + 1] <= 0xDFFF) {
                valid += 2;
            } else {
                break;
            }
        }
        const std::u16string beginning = cut.substr(0, valid);
        const std::string u8 = IcuToUtf8(beginning);
        const std::u32string u32 = IcuToUtf32(beginning);
        for (size_t offset = 0; offset < 16; ++offset) {
            char16* src = block + offset;
            std::copy(cut.begin(), cut.end(), src);
            src[cut.size()] = 0;
            char16_converttochar8(src, bytes.data(), bytes.size() - 1);
            ASSERT_EQ(std::string(bytes.data()), u8) << length << " " << offset;
            std::vector<uint32_t> wide(cut.size() + 1, 0x55555555u);
            char16_converttochar32(src, wide.data(), cut.size());
            ASSERT_EQ(std::u32string(wide.begin(), wide.begin() + u32.size()), u32)
                << length << " " << offset;
            ASSERT_EQ(wide[u32.size()], 0u);
        }
        for (size_t offset = 0; offset < 32; ++offset) {
            char* src8 = block8 + offset;
            std::memcpy(src8, u8.c_str(), u8.size() + 1);
            std::vector<char16> back(beginning.size() + 1, 0x5555);
            char16_convertfromchar8(back.data(), src8, beginning.size());
            ASSERT_EQ(U16(back.data()), beginning) << length << " " << offset;
        }
    }
}

// ---- Malformed UTF-8 -------------------------------------------------------------

struct Utf8Row {
    const char* bytes;
    const char16_t* valid_beginning;
};

// Each sequence is malformed as a whole; the decoder keeps what comes before it.
const Utf8Row kMalformed[] = {
    {"\xC0\x80", u""},                  // overlong NUL
    {"\xC1\xBF", u""},                  // overlong U+007F
    {"\xE0\x80\xAF", u""},              // overlong U+002F
    {"\xE0\x9F\xBF", u""},              // overlong U+07FF
    {"\xF0\x80\x80\xAF", u""},          // overlong U+002F
    {"\xF0\x8F\xBF\xBF", u""},          // overlong U+FFFF
    {"\xED\xA0\x80", u""},              // U+D800
    {"\xED\xBF\xBF", u""},              // U+DFFF
    {"\xED\xA0\x80\xED\xB0\x80", u""},  // CESU-8 pair
    {"\xF4\x90\x80\x80", u""},          // U+110000
    {"\xF7\xBF\xBF\xBF", u""},          // U+1FFFFF
    {"\xF5\x80\x80\x80", u""},
    {"\xF8\x88\x80\x80\x80", u""},      // five-byte form
    {"\xFC\x84\x80\x80\x80\x80", u""},  // six-byte form
    {"\xFE", u""},
    {"\xFF", u""},
    {"\x80", u""},  // stray continuations
    {"\xBF\x80", u""},
    {"\xC3", u""},  // truncated before the end
    {"\xE4\xB8", u""},
    {"\xF0\x9F\x98", u""},
    {"\xE4\xB8z", u""},                       // truncated by an ASCII byte
    {"\xF0\x9F\x98\x80\x80", u"\U0001F600"},  // one continuation too many
    {"\xC3\xA9\xA9", u"\u00E9"},
};

// Well-formed edges of each length class decode to exactly one unit or pair.
const Utf8Row kWellFormedEdges[] = {
    {"\x7F", u"\u007F"},
    {"\xC2\x80", u"\u0080"},
    {"\xDF\xBF", u"\u07FF"},
    {"\xE0\xA0\x80", u"\u0800"},
    {"\xED\x9F\xBF", u"\uD7FF"},
    {"\xEE\x80\x80", u"\uE000"},
    {"\xEF\xBF\xBF", u"\uFFFF"},
    {"\xF0\x90\x80\x80", u"\U00010000"},
    {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
};

// Every malformed sequence at every position of an ASCII run (in and out of
// the 16-byte fast path): the valid beginning survives, and the system
// encoding ("C" is UTF-8) rejects the whole text without touching the
// destination.
TEST(MalformedUtf8, LongestValidBeginningAtEveryPosition) {
    for (const Utf8Row& row : kMalformed) {
        for (size_t position = 0; position <= 40; ++position) {
            const std::string prefix(position, 'a');
            const std::string text = prefix + row.bytes + "tail";
            const std::u16string expected =
                std::u16string(prefix.begin(), prefix.end()) + row.valid_beginning;
            EXPECT_EQ(FromChar8(text, text.size()), expected)
                << "row " << (&row - kMalformed) << " at " << position;
            const MbResult r = Mbstowcs(text, text.size());
            EXPECT_EQ(r.returned, 0);
            EXPECT_TRUE(r.untouched);
        }
    }
}

TEST(MalformedUtf8, WellFormedEdges) {
    for (const Utf8Row& row : kWellFormedEdges) {
        const std::string text = std::string("x") + row.bytes + "y";
        const std::u16string expected = u"x" + std::u16string(row.valid_beginning) + u"y";
        EXPECT_EQ(FromChar8(text, 8), expected) << row.bytes;
        const MbResult r = Mbstowcs(text, 8);
        EXPECT_EQ(r.returned, static_cast<int32_t>(expected.size()));
        EXPECT_EQ(r.text, expected);
    }
}

// Mixed text of every UTF-8 length: ASCII, Latin, Greek, CJK and emoji.
std::u16string MixedText(std::mt19937& rng, size_t characters) {
    const char32_t pool[] = {'a',   ' ',    'Z',    0xE9,   0x3B1,   0x416,   0x7FF,
                             0x800, 0x4E2D, 0xFFFD, 0xFFFF, 0x1F600, 0x10FFFF};
    std::u16string s;
    for (size_t i = 0; i < characters; ++i) {
        const char32_t c = pool[rng() % std::size(pool)];
        if (c < 0x10000) {
            s.push_back(static_cast<char16_t>(c));
        } else {
            s.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
            s.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
        }
    }
    return s;
}

// Each malformed sequence after every character of a long mixed text, so
// that it falls at every offset of a vector window and after every kind of
// character.
TEST(MalformedUtf8, AtEveryPositionOfLongMixedText) {
    std::mt19937 rng(21);
    const std::u16string text = MixedText(rng, 60);
    for (const Utf8Row& row : kMalformed) {
        for (size_t cut = 0; cut <= text.size(); ++cut) {
            if (cut > 0 && cut < text.size() && (text[cut] & 0xFC00) == 0xDC00) continue;  // inside a pair
            const std::u16string before = text.substr(0, cut);
            const std::string bytes = IcuToUtf8(before) + row.bytes + IcuToUtf8(text.substr(cut));
            ASSERT_EQ(FromChar8(bytes, bytes.size()), before + row.valid_beginning)
                << "row " << (&row - kMalformed) << " after " << cut;
            const MbResult r = Mbstowcs(bytes, bytes.size());
            ASSERT_EQ(r.returned, 0);
            ASSERT_TRUE(r.untouched);
        }
    }
}

// Long valid texts with one byte changed, dropped or added somewhere, against
// ICU.
TEST(MalformedUtf8, AgreesWithIcuOnLongTextWithOneFault) {
    std::mt19937 rng(77);
    const unsigned char bytes_to_use[] = {'a',  0x80, 0xA0, 0xBF, 0xC0, 0xC2, 0xE0,
                                          0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    for (int iter = 0; iter < 4000; ++iter) {
        std::string text = IcuToUtf8(MixedText(rng, 10 + rng() % 120));
        const size_t at = rng() % (text.size() + 1);
        const unsigned char b = bytes_to_use[rng() % std::size(bytes_to_use)];
        switch (rng() % 3) {
            case 0:
                if (at < text.size()) text[at] = static_cast<char>(b);
                break;
            case 1:
                if (at < text.size()) text.erase(at, 1);
                break;
            default:
                text.insert(at, 1, static_cast<char>(b));
        }
        if (text.find('\0') != std::string::npos) continue;
        bool whole;
        const std::u16string expected = IcuValidBeginning(text, &whole);
        ASSERT_EQ(FromChar8(text, text.size()), expected) << iter;
        const MbResult r = Mbstowcs(text, text.size());
        ASSERT_EQ(r.untouched, !whole) << iter;
        if (whole) {
            ASSERT_EQ(r.text, expected) << iter;
        }
    }
}

// Random byte soup against ICU's strict decoder (U8_NEXT): our result is the
// longest beginning ICU decodes without error, and the system-encoding door
// accepts exactly the texts that ICU decodes whole.
TEST(MalformedUtf8, AgreesWithIcuOnRandomBytes) {
    std::mt19937 rng(99);
    const unsigned char alphabet[] = {'a',  0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                      0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF,
                                      0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF8, 0xFF};
    for (int iter = 0; iter < 20000; ++iter) {
        std::string text;
        const size_t length = rng() % 24;
        for (size_t i = 0; i < length; ++i)
            text.push_back(static_cast<char>(alphabet[rng() % std::size(alphabet)]));
        std::u16string expected;
        int32_t i = 0;
        bool whole = true;
        while (i < static_cast<int32_t>(text.size())) {
            UChar32 c;
            U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
            if (c < 0) {
                whole = false;
                break;
            }
            if (c < 0x10000) {
                expected.push_back(static_cast<char16_t>(c));
            } else {
                expected.push_back(U16_LEAD(c));
                expected.push_back(U16_TRAIL(c));
            }
        }
        ASSERT_EQ(FromChar8(text, text.size()), expected) << iter;
        const MbResult r = Mbstowcs(text, text.size());
        ASSERT_EQ(r.untouched, !whole) << iter;
        if (whole) {
            ASSERT_EQ(r.text, expected) << iter;
        }
    }
}

// ---- Lone surrogates ---------------------------------------------------------------

// A lone surrogate has no representation in UTF-8 or UTF-32: every door stops
// before it, wherever it stands.
TEST(LoneSurrogate, EndsTheTextAtEveryPosition) {
    const std::u16string lone[] = {u"\xD800",
                                   u"\xDBFF",
                                   u"\xDC00",
                                   u"\xDFFF",
                                   u"\xD800\xD800",
                                   u"\xDC00\xD800",
                                   u"\xD83D"
                                   "a",
                                   u"\xD83Dz\xDE00"};
    const std::u16string fillers[] = {u"a", u"\u00E9", u"\u4E2D", u"\U0001F600"};
    for (const std::u16string& bad : lone) {
        for (const std::u16string& filler : fillers) {
            for (size_t count = 0; count <= 40; ++count) {
                std::u16string prefix;
                for (size_t i = 0; i < count; ++i) prefix += filler;
                const std::u16string text = prefix + bad + u"tail";
                const std::string u8 = IcuToUtf8(prefix);
                EXPECT_EQ(ToChar8(text, 4 * text.size()), u8);
                EXPECT_EQ(ToChar32(text, text.size()), IcuToUtf32(prefix));
                const WcsResult w = Wcstombs(text, 4 * text.size() + 1);
                EXPECT_EQ(w.returned, kFailed);
                EXPECT_EQ(w.text, u8);
            }
        }
    }
    // At the very end, with nothing after it.
    EXPECT_EQ(ToChar8(u"ab\xD83D", 10), "ab");
    EXPECT_EQ(ToChar32(u"ab\xD83D", 10), U"ab");
}

// ---- Capacities ----------------------------------------------------------------------

struct Piece {
    std::u16string u16;
    size_t u8_bytes;
};

// For every capacity the result is the longest run of whole characters that
// fits, and a NUL follows it inside capacity + 1.
TEST(Capacity, NeverSplitsACharacterAndAlwaysTerminates) {
    const std::vector<Piece> pieces = {{u"a", 1}, {u"\u00E9", 2},     {u"\u4E2D", 3}, {u"\U0001F600", 4},
                                       {u"b", 1}, {u"\U0010FFFF", 4}, {u"\u07FF", 2}, {u"\uFFFF", 3}};
    std::u16string text;
    for (const Piece& p : pieces) text += p.u16;
    const std::string u8 = IcuToUtf8(text);

    for (size_t capacity = 0; capacity <= u8.size() + 2; ++capacity) {
        std::u16string expect16;
        std::string expect8;
        std::u16string by_units;  // longest whole-character beginning of at most `capacity` units
        size_t used8 = 0;
        bool stop8 = false, stop16 = false;
        for (const Piece& p : pieces) {
            if (!stop8 && used8 + p.u8_bytes <= capacity) {
                used8 += p.u8_bytes;
                expect8 += IcuToUtf8(p.u16);
            } else {
                stop8 = true;
            }
            if (!stop16 && by_units.size() + p.u16.size() <= capacity)
                by_units += p.u16;
            else
                stop16 = true;
        }
        EXPECT_EQ(ToChar8(text, capacity), expect8) << capacity;
        EXPECT_EQ(FromChar8(u8, capacity), by_units) << capacity;
        const MbResult m = Mbstowcs(u8, capacity);
        EXPECT_EQ(m.text, by_units) << capacity;
        EXPECT_EQ(m.returned, static_cast<int32_t>(by_units.size()));
        const MbResult m2 = Mbstowcs(u8, capacity, /*as_mbtowc=*/true);
        EXPECT_EQ(m2.text, by_units) << capacity;

        // char16_wcstombs: the size counts the NUL; short of room is a failure.
        const WcsResult w = Wcstombs(text, capacity + 1);
        EXPECT_EQ(w.text, expect8) << capacity;
        EXPECT_EQ(w.returned, capacity >= u8.size() ? text.size() : kFailed) << capacity;
    }
    for (size_t capacity = 0; capacity <= pieces.size() + 1; ++capacity) {
        const std::u32string all = IcuToUtf32(text);
        EXPECT_EQ(ToChar32(text, capacity), all.substr(0, capacity)) << capacity;
    }
    // Sizes 0 (nothing written) and huge (taken as "enough").
    EXPECT_EQ(Wcstombs(u"", 0).returned, kFailed);
    EXPECT_EQ(Wcstombs(u"x", 0).returned, kFailed);
    Str16 src(text);
    std::vector<char> big(u8.size() + 1);
    char16_converttochar8(src, big.data(), SIZE_MAX);
    EXPECT_EQ(std::string(big.data()), u8);
    std::vector<char16> units(text.size() + 1);
    auto bytes = Bytes(u8);
    char16_convertfromchar8(units.data(), bytes.get(), SIZE_MAX);
    EXPECT_EQ(U16(units.data()), text);
    std::vector<uint32_t> wide(text.size() + 1);
    char16_converttochar32(src, wide.data(), SIZE_MAX);
    EXPECT_EQ(wide[pieces.size()], 0u);
}

// A capacity that cannot be the buffer's (SIZE_MAX) means "enough": the
// result and its NUL fill a buffer of exactly their size, and nothing past
// it is touched, at any length (exact-size heap buffers trip ASan).
TEST(Capacity, UnboundedFillsAnExactBuffer) {
    std::mt19937 rng(5);
    for (size_t characters = 0; characters <= 200; ++characters) {
        const std::u16string text = MixedText(rng, characters) + (characters % 3 ? u"" : u"\xDC00 lost");
        Str16 src(text);
        size_t convertible = text.find(u'\xDC00');
        if (convertible == std::u16string::npos) convertible = text.size();
        const std::u16string valid = text.substr(0, convertible);
        const std::string u8 = IcuToUtf8(valid);
        std::unique_ptr<char[]> bytes(new char[u8.size() + 1]);
        char16_converttochar8(src, bytes.get(), SIZE_MAX);
        ASSERT_EQ(std::string(bytes.get()), u8) << characters;
        const std::u32string u32 = IcuToUtf32(valid);
        std::unique_ptr<uint32_t[]> wide(new uint32_t[u32.size() + 1]);
        char16_converttochar32(src, wide.get(), SIZE_MAX);
        ASSERT_EQ(std::u32string(wide.get(), wide.get() + u32.size()), u32) << characters;
        ASSERT_EQ(wide[u32.size()], 0u);
        auto src8 = Bytes(u8 + (characters % 3 ? "" : "\xC0 lost"));
        std::unique_ptr<char16[]> units(new char16[valid.size() + 1]);
        char16_convertfromchar8(units.get(), src8.get(), SIZE_MAX);
        ASSERT_EQ(U16(units.get()), valid) << characters;
    }
}

// Long random text (CJK with ASCII, two-byte letters and pairs) cut at every
// capacity, so the block paths meet the end of the room at every offset.
TEST(Capacity, LongMixedTextAtEveryCapacity) {
    std::mt19937 rng(8);
    const std::u16string pool[] = {u"\u4E2D", u"\u6587", u" ",          u",",
                                   u"a",      u"\u00E9", u"\U0001F600", u"\uFFFD"};
    // A block of eight that ends on ASCII, then one more unit: the end of the
    // text falls just past the block.
    for (const char16_t* tail : {u"b", u"bc", u"\u00E9", u"\u4E2D"}) {
        const std::u16string text = u"\u4E2Daaaaaaa" + std::u16string(tail);
        EXPECT_EQ(ToChar8(text, 40), IcuToUtf8(text));
    }
    for (int iter = 0; iter < 20; ++iter) {
        std::vector<std::u16string> chars;
        std::u16string text;
        for (int i = 0; i < 60; ++i) {
            chars.push_back(pool[rng() % (iter % 2 ? 4 : std::size(pool))]);
            text += chars.back();
        }
        const std::string u8 = IcuToUtf8(text);
        std::string expect8;
        std::u16string expect16;
        size_t next8 = 0, next16 = 0;
        for (size_t capacity = 0; capacity <= u8.size() + 1; ++capacity) {
            while (next8 < chars.size() && expect8.size() + IcuToUtf8(chars[next8]).size() <= capacity)
                expect8 += IcuToUtf8(chars[next8++]);
            ASSERT_EQ(ToChar8(text, capacity), expect8) << capacity;
            if (capacity <= text.size() + 1) {
                while (next16 < chars.size() && expect16.size() + chars[next16].size() <= capacity)
                    expect16 += chars[next16++];
                ASSERT_EQ(FromChar8(u8, capacity), expect16) << capacity;
            }
        }
    }
}

// Long ASCII runs with the capacity ending inside a 16-byte block.
TEST(Capacity, InsideTheFastPath) {
    const std::string ascii(100, 'q');
    const std::u16string units(100, u'q');
    for (size_t capacity = 0; capacity <= 40; ++capacity) {
        EXPECT_EQ(ToChar8(units, capacity), ascii.substr(0, capacity));
        EXPECT_EQ(FromChar8(ascii, capacity), units.substr(0, capacity));
        EXPECT_EQ(ToChar32(units, capacity).size(), capacity);
        EXPECT_EQ(Mbstowcs(ascii, capacity).returned, static_cast<int32_t>(capacity));
    }
}

// ---- The documented cases -----------------------------------------------------------

TEST(Doors, DocumentedCases) {
    MbResult m = Mbstowcs("hello", 3);
    EXPECT_EQ(m.returned, 3);
    EXPECT_EQ(m.text, u"hel");

    EXPECT_EQ(Wcstombs(u"abc", 10).returned, 3u);
    EXPECT_EQ(Wcstombs(u"abc", 10).text, "abc");
    // Units converted, not bytes.
    EXPECT_EQ(Wcstombs(u"\u00E9\u4E2D\U0001F600", 16).returned, 4u);

    EXPECT_EQ(ToChar8(u"\u00E9", 5), "\xC3\xA9");
    EXPECT_EQ(ToChar8(u"\u00E9", 1), "");
    EXPECT_EQ(ToChar32(u"\U0001F600", 4), U"\U0001F600");
    EXPECT_EQ(FromChar8("\xF0\x9F\x98\x80", 4), u"\U0001F600");

    // A pair never straddles the capacity: nothing of it is stored.
    m = Mbstowcs("\xF0\x9F\x98\x80", 1);
    EXPECT_EQ(m.returned, 0);
    EXPECT_EQ(m.text, u"");
    EXPECT_FALSE(m.untouched);
    m = Mbstowcs("", 0);
    EXPECT_EQ(m.returned, 0);
    EXPECT_FALSE(m.untouched);
}

TEST(Doors, Wctomb) {
    EXPECT_EQ(char16_wctomb(nullptr, 'A'), 0);
    const struct {
        char16 unit;
        int result;
        const char* text;
    } rows[] = {
        {'A', 1, "A"},
        {0x00E9, 2, "\xC3\xA9"},
        {0x4E2D, 3, "\xE4\xB8\xAD"},
        {0xFFFF, 3, "\xEF\xBF\xBF"},
        {0, -1, ""},
        {0xD800, -1, ""},
        {0xDBFF, -1, ""},
        {0xDC00, -1, ""},
        {0xDFFF, -1, ""},
    };
    for (const auto& r : rows) {
        char dest[4];
        std::memset(dest, 0x55, sizeof dest);
        EXPECT_EQ(char16_wctomb(dest, r.unit), r.result) << r.unit;
        EXPECT_STREQ(dest, r.text) << r.unit;
    }
}

TEST(Doors, WcstombsS) {
    char dest[8];
    std::memset(dest, 0x55, sizeof dest);
    size_t count = 77;
    Str16 abc(u"abc"), lone(u"a\xD800");
    EXPECT_EQ(char16_wcstombs_s(&count, dest, 0, abc, 8), EINVAL);
    EXPECT_EQ(count, 77u);
    EXPECT_EQ(dest[0], 0x55);
    EXPECT_EQ(char16_wcstombs_s(&count, dest, sizeof dest, abc, 8), 0);
    EXPECT_EQ(count, 3u);
    EXPECT_STREQ(dest, "abc");
    EXPECT_EQ(char16_wcstombs_s(nullptr, dest, sizeof dest, abc, 8), 0);
    count = 77;
    EXPECT_EQ(char16_wcstombs_s(&count, dest, sizeof dest, abc, 3), ERANGE);  // no room for the NUL
    EXPECT_EQ(count, 77u);
    EXPECT_EQ(char16_wcstombs_s(&count, dest, sizeof dest, lone, 8), ERANGE);
    EXPECT_EQ(count, 77u);
    EXPECT_STREQ(dest, "a");

    // A count larger than the destination never writes past dest_size.
    Str16 longer(u"abcdefghij");
    std::unique_ptr<char[]> exact(new char[4]);
    EXPECT_EQ(char16_wcstombs_s(&count, exact.get(), 4, longer, 100), ERANGE);
    EXPECT_STREQ(exact.get(), "abc");
}

// No function of the family changes errno, on success or failure.
TEST(Doors, LeaveErrnoAlone) {
    Str16 good(u"a\u00E9\U0001F600"), bad(u"a\xDC00");
    char bytes[16];
    char16 units[16];
    uint32_t wide[16];
    size_t count;
    const auto check = [](const char* what) { EXPECT_EQ(errno, 4321) << what; };
    errno = 4321;
    char16_converttochar8(good, bytes, 15), check("converttochar8");
    char16_converttochar8(bad, bytes, 15), check("converttochar8 bad");
    char16_converttochar32(bad, wide, 15), check("converttochar32");
    char16_convertfromchar8(units, "\xC0\x80", 15), check("convertfromchar8");
    char16_mbstowcs(units, "\xFF", 15), check("mbstowcs");
    char16_mbtowc(units, "x", 1), check("mbtowc");
    char16_wcstombs(bytes, bad, 16), check("wcstombs");
    char16_wcstombs_s(&count, bytes, 0, good, 16), check("wcstombs_s");
    char16_wcstombs_s(&count, bytes, 16, bad, 16), check("wcstombs_s bad");
    char16_wctomb(bytes, 0xD800), check("wctomb");
}

// ---- Source bounds -----------------------------------------------------------------

// Every length up to a few blocks, ending on each kind of character (and on
// a lone high surrogate, whose check looks at the NUL after it).
TEST(SourceBounds, NoReadPastTheNulOrBeforeTheStart) {
    GuardedPage page;
    const std::u16string fillers[] = {u"a", u"\u00E9", u"\u4E2D", u"\U0001F600", u"a\u4E2D\u00E9 "};
    const std::u16string endings[] = {u"", u"z", u"\u00E9", u"\u4E2D", u"\U0001F600", u"\xD83D"};
    for (const std::u16string& filler : fillers) {
        for (const std::u16string& ending : endings) {
            std::u16string text;
            for (int n = 0; n <= 40; ++n, text += filler) {
                const std::u16string whole = text + ending;
                const std::u16string valid = ending == u"\xD83D" ? text : whole;
                const std::string u8 = IcuToUtf8(valid);
                const std::u32string u32 = IcuToUtf32(valid);
                for (const bool at_end : {true, false}) {
                    const char16* src = page.Place(whole, at_end);
                    std::vector<char> bytes(4 * whole.size() + 1);
                    char16_converttochar8(src, bytes.data(), bytes.size() - 1);
                    EXPECT_EQ(std::string(bytes.data()), u8);
                    std::vector<uint32_t> wide(whole.size() + 1);
                    char16_converttochar32(src, wide.data(), whole.size());
                    EXPECT_EQ(std::u32string(wide.begin(), wide.begin() + u32.size()), u32);
                    EXPECT_EQ(wide[u32.size()], 0u);
                    const size_t converted = char16_wcstombs(bytes.data(), src, bytes.size());
                    EXPECT_EQ(converted, valid == whole ? whole.size() : kFailed);
                    EXPECT_EQ(std::string(bytes.data()), u8);
                }
            }
        }
    }
}

// A huge capacity means "enough": the destination holds the text and its NUL
// and nothing more (here it ends with the page), and no block path reads or
// writes past the NUL. Texts of every length, the block paths meeting their
// end at every offset.
TEST(DestinationBounds, HugeCapacityTouchesNothingPastTheNul) {
    GuardedPage page;
    const std::u16string fillers[] = {u"\u00E9", u"\u4E2D", u"a\u4E2D\u00E9 ", u"\u4E2Daaaaaaa",
                                      u"\U0001F600"};
    for (const std::u16string& filler : fillers) {
        std::u16string text;
        for (int n = 0; n <= 40; ++n, text += filler) {
            const Str16 src(text);
            const std::string u8 = IcuToUtf8(text);
            char* narrow = page.AtEnd<char>(u8.size() + 1);
            char16_converttochar8(src, narrow, SIZE_MAX);
            EXPECT_EQ(std::string(narrow), u8) << n;
            EXPECT_EQ(char16_wcstombs(narrow, src, SIZE_MAX), text.size()) << n;
            EXPECT_EQ(std::string(narrow), u8) << n;
            const std::u32string u32 = IcuToUtf32(text);
            uint32_t* wide = page.AtEnd<uint32_t>(u32.size() + 1);
            char16_converttochar32(src, wide, SIZE_MAX);
            EXPECT_EQ(std::u32string(wide, wide + u32.size()), u32) << n;
            EXPECT_EQ(wide[u32.size()], 0u);
            const auto bytes = Bytes(u8);
            char16* units = page.AtEnd<char16>(text.size() + 1);
            char16_convertfromchar8(units, bytes.get(), SIZE_MAX);
            EXPECT_EQ(U16(units), text) << n;
            EXPECT_EQ(char16_mbstowcs(units, bytes.get(), SIZE_MAX), static_cast<int32_t>(text.size())) << n;
        }
    }
}

// UTF-8 text whose NUL is the last byte before an inaccessible page, or that
// starts right after one: decoding reads nothing outside the text and its NUL.
TEST(SourceBounds, Utf8ReadsNothingOutsideTheText) {
    GuardedPage page;
    std::mt19937 rng(3);
    for (size_t characters = 0; characters <= 150; ++characters) {
        const std::u16string text = MixedText(rng, characters);
        const std::string u8 = IcuToUtf8(text);
        for (const bool at_end : {true, false}) {
            char* bytes = reinterpret_cast<char*>(page.first());
            if (at_end) bytes += page.units() * sizeof(char16) - (u8.size() + 1);
            std::memcpy(bytes, u8.c_str(), u8.size() + 1);
            std::vector<char16> units(text.size() + 1);
            char16_convertfromchar8(units.data(), bytes, text.size());
            ASSERT_EQ(U16(units.data()), text) << characters;
            ASSERT_EQ(char16_mbstowcs(units.data(), bytes, text.size()), static_cast<int32_t>(text.size()));
        }
    }
}

// ---- The system encoding ---------------------------------------------------------------

// A huge capacity means "enough" (the buffers here hold the text and its
// NUL), through iconv as on the UTF-8 path.
void CheckHugeCapacities(const char* bytes, const std::u16string& units) {
    std::unique_ptr<char16[]> wide(new char16[units.size() + 1]);
    EXPECT_EQ(char16_mbstowcs(wide.get(), bytes, SIZE_MAX), static_cast<int32_t>(units.size()));
    EXPECT_EQ(U16(wide.get()), units);
    std::unique_ptr<char[]> narrow(new char[std::strlen(bytes) + 1]);
    EXPECT_EQ(char16_wcstombs(narrow.get(), Str16(units), SIZE_MAX), units.size());
    EXPECT_STREQ(narrow.get(), bytes);
}

TEST(SystemEncoding, CLocaleIsUtf8) {
    ASSERT_STREQ(setlocale(LC_ALL, nullptr), "C");
    CheckHugeCapacities("x\xC3\xA9y", u"x\u00E9y");
    const MbResult m = Mbstowcs("caf\xC3\xA9 \xE4\xB8\xAD", 10);
    EXPECT_EQ(m.returned, 6);
    EXPECT_EQ(m.text, u"caf\u00E9 \u4E2D");
    EXPECT_EQ(Wcstombs(u"caf\u00E9", 8).text, "caf\xC3\xA9");
    ASSERT_NE(setlocale(LC_ALL, "POSIX"), nullptr);
    EXPECT_EQ(Mbstowcs("\xC3\xA9", 2).text, u"\u00E9");
    setlocale(LC_ALL, "C");
}

// Locales in non-UTF-8 codesets, built once per test process into a scratch
// directory that LOCPATH points to. Skips when localedef or its data is
// missing.
class LocaleDir {
public:
    static LocaleDir& Get() {
        static LocaleDir instance;
        return instance;
    }
    // The name of a locale made from `source` with charmap `charmap`, or "".
    std::string Make(const std::string& source, const std::string& charmap) {
        if (dir_.empty()) return "";
        const std::string name = source + "." + charmap;
        const std::string command =
            "localedef -c -i " + source + " -f " + charmap + " " + dir_ + "/" + name + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        if (status != 0 && status != 256) return "";  // 1: made, with warnings
        locale_t probe = newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(0));
        if (probe == static_cast<locale_t>(0)) return "";
        freelocale(probe);
        return name;
    }

private:
    LocaleDir() {
        char pattern[] = "/tmp/char16-locales-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir_ = pattern;
        setenv("LOCPATH", dir_.c_str(), 1);
    }
    ~LocaleDir() {
        if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
    }
    std::string dir_;
};

// Runs `body` with the calling thread in locale `name`.
template <typename Body>
void InLocale(const std::string& name, Body body) {
    locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
    ASSERT_NE(locale, static_cast<locale_t>(0)) << name;
    const locale_t previous = uselocale(locale);
    body();
    uselocale(previous);
    freelocale(locale);
}

void CheckLatin9() {
    ASSERT_STREQ(nl_langinfo(CODESET), "ISO-8859-15");
    CheckHugeCapacities("abc", u"abc");
    CheckHugeCapacities("x\xE9y", u"x\u00E9y");
    MbResult m = Mbstowcs("\xA4 caf\xE9", 8);  // the euro sign sits at 0xA4
    EXPECT_EQ(m.returned, 6);
    EXPECT_EQ(m.text, u"\u20AC caf\u00E9");
    EXPECT_EQ(Mbstowcs("\xE9\xE9\xE9", 2).text, u"\u00E9\u00E9");
    WcsResult w = Wcstombs(u"\u20AC caf\u00E9", 8);
    EXPECT_EQ(w.returned, 6u);
    EXPECT_EQ(w.text, "\xA4 caf\xE9");
    w = Wcstombs(u"ab\u00A4cd", 8);  // the currency sign is not in Latin-9
    EXPECT_EQ(w.returned, kFailed);
    EXPECT_EQ(w.text, "ab");
    w = Wcstombs(u"ab\xD800", 8);
    EXPECT_EQ(w.returned, kFailed);
    EXPECT_EQ(w.text, "ab");
    w = Wcstombs(u"abcdef", 4);
    EXPECT_EQ(w.returned, kFailed);
    EXPECT_EQ(w.text, "abc");
    char unit[4];
    EXPECT_EQ(char16_wctomb(unit, 0x20AC), 1);
    EXPECT_STREQ(unit, "\xA4");
    EXPECT_EQ(char16_wctomb(unit, 0x4E2D), -1);
    EXPECT_STREQ(unit, "");
    // The UTF-8 doors do not depend on the locale.
    EXPECT_EQ(ToChar8(u"\u20AC", 3), "\xE2\x82\xAC");
}

void CheckEucJp() {
    ASSERT_STREQ(nl_langinfo(CODESET), "EUC-JP");
    CheckHugeCapacities("a\xA4\xA2\xA4\xA4", u"a\u3042\u3044");
    MbResult m = Mbstowcs("a\xA4\xA2\xA4\xA4", 8);  // a, HIRAGANA A, HIRAGANA I
    EXPECT_EQ(m.returned, 3);
    EXPECT_EQ(m.text, u"a\u3042\u3044");
    m = Mbstowcs("a\xA4", 8);  // truncated
    EXPECT_EQ(m.returned, 0);
    EXPECT_TRUE(m.untouched);
    m = Mbstowcs("\xFF\xFF", 8);
    EXPECT_TRUE(m.untouched);
    WcsResult w = Wcstombs(u"a\u3042\u3044", 6);
    EXPECT_EQ(w.returned, 3u);  // units, not the 5 bytes
    EXPECT_EQ(w.text, "a\xA4\xA2\xA4\xA4");
    w = Wcstombs(u"a\u3042\u3044", 5);  // the last character does not fit whole
    EXPECT_EQ(w.returned, kFailed);
    EXPECT_EQ(w.text, "a\xA4\xA2");
    // Measured with no destination, text far longer than one measuring
    // stretch gives the bytes a whole conversion writes.
    std::u16string long_text;
    for (int i = 0; i < 2000; ++i) long_text += u"a\u3042";
    std::vector<char> whole(3 * long_text.size() + 1);
    const size_t written = __char16_wcstombs(whole.data(), Str16(long_text), whole.size());
    EXPECT_EQ(written, 6000u);
    EXPECT_EQ(__char16_wcstombs(nullptr, Str16(long_text), 0), written);
    long_text += u"\u0E01";  // Thai, after all that: not in EUC-JP
    const int saved = errno;  // the ISO form reports EILSEQ; the other doors leave errno alone
    EXPECT_EQ(__char16_wcstombs(nullptr, Str16(long_text), 0), static_cast<size_t>(-1));
    EXPECT_EQ(errno, EILSEQ);
    errno = saved;
    char unit[4];
    EXPECT_EQ(char16_wctomb(unit, 0x00E9), 3);  // a three-byte JIS X 0212 form
    EXPECT_STREQ(unit, "\x8F\xAB\xB1");
    EXPECT_EQ(char16_wctomb(unit, 0x0E01), -1);  // Thai: not in EUC-JP
    EXPECT_STREQ(unit, "");
}

TEST(SystemEncoding, OtherCodesetsFollowTheLocale) {
    const std::string latin9 = LocaleDir::Get().Make("en_US", "ISO-8859-15");
    const std::string eucjp = LocaleDir::Get().Make("ja_JP", "EUC-JP");
    if (latin9.empty() || eucjp.empty()) GTEST_SKIP() << "localedef cannot make the test locales here";
    errno = 4321;
    InLocale(latin9, CheckLatin9);
    InLocale(eucjp, CheckEucJp);
    EXPECT_EQ(errno, 4321);

    // A setlocale between two calls takes effect at once.
    ASSERT_NE(setlocale(LC_ALL, latin9.c_str()), nullptr);
    EXPECT_EQ(Mbstowcs("\xE9", 1).text, u"\u00E9");
    ASSERT_NE(setlocale(LC_ALL, "C"), nullptr);
    EXPECT_TRUE(Mbstowcs("\xE9", 1).untouched);  // not valid UTF-8
    ASSERT_NE(setlocale(LC_ALL, eucjp.c_str()), nullptr);
    EXPECT_EQ(Mbstowcs("\xA4\xA2", 1).text, u"\u3042");
    setlocale(LC_ALL, "C");
}

// Only the plain "C"/"POSIX" locale's ASCII stands for UTF-8: a locale built on
// the ASCII charmap converts as ASCII.
TEST(SystemEncoding, AsciiLocaleIsNotUtf8) {
    const std::string ascii = LocaleDir::Get().Make("en_US", "ANSI_X3.4-1968");
    if (ascii.empty()) GTEST_SKIP() << "localedef cannot make the test locale here";
    errno = 4321;
    InLocale(ascii, [] {
        ASSERT_STREQ(nl_langinfo(CODESET), "ANSI_X3.4-1968");
        MbResult m = Mbstowcs("abc", 8);
        EXPECT_EQ(m.returned, 3);
        EXPECT_EQ(m.text, u"abc");
        EXPECT_TRUE(Mbstowcs("ab\xC3\xA9", 8).untouched);
        const WcsResult w = Wcstombs(u"ab\u00E9", 8);
        EXPECT_EQ(w.returned, kFailed);
        EXPECT_EQ(w.text, "ab");
        char unit[4];
        EXPECT_EQ(char16_wctomb(unit, 'A'), 1);
        EXPECT_EQ(char16_wctomb(unit, 0x00E9), -1);
        EXPECT_STREQ(unit, "");
    });
    EXPECT_EQ(errno, 4321);
}

// Threads in different locales convert at the same time; each sees its own
// codeset.
TEST(SystemEncoding, ThreadsInDifferentLocales) {
    const std::string latin9 = LocaleDir::Get().Make("en_US", "ISO-8859-15");
    const std::string eucjp = LocaleDir::Get().Make("ja_JP", "EUC-JP");
    if (latin9.empty() || eucjp.empty()) GTEST_SKIP() << "localedef cannot make the test locales here";
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            const auto loop = [t] {
                for (int i = 0; i < 300; ++i) {
                    if (t % 3 == 0) {
                        ASSERT_EQ(Mbstowcs("\xA4", 1).text, u"\u20AC");
                        ASSERT_EQ(Wcstombs(u"\u20AC", 2).text, "\xA4");
                    } else if (t % 3 == 1) {
                        ASSERT_EQ(Mbstowcs("\xA4\xA2", 1).text, u"\u3042");
                        ASSERT_EQ(Wcstombs(u"\u3042", 3).text, "\xA4\xA2");
                    } else {
                        ASSERT_EQ(Mbstowcs("\xE2\x82\xAC", 1).text, u"\u20AC");
                        ASSERT_EQ(Wcstombs(u"\u20AC", 4).text, "\xE2\x82\xAC");
                    }
                }
            };
            if (t % 3 == 2)
                loop();
            else
                InLocale(t % 3 == 0 ? latin9 : eucjp, loop);
        });
    }
    for (auto& th : threads) th.join();
}

}  // namespace
