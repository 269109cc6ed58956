// Time formatting: char16_wcsftime under TZ=UTC and the "C" locale, against
// ICU's own formatters for names and styles; the date services' fields path
// against ICU's output across locales, zones and calendars; wall times in
// daylight-saving gaps and overlaps against glibc's mktime; out-of-range
// fields; truncation into exact-size buffers; concurrent callers.
#include <Char16/char16.h>

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/date_service.h"
#include "test_util.h"

namespace {

using char16_platform::AbsoluteTime;
using char16_platform::DateFields;
using char16_platform::DateFormatter;
using char16_platform::DateStyle;
using char16_platform::GregorianDate;
using char16_platform::Locale;
using char16_platform::TimeZone;

// Before anything formats: the first call captures the zone and locale.
const bool kEnvironment = [] {
    setenv("TZ", "UTC", 1);
    // LC_ALL and LC_TIME take precedence over LANG, so either one left over from the caller's
    // shell would override the C locale set below.
    unsetenv("LC_ALL");
    unsetenv("LC_TIME");
    setenv("LANG", "C", 1);
    return true;
}();

// char16_wcsftime into an exact-size buffer of capacity + 1 units, checking
// the NUL at the returned position.
u16 Ftime(const char16_t* format, const struct tm& time, size_t capacity = 512) {
    const Str16 f(format);
    std::unique_ptr<char16[]> buffer(new char16[capacity + 1]);
    // The fill is nonzero so that a missing terminator shows up: a NUL found at the returned
    // position was written by the call, not left by the allocation.
    for (size_t i = 0; i <= capacity; ++i) buffer[i] = 0xAAAA;
    const size_t n = char16_wcsftime(buffer.get(), capacity, f, &time);
    EXPECT_LE(n, capacity);
    // Checking buffer[n] for a larger n would read past the allocation, so the helper returns a
    // marker text that no expected value equals.
    if (n > capacity) return u"<overrun>";
    EXPECT_EQ(buffer[n], 0);
    return u16(reinterpret_cast<const char16_t*>(buffer.get()), n);
}

// Takes a calendar year and a month counted from 1 and stores them the way struct tm does: 2009
// and 2 become tm_year 109 and tm_mon 1. Nothing is range-checked, so month 13 becomes tm_mon 12
// and reaches the formatter as it is. The weekday isn't derived from the date, and a test that
// prints %w has to pass it.
struct tm Tm(int year, int month, int day, int hour, int minute, int second, int wday = 0) {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_wday = wday;
    return t;
}

// Works on a copy because timegm normalizes the structure it is given. timegm reads the fields as
// UTC whatever TZ says, so the result holds even while a test has changed the zone. The unit is
// milliseconds, as ICU's formatters take; the date services take seconds, so their tests divide by
// 1000.
double UtcMs(struct tm t) { return static_cast<double>(timegm(&t)) * 1000; }

// UTF-8 of 16-bit text, for messages.
std::string Show(const u16& s) {
    // toUTF8String appends to the string it is given, so out has to start empty.
    std::string out;
    icu::UnicodeString(s.data(), static_cast<int32_t>(s.size())).toUTF8String(out);
    return out;
}

// getBuffer doesn't promise a terminating NUL, so the length is passed along with the pointer.
u16 FromIcu(const icu::UnicodeString& s) { return u16(s.getBuffer(), static_cast<size_t>(s.length())); }

// ICU's own text for a pattern, or for styles, in a locale and zone.
u16 IcuPattern(const char* locale, const char* zone, const u16& pattern, double ms) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString(pattern.data(), static_cast<int32_t>(pattern.size())),
                                 icu::Locale(locale), status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    // The formatter takes ownership of the new zone here, so nothing deletes it separately. Until
    // this call it would format in ICU's default zone.
    format.adoptTimeZone(icu::TimeZone::createTimeZone(zone));
    icu::UnicodeString out;
    format.format(ms, out);
    return FromIcu(out);
}

u16 IcuStyle(const char* locale, const char* zone, int date_style, int time_style, double ms) {
    // Uses the same numbers the tests cast to DateStyle: 2 is medium and 4 is full. Every other
    // value, 0 included, leaves that half of the text out.
    const auto style = [](int s) {
        return s == 2 ? icu::DateFormat::kMedium : s == 4 ? icu::DateFormat::kFull : icu::DateFormat::kNone;
    };
    // The factory hands its result to the caller, so the unique_ptr frees it; the zone adopted
    // below is then freed along with the formatter.
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(style(date_style), style(time_style), icu::Locale(locale)));
    format->adoptTimeZone(icu::TimeZone::createTimeZone(zone));
    icu::UnicodeString out;
    format->format(ms, out);
    return FromIcu(out);
}

// ---- char16_wcsftime in the "C" locale and UTC ----------------------------------

