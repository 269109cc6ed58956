// <Char16/char16.hpp>: the char16_t overloads keep the C functions' result
// types and forward to them (mixed spellings, null pointers, the variadic
// ones through their va_list forms), and the UTF-8 conversions agree with ICU
// and refuse what has no conversion.
#include <Char16/char16.hpp>

#include <unicode/ustring.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <type_traits>

#include <gtest/gtest.h>

// Arguments for unevaluated calls: U/M/O are char16_t text, a char16_t
// buffer and an end pointer; C/W/WO the same as char16.
const char16_t* U() noexcept;
// The argument functions are noexcept themselves because noexcept(overload) also looks at the
// argument expressions: one that could throw would fail the assertion whatever the overload
// promises.
char16_t* M() noexcept;
char16_t** O() noexcept;
const char16* C() noexcept;
char16* W() noexcept;
char16** WO() noexcept;
FILE* F() noexcept;
va_list& Args() noexcept;

namespace {

// The overload called with char16_t has the result type of the C function
// called with char16, and is noexcept.
#define SAME_RESULT(overload, c_function)                                                              \
    static_assert(std::is_same_v<decltype(overload), decltype(c_function)>, #overload " result type"); \
    static_assert(noexcept(overload), #overload " is noexcept")

// Both halves spell the same call and differ in the argument types, so overload resolution takes
// the char16_t form on the left and the char16 form on the right. Nothing here runs.
SAME_RESULT(char16_wcspbrk(U(), U()), char16_wcspbrk(C(), C()));
SAME_RESULT(char16_wcsspn(U(), U()), char16_wcsspn(C(), C()));
SAME_RESULT(char16_wcscspn(U(), U()), char16_wcscspn(C(), C()));
SAME_RESULT(char16_wcstok(M(), U(), O()), char16_wcstok(W(), C(), WO()));
SAME_RESULT(_char16_wcstok(M(), U()), _char16_wcstok(W(), C()));
SAME_RESULT(char16_wmemcpy(M(), U(), 1), char16_wmemcpy(W(), C(), 1));
SAME_RESULT(char16_wmemmove(M(), U(), 1), char16_wmemmove(W(), C(), 1));
SAME_RESULT(char16_wmemset(M(), u'a', 1), char16_wmemset(W(), 'a', 1));
SAME_RESULT(char16_wmemchr(U(), u'a', 1), char16_wmemchr(C(), 'a', 1));
SAME_RESULT(char16_wmemcmp(U(), U(), 1), char16_wmemcmp(C(), C(), 1));
SAME_RESULT(char16_wcslen(U()), char16_wcslen(C()));
SAME_RESULT(char16_wcsnlen(U(), 1), char16_wcsnlen(C(), 1));
SAME_RESULT(char16_wcscpy(M(), U()), char16_wcscpy(W(), C()));
SAME_RESULT(char16_wcsncpy(M(), U(), 1), char16_wcsncpy(W(), C(), 1));
SAME_RESULT(char16_wcscat(M(), U()), char16_wcscat(W(), C()));
SAME_RESULT(char16_wcsncat(M(), U(), 1), char16_wcsncat(W(), C(), 1));
SAME_RESULT(char16_wcscmp(U(), U()), char16_wcscmp(C(), C()));
SAME_RESULT(char16_wcsncmp(U(), U(), 1), char16_wcsncmp(C(), C(), 1));
SAME_RESULT(char16_wcschr(U(), u'a'), char16_wcschr(C(), 'a'));
SAME_RESULT(char16_wcsrchr(U(), u'a'), char16_wcsrchr(C(), 'a'));
SAME_RESULT(char16_wcsstr(U(), U()), char16_wcsstr(C(), C()));
SAME_RESULT(char16_wcsdup(U()), char16_wcsdup(C()));
SAME_RESULT(char16_wcscpy_s(M(), 1, U()), char16_wcscpy_s(W(), 1, C()));
SAME_RESULT(char16_wcsncpy_s(M(), 1, U(), 1), char16_wcsncpy_s(W(), 1, C(), 1));
SAME_RESULT(char16_wcscat_s(M(), 1, U()), char16_wcscat_s(W(), 1, C()));
SAME_RESULT(char16_wcstol(U(), O(), 10), char16_wcstol(C(), WO(), 10));
SAME_RESULT(char16_wcstoul(U(), O(), 10), char16_wcstoul(C(), WO(), 10));
SAME_RESULT(char16_wtol(U()), char16_wtol(C()));
SAME_RESULT(char16_wcstod(U(), O()), char16_wcstod(C(), WO()));
SAME_RESULT(__wStringWrite(nullptr, U(), 1), __wStringWrite(nullptr, C(), 1));
SAME_RESULT(char16_vswprintf(M(), 1, U(), Args()), char16_vswprintf(W(), 1, C(), Args()));
SAME_RESULT(char16_swprintf(M(), 1, U(), 1), char16_swprintf(W(), 1, C(), 1));
// A char16_t buffer with a char16 format must also resolve without ambiguity; the pair above
// covers only the case where both are char16_t.
SAME_RESULT(char16_swprintf(M(), 1, C(), 1), char16_swprintf(W(), 1, C(), 1));
SAME_RESULT(char16_wsprintf(M(), U(), 1), char16_wsprintf(W(), C(), 1));
SAME_RESULT(char16_estimateformatsize(U(), Args()), char16_estimateformatsize(C(), Args()));
SAME_RESULT(char16_wprintf(U(), 1), char16_wprintf(C(), 1));
SAME_RESULT(__wsformatter(__wStringRead, nullptr, U(), Args()),
            __wsformatter(__wStringRead, nullptr, C(), Args()));
SAME_RESULT(char16_vswscanf(U(), U(), Args()), char16_vswscanf(C(), C(), Args()));
SAME_RESULT(char16_swscanf(U(), U(), 1), char16_swscanf(C(), C(), 1));
SAME_RESULT(char16_swscanf(U(), C(), 1), char16_swscanf(C(), C(), 1));
SAME_RESULT(char16_mbstowcs(M(), "", 1), char16_mbstowcs(W(), "", 1));
SAME_RESULT(char16_mbtowc(M(), "", 1), char16_mbtowc(W(), "", 1));
SAME_RESULT(char16_wcstombs(nullptr, U(), 1), char16_wcstombs(nullptr, C(), 1));
SAME_RESULT(char16_wcstombs_s(nullptr, nullptr, 1, U(), 1), char16_wcstombs_s(nullptr, nullptr, 1, C(), 1));
SAME_RESULT(char16_convertfromchar8(M(), "", 1), char16_convertfromchar8(W(), "", 1));
SAME_RESULT(char16_converttochar8(U(), nullptr, 1), char16_converttochar8(C(), nullptr, 1));
SAME_RESULT(char16_converttochar32(U(), nullptr, 1), char16_converttochar32(C(), nullptr, 1));
SAME_RESULT(__char16_mbstowcs(M(), "", 1), __char16_mbstowcs(W(), "", 1));
SAME_RESULT(__char16_wcstombs(nullptr, U(), 1), __char16_wcstombs(nullptr, C(), 1));
SAME_RESULT(__char16_mbtowc(M(), "", 1), __char16_mbtowc(W(), "", 1));
SAME_RESULT(char16_wcsftime(M(), 1, U(), nullptr), char16_wcsftime(W(), 1, C(), nullptr));
SAME_RESULT(char16_fputws(U(), F()), char16_fputws(C(), F()));
SAME_RESULT(char16_vfwprintf(F(), U(), Args()), char16_vfwprintf(F(), C(), Args()));
SAME_RESULT(char16_fwprintf(F(), U(), 1), char16_fwprintf(F(), C(), 1));
SAME_RESULT(char16_tempnam(U(), U()), char16_tempnam(C(), C()));
SAME_RESULT(char16_wopen(U(), 0), char16_wopen(C(), 0));
SAME_RESULT(char16_fwopen(U(), U()), char16_fwopen(C(), C()));
// Only the type is compared. SAME_RESULT would also demand noexcept, which this joining call is
// not held to.
static_assert(
    std::is_same_v<decltype(char16_literalcombine(U(), U())), decltype(char16_literalcombine(C(), C()))>);

// Copies up to the first zero unit, so `s` must be non-null and terminated, and units after an
// embedded NUL take no part in a comparison.
std::u16string U16(const char16* s) { return std::u16string(reinterpret_cast<const char16_t*>(s)); }

TEST(CxxOverloads, MixedSpellingsAndNullPointers) {
    char16 units[32];
    char16_t text[32];
    // A char16 buffer and a u"" format, a char16_t buffer, a char16 format.
    EXPECT_EQ(char16_swprintf(units, 32, u"%d items", 3), 7);
    // `units` keeps this text to the end of the test: it serves below as a char16 format without
    // conversions and as an operand of the comparisons.
    EXPECT_EQ(U16(units), u"3 items");
    // The result counts units without the terminator: one for U+00E9, one for the bar and two for
    // "-1" make 4.
    EXPECT_EQ(char16_swprintf(text, 32, u"%s|%d", u"\u00e9", -1), 4);
    EXPECT_EQ(std::u16string(text), u"\u00e9|-1");
    // Room for 3 units holds '3', the space and the terminator, while the full text needs 8. The
    // call reports -1 yet leaves the terminated beginning behind.
    EXPECT_EQ(char16_swprintf(text, 3, units), -1);  // cut, as the C function
    EXPECT_EQ(std::u16string(text), u"3 ");
    EXPECT_EQ(char16_wsprintf(text, u"%x", 255u), 2);
    EXPECT_EQ(std::u16string(text), u"ff");
    EXPECT_EQ(char16_wcscmp(units, u"3 items"), 0);
    // A proper prefix orders first: the left text ends with 0 where the right one still has 's'.
    EXPECT_LT(char16_wcscmp(u"3 item", units), 0);

    int value = 0;
    char16 word[8];
    // The result is the number of conversions stored, not of units read. %ls has no width here, so
    // `word` must have room for the whole word and its terminator, 3 units of its 8.
    EXPECT_EQ(char16_swscanf(u"12 ab", u"%d %ls", &value, word), 2);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(U16(word), u"ab");
    // `value` still holds 12 from the scan above, so the check for 7 shows that this call stored
    // its own result.
    EXPECT_EQ(char16_swscanf(u"7", char16_literal(u"%d"), &value), 1);
    EXPECT_EQ(value, 7);

    // Null pointers where the C functions take them.
    char16_t list[] = u"a,b";
    char16_t* saved = nullptr;
    // A tokenizer ends each token by writing a zero over the delimiter, so the text has to be a
    // writable array and not a literal. The next call passes null to go on from `saved`.
    EXPECT_EQ(U16(char16_wcstok(list, u",", &saved)), u"a");
    EXPECT_EQ(U16(char16_wcstok(nullptr, u",", &saved)), u"b");
    // Both tokens are used up. The pointer is compared directly because U16 cannot take null.
    EXPECT_EQ(char16_wcstok(nullptr, u",", &saved), nullptr);
    char16_t* end = nullptr;
    // 2.5 has an exact binary form, so plain equality is enough; `end` must stop at the first unit
    // that is not part of the number.
    EXPECT_EQ(char16_wcstod(u"2.5x", &end), 2.5);
    EXPECT_EQ(*end, u'x');
    EXPECT_EQ(char16_wcstol(u"-42", nullptr, 10), -42);
    // A null piece between two others adds nothing and does not end the list.
    EXPECT_EQ(U16(char16_literalcombine(u"ab", nullptr, u"cd")), u"abcd");
    // The directory is null, so only the prefix is known beforehand: the check looks for it right
    // after a slash. The caller owns the returned name and releases it with free.
    char16* name = char16_tempnam(nullptr, u"hpp");
    ASSERT_NE(name, nullptr);
    EXPECT_NE(U16(name).find(u"/hpp"), std::u16string::npos);
    std::free(name);

    // The file and console forms through char16_vfwprintf.
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // The result counts units, 3 for "5-" and U+4E2D, while the file receives UTF-8: 1 + 1 + 3 = 5
    // bytes, as the read below expects.
    EXPECT_EQ(char16_fwprintf(f, u"%d-%s", 5, u"\u4e2d"), 3);
    // A stream open for update needs a repositioning call between writing and reading; this one
    // also flushes what was written.
    std::rewind(f);
    // Zero-filled, so the 5 bytes read are followed by a terminator for the string comparison.
    char bytes[16] = {};
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, f), 5u);
    EXPECT_STREQ(bytes, "5-\xe4\xb8\xad");
    std::fclose(f);
}

// ---- UTF-8 strings -------------------------------------------------------------------------

std::string IcuUtf8(const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // The first call only measures: with no destination it stores the needed length and sets an
    // overflow error. The explicit source length lets NULs inside the text be converted as well.
    u_strToUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    std::string out(static_cast<size_t>(length), '\0');
    // ICU functions return at once when the status already holds an error, so without this reset
    // the second call would write nothing.
    status = U_ZERO_ERROR;
    // The capacity is exactly `length`, with no room for a terminator. ICU reports that as a
    // warning, which U_SUCCESS accepts.
    u_strToUTF8(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status));
    return out;
}

