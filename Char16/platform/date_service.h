// The date services: the default time zone, the current locale, date
// formatters with Unicode TR35 patterns or the locale's styles, and the
// instant of a Gregorian date in a zone. Built on ICU, which stays inside the
// service's source.
//
// A formatter gives ICU's own text for its pattern, locale and zone, but most
// conversions do not reach ICU: the pattern is split once into literal text
// and fields, and each field is written from the instant's calendar fields
// (computed once per instant and shared by every formatter that formats it)
// and from the locale's name tables, read once. A pattern with a field the
// service does not write itself, a locale whose numbers are not plain
// decimal digits or whose calendar is not Gregorian in its years, and an
// instant outside the range the fields are computed for, are formatted by ICU.
//
// Calendars are proleptic Gregorian: a date before 1582 is the Gregorian date
// of the C library's broken-down time, never a Julian one.
#ifndef CHAR16_PLATFORM_DATE_SERVICE_H
#define CHAR16_PLATFORM_DATE_SERVICE_H

#include <Char16/char16.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace char16_platform {

// Seconds since 1970-01-01 00:00:00 UTC.
using AbsoluteTime = double;

// A date and time of the proleptic Gregorian calendar as the broken-down time
// gives it. Values out of their range roll over into the next larger field
// (month 13 is January of the next year, day 0 the last day of the month
// before).
struct GregorianDate {
    int64_t year;  // wide enough for any tm_year + 1900
    int8_t month;  // 1 = January
    int8_t day;
    int8_t hour;
    int8_t minute;
    double second;
};

// Styles as the date services number them.
enum DateStyle : int { kNoStyle = 0, kMediumStyle = 2, kFullStyle = 4 };

class TimeZone {
public:
    // The process's TZ (an Olson name, with or without a leading ':'; empty
    // means UTC), else the system's zone. Never null: a zone that cannot be
    // found is UTC.
    static std::unique_ptr<TimeZone> CopyDefault();
    // An Olson zone by name; null when the name is unknown.
    static std::unique_ptr<TimeZone> CreateWithName(const char* name);
    ~TimeZone();

    // The instant of `date` read as wall time in this zone. A wall time that
    // the zone skips (a daylight-saving gap) is read with the offset in force
    // before the gap, so it lands as far past the gap's end as it lay past its
    // start; a wall time that occurs twice is its first occurrence.
    AbsoluteTime GetAbsoluteTime(const GregorianDate& date) const;

    struct Impl;

private:
    explicit TimeZone(Impl* impl);
    std::unique_ptr<Impl> impl_;
    friend class DateFields;
    friend class DateFormatter;
};

class Locale {
public:
    // The locale of the process's LC_TIME: the calling thread's LC_TIME
    // locale when the application has set one, else the first of the
    // environment's LC_ALL, LC_TIME and LANG; "C" and "POSIX" are
    // en_US_POSIX.
    static std::unique_ptr<Locale> CopyCurrent();
    // The locale a POSIX locale name (as CurrentName gives it) maps to.
    static std::unique_ptr<Locale> CreateWithPosixName(const char* name);
    // A locale by its ICU id ("de_DE", "th_TH", "ar_EG@numbers=latn").
    static std::unique_ptr<Locale> CreateWithId(const char* id);
    // The POSIX name CopyCurrent would map now, NUL-terminated in `name`
    // (cut to kNameSize - 1 bytes): cheap, for telling whether the current
    // locale changed.
    static constexpr size_t kNameSize = 256;
    static void CurrentName(char (&name)[kNameSize]);
    ~Locale();

    const char* Id() const;

    struct Impl;

private:
    explicit Locale(Impl* impl);
    std::unique_ptr<Impl> impl_;
    friend class DateFormatter;
};

// One instant in one zone, and its calendar fields, computed on first use.
// Not for use from two threads at once.
class DateFields {
public:
    DateFields(const TimeZone& zone, AbsoluteTime instant) : zone_(&zone), instant_(instant) {}
    // The instant of `date` in `zone`, as zone.GetAbsoluteTime(date) gives it.
    DateFields(const TimeZone& zone, const GregorianDate& date);

    AbsoluteTime instant() const { return instant_; }

private:
    friend class DateFormatter;
    void Compute();
    void ComputeLocal(double utc_ms);  // from the instant's milliseconds and offset_ms_

    const TimeZone* zone_;
    AbsoluteTime instant_ = 0;
    bool computed_ = false;
    bool in_range_ = false;  // the fields below are set
    int32_t offset_ms_ = 0;  // of the zone at the instant
    int64_t year_ = 0;       // proleptic Gregorian, 0 = 1 BC
    int32_t month_ = 0;      // 0 = January
    int32_t day_ = 0;        // of the month, from 1
    int32_t day_of_year_ = 0;
    int32_t day_of_week_ = 0;  // 1 = Sunday
    int32_t hour_ = 0;
    int32_t minute_ = 0;
    int32_t second_ = 0;
};

// A date formatter for one locale and zone. Formatting may run on any number
// of threads at once; SetFormat may not run beside anything else.
class DateFormatter {
public:
    // The locale's styles (kNoStyle for both: an empty pattern, for
    // SetFormat). Never null; a formatter ICU cannot make writes nothing.
    static std::unique_ptr<DateFormatter> Create(const Locale& locale, DateStyle date_style,
                                                 DateStyle time_style, const TimeZone& zone);
    // A copy of this formatter with `pattern` (NUL-terminated) set: the same
    // formatter as setting the pattern on this one, kept beside it.
    std::unique_ptr<DateFormatter> CopyWithFormat(const char16* pattern) const;
    ~DateFormatter();

    // Formatting uses `pattern` (NUL-terminated) from now on.
    void SetFormat(const char16* pattern);

    // Appends the text of `date`'s instant at buffer[position] as far as it
    // fits below `capacity`, and advances `position` by what it stored.
    void Format(DateFields& date, char16* buffer, size_t& position, size_t capacity);
    // The same with the text ICU itself gives for the instant (what Format
    // must agree with).
    void FormatWithIcu(AbsoluteTime instant, char16* buffer, size_t& position, size_t capacity);
    // Whether Format writes this pattern's text itself for a date in range
    // (false: every instant goes to ICU).
    bool WritesFields() const;

    struct Impl;

private:
    explicit DateFormatter(Impl* impl);
    void FormatSlowly(DateFields& date, char16* buffer, size_t& position, size_t capacity);
    std::unique_ptr<Impl> impl_;
};

}  // namespace char16_platform

#endif  // CHAR16_PLATFORM_DATE_SERVICE_H
