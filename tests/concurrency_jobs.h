// The work of the concurrency tests. A job makes a fixed series of calls into
// one family and returns a transcript of every result (values, end positions,
// errno, the units and bytes written, facet addresses), so that a run on a
// thread among many busy ones can be compared with a run alone.
//
// A family joins the tests with one job function here and one row in Jobs().
#ifndef CHAR16_TESTS_CONCURRENCY_JOBS_H
#define CHAR16_TESTS_CONCURRENCY_JOBS_H

#include <Char16/char16.h>
#include <Char16/char16_locale.h>

#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "locale_util.h"

namespace concurrency {

using String16 = std::basic_string<unsigned short>;

// Results in order, as text: equal transcripts mean equal results.
class Transcript {
public:
    // The space after each number keeps neighbours apart: 1 then 23 gives "1 23 ", while 12 then 3
    // gives "12 3 ".
    void Value(uint64_t v) { text_ += std::to_string(v) + ' '; }
    // Records the bit pattern, not a rounded decimal text, so that 0.0 and -0.0, or two doubles
    // that differ in the last bit, give different transcripts.
    void Bits(double d) {
        uint64_t b;
        std::memcpy(&b, &d, sizeof b);
        Value(b);
    }
    // Reads up to the NUL, so the caller must pass a terminated buffer. The closing bar makes even
    // an empty text leave a mark, and shows where one text ends and the next begins.
    void Units(const char16* s) {
        for (; *s != 0; ++s) Value(*s);
        text_ += "| ";
    }
    void Bytes(const char* s) {
        text_ += s;
        text_ += "| ";
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// A NUL-terminated 16-bit copy of `units`.
inline std::vector<char16> Text(const std::u16string& units) {
    std::vector<char16> s(units.begin(), units.end());
    s.push_back(0);
    return s;
}

// Turns each byte into one unit without decoding UTF-8. The cast through unsigned char keeps a
// byte such as 0xE9 at 0x00E9; a signed char would be extended to 0xFFE9.
inline std::vector<char16> Widen(const char* bytes) {
    std::vector<char16> s;
    for (; *bytes != 0; ++bytes) s.push_back(static_cast<unsigned char>(*bytes));
    s.push_back(0);
    return s;
}

// The same pseudo-random series on every thread.
class Series {
public:
    // A linear congruential step modulo 2^64. The low bits of such a generator repeat with short
    // periods, so they are shifted out and 53 bits remain. Since each object starts from the same
    // state, a job that makes its own Series replays the same values on every run.
    uint64_t Next() {
        state_ = state_ * 6364136223846793005u + 1442695040888963407u;
        return state_ >> 11;
    }

private:
    uint64_t state_ = 0x2545F4914F6CDD1Du;
};

// Numbers as text, well formed and not: doubles of every magnitude, integers
// in three notations, cut and malformed forms, units above ASCII.
inline std::vector<std::vector<char16>> NumberTexts() {
    std::vector<std::vector<char16>> texts;
    Series series;
    char buffer[64];
    for (int i = 0; i < 40; ++i) {
        // One call gives only 53 bits, so two are joined: one fills the upper 53 bits, and the top
        // 11 bits of the other fill the rest. All 64 bits vary, sign and exponent included.
        uint64_t bits = series.Next() << 11 | series.Next() >> 42;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Only a NaN is unequal to itself; 1.5 takes its place so that the text made below is a
        // number.
        if (d != d) d = 1.5;
        std::snprintf(buffer, sizeof buffer, i % 2 ? "%.17g" : "%.6e", d);
        texts.push_back(Widen(buffer));
        const uint32_t n = static_cast<uint32_t>(series.Next());
        // The third form puts blanks and a minus sign before an unsigned value, so it can fall
        // below the 32-bit range: 3000000000 becomes "  -3000000000".
        std::snprintf(buffer, sizeof buffer, i % 3 == 0 ? "%d" : i % 3 == 1 ? "0x%x" : "  -%u", n);
        texts.push_back(Widen(buffer));
    }
    // Edge cases: a missing exponent, sign or digits, a prefix without a hexadecimal digit,
    // overflow and underflow of a double (1e400, -1e-400), the smallest subnormal (4.9e-324), and
    // 2^64, one more than 64 bits can hold.
    for (const char* s : {"1e", "-", "0x", "0xg", "  +12abc", "1e400", "-1e-400", "4.9e-324", "0e99999",
                          "123456789012345678901234567890", "18446744073709551616", ".5", "5."})
        texts.push_back(Widen(s));
    texts.push_back(Text(u"12\uFFFF3"));
    // The low byte of U+0130 is 0x30, the code of '0', so a parser that cut units to 8 bits would
    // read 103 here instead of stopping after the 1.
    texts.push_back(Text(u"1\u01303"));
    texts.push_back(Text(u"\uFF10"));
    return texts;
}

// ---- Jobs -------------------------------------------------------------------

inline std::string Parsers() {
    Transcript t;
    for (const auto& text : NumberTexts()) {
        const char16* s = text.data();
        char16* end;
        for (int32_t base : {0, 10, 16, 36}) {
            // errno is cleared before each call whose value is recorded; otherwise an error left
            // by an earlier call would appear in the transcript as a result of this one.
            errno = 0;
            // The cast to 32 bits records a negative result as its unsigned pattern, -2 as
            // 4294967294. End positions are written as offsets from the start of the text, because
            // the addresses themselves differ between runs.
            t.Value(static_cast<uint32_t>(char16_wcstol(s, &end, base)));
            t.Value(static_cast<uint64_t>(end - s));
            t.Value(static_cast<uint64_t>(errno));
            errno = 0;
            t.Value(char16_wcstoul(s, &end, base));
            t.Value(static_cast<uint64_t>(errno));
        }
        t.Value(static_cast<uint32_t>(char16_wtol(s)));
        errno = 0;
        t.Bits(char16_wcstod(s, &end));
        t.Value(static_cast<uint64_t>(end - s));
        t.Value(static_cast<uint64_t>(errno));
        for (int32_t width : {1, 3, 0x7FFFFFFF}) {
            StringReadContext c{s, 0};
            int32_t scanned, negative, overflow;
            t.Value(__wcstoull(0, width, __wStringRead, &c, &scanned, &negative, &overflow));
            // Three results share one number, with the flags in the two low bits: 3 units scanned,
            // negative and no overflow give 3 * 4 + 2 = 14.
            t.Value(static_cast<uint64_t>(scanned) << 2 | static_cast<uint64_t>(negative) << 1 |
                    static_cast<uint64_t>(overflow));
            // The scan above read through the same context, so it is set back to the start of the
            // text before the floating-point scan.
            c = {s, 0};
            t.Bits(static_cast<double>(__wcstold(width, __wStringRead, &c, &scanned, &overflow)));
            t.Value(static_cast<uint64_t>(scanned) << 1 | static_cast<uint64_t>(overflow));
        }
    }
    return t.text();
}

inline std::string Decimal() {
    Transcript t;
    Series series;
    for (int i = 0; i < 200; ++i) {
        uint64_t bits = series.Next() << 11 | series.Next() >> 42;
        double x;
        std::memcpy(&x, &bits, sizeof x);
        for (const int count : {0, 1, 17, 32}) {
            const DecimalForm form{0, static_cast<int16_t>(count)};
            // The record starts uninitialized, so only the `length` digits that the call reports
            // are read below. Anything beyond them could be leftover stack contents, which would
            // differ from thread to thread.
            DecimalRecord record;
            __num2dec(&form, x, &record);
            t.Value(record.sign);
            t.Value(static_cast<uint16_t>(record.exponent));
            t.Value(record.length);
            for (int k = 0; k < record.length; ++k) t.Value(record.digits[k]);
            // Turns the digits back into a number. With 17 digits a correctly rounded conversion
            // returns the same double, but with 1 digit it usually cannot, so the result is
            // recorded and not compared with `x`.
            t.Bits(__dec2num(&record));
        }
    }
    return t.text();
}

// Mixed text: every UTF-8 length, a pair, a lone surrogate, cut at every
// capacity.
inline std::string Conversions() {
    Transcript t;
    // In UTF-8 these characters take 1, 2, 3, 4 and 1 bytes, 11 in all. The capacities 0 to 13
    // therefore end inside each of the longer ones, at each boundary, and beyond the whole text.
    const std::vector<char16> mixed = Text(u"a\u00E9\u4E2D\U0001F600z");
    // The literal is split because a hexadecimal escape takes every hexadecimal digit that
    // follows: written in one piece, the "cd" would become part of the escape.
    const std::vector<char16> lone = Text(
        u"ab\xD800"
        u"cd");
    // After a well-formed text come an overlong NUL, a surrogate encoded as three bytes, and a
    // three-byte sequence that lacks its last byte.
    const char* utf8[] = {"caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80", "ab\xC0\x80", "\xED\xA0\x80",
                          "trunc\xE2\x82"};
    for (size_t capacity = 0; capacity < 14; ++capacity) {
        for (const auto* src : {&mixed, &lone}) {
            std::vector<char> narrow(capacity + 1);
            char16_converttochar8(src->data(), narrow.data(), capacity);
            t.Bytes(narrow.data());
            std::vector<uint32_t> wide32(capacity + 1);
            char16_converttochar32(src->data(), wide32.data(), capacity);
            for (size_t i = 0; wide32[i] != 0; ++i) t.Value(wide32[i]);
            // The size passed here covers the whole buffer, the place for the NUL included,
            // whereas the two converters above are given one less.
            t.Value(char16_wcstombs(narrow.data(), src->data(), capacity + 1));
            t.Bytes(narrow.data());
            // 99 is more than any count possible at these capacities, so it stays visible in the
            // transcript if the call leaves `count` alone.
            size_t count = 99;
            t.Value(static_cast<uint64_t>(
                char16_wcstombs_s(&count, narrow.data(), capacity + 1, src->data(), capacity)));
            t.Value(count);
        }
        for (const char* src : utf8) {
            // A unit that a call should have written but did not shows up as 0x7777, 30583 in the
            // transcript, instead of passing for a NUL.
            std::vector<char16> wide(capacity + 1, 0x7777);
            char16_convertfromchar8(wide.data(), src, capacity);
            t.Units(wide.data());
            t.Value(static_cast<uint32_t>(char16_mbstowcs(wide.data(), src, capacity)));
            t.Units(wide.data());
        }
    }
    // Room for the longest result: a single unit needs at most three bytes of UTF-8, and Bytes
    // needs a NUL after them.
    char one[4];
    for (const unsigned u : {0x41u, 0xE9u, 0x4E2Du, 0xD800u, 0u, 0xFFFFu}) {
        t.Value(static_cast<uint32_t>(char16_wctomb(one, static_cast<char16>(u))));
        t.Bytes(one);
    }
    return t.text();
}

// A locale in an 8-bit codeset that the conversions reach through iconv, set
// up before any thread starts; null when localedef cannot make one here.
inline locale_t& CodesetLocale() {
    // A static in an inline function is one object for the whole program. It is returned by
    // reference so that MakeCodesetLocale can store the handle that the jobs read later.
    static locale_t handle = static_cast<locale_t>(0);
    return handle;
}

// Makes the codeset locale once; call it before the threads start.
inline bool MakeCodesetLocale() {
    // The test and the assignment are not guarded by a lock, which is why this has to run while
    // there is only one thread. A second call keeps the locale already made.
    if (CodesetLocale() == static_cast<locale_t>(0))
        CodesetLocale() = MakeScratchLocale("en_US", "ISO-8859-15");
    return CodesetLocale() != static_cast<locale_t>(0);
}

// A UTF-8 locale for the file helpers' reads (char16_fgetwc decodes as the
// thread's locale says), made before any thread starts.
inline locale_t& Utf8Locale() {
    static locale_t handle = static_cast<locale_t>(0);
    return handle;
}

// What the jobs need of the process before any thread starts and before the
// library's first call: the codeset locale, the UTF-8 one, and the zone and
// the locale char16_wcsftime captures on its first call (New York, for its
// daylight-saving time, and the "C" locale whatever the environment says).
inline void PrepareProcess() {
    // The result is not needed: if the locale could not be made, CodesetConversions returns a
    // fixed text, which still compares equal on every thread.
    MakeCodesetLocale();
    if (Utf8Locale() == static_cast<locale_t>(0))
        Utf8Locale() = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
    // setenv must not run while another thread may read the environment, so both variables are set
    // here. The last argument, 1, replaces a value that is already there.
    setenv("TZ", "America/New_York", 1);
    setenv("LC_ALL", "C", 1);
}

inline std::string CodesetConversions() {
    Transcript t;
    if (CodesetLocale() == static_cast<locale_t>(0)) return "no codeset locale";
    // uselocale changes the locale of the calling thread only, so the jobs running on other
    // threads meanwhile keep theirs.
    const locale_t previous = uselocale(CodesetLocale());
    const std::vector<char16> euro = Text(u"\u20AC caf\u00E9"), han = Text(u"ab\u4E2D");
    for (size_t capacity = 0; capacity < 10; ++capacity) {
        std::vector<char16> wide(capacity + 1, 0x7777);
        t.Value(static_cast<uint32_t>(char16_mbstowcs(wide.data(), "\xA4 caf\xE9", capacity)));
        t.Units(wide.data());
        for (const auto* src : {&euro, &han}) {
            std::vector<char> narrow(capacity + 1);
            t.Value(char16_wcstombs(narrow.data(), src->data(), capacity + 1));
            t.Bytes(narrow.data());
        }
    }
    char one[4];
    t.Value(static_cast<uint32_t>(char16_wctomb(one, 0x20AC)));
    t.Bytes(one);
    // A thread runs the jobs one after another, so without this the later ones would run in the
    // codeset locale.
    uselocale(previous);
    return t.text();
}

inline std::string Strings() {
    Transcript t;
    const std::vector<char16> short_set = Text(u" ,;"), long_set = Text(u" ,;.:!?abcdefghijklmn\u4E2D\uFFFF");
    for (int round = 0; round < 20; ++round) {
        for (const auto* set : {&short_set, &long_set}) {
            // char16_wcstok writes NULs into the text, so each set gets a fresh copy, and the
            // searches come before the splitting.
            std::vector<char16> text = Text(u"one, two;;three four.\u4E2D five\uFFFF six");
            t.Value(char16_wcsspn(text.data(), set->data()));
            t.Value(char16_wcscspn(text.data(), set->data()));
            const char16* p = char16_wcspbrk(text.data(), set->data());
            // 999 stands for "not found"; the text is far shorter, so no real offset can equal it.
            t.Value(p == nullptr ? 999 : static_cast<uint64_t>(p - text.data()));
            char16* saved = nullptr;
            for (char16* token = char16_wcstok(text.data(), set->data(), &saved); token != nullptr;
                 token = char16_wcstok(nullptr, set->data(), &saved))
                t.Units(token);
        }
        char16 block[64], copy[64];
        char16_wmemset(block, static_cast<char16>(0x4100 + round), 64);
        char16_wmemcpy(copy, block, 64);
        // The source, units 0 to 39, and the destination, units 3 to 42, overlap, which wmemmove
        // must allow and wmemcpy need not.
        char16_wmemmove(copy + 3, copy, 40);
        copy[50] = 0x41;
        // Adding 70000 keeps the recorded value positive even for a negative result as large as a
        // difference of two units, which is at most 65535.
        t.Value(static_cast<uint64_t>(char16_wmemcmp(block, copy, 64) + 70000));
        // The search must go by whole units: the fill values 0x4100 to 0x4113 all contain the byte
        // 0x41, but only unit 50 equals 0x0041.
        const char16* found = char16_wmemchr(copy, 0x41, 64);
        t.Value(found == nullptr ? 999 : static_cast<uint64_t>(found - copy));
    }
    return t.text();
}

// Every call of the joining returns a new string: the job checks that its
// own results are distinct and records their text.
inline std::string Literals() {
    Transcript t;
    const std::vector<char16> ab = Text(u"ab"), wide = Text(u"\u00E9\u4E2D"), empty = Text(u"");
    std::vector<const char16*> seen;
    for (int i = 0; i < 100; ++i) {
        const char16* joined =
            char16_literalcombine(ab.data(), nullptr, wide.data(), empty.data(), ab.data());
        int repeats = 0;
        // Counts the earlier results that have the same address as this one. The count is recorded
        // and not the address, which would differ between threads; it is 0 as long as each call
        // returned a new string.
        for (const char16* earlier : seen) repeats += joined == earlier;
        t.Value(static_cast<uint64_t>(repeats));
        seen.push_back(joined);
        t.Units(joined);
        t.Value(char16_literal(ab.data()) == ab.data() ? 1 : 0);
    }
    t.Value(static_cast<uint64_t>(char16_literal(u"INF")[0]));
    return t.text();
}

// The lookups of every facet and the numeric punctuation cache; one object
// each for the process, so their addresses are part of the transcript.
inline std::string Facets() {
    Transcript t;
    const std::locale loc;
    const auto& ctype = std::use_facet<std::ctype<unsigned short>>(loc);
    const auto& punct = std::use_facet<std::numpunct<unsigned short>>(loc);
    const auto& get = std::use_facet<std::num_get<unsigned short>>(loc);
    const auto& put = std::use_facet<std::num_put<unsigned short>>(loc);
    // __use_cache is an internal of libstdc++: it builds the cache for a locale at the first
    // request and installs it there, so threads that arrive together race to create it.
    const auto* cache = std::__use_cache<std::__numpunct_cache<unsigned short>>()(loc);
    const auto& codecvt = std::use_facet<std::codecvt<unsigned short, char, std::mbstate_t>>(loc);
    for (const void* p : {static_cast<const void*>(&ctype), static_cast<const void*>(&punct),
                          static_cast<const void*>(&get), static_cast<const void*>(&put),
                          static_cast<const void*>(cache), static_cast<const void*>(&codecvt)})
        t.Value(reinterpret_cast<uintptr_t>(p));
    t.Value(std::has_facet<std::ctype<unsigned short>>(loc) &&
            std::has_facet<std::num_get<unsigned short>>(loc));
    for (unsigned u = 0; u < 0x180; ++u) {
        const auto unit = static_cast<unsigned short>(u);
        // Three answers in one number, as shifts bind tighter than |: a letter or digit gives 4, a
        // blank 2 and a punctuation mark 1.
        t.Value(ctype.is(std::ctype_base::alpha | std::ctype_base::digit, unit) << 2 |
                ctype.is(std::ctype_base::space, unit) << 1 | ctype.is(std::ctype_base::punct, unit));
        // The shift comes before the ^, so the uppercase form is in the low 16 bits and the
        // lowercase form above it: 'a' gives 0x00610041.
        t.Value(ctype.toupper(unit) ^ ctype.tolower(unit) << 16);
        t.Value(static_cast<unsigned char>(ctype.narrow(unit, '?')));
    }
    for (int b = 0; b < 256; ++b) t.Value(ctype.widen(static_cast<char>(b)));
    t.Value(punct.decimal_point() << 16 | punct.thousands_sep());
    // Three lengths in separate bit fields: an empty grouping with names of 4 and 5 units gives 4
    // * 16 + 5 = 69.
    t.Value(punct.grouping().size() << 8 | punct.truename().size() << 4 | punct.falsename().size());
    t.Value(cache->_M_decimal_point);
    for (int i = 0; i < std::__num_base::_S_oend; ++i) t.Value(cache->_M_atoms_out[i]);
    for (int i = 0; i < std::__num_base::_S_iend; ++i) t.Value(cache->_M_atoms_in[i]);

    // The UTF-8 facet both ways, up to an overlong NUL.
    const char utf8[] = "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80 \xC0\x80";
    // The text before the overlong NUL is 15 bytes of UTF-8 and 10 units, so neither this array
    // nor `bytes` below limits the conversion.
    unsigned short units[32];
    std::mbstate_t state{};
    const char* next;
    unsigned short* units_end;
    t.Value(static_cast<uint64_t>(
        codecvt.in(state, utf8, utf8 + sizeof utf8 - 1, next, units, units + 32, units_end)));
    t.Value(static_cast<uint64_t>(next - utf8));
    char bytes[64];
    const unsigned short* units_next;
    char* bytes_end;
    // The second conversion starts from the initial state, not from whatever the first left
    // behind.
    state = std::mbstate_t{};
    t.Value(static_cast<uint64_t>(
        codecvt.out(state, units, units_end, units_next, bytes, bytes + 64, bytes_end)));
    // The facet writes no NUL, so the range goes through a std::string, which supplies the one
    // that Bytes reads up to.
    t.Bytes(std::string(bytes, bytes_end).c_str());
    return t.text();
}

// Numbers written and read back through streams over the 16-bit unit.
inline std::string Streams() {
    Transcript t;
    Series series;
    for (int i = 0; i < 60; ++i) {
        uint64_t bits = series.Next() << 11 | series.Next() >> 42;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Next() returns less than 2^53, so subtracting 2^52 gives values of both signs.
        const long n = static_cast<long>(series.Next()) - (1L << 52);
        std::basic_ostringstream<unsigned short> out;
        if (i % 3 == 1) out << std::scientific << std::setprecision(12);
        if (i % 3 == 2) out << std::fixed << std::setprecision(3);
        // The mask keeps the hexadecimal number short and nonnegative. The width applies only to
        // the next item, `i`: 7 is written as eleven stars and a 7.
        out << d << " " << n << " " << std::hex << std::showbase << (n & 0xFFFFFF) << " " << std::setw(12)
            << std::setfill(static_cast<unsigned short>('*')) << std::dec << i;
        const String16 text = out.str();
        t.Units(text.c_str());
        std::basic_istringstream<unsigned short> in(text);
        double d_back = 0;
        // The variables start at 0 because a failed extraction makes the later ones do nothing,
        // and the transcript must not depend on uninitialized values.
        long n_back = 0, hex_back = 0;
        in >> d_back >> n_back >> std::hex >> hex_back;
        t.Bits(d_back);
        t.Value(static_cast<uint64_t>(n_back));
        t.Value(static_cast<uint64_t>(hex_back));
        t.Value(static_cast<uint64_t>(in.rdstate()));
    }
    return t.text();
}

// A UTF-8 file of the thread's own, written and read back through the file
// streams over the unit.
inline std::string FileStreams() {
    Transcript t;
    char path[] = "/tmp/char16-concurrency-file-XXXXXX";
    // mkstemp creates the file under a name that no other thread has. The name stays out of the
    // transcript, since it differs on each run.
    const int fd = mkstemp(path);
    if (fd < 0) return "no temporary file";
    close(fd);
    const std::vector<char16> text = Text(u" caf\u00E9 \u4E2D\U0001F600\n");
    {
        std::basic_ofstream<unsigned short> out(path);
        // The text starts with a blank and ends with the newline, so each round writes one line:
        // for 3 it begins "3 0.75 caf".
        for (int i = 0; i < 50; ++i) out << i << " " << i * 0.25 << String16(text.data());
        t.Value(static_cast<uint64_t>(out.rdstate()));
    }
    std::basic_ifstream<unsigned short> in(path);
    String16 line;
    while (std::getline(in, line)) t.Units(line.c_str());
    // Read after the loop has ended, this state tells a normal end of file from a read that broke
    // off with an error.
    t.Value(static_cast<uint64_t>(in.rdstate()));
    std::remove(path);
    return t.text();
}

// ---- Formatted output, formatted input, time formatting, file helpers --------

inline int VSWPrintf(char16* buffer, size_t capacity, const char16* format, ...) {
    va_list args;
    va_start(args, format);
    const int r = char16_vswprintf(buffer, capacity, format, args);
    va_end(args);
    return r;
}

// Takes the arguments of a formatting call and hands them on as a va_list, so that Output can
// record the estimate beside the text made from the same arguments.
inline size_t Estimate(const char16* format, ...) {
    va_list args;
    va_start(args, format);
    const size_t n = char16_estimateformatsize(format, args);
    va_end(args);
    return n;
}

// Every output front end on integers, doubles of every magnitude, strings,
// counts, argument indexes, "*" and cut texts.
inline std::string Output() {
    Transcript t;
    Series series;
    const std::vector<char16> word = Text(u"w\u00F6rd \u4E2D\U0001F600");
    // Each row belongs to the switch case with the same index below. The compiler does not check
    // these variable arguments, so a changed conversion needs the matching change in the argument
    // list there.
    const std::vector<std::vector<char16>> formats = {
        Widen("%d|%5i|%-+8x|%#o|%hhd|%hu|%lld|%Lx|%c|%lc|%%"),
        Widen("%e|%.17g|%f|%+.3E|%#.0f|%010.2f|%G|%.40f|%.0e|%Lf"),
        Widen("%s|%.3s|%10s|%-4ls|%n|%*d|%-*.*f|%p"),
        Widen("%d^2 %d^1 %.2f^3 %s"),
        Widen("%.509f|%509d"),
    };
    for (int i = 0; i < 60; ++i) {
        uint64_t bits = series.Next() << 11 | series.Next() >> 42;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        const int n = static_cast<int>(series.Next());
        // The shift moves the 53 bits to the top of the word, so that negative values occur as
        // well; without it the sign bit would always be 0.
        const long long ll = static_cast<long long>(series.Next() << 11);
        const std::vector<char16>& f = formats[static_cast<size_t>(i) % formats.size()];
        int32_t count = -1;
        char16 text[2048];
        int r;
        switch (i % formats.size()) {
            case 0:
                r = char16_swprintf(text, 2048, f.data(), n, n, n, n, n, n, ll, ll, 'A' + i % 26, 0x263A);
                t.Value(Estimate(f.data(), n, n, n, n, n, n, ll, ll, 'A' + i % 26, 0x263A));
                break;
            case 1:
                r = VSWPrintf(text, 2048, f.data(), d, d, d, d, d, d, d, d, d, static_cast<long double>(d));
                break;
            case 2:
                // The two "*" forms take their width and precision from the arguments: i % 20 for
                // the first, then 7 and i % 12 for the second. The pointer is null because a real
                // address could differ between threads.
                r = char16_swprintf(text, 2048, f.data(), word.data(), word.data(), word.data(), word.data(),
                                    &count, i % 20, n, 7, i % 12, d, static_cast<void*>(nullptr));
                t.Value(static_cast<uint32_t>(count));
                break;
            case 3:
                // This front end gets no capacity, so `text` itself must be large enough: %.2f of
                // the largest double takes 309 digits, a point and 2 decimals.
                r = char16_wsprintf(text, f.data(), n, i * 37, d, word.data());
                break;
            default:
                r = char16_swprintf(text, 2048, f.data(), d, n);
                break;
        }
        t.Value(static_cast<uint32_t>(r));
        t.Units(text);
        // Cut at every capacity up to 40.
        for (size_t capacity = 0; capacity < 40; capacity += 7) {
            // The capacities are 0, 7, 14, 21, 28 and 35. The buffer is filled with a marker and
            // ends in a NUL set beforehand, so Units finds an end in any case.
            std::vector<char16> cut(capacity + 1, 0x7777);
            cut[capacity] = 0;  // capacity 0 stores nothing
            t.Value(static_cast<uint32_t>(
                VSWPrintf(cut.data(), capacity, Widen("%.6e|%d|%s").data(), d, n, word.data())));
            t.Units(cut.data());
        }
    }
    // The console front end formats the whole text; what it prints stops at
    // the NUL that comes first here, so nothing is printed.
    for (int i = 0; i < 10; ++i)
        t.Value(static_cast<uint32_t>(
            char16_wprintf(Widen("%lc%d %.17g %s").data(), 0, i, 0.1 * i, word.data())));
    return t.text();
}

inline int VSWScanf(const char16* input, const char16* format, ...) {
    va_list args;
    va_start(args, format);
    const int r = char16_vswscanf(input, format, args);
    va_end(args);
    return r;
}

// Both input front ends over numbers well formed and not, words, sets and
// units above ASCII.
inline std::string Input() {
    Transcript t;
    const std::vector<std::vector<char16>> texts = NumberTexts();
    // The pointers passed below must match these conversions in order and size: %hhd stores one
    // byte, %hd two and %lld eight, and a wrong type would overwrite its neighbours.
    const std::vector<char16> f_numbers = Widen("%lf%n %d %x"), f_ints = Widen("%hhd%hd%lld%5i%o%n"),
                              f_floats = Widen("%e %Lg %4f%*d%n"),
                              f_words = Widen("%63[0-9a-f]%63l[^e]%3c%63ls %21s"), f_pointer = Widen("%p%n");
    for (const auto& text : texts) {
        const char16* s = text.data();
        double d = 0;
        int32_t n = 0, i = 0;
        uint32_t x = 0;
        t.Value(static_cast<uint32_t>(char16_swscanf(s, f_numbers.data(), &d, &n, &i, &x)));
        t.Bits(d);
        // Two 32-bit results in one number, `n` in the low half and `i` in the high half: 3 and 1
        // give 4294967299.
        t.Value(static_cast<uint32_t>(n) ^ static_cast<uint64_t>(static_cast<uint32_t>(i)) << 32);
        t.Value(x);
        int8_t hh = 0;
        int16_t h = 0;
        int64_t ll = 0;
        t.Value(static_cast<uint32_t>(VSWScanf(s, f_ints.data(), &hh, &h, &ll, &i, &x, &n)));
        t.Value(static_cast<uint64_t>(static_cast<uint8_t>(hh)) |
                static_cast<uint64_t>(static_cast<uint16_t>(h)) << 8);
        t.Value(static_cast<uint64_t>(ll));
        float e = 0;
        long double g = 0;
        // %*d reads a number without storing it, so it takes no pointer. `e` is passed twice: if
        // %4f matches, its value replaces the one from %e.
        t.Value(static_cast<uint32_t>(char16_swscanf(s, f_floats.data(), &e, &g, &e, &n)));
        t.Bits(static_cast<double>(e));
        t.Bits(static_cast<double>(g));
        // A width of 63 leaves the last of the 64 elements for the NUL. The zero fill also keeps
        // the arrays that a failed scan never reaches readable as empty texts.
        char hex[64] = {}, chars[16] = {}, last[64] = {};
        char16 wide[64] = {}, word[64] = {};
        t.Value(static_cast<uint32_t>(VSWScanf(s, f_words.data(), hex, wide, chars, word, last)));
        t.Bytes(hex);
        t.Units(wide);
        t.Units(word);
        void* p = nullptr;
        t.Value(static_cast<uint32_t>(char16_swscanf(s, f_pointer.data(), &p, &n)));
        t.Value(reinterpret_cast<uintptr_t>(p));
    }
    return t.text();
}

// char16_wcsftime on times from 1700 to 2300 and fields out of range, every
// conversion, whole and cut.
inline std::string Time() {
    Transcript t;
    Series series;
    const std::vector<std::vector<char16>> formats = {
        Widen("%Y-%m-%d %H:%M:%S"), Widen("%c|%x|%X"), Widen("%#c %#x %#X %z %Z"),
        Widen("%a %A %b %B %p %I %#I %j %#j %U %w %W %y %%%Q"), Text(u"\u4E2D%d\U0001F600%#m")};
    for (int i = 0; i < 40; ++i) {
        struct tm when = {};
        // The cast comes before the subtraction, which would wrap around in unsigned arithmetic.
        // The years run from 1700 to 2299; the fields below go a little beyond their usual ranges,
        // such as months -1 to 12 and hours 0 to 25.
        when.tm_year = static_cast<int>(series.Next() % 600) - 200;
        when.tm_mon = static_cast<int>(series.Next() % 14) - 1;
        when.tm_mday = static_cast<int>(series.Next() % 33);
        when.tm_hour = static_cast<int>(series.Next() % 26);
        when.tm_min = static_cast<int>(series.Next() % 61);
        when.tm_sec = static_cast<int>(series.Next() % 62);
        when.tm_wday = static_cast<int>(series.Next() % 9);
        for (const auto& f : formats) {
            char16 text[256];
            t.Value(char16_wcsftime(text, 255, f.data(), &when));
            t.Units(text);
            // The capacity does not count the NUL, so 7 needs 8 units. A date and time of 19 units
            // is cut to its first 7, such as "2009-07".
            char16 cut[8];
            t.Value(char16_wcsftime(cut, 7, f.data(), &when));
            t.Units(cut);
        }
    }
    return t.text();
}

// The file helpers on a file of the thread's own: a name from
// char16_tempnam, written with char16_fputws and char16_fwprintf (a text
// too long for its buffer too), read back with char16_fgetwc in a UTF-8
// locale and with char16_wopen.
inline std::string FileHelpers() {
    Transcript t;
    if (Utf8Locale() == static_cast<locale_t>(0)) return "no UTF-8 locale";
    const std::vector<char16> directory = Widen("/tmp"), prefix = Text(u"c\u00E9"), w = Widen("w"),
                              r = Widen("r");
    const std::vector<char16> text = Text(u"caf\u00E9 \u4E2D\U0001F600 100%\n");
    for (int round = 0; round < 5; ++round) {
        char16* name = char16_tempnam(directory.data(), prefix.data());
        if (name == nullptr) return "no temporary name";
        FILE* out = char16_fwopen(name, w.data());
        if (out == nullptr) return "cannot create";
        // Only success is recorded, since a nonnegative result may be any value.
        t.Value(static_cast<uint32_t>(char16_fputws(text.data(), out) >= 0));
        t.Value(static_cast<uint32_t>(
            char16_fwprintf(out, Widen("%d %.3f %s|%%\n").data(), round, round / 3.0, text.data())));
        t.Value(static_cast<uint32_t>(
            char16_fwprintf(out, Widen("%500d%500d%500d%500d%500d\n").data(), 1, 2, 3, 4, 5)));
        // Closing writes out what stdio still holds in its buffer; the reads below open the file
        // anew and would otherwise miss it.
        std::fclose(out);

        const locale_t previous = uselocale(Utf8Locale());
        FILE* in = char16_fwopen(name, r.data());
        if (in == nullptr) return "cannot reopen";
        std::vector<char16> back;
        // The file is over 2500 units long because of the padded numbers, so the limit of 200 ends
        // this loop and keeps the transcript short.
        for (char16 unit; (unit = char16_fgetwc(in)) != CHAR16_EOF && back.size() < 200;)
            back.push_back(unit);
        back.push_back(0);
        t.Units(back.data());
        std::fclose(in);
        uselocale(previous);

        const int fd = char16_wopen(name, O_RDONLY);
        if (fd < 0) return "cannot open";
        char bytes[64] = {};
        // Reads at most 63 bytes into the zeroed array, so a NUL always follows them. These are
        // the bytes as stored, without any decoding.
        t.Value(static_cast<uint64_t>(read(fd, bytes, sizeof bytes - 1)));
        t.Bytes(bytes);
        close(fd);
        std::vector<char> name8(4 * 64);
        char16_converttochar8(name, name8.data(), name8.size() - 1);
        // std::remove takes an 8-bit name, hence the conversion. Its result is recorded, so a name
        // that did not convert back to the file's own would show as a failure.
        t.Value(static_cast<uint32_t>(std::remove(name8.data())));
        std::free(name);
    }
    return t.text();
}

// `run` must return the same transcript on each call and on any thread, because the test compares
// runs made under load with one made alone. `name` only labels a mismatch.
struct Job {
    const char* name;
    std::string (*run)();
};

// The table is a function-local static, which C++ initializes exactly once even if several threads
// arrive first; afterwards it is only read.
inline const std::vector<Job>& Jobs() {
    static const std::vector<Job> jobs = {
        {"parsers", Parsers},
        {"decimal", Decimal},
        {"conversions", Conversions},
        {"codeset conversions", CodesetConversions},
        {"strings", Strings},
        {"literals", Literals},
        {"facets", Facets},
        {"streams", Streams},
        {"file streams", FileStreams},
        {"formatted output", Output},
        {"formatted input", Input},
        {"time formatting", Time},
        {"file helpers", FileHelpers},
    };
    return jobs;
}

// Runs `body(t)` on `threads` threads that all start at once; returns when
// every one has ended.
template <typename Body>
void OnThreadsAtOnce(int threads, Body body) {
    // Counts the threads that have not yet arrived. Each one lowers it and then waits for 0, so
    // that no body starts before the last thread is running; yielding lets the others get a
    // processor when there are more threads than cores.
    std::atomic<int> waiting{threads};
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&, i] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            body(i);
        });
    // The threads use `waiting` and `body` by reference, so all of them must have ended before
    // this function returns.
    for (auto& thread : pool) thread.join();
}

}  // namespace concurrency

#endif  // CHAR16_TESTS_CONCURRENCY_JOBS_H