TEST(Utf8Strings, RoundTripsAgreeWithIcu) {
    // The fixed seed makes each run build the same texts, so a failure can be repeated.
    std::mt19937 rng(5);
    // The values sit on both sides of each change in UTF-8 length: 0x7F and 0x80, 0x7FF and 0x800,
    // 0xFFFF and 0x10000. None is a surrogate, so every text built from them is valid.
    const char32_t points[] = {0,      'a',    0x7F,   0x80,    0xE9,    0x7FF,   0x800,
                               0x4E2D, 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
    for (int iter = 0; iter < 2000; ++iter) {
        std::u16string text;
        // The length is drawn once, from 0 to 39 code points, so empty texts occur too.
        for (size_t i = rng() % 40; i > 0; --i) {
            const char32_t c = points[rng() % (sizeof points / sizeof *points)];
            if (c < 0x10000) {
                text.push_back(static_cast<char16_t>(c));
            } else {
                // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give the lead 0xD83D and
                // its low ten bits, 0x200, give the trail 0xDE00.
                text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            }
        }
        const std::string utf8 = Char16::to_utf8(text);
        // The comparison with ICU comes before the way back, since two matching errors in the two
        // directions could cancel out in a round trip alone.
        ASSERT_EQ(utf8, IcuUtf8(text));  // NULs too
        ASSERT_EQ(Char16::to_utf16(utf8), text);
    }
}

TEST(Utf8Strings, RefusesWhatHasNoConversion) {
    using namespace std::string_literals;
    // Lone surrogates, at the start, in the middle, after a NUL and last.
    for (const std::u16string& text : {u"\xD800x"s, u"a\xDC00"s, u"a\0b\xD83D"s, u"\xDE00\xD83D"s})
        EXPECT_THROW(Char16::to_utf8(text), std::range_error);
    // Overlong, an encoded surrogate, above U+10FFFF, truncated, a stray
    // continuation byte (last, too, where a count of units alone would not
    // see it), and after a NUL.
    for (const std::string& text :
         {"\xC0\x80"s, "\xED\xA0\x80"s, "\xF4\x90\x80\x80"s, "ab\xE4\xB8"s, "a\x80"s, "\x80"s, "ok\0\xFF"s})
        EXPECT_THROW(Char16::to_utf16(text), std::range_error) << text.size();
    // Empty input is a valid text and gives an empty result, not an exception. In the last check
    // the s suffix keeps both NULs, which the conversion must carry over by size.
    EXPECT_EQ(Char16::to_utf8(u""), "");
    EXPECT_EQ(Char16::to_utf16(""), u"");
    EXPECT_EQ(Char16::to_utf16("\0\0"s), u"\0\0"s);
}

}  // namespace