TEST(Wcsftime, NumericConversionsAndTheirAlternateForms) {
    // Thursday 2009-02-05 07:03:09, the 36th day, in week 6 (weeks from Sunday).
    const struct tm t = Tm(2009, 2, 5, 7, 3, 9, 4);
    // The # flag drops leading zeros, turning 036 into 36, but %#y keeps both digits. A letter
    // that isn't a conversion is written without its percent sign, while %W writes nothing. Week 1
    // for %U is the one holding January 1, here January 1 to 3, so February 1 to 7 is week 6;
    // standard C, counting from the first Sunday, would say 05.
    const struct {
        const char16_t* format;
        const char16_t* expected;
    } kCases[] = {
        {u"%d", u"05"},
        {u"%#d", u"5"},
        {u"%H", u"07"},
        {u"%#H", u"7"},
        {u"%I", u"07"},
        {u"%#I", u"7"},
        {u"%j", u"036"},
        {u"%#j", u"36"},
        {u"%m", u"02"},
        {u"%#m", u"2"},
        {u"%M", u"03"},
        {u"%#M", u"3"},
        {u"%S", u"09"},
        {u"%#S", u"9"},
        {u"%U", u"06"},
        {u"%#U", u"6"},
        {u"%y", u"09"},
        {u"%#y", u"09"},
        {u"%Y", u"2009"},
        {u"%#Y", u"2009"},
        {u"%p", u"AM"},
        {u"%w", u"4"},
        {u"%W", u""},
        {u"%#W", u""},
        {u"%%", u"%"},
        {u"%#%", u"%"},
        {u"%Q", u"Q"},
        {u"%e", u"e"},
        {u"%D", u"D"},
        {u"%T", u"T"},
        {u"%\u00e9", u"\u00e9"},
        {u"a%Yb", u"a2009b"},
        {u"", u""},
        {u"%Y-%m-%d %H:%M:%S", u"2009-02-05 07:03:09"},
        // The format's end inside a conversion writes nothing for it.
        {u"ab%", u"ab"},
        {u"ab%#", u"ab"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Ftime(c.format, t), c.expected) << Show(c.format);

    // Hours of the 12-hour clock, AM and PM, week and day of year at the
    // year's ends.
    EXPECT_EQ(Ftime(u"%I %p", Tm(2009, 2, 5, 0, 0, 0)), u"12 AM");
    EXPECT_EQ(Ftime(u"%I %p", Tm(2009, 2, 5, 12, 0, 0)), u"12 PM");
    EXPECT_EQ(Ftime(u"%#I %p", Tm(2009, 2, 5, 19, 0, 0)), u"7 PM");
    // 2008 is a leap year, so its last day is number 366. That day is a Wednesday in the week from
    // December 28 to January 3, which holds January 1 and so counts as week 1 of the next year.
    EXPECT_EQ(Ftime(u"%j %U", Tm(2008, 12, 31, 0, 0, 0)), u"366 01");  // the week of 2009-01-01
    // January 1, 2012 is a Sunday, so a new week starts on the first day of the year and the
    // number must still be 1.
    EXPECT_EQ(Ftime(u"%j %U", Tm(2012, 1, 1, 0, 0, 0)), u"001 01");
    EXPECT_EQ(Ftime(u"%y %Y", Tm(1999, 6, 1, 0, 0, 0)), u"99 1999");
    // %y keeps the last two digits of a longer year, 12345 giving 45, while %Y isn't cut to four.
    EXPECT_EQ(Ftime(u"%y %Y", Tm(12345, 6, 1, 0, 0, 0)), u"45 12345");
}

TEST(Wcsftime, WeekdayNumberIsTmWdayUnchecked) {
    struct tm t = Tm(2009, 2, 5, 7, 3, 9);
    // The extremes matter because the number goes through a conversion to decimal: INT_MIN has no
    // positive counterpart in an int, so negating it before writing the digits would overflow.
    for (const int wday : {3, 12, -1, INT_MAX, INT_MIN}) {
        t.tm_wday = wday;
        const std::string text = std::to_string(wday);
        // std::to_string gives only ASCII digits and a minus sign, so widening each char by itself
        // yields the right 16-bit text.
        EXPECT_EQ(Ftime(u"%w", t), u16(text.begin(), text.end()));
    }
}

TEST(Wcsftime, FieldsComeFromTheInstantNotFromTm) {
    // tm_wday, tm_yday and tm_isdst disagree with the date: the instant wins.
    struct tm t = Tm(2009, 2, 5, 7, 3, 9, 0);
    t.tm_yday = 200;
    t.tm_isdst = 1;
    // February 5 is day 31 + 5 = 36 and a Thursday. Had the structure's own fields been used, the
    // text would be Sun 201, because tm_yday counts from 0.
    EXPECT_EQ(Ftime(u"%a %j", t), u"Thu 036");
    // Fields out of range roll over.
    EXPECT_EQ(Ftime(u"%Y-%m-%d %H:%M:%S", Tm(2009, 13, 1, 0, 0, 0)), u"2010-01-01 00:00:00");
    // Day 0 of March is the day before March 1, which is the 28th because 2009 isn't a leap year.
    EXPECT_EQ(Ftime(u"%Y-%m-%d %H:%M:%S", Tm(2009, 3, 0, 0, 0, 0)), u"2009-02-28 00:00:00");
    EXPECT_EQ(Ftime(u"%Y-%m-%d %H:%M:%S", Tm(2009, 1, 1, 0, -1, 0)), u"2008-12-31 23:59:00");
    // The seconds come to three days, one minute and one second, so the carry passes through
    // minutes and hours into the day.
    EXPECT_EQ(Ftime(u"%Y-%m-%d %H:%M:%S", Tm(2009, 1, 1, 0, 0, 86400 * 3 + 61)), u"2009-01-04 00:01:01");
    EXPECT_EQ(Ftime(u"%Y-%m-%d %H:%M:%S", Tm(2009, 1, 1, 0, 0, 60)), u"2009-01-01 00:01:00");
    // Month, day, hour and minute are 8-bit fields of the date record.
    EXPECT_EQ(Ftime(u"%H", Tm(2009, 1, 1, 256 + 7, 0, 0)), u"07");
    // Proleptic Gregorian before 1582, and the years before year 1.
    EXPECT_EQ(Ftime(u"%Y-%m-%d %a", Tm(1000, 3, 1, 0, 0, 0)), u"1000-03-01 Sat");
    EXPECT_EQ(Ftime(u"%Y %y", Tm(0, 6, 1, 0, 0, 0)), u"0001 01");  // 1 BC, as ICU counts years of an era
}

TEST(Wcsftime, TruncatesAtEveryCapacity) {
    const struct tm t = Tm(2009, 2, 5, 19, 3, 9, 4);
    // Mixes literal text, numbers, a name, styles, the raw weekday, an escaped percent sign and
    // the zone name, so that the loop below cuts inside each kind of output.
    const char16_t* format = u"%Y-%m-%d %A %c|%w%%%#x%Z";
    const u16 full = Ftime(format, t);
    // Stops the test if the text is unexpectedly short, since the loop would then try only a few
    // cuts.
    ASSERT_GT(full.size(), 40u);
    // The capacity leaves out the terminator, for which Ftime allocates one more unit. The last
    // two rounds cover an exact fit and one unit to spare, where substr simply returns the whole
    // text.
    for (size_t capacity = 0; capacity <= full.size() + 1; ++capacity)
        EXPECT_EQ(Ftime(format, t, capacity), full.substr(0, capacity)) << capacity;
    EXPECT_EQ(Ftime(u"ab", t, 1), u"a");
    // With capacity 0 the buffer still has its one unit, and Ftime checks that the NUL was written
    // there.
    EXPECT_EQ(Ftime(u"ab", t, 0), u"");
}

TEST(Wcsftime, NamesAndStylesAreIcusOwnText) {
    const char16_t* const kPatterns[][2] = {
        {u"%a", u"EEE"}, {u"%A", u"EEEE"}, {u"%b", u"MMM"},  {u"%B", u"MMMM"},
        {u"%p", u"a"},   {u"%z", u"Z"},    {u"%Z", u"ZZZZ"}, {u"%#a", u"EEE"},
    };
    const struct {
        const char16_t* format;
        int date_style, time_style;
    } kStyles[] = {{u"%c", 2, 2},  {u"%#c", 4, 4}, {u"%x", 2, 0},
                   {u"%#x", 4, 0}, {u"%X", 0, 2},  {u"%#X", 0, 4}};
    // A fixed seed gives the same dates on each run, so a failure can be repeated.
    std::mt19937 random(12);
    for (int i = 0; i < 40; ++i) {
        // Days stop at 28 so that each date exists in its month and nothing rolls over. The years
        // run from 1900 to 2199.
        const struct tm t = Tm(1900 + static_cast<int>(random() % 300), 1 + static_cast<int>(random() % 12),
                               1 + static_cast<int>(random() % 28), static_cast<int>(random() % 24),
                               static_cast<int>(random() % 60), static_cast<int>(random() % 60));
        const double ms = UtcMs(t);
        // The C locale corresponds to ICU's en_US_POSIX. Taking the expected text from ICU itself
        // keeps the test valid when an ICU release changes its names.
        for (const auto& p : kPatterns) EXPECT_EQ(Ftime(p[0], t), IcuPattern("en_US_POSIX", "UTC", p[1], ms));
        for (const auto& s : kStyles)
            EXPECT_EQ(Ftime(s.format, t), IcuStyle("en_US_POSIX", "UTC", s.date_style, s.time_style, ms));
    }
}

TEST(Wcsftime, PatternsKeepTheFirstCallsLocaleAndZoneWhileStylesFollowTheLocale) {
    const struct tm t = Tm(2009, 2, 5, 19, 3, 9);
    const double ms = UtcMs(t);
    // An assertion rather than an expectation, because the checks below rely on this call having
    // captured the C locale and UTC.
    ASSERT_EQ(Ftime(u"%B %H", t), u"February 19");  // the first call of this process
    setenv("TZ", "Asia/Tokyo", 1);
    setenv("LC_TIME", "fr_FR.UTF-8", 1);
    // Tokyo and French are now in the environment, but the patterns still use what was captured:
    // the month stays English and the hour stays 19, where Tokyo time would show 04.
    EXPECT_EQ(Ftime(u"%B %H %z", t), u"February 19 +0000");
    // The language comes from the current LC_TIME while the zone is still the captured UTC, so the
    // two parts of the expected text have different sources.
    EXPECT_EQ(Ftime(u"%c", t), IcuStyle("fr_FR", "UTC", 2, 2, ms));
    EXPECT_EQ(Ftime(u"%#x", t), IcuStyle("fr_FR", "UTC", 4, 0, ms));
    setenv("LC_TIME", "de_DE", 1);
    EXPECT_EQ(Ftime(u"%c", t), IcuStyle("de_DE", "UTC", 2, 2, ms));
    unsetenv("LC_TIME");
    // With LC_TIME gone, LANG decides again, and it has been C since startup.
    EXPECT_EQ(Ftime(u"%c", t), IcuStyle("en_US_POSIX", "UTC", 2, 2, ms));
    // Later tests in the same process read this variable too, so it goes back to the value set at
    // startup.
    setenv("TZ", "UTC", 1);
}

// The first call in a fresh process captures a German locale and a Berlin zone.
TEST(Wcsftime, FirstCallCapturesANonEnglishLocale) {
    // The threadsafe style starts the test program anew for the child instead of only forking. A
    // forked child would inherit a zone and locale that an earlier test had already captured, and
    // the settings made below would come too late.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports back through its exit code, so its comparisons are folded into one bool.
    // In July Berlin is two hours ahead of UTC, so 19:03 there is 17:03 UTC for the ICU side. The
    // literal Sonntag is a check that doesn't depend on ICU's answer being in German.
    EXPECT_EXIT(
        {
            setenv("TZ", "Europe/Berlin", 1);
            setenv("LC_TIME", "de_DE.UTF-8", 1);
            const struct tm t = Tm(2009, 7, 5, 19, 3, 9);
            struct tm utc = t;
            utc.tm_hour -= 2;  // CEST
            const double ms = UtcMs(utc);
            const bool same = Ftime(u"%A %B %b %H %p %Z", t) ==
                                  IcuPattern("de_DE", "Europe/Berlin", u"EEEE MMMM MMM HH a ZZZZ", ms) &&
                              Ftime(u"%A", t) == u"Sonntag";
            std::exit(same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Fields far outside their ranges: the whole text is each conversion's text
// alone, one after another, and any capacity gives the beginning of it.
void ExpectWholeFromItsConversions(const struct tm& t, size_t capacity) {
    static const char16_t* const kConversions[] = {u"%a", u"%A", u"%b", u"%B", u"%c", u"%#c", u"%x", u"%X",
                                                   u"%d", u"%H", u"%I", u"%j", u"%m", u"%M", u"%p", u"%S",
                                                   u"%U", u"%w", u"%y", u"%Y", u"%z", u"%Z", u"%#Z"};
    u16 format, joined;
    for (const char16_t* c : kConversions) {
        // The comma operator puts both appends under the one condition, so format and joined get
        // their separators at the same places.
        if (!format.empty()) format += u' ', joined += u' ';
        format += c;
        joined += Ftime(c, t);
    }
    // The larger capacity leaves room for all the conversions together, whereas each one alone was
    // formatted into Ftime's default 512 units.
    const u16 whole = Ftime(format.c_str(), t, 2048);
    // Without this, a call that wrote nothing for each conversion could only be told apart by the
    // separators.
    EXPECT_FALSE(whole.empty());
    EXPECT_EQ(whole, joined);
    const u16 cut = Ftime(format.c_str(), t, capacity);
    // Compares only as much as was written, so any beginning of the text passes, however short.
    // TruncatesAtEveryCapacity is the test that demands the exact cut length.
    EXPECT_EQ(cut, whole.substr(0, cut.size()));
}

TEST(Wcsftime, OutOfRangeFieldsFormatWithoutFaults) {
    // Values next to the limits of int make plain arithmetic on the fields overflow: tm_year
    // counts from 1900 and tm_mon from 0, so adding 1900 or 1 to INT_MAX leaves the range.
    const int kExtremes[] = {INT_MIN, INT_MIN + 1, -1000000, -1, 0, 1, 1000000, INT_MAX - 1, INT_MAX};
    for (const int v : kExtremes) {
        struct tm t = {};
        // Assigned directly rather than through Tm, whose own year - 1900 would overflow for
        // INT_MIN.
        t.tm_year = t.tm_mon = t.tm_mday = t.tm_hour = t.tm_min = t.tm_sec = t.tm_wday = t.tm_yday = v;
        ExpectWholeFromItsConversions(t, 512);
        t = Tm(2009, 2, 5, 7, 3, 9);
        // One extreme field on an otherwise ordinary date makes sure the year alone is tried at
        // its limits, not masked by equally extreme neighbours. The same is done for the seconds
        // below, where INT_MAX moves the date by about 68 years.
        t.tm_year = v;
        ExpectWholeFromItsConversions(t, 512);
        t = Tm(2009, 2, 5, 7, 3, 9);
        t.tm_sec = v;
        ExpectWholeFromItsConversions(t, 512);
    }
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        struct tm t = {};
        int* fields[] = {&t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec, &t.tm_wday};
        // The generator yields 32 random bits, so the cast reaches the whole range of int,
        // negative values included.
        for (int* field : fields) *field = static_cast<int>(random());
        ExpectWholeFromItsConversions(t, 1 + random() % 200);
    }
}

TEST(Wcsftime, ConcurrentCallersGetTheSingleThreadedText) {
    const char16_t* const kFormats[] = {u"%Y-%m-%d %H:%M:%S", u"%c", u"%#c %z", u"%A %B %p %U"};
    std::vector<struct tm> times;
    // i runs to 63 and is also the minute, so the last four times roll over into the next hour.
    // The expected texts come from the same structures, so that doesn't disturb the comparison.
    for (int i = 0; i < 64; ++i) times.push_back(Tm(1990 + i, 1 + i % 12, 1 + i % 28, i % 24, i, i % 60));
    // Filled before any thread starts. Each time adds four entries, one per format, so the text
    // for time i and format f is at i * 4 + f.
    std::vector<u16> expected;
    for (const auto& t : times)
        for (const char16_t* f : kFormats) expected.push_back(Ftime(f, t));
    std::vector<std::thread> threads;
    // Each thread counts in an element of its own, so the counters need no lock; they are read
    // only after the joins.
    std::vector<int> mismatches(8, 0);
    // Adding k to the format index makes neighbouring threads begin with different formats, so
    // that different formatters are in use at the same time.
    for (int k = 0; k < 8; ++k)
        threads.emplace_back([&, k] {
            for (int round = 0; round < 20; ++round)
                for (size_t i = 0; i < times.size(); ++i)
                    for (size_t j = 0; j < 4; ++j)
                        if (Ftime(kFormats[(j + static_cast<size_t>(k)) % 4], times[i]) !=
                            expected[i * 4 + (j + static_cast<size_t>(k)) % 4])
                            ++mismatches[static_cast<size_t>(k)];
        });
    for (auto& thread : threads) thread.join();
    for (const int m : mismatches) EXPECT_EQ(m, 0);
}

// ---- The date services -----------------------------------------------------------

// A formatter's whole text, by its fields path or by ICU.
u16 Text(DateFormatter& formatter, DateFields& fields, bool icu = false) {
    // A full buffer can't be told from a text that was cut, so only position < capacity is
    // accepted. A text of exactly 64 units is therefore formatted again with 256.
    for (size_t capacity = 64;; capacity *= 4) {
        std::vector<char16> buffer(capacity);
        size_t position = 0;
        if (icu)
            formatter.FormatWithIcu(fields.instant(), buffer.data(), position, capacity);
        else
            formatter.Format(fields, buffer.data(), position, capacity);
        if (position < capacity)
            return u16(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(position));
    }
}

std::unique_ptr<TimeZone> Zone(const char* name) {
    std::unique_ptr<TimeZone> zone = TimeZone::CreateWithName(name);
    EXPECT_NE(zone, nullptr) << name;
    return zone;
}

// The narrowing casts keep 8 bits for all but the year and the seconds, so a minute of 139 is
// stored as -117. Tests that go beyond the range compare results computed from the same stored
// record.
GregorianDate Date(int64_t year, int month, int day, int hour, int minute, double second) {
    return {year,
            static_cast<int8_t>(month),
            static_cast<int8_t>(day),
            static_cast<int8_t>(hour),
            static_cast<int8_t>(minute),
            second};
}

TEST(DateService, WallTimesInGapsAndOverlaps) {
    const std::unique_ptr<TimeZone> zone = Zone("America/New_York");
    // New York is at UTC-5 before this transition, so 02:00 there is 07:00 UTC.
    const double spring = UtcMs(Tm(2009, 3, 8, 7, 0, 0)) / 1000;  // 02:00 EST becomes 03:00 EDT
    // It is at UTC-4 before this one, so 02:00 there is 06:00 UTC.
    const double fall = UtcMs(Tm(2009, 11, 1, 6, 0, 0)) / 1000;   // 02:00 EDT becomes 01:00 EST
    // In this order, so that a kept span is tried on times just past it.
    EXPECT_EQ(zone->GetAbsoluteTime(Date(2009, 3, 8, 1, 59, 59)), spring - 1);
    // A skipped time is read with the offset in force before the gap: 02:30 at UTC-5 is 07:30 UTC,
    // half an hour after the transition, when clocks show 03:30.
    EXPECT_EQ(zone->GetAbsoluteTime(Date(2009, 3, 8, 2, 30, 0)), spring + 1800);  // skipped: shown as 03:30
    // By the same rule the start of the gap and 03:00, its end, are one and the same instant.
    EXPECT_EQ(zone->GetAbsoluteTime(Date(2009, 3, 8, 2, 0, 0)), spring);
    EXPECT_EQ(zone->GetAbsoluteTime(Date(2009, 3, 8, 3, 0, 0)), spring);
    EXPECT_EQ(zone->GetAbsoluteTime(Date(2009, 3, 8, 3, 0, 1)), spring + 1);
    EXPECT_EQ(zone->GetAbsoluteTime(Date(2009, 11, 1, 0, 59, 59)), fall - 3601);
    EXPECT_EQ(zone->GetAbsoluteTime(Date(2009, 11, 1, 1, 30, 0)), fall - 1800);  // the first 01:30, EDT
    // 02:00 occurs once, at UTC-5, which is 07:00 UTC. The wall clock moves one second from
    // 01:59:59, but the instants checked here and below lie 3601 seconds apart, because 01:59:59
    // is taken at its first occurrence.
    EXPECT_EQ(zone->GetAbsoluteTime(Date(2009, 11, 1, 2, 0, 0)), fall + 3600);
    EXPECT_EQ(zone->GetAbsoluteTime(Date(2009, 11, 1, 1, 59, 59)), fall - 1);

    // The fields of a skipped wall time are those of its instant.
    const std::unique_ptr<Locale> locale = Locale::CreateWithId("en_US_POSIX");
    // Created with no style for date or time, because SetFormat supplies the pattern.
    std::unique_ptr<DateFormatter> formatter =
        DateFormatter::Create(*locale, char16_platform::kNoStyle, char16_platform::kNoStyle, *zone);
    formatter->SetFormat(Str16(u"yyyy-MM-dd HH:mm:ss zzzz"));
    DateFields gap(*zone, zone->GetAbsoluteTime(Date(2009, 3, 8, 2, 30, 0)));
    EXPECT_EQ(Text(*formatter, gap), u"2009-03-08 03:30:00 Eastern Daylight Time");
}

// glibc's mktime as the oracle, for wall times that occur exactly once.
TEST(DateService, AbsoluteTimeAgreesWithMktime) {
    // Lord Howe shifts by half an hour instead of a whole one, Kathmandu's offset isn't a whole
    // number of hours, and Sao Paulo had its daylight saving in the southern summer.
    const char* const kZones[] = {"America/New_York", "Europe/London", "Australia/Lord_Howe",
                                  "Asia/Kathmandu", "America/Sao_Paulo"};
    const char* saved = std::getenv("TZ");
    // The value is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    const std::string saved_tz = saved != nullptr ? saved : "";
    std::mt19937 random(3);
    for (const char* name : kZones) {
        const std::unique_ptr<TimeZone> zone = Zone(name);
        setenv("TZ", name, 1);
        // localtime_r isn't required to look at TZ again, so the new zone is loaded explicitly.
        tzset();
        int checked = 0;
        for (int i = 0; i < 3000; ++i) {
            const struct tm local =
                Tm(1971 + static_cast<int>(random() % 66), 1 + static_cast<int>(random() % 12),
                   1 + static_cast<int>(random() % 28), static_cast<int>(random() % 24),
                   static_cast<int>(random() % 60), static_cast<int>(random() % 60));
            // Only wall times that occur exactly once: mktime's instant
            // shows them again, and no instant a DST shift away does.
            const auto shows = [&local](time_t instant) {
                struct tm back;
                localtime_r(&instant, &back);
                return back.tm_year == local.tm_year && back.tm_mon == local.tm_mon &&
                       back.tm_mday == local.tm_mday && back.tm_hour == local.tm_hour &&
                       back.tm_min == local.tm_min && back.tm_sec == local.tm_sec;
            };
            struct tm any = local;
            // A negative tm_isdst leaves it to mktime to decide whether daylight saving applies.
            // The structure is a copy because mktime rewrites it, while local is still needed for
            // the comparisons.
            any.tm_isdst = -1;
            const time_t expected = mktime(&any);
            // A time in a gap fails the first test, since the instant mktime returns shows another
            // time. One in an overlap is shown again an hour away, or half an hour away in Lord
            // Howe: 01:30 in New York on November 1, 2009 is skipped because of its second
            // occurrence.
            if (!shows(expected) || shows(expected - 3600) || shows(expected + 3600) ||
                shows(expected - 1800) || shows(expected + 1800))
                continue;
            ++checked;
            EXPECT_EQ(zone->GetAbsoluteTime(Date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                 local.tm_hour, local.tm_min, local.tm_sec)),
                      static_cast<double>(expected))
                << name << " " << local.tm_year + 1900 << "-" << local.tm_mon + 1 << "-" << local.tm_mday
                << " " << local.tm_hour << ":" << local.tm_min;
        }
        // Keeps the filter above from emptying the test: more than 2900 of the 3000 random times
        // must have been compared.
        EXPECT_GT(checked, 2900) << name;
    }
    // The zone is put back and loaded again, so that later tests in this process don't run in the
    // last zone of the loop.
    setenv("TZ", saved_tz.c_str(), 1);
    tzset();
}

// Every pattern the conversions use, every style, and the other letters and
// widths the locales' styles hold.
const char16_t* const kServicePatterns[] = {u"EEE",
                                            u"EEEE",
                                            u"MMM",
                                            u"MMMM",
                                            u"dd",
                                            u"d",
                                            u"HH",
                                            u"H",
                                            u"hh",
                                            u"h",
                                            u"DDD",
                                            u"D",
                                            u"MM",
                                            u"M",
                                            u"mm",
                                            u"m",
                                            u"a",
                                            u"ss",
                                            u"s",
                                            u"ww",
                                            u"w",
                                            u"yy",
                                            u"yyyy",
                                            u"Z",
                                            u"ZZZZ",
                                            u"G GGGG GGGGG y yyy yyyyy",
                                            u"MMMMM L LL LLL LLLL LLLLL",
                                            u"E EEEEE EEEEEE eee eeee ccc cccc ccccc cccccc",
                                            u"K KK k kk aaa",
                                            u"ZZ ZZZ ZZZZZ O OOOO X XXX XXXXX x xxx",
                                            u"z zzzz v vvvv V VVVV",
                                            u"'o''clock' '' h 'h'",
                                            u"d MMMM y G, EEEE"};

// The flags say what WritesFields must answer. A false doesn't excuse the locale from anything
// else: its text is still compared with ICU's for each pattern and style.
struct ServiceCase {
    const char* locale;
    bool names;   // the name patterns are written by the fields path (a calendar it knows)
    bool digits;  // and the numeric ones (plain decimal digits too)
};

// A keyword after @ replaces the calendar or the digits the locale would use by itself, so zh_TW
// and ar_EG each appear once with their defaults and once with an override.
const ServiceCase kLocales[] = {
    {"en_US_POSIX", true, true},
    {"en_US", true, true},
    {"de_DE", true, true},
    {"fr_FR", true, true},
    {"ru_RU", true, true},
    {"pl_PL", true, true},
    {"cs_CZ", true, true},
    {"es_ES", true, true},
    {"th_TH", true, true},  // Buddhist calendar
    {"ja_JP", true, true},
    {"zh_TW", true, true},
    {"ko_KR", true, true},
    {"he_IL", true, true},
    {"hi_IN", true, true},
    {"sr_Latn_RS", true, true},
    {"pt_PT", true, true},
    {"en_GB", true, true},
    {"en_MV", true, true},
    {"ar_EG", true, true},                   // Arabic-Indic digits
    {"bn_BD", true, true},                   // Bengali digits
    {"ar_EG@numbers=hanidec", true, false},  // Chinese numerals: no block of ten
    {"fa_IR", false, false},                 // Persian calendar
    {"zh_TW@calendar=roc", true, true},
    {"de_DE@calendar=buddhist", true, true},
    {"en_US@calendar=iso8601", true, true},
    {"ja_JP@calendar=japanese", false, false},
    {"he_IL@calendar=hebrew", false, false},
};

// Instants: a spread over four centuries, days around year ends (weeks of
// the year), both sides of daylight-saving transitions, and years far out.
std::vector<double> ServiceInstants() {
    std::vector<double> seconds;
    // The 64-bit generator is needed because the range of 25000000000 doesn't fit in 32 bits. Its
    // result is unsigned, so it is cast before the subtraction, which would otherwise wrap around.
    // The instants fall between about 1621 and 2413.
    std::mt19937_64 random(5);
    for (int i = 0; i < 24; ++i)
        seconds.push_back(static_cast<double>(static_cast<int64_t>(random() % 25000000000) - 11000000000));
    // Near the new year, the week a day belongs to depends on the locale's rule. January 1, 2011
    // is a Saturday: week 1 where the week holding January 1 counts, but still week 52 under the
    // German rule, which asks for four days.
    for (const int year : {1999, 2004, 2010, 2021}) {
        seconds.push_back(UtcMs(Tm(year, 12, 27, 12, 0, 0)) / 1000);
        seconds.push_back(UtcMs(Tm(year + 1, 1, 1, 12, 0, 0)) / 1000);
        seconds.push_back(UtcMs(Tm(year + 1, 1, 4, 12, 0, 0)) / 1000);
    }
    // Each transition gives the last second before it, the transition itself and the first second
    // after it. The first two are New York's; the fourth ends daylight saving in Lord Howe, 02:00
    // at UTC+11.
    for (const double transition : {UtcMs(Tm(2009, 3, 8, 7, 0, 0)), UtcMs(Tm(2009, 11, 1, 6, 0, 0)),
                                    UtcMs(Tm(2009, 3, 29, 1, 0, 0)), UtcMs(Tm(2009, 4, 4, 15, 0, 0))})
        for (const double delta : {-1.0, 0.0, 1.0}) seconds.push_back(transition / 1000 + delta);
    // Counting 365 days to a year ignores leap days, so the dates drift: the entry for 1000 falls
    // in August of that year. Only the distance matters here. The 64-bit factor is needed because
    // the product for the far years exceeds an int.
    for (const int year : {1000, 1, 0, -500, -1000, 9999, 12345, 250000, 300000, -300000})
        seconds.push_back(static_cast<double>(int64_t{86400} * 365 * (year - 1970)));
    return seconds;
}

TEST(DateService, FieldsPathEqualsIcuAcrossLocalesZonesAndCalendars) {
    const char* const kZones[] = {"UTC", "America/New_York", "Australia/Lord_Howe", "Pacific/Chatham"};
    const std::vector<double> instants = ServiceInstants();
    for (const ServiceCase& c : kLocales) {
        const std::unique_ptr<Locale> locale = Locale::CreateWithId(c.locale);
        for (const char* zone_name : kZones) {
            const std::unique_ptr<TimeZone> zone = Zone(zone_name);
            std::vector<std::unique_ptr<DateFormatter>> formatters;
            const std::unique_ptr<DateFormatter> base =
                DateFormatter::Create(*locale, char16_platform::kNoStyle, char16_platform::kNoStyle, *zone);
            // The patterns go in first and in the order of their table, which the checks of
            // formatters[3] and formatters[4] rely on. In a failure message, 0 to 32 is a pattern
            // and 33 to 40 a pair of styles.
            for (const char16_t* pattern : kServicePatterns)
                formatters.push_back(base->CopyWithFormat(Str16(pattern)));
            for (const int date_style : {0, 2, 4})
                for (const int time_style : {0, 2, 4})
                    if (date_style != 0 || time_style != 0)
                        formatters.push_back(
                            DateFormatter::Create(*locale, static_cast<DateStyle>(date_style),
                                                  static_cast<DateStyle>(time_style), *zone));
            // The numeric patterns take the fields path wherever the digits are plain.
            EXPECT_EQ(formatters[3]->WritesFields(), c.names) << c.locale;   // MMMM
            EXPECT_EQ(formatters[4]->WritesFields(), c.digits) << c.locale;  // dd
            // One DateFields serves all formatters for an instant, so a formatter that left it in
            // a wrong state would spoil the text of those after it.
            for (const double instant : instants) {
                DateFields fields(*zone, instant);
                for (size_t i = 0; i < formatters.size(); ++i)
                    EXPECT_EQ(Text(*formatters[i], fields), Text(*formatters[i], fields, true))
                        << c.locale << " " << zone_name << " formatter " << i << " at " << instant;
            }
        }
    }
}

// A date record's fields straight from the record where they are the
// instant's, and from the instant otherwise: both as ICU shows the instant.
TEST(DateService, FieldsOfADateRecordAreThoseOfItsInstant) {
    const std::unique_ptr<Locale> locale = Locale::CreateWithId("en_US_POSIX");
    std::mt19937 random(9);
    for (const char* name : {"UTC", "America/New_York", "Australia/Lord_Howe"}) {
        const std::unique_ptr<TimeZone> zone = Zone(name);
        std::unique_ptr<DateFormatter> formatter =
            DateFormatter::Create(*locale, char16_platform::kNoStyle, char16_platform::kNoStyle, *zone);
        // Prints the era, each field down to the second, the day and week of the year and the
        // weekday, so that a wrong value in any of them changes the text.
        formatter->SetFormat(Str16(u"G yyyy-MM-dd HH:mm:ss D w EEE"));
        // February 29 exists in 2012 and 2000 but not in 2011 or 1900, where it becomes March 1.
        // The other entries cover second 60, a fraction of a second, the years 1 and 0, and wall
        // times in the gap and overlap of New York and of Lord Howe, whose gap is only 02:00 to
        // 02:30.
        std::vector<GregorianDate> dates = {
            Date(2012, 2, 29, 12, 0, 0), Date(2011, 2, 29, 12, 0, 0),    Date(2000, 2, 29, 0, 0, 0),
            Date(1900, 2, 29, 0, 0, 0),  Date(2009, 12, 31, 23, 59, 60), Date(2009, 3, 8, 2, 30, 0),
            Date(2009, 11, 1, 1, 30, 0), Date(2009, 10, 4, 2, 15, 0),    Date(2009, 4, 5, 1, 45, 0),
            Date(1, 1, 1, 0, 0, 0),      Date(0, 12, 31, 0, 0, 0),       Date(2009, 1, 1, 0, 0, 59.5),
        };
        // Days go up to 31 in each month and seconds up to 60, so some records name no real date
        // or time: April 31 must come out as May 1.
        for (int i = 0; i < 500; ++i)
            dates.push_back(Date(1800 + static_cast<int>(random() % 400), 1 + static_cast<int>(random() % 12),
                                 1 + static_cast<int>(random() % 31), static_cast<int>(random() % 24),
                                 static_cast<int>(random() % 60), static_cast<int>(random() % 61)));
        for (int i = 0; i < 100; ++i)  // out of range: rolled over
            dates.push_back(Date(1990 + static_cast<int>(random() % 40), static_cast<int>(random() % 40) - 12,
                                 static_cast<int>(random() % 80) - 20, static_cast<int>(random() % 60) - 10,
                                 static_cast<int>(random() % 200) - 60,
                                 static_cast<int>(random() % 4000) - 200));
        for (const GregorianDate& date : dates) {
            // The same moment is reached in two ways, from the record and from the instant
            // computed for it. ICU's text, checked last, keeps the two from agreeing on a wrong
            // answer.
            DateFields from_record(*zone, date);
            DateFields from_instant(*zone, zone->GetAbsoluteTime(date));
            EXPECT_EQ(from_record.instant(), from_instant.instant());
            const u16 text = Text(*formatter, from_record);
            EXPECT_EQ(text, Text(*formatter, from_instant));
            EXPECT_EQ(text, Text(*formatter, from_record, true))
                << name << " " << date.year << "-" << int{date.month} << "-" << int{date.day} << " "
                << int{date.hour} << ":" << int{date.minute} << ":" << date.second;
        }
    }
}

// Comparing texts can't show which path wrote them, since ICU's own output would match as well.
// WritesFields is asked directly so that a style falling back to ICU is noticed.
TEST(DateService, StylePatternsTakeTheFieldsPath) {
    const std::unique_ptr<TimeZone> zone = Zone("UTC");
    for (const char* id : {"en_US_POSIX", "de_DE", "fr_FR", "ja_JP", "th_TH", "ru_RU"}) {
        const std::unique_ptr<Locale> locale = Locale::CreateWithId(id);
        for (const DateStyle style : {char16_platform::kMediumStyle, char16_platform::kFullStyle})
            EXPECT_TRUE(DateFormatter::Create(*locale, style, style, *zone)->WritesFields()) << id << style;
    }
}

TEST(DateService, WeekOfYearMatchesIcuForEveryDay) {
    // Week rules (first day, minimal days): en_US 1/1, de_DE 2/4, ar_EG@numbers=latn
    // 7/1, sr_Latn_RS 2/1, pt_PT 1/4, en_MV 6/1.
    const std::unique_ptr<TimeZone> zone = Zone("UTC");
    for (const char* id : {"en_US", "de_DE", "ar_EG@numbers=latn", "sr_Latn_RS", "pt_PT", "en_MV"}) {
        const std::unique_ptr<Locale> locale = Locale::CreateWithId(id);
        std::unique_ptr<DateFormatter> formatter =
            DateFormatter::Create(*locale, char16_platform::kNoStyle, char16_platform::kNoStyle, *zone);
        formatter->SetFormat(Str16(u"w D"));
        // If this pattern were left to ICU, the loop below would compare ICU with itself, so the
        // test stops here.
        ASSERT_TRUE(formatter->WritesFields()) << id;
        // Noon keeps each instant well inside its day.
        const double start = UtcMs(Tm(1995, 1, 1, 12, 0, 0)) / 1000;
        // 13176 days reach from 1995 into January 2031. That is more than the 28 years after which
        // the calendar repeats in this period, so leap and common years starting on each weekday
        // occur.
        for (int day = 0; day < 366 * 36; ++day) {
            DateFields fields(*zone, start + 86400.0 * day);
            // Stops at the first difference, because a wrong week rule would otherwise report
            // thousands of days.
            ASSERT_EQ(Text(*formatter, fields), Text(*formatter, fields, true)) << id << " day " << day;
        }
    }
}

TEST(DateService, LocaleNamesMapToIcuIds) {
    // The encoding after the dot is dropped. Of the modifiers, @euro leaves no trace, but @latin
    // selects a script and must survive as Latn. The old language code iw comes out as he.
    const struct {
        const char* name;
        const char* id;
    } kCases[] = {{"C", "en_US_POSIX"},
                  {"POSIX", "en_US_POSIX"},
                  {"C.UTF-8", "en_US_POSIX"},
                  {"de_DE.UTF-8", "de_DE"},
                  {"fr_FR.ISO-8859-15@euro", "fr_FR"},
                  {"sr_RS@latin", "sr_Latn_RS"},
                  {"th_TH", "th_TH"},
                  {"iw_IL.UTF-8", "he_IL"}};
    // Compares the characters, not the pointers. The temporary locale lives until the comparison
    // is done, so the text from Id() is still there when it is read.
    for (const auto& c : kCases) EXPECT_STREQ(Locale::CreateWithPosixName(c.name)->Id(), c.id) << c.name;
}

}  // namespace
