// The date services on ICU. ICU formats, and supplies the zone rules, the
// locale's patterns, name tables and week rules; the calendar fields of an
// instant are computed here, and a pattern's fields are written from them
// wherever ICU's own output is known to be those fields in the locale's
// decimal digits or a name from the locale's tables. One ICU format call
// costs microseconds; computing and writing the fields costs tens of
// nanoseconds.
#include "platform/date_service.h"

#include <langinfo.h>
#include <locale.h>
#include <unicode/basictz.h>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/tzrule.h>
#include <unicode/tztrans.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

extern char** environ;

namespace char16_platform {
namespace {

constexpr int64_t kMsPerDay = 86400000;
// ICU's calendars cover about +-1.84e17 ms (5.8 million years); every date
// handed to ICU is kept inside.
constexpr double kIcuLimitMs = 1.8e17;
// The fields are computed here within +-10^8 days of 1970, where every
// millisecond count is exact in a double and the days fit in 32 bits.
constexpr double kFieldsLimitMs = 8.64e15;

double ToIcuDate(double ms) {
    if (std::isnan(ms)) return 0;
    return std::min(std::max(ms, -kIcuLimitMs), kIcuLimitMs);
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b < 0); }

// Days from 1970-01-01 to the first of `month` (1..12) of `year`, proleptic
// Gregorian: the year is counted from March, so the leap day ends it, in
// 400-year eras of 146097 days.
int64_t DaysFromCivil(int64_t year, int month, int day) {
    const int64_t y = year - (month <= 2);
    const int64_t era = FloorDiv(y, 400);
    const int64_t year_of_era = y - era * 400;                               // 0..399
    const int64_t month_from_march = (month + 9) % 12;                       // March = 0
    const int64_t day_of_year = (153 * month_from_march + 2) / 5 + day - 1;  // 0..365
    const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;  // 719468: 0000-03-01 to 1970-01-01
}

bool IsLeapYear(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }
int DaysInYear(int64_t year) { return IsLeapYear(year) ? 366 : 365; }
// 1 (Sunday) to 7 of a day counted from 1970-01-01, a Thursday.
int32_t DayOfWeek(int32_t days) { return (days % 7 + 11) % 7 + 1; }

// The week of the year of a day, by the locale's rules: weeks start on
// `first_day` (1 = Sunday) and week 1 is the first that holds at least
// `min_days` days of the year. Days before it belong to the last week of the
// year before; days of the year's last week that holds fewer than `min_days`
// of its days belong to week 1 of the next.
int WeekOfYear(int64_t year, int day_of_year, int day_of_week, int first_day, int min_days) {
    // Position of a day within its week, 0 for the week's first day.
    const auto position = [first_day](int64_t weekday) {
        return static_cast<int>(((weekday - first_day) % 7 + 7) % 7);
    };
    // Day of the year (may be below 1) on which week 1 of a year starts,
    // given the position of that year's January 1.
    const auto week_one_start = [min_days](int jan1_position) {
        const int start = 1 - jan1_position;
        return 7 - jan1_position >= min_days ? start : start + 7;
    };
    const int jan1 = position(day_of_week - (day_of_year - 1));
    const int start = week_one_start(jan1);
    if (day_of_year < start) {
        const int length = DaysInYear(year - 1);
        const int previous_jan1 = position(day_of_week - (day_of_year - 1) - length);
        return (day_of_year + length - week_one_start(previous_jan1)) / 7 + 1;
    }
    const int length = DaysInYear(year);
    const int next_start = length + week_one_start(position(day_of_week + (length - day_of_year) + 1));
    if (day_of_year >= next_start) return 1;
    return (day_of_year - start) / 7 + 1;
}

// The transitions a zone's table holds: 1800 to 2200, UTC.
constexpr double kTableBeginMs = -5364662400000.0;
constexpr double kTableEndMs = 7258118400000.0;

// A change of a zone's offset, and the wall times it skips or repeats:
// [local_begin, local_end) on the clock before it, after it or both.
struct Transition {
    double local_end;
    int32_t before, after;  // offsets in milliseconds
};

// Ascending values (the instants of a zone's transitions) with an index by
// 2^32 ms (about 50 days): a lookup starts at the bucket of its value and
// steps over the one or two values in it.
class SortedTimes {
public:
    void Add(double value) { values_.push_back({value}); }
    void BuildIndex(double begin, double end) {
        begin_ = begin;
        const size_t buckets = static_cast<size_t>((end - begin) / kBucketMs) + 1;
        index_.resize(buckets);
        size_t k = 0;
        for (size_t b = 0; b < buckets; ++b) {
            const double start = begin + static_cast<double>(b) * kBucketMs;
            while (k < values_.size() && values_[k].ms < start) ++k;
            index_[b].first = static_cast<uint32_t>(k);
        }
    }
    // How many values are at most `x`, for begin <= x < end.
    size_t CountNotAbove(double x) const {
        size_t k = index_[static_cast<size_t>((x - begin_) / kBucketMs)].first;
        while (k < values_.size() && values_[k].ms <= x) ++k;
        return k;
    }
    double operator[](size_t k) const { return values_[k].ms; }

private:
    static constexpr double kBucketMs = 4294967296.0;
    // Types of this file's own, so that no std::vector instantiation over
    // plain types leaves the library.
    struct Time {
        double ms;
    };
    struct Bucket {
        uint32_t first;  // the first value at or past the bucket's start
    };
    double begin_ = 0;
    std::vector<Time> values_;
    std::vector<Bucket> index_;
};

int32_t TotalOffset(const icu::TimeZoneRule* rule) { return rule->getRawOffset() + rule->getDSTSavings(); }

// ---- Environment and locale names ----------------------------------------------

bool IsCName(const char* name) {
    return name == nullptr || name[0] == 0 || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

// The value of the first of LC_ALL, LC_TIME and LANG that is set and not
// empty, in one pass over the environment; null when there is none.
const char* LocaleFromEnvironment() {
    // Every style conversion asks, so the pass looks at one byte of most
    // entries.
    static const char* const kNames[] = {"LC_ALL=", "LC_TIME=", "LANG="};
    const char* found[3] = {};
    if (environ != nullptr)
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const char* e = *entry;
            if (e[0] != 'L') continue;
            for (int i = 0; i < 3; ++i) {
                const char* name = kNames[i] + 1;
                const char* v = e + 1;
                while (*name != 0 && *v == *name) ++v, ++name;
                if (*name == 0 && *v != 0 && found[i] == nullptr) found[i] = v;
            }
        }
    for (const char* value : found)
        if (value != nullptr) return value;
    return nullptr;
}

// Writes the ICU locale id for a POSIX locale name, language[_territory]
// [.codeset][@modifier], into `id`: the codeset is dropped and a script
// modifier becomes the script.
void IcuIdForPosixName(const char* name, char (&id)[Locale::kNameSize + 16]) {
    const size_t base = std::min(std::strcspn(name, ".@"), Locale::kNameSize - 1);
    std::memcpy(id, name, base);
    id[base] = 0;
    if (IsCName(id)) {
        std::strcpy(id, "en_US_POSIX");
        return;
    }
    const char* at = std::strchr(name, '@');
    if (at == nullptr) return;
    static const char* const kScripts[][2] = {
        {"latin", "_Latn"}, {"cyrillic", "_Cyrl"}, {"devanagari", "_Deva"}};
    const size_t modifier = std::strcspn(at + 1, ".");
    for (const auto& script : kScripts)
        if (std::strlen(script[0]) == modifier && std::strncmp(at + 1, script[0], modifier) == 0) {
            // After the language, before the territory.
            const size_t language = std::strcspn(id, "_");
            std::memmove(id + language + 5, id + language, base - language + 1);
            std::memcpy(id + language, script[1], 5);
        }
}

// ---- Formatter pieces -------------------------------------------------------------

enum class CalendarKind { kGregorian, kBuddhist, kRoc, kOther };

// Name tables, as the pattern letters and counts select them.
enum Table : uint16_t {
    kEras,
    kEraNames,
    kNarrowEras,
    kShortMonths,
    kMonths,
    kNarrowMonths,
    kStandaloneShortMonths,
    kStandaloneMonths,
    kStandaloneNarrowMonths,
    kShortWeekdays,
    kWeekdays,
    kNarrowWeekdays,
    kShorterWeekdays,
    kStandaloneShortWeekdays,
    kStandaloneWeekdays,
    kStandaloneNarrowWeekdays,
    kStandaloneShorterWeekdays,
    kAmPms,
    kTableCount
};

enum NumberField : uint8_t {
    kYearOfEra,
    kYearTwoDigits,
    kMonthNumber,
    kDayOfMonth,
    kDayOfYear,
    kWeekOfYearNumber,
    kHourOfDay,  // H: 0..23
    kHourOf12,   // h: 1..12
    kHourFrom0,  // K: 0..11
    kHourOf24,   // k: 1..24
    kMinute,
    kSecond,
};

enum NameField : uint8_t { kEraName, kMonthName, kWeekdayName, kAmPmName };

struct Item {
    enum Kind : uint8_t { kText, kNumber, kName, kOffsetZone, kZone } kind;
    uint8_t field;   // NumberField or NameField
    uint8_t digits;  // kNumber: at least this many, padded with zeros
    uint16_t index;  // kName: the Table; kNumber: the locale's zero digit; the zone kinds: the zone formatter
    uint32_t begin;  // kText: its units in the pattern's text
    uint32_t length;
};

// A zone field formatted by a formatter of its own. Fields whose text
// depends on the offset alone (Z, O, X, x) keep the text of the last offset.
struct ZoneField {
    std::unique_ptr<icu::SimpleDateFormat> format;
    bool known = false;
    int32_t offset = 0;
    icu::UnicodeString text;
};

void MakeProleptic(icu::DateFormat& format) {
    std::unique_ptr<icu::Calendar> calendar(format.getCalendar()->clone());
    auto* gregorian = dynamic_cast<icu::GregorianCalendar*>(calendar.get());
    if (gregorian == nullptr) return;
    UErrorCode status = U_ZERO_ERROR;
    gregorian->setGregorianChange(-kIcuLimitMs * 2, status);
    if (U_SUCCESS(status)) format.adoptCalendar(calendar.release());
}

// Whether a field's number format writes plain decimal digits, no grouping
// and no affixes, from a block of ten that starts at its zero (ASCII,
// Arabic-Indic, Bengali, ...): all ten are tried. Stores the zero.
bool WritesDecimalDigits(const icu::NumberFormat* format, char16& zero) {
    if (format == nullptr) return false;
    icu::UnicodeString text;
    format->format(static_cast<int32_t>(1234567890), text);
    if (text.length() != 10) return false;
    zero = text[9];
    if (zero > 0xFFFF - 9 || (zero >= 0xD800 && zero <= 0xDFFF)) return false;
    for (int32_t i = 0; i < 10; ++i)
        if (text[i] != zero + (i + 1) % 10) return false;
    return true;
}

}  // namespace

// ---- TimeZone -------------------------------------------------------------------------

struct TimeZone::Impl {
    std::unique_ptr<icu::TimeZone> zone;
    const icu::BasicTimeZone* basic = nullptr;  // null: transitions unknown, nothing in the table
    // The zone's transitions within the table's years, so that lookups there
    // are a binary search instead of ICU's rule walk (a few microseconds).
    double table_begin = kTableBeginMs, table_end = kTableBeginMs;
    bool local_table = false;             // wall times may be looked up in the table too
    int32_t first_offset = 0;             // before the first transition
    SortedTimes utc_times, local_begins;  // of the transitions
    std::vector<Transition> transitions;

    explicit Impl(icu::TimeZone* z) : zone(z), basic(dynamic_cast<const icu::BasicTimeZone*>(z)) {
        BuildTable();
    }

    void BuildTable() {
        UErrorCode status = U_ZERO_ERROR;
        int32_t raw = 0, dst = 0;
        zone->getOffset(kTableBeginMs, false, raw, dst, status);
        if (U_FAILURE(status) || basic == nullptr) return;
        first_offset = raw + dst;
        int32_t current = first_offset;
        icu::TimeZoneTransition transition;
        for (double t = kTableBeginMs; basic->getNextTransition(t, false, transition);) {
            t = transition.getTime();
            if (t >= kTableEndMs) break;
            const int32_t after = TotalOffset(transition.getTo());
            if (after == current) continue;  // a change of names or of the standard/daylight split
            utc_times.Add(t);
            local_begins.Add(t + std::min(current, after));
            transitions.push_back({t + std::max(current, after), current, after});
            current = after;
        }
        table_end = kTableEndMs;
        utc_times.BuildIndex(table_begin, table_end);
        local_begins.BuildIndex(table_begin, table_end);
        // Wall times can be looked up by the windows only if the windows come
        // in order, each past the one before.
        local_table = true;
        for (size_t k = 1; k < transitions.size(); ++k)
            if (local_begins[k] < transitions[k - 1].local_end) local_table = false;
    }

    int32_t OffsetAt(double utc) const {
        if (utc >= table_begin && utc < table_end) {
            const size_t k = utc_times.CountNotAbove(utc);
            return k == 0 ? first_offset : transitions[k - 1].after;
        }
        UErrorCode status = U_ZERO_ERROR;
        int32_t raw = 0, dst = 0;
        zone->getOffset(ToIcuDate(utc), false, raw, dst, status);
        return U_FAILURE(status) ? 0 : raw + dst;
    }

    // A wall time in a window is read on the clock before the transition: a
    // skipped one lands past the transition, a repeated one is the first.
    // Stores the offset in force at the instant when the table knows it
    // (else leaves `offset` alone and returns with `known` false).
    double LocalToUtc(double local, int32_t& offset, bool& known) const {
        // A day's margin keeps every offset's reading inside the table.
        if (local_table && local >= table_begin + kMsPerDay && local < table_end - kMsPerDay) {
            known = true;
            const size_t k = local_begins.CountNotAbove(local);
            if (k == 0) {
                offset = first_offset;
                return local - first_offset;
            }
            const Transition& t = transitions[k - 1];
            if (local >= t.local_end) {
                offset = t.after;
                return local - t.after;
            }
            // Skipped (the clock moved forward): the instant lies past the
            // transition. Repeated: before it.
            offset = t.after > t.before ? t.after : t.before;
            return local - t.before;
        }
        known = false;
        if (!std::isfinite(local)) return local;
        int32_t raw = 0, dst = 0;
        UErrorCode status = U_ZERO_ERROR;
        if (basic != nullptr)
            basic->getOffsetFromLocal(ToIcuDate(local), UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_FORMER, raw, dst,
                                      status);
        else
            zone->getOffset(ToIcuDate(local), true, raw, dst, status);
        if (U_FAILURE(status)) raw = dst = 0;
        return local - (raw + dst);
    }
};

TimeZone::TimeZone(Impl* impl) : impl_(impl) {}
TimeZone::~TimeZone() = default;

std::unique_ptr<TimeZone> TimeZone::CreateWithName(const char* name) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name)));
    if (zone == nullptr || *zone == icu::TimeZone::getUnknown()) return nullptr;
    return std::unique_ptr<TimeZone>(new TimeZone(new Impl(zone.release())));
}

std::unique_ptr<TimeZone> TimeZone::CopyDefault() {
    const char* tz = std::getenv("TZ");
    if (tz != nullptr) {
        if (*tz == ':') ++tz;
        // An empty TZ is UTC, as the C library takes it.
        if (*tz == 0) tz = "UTC";
        static const char kZoneDirectory[] = "/usr/share/zoneinfo/";
        if (std::strncmp(tz, kZoneDirectory, sizeof kZoneDirectory - 1) == 0) tz += sizeof kZoneDirectory - 1;
        if (std::unique_ptr<TimeZone> zone = CreateWithName(tz)) return zone;
    }
    // No TZ, or one that names no zone (a POSIX rule string): ICU's reading
    // of the system's zone, which also maps such rules where it can.
    icu::TimeZone* zone = icu::TimeZone::detectHostTimeZone();
    if (zone == nullptr) zone = icu::TimeZone::getGMT()->clone();
    return std::unique_ptr<TimeZone>(new TimeZone(new Impl(zone)));
}

namespace {

struct WallTime {
    double ms;     // milliseconds from 1970 on the wall clock
    int64_t days;  // the day's number from 1970
    bool normal;   // every field of the record was in its range: they are the wall time's fields
};

// The wall time of a date record, in 64 bits throughout: a year of +-10^11
// keeps the seconds below 2^62.
WallTime LocalMs(const GregorianDate& date) {
    static const int8_t kMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int64_t year = std::min<int64_t>(std::max<int64_t>(date.year, -100000000000), 100000000000);
    const int month0 = date.month - 1;
    const int carry = (month0 >= 0 ? month0 : month0 - 11) / 12;
    const int64_t days = DaysFromCivil(year + carry, month0 - carry * 12 + 1, 1) + (date.day - 1);
    const int64_t seconds = days * 86400 + date.hour * 3600 + date.minute * 60;
    const bool normal = carry == 0 && date.day >= 1 && date.day <= kMonthDays[month0] &&
                        (date.day <= 28 || month0 != 1 || IsLeapYear(year)) && date.hour >= 0 &&
                        date.hour < 24 && date.minute >= 0 && date.minute < 60 && date.second >= 0 &&
                        date.second < 60 && date.second == static_cast<int>(date.second) && year > -200000 &&
                        year < 200000;
    return {static_cast<double>(seconds) * 1000 + date.second * 1000, days, normal};
}

}  // namespace

AbsoluteTime TimeZone::GetAbsoluteTime(const GregorianDate& date) const {
    int32_t offset = 0;
    bool known = false;
    return impl_->LocalToUtc(LocalMs(date).ms, offset, known) / 1000;
}

// ---- Locale ---------------------------------------------------------------------------

struct Locale::Impl {
    icu::Locale locale;
};

Locale::Locale(Impl* impl) : impl_(impl) {}
Locale::~Locale() = default;

void Locale::CurrentName(char (&name)[kNameSize]) {
#if defined(_NL_LOCALE_NAME)
    const char* current = nl_langinfo(_NL_LOCALE_NAME(LC_TIME));
#else
    const char* current = setlocale(LC_TIME, nullptr);
#endif
    if (IsCName(current)) {
        const char* environment = LocaleFromEnvironment();
        if (environment != nullptr) current = environment;
    }
    if (current == nullptr) current = "C";
    const size_t length = strnlen(current, kNameSize - 1);
    std::memcpy(name, current, length);
    name[length] = 0;
}

std::unique_ptr<Locale> Locale::CopyCurrent() {
    char name[kNameSize];
    CurrentName(name);
    return CreateWithPosixName(name);
}

std::unique_ptr<Locale> Locale::CreateWithPosixName(const char* name) {
    char id[kNameSize + 16];
    IcuIdForPosixName(name, id);
    return CreateWithId(id);
}

std::unique_ptr<Locale> Locale::CreateWithId(const char* id) {
    return std::unique_ptr<Locale>(new Locale(new Impl{icu::Locale::createCanonical(id)}));
}

const char* Locale::Id() const { return impl_->locale.getName(); }

// ---- DateFields -----------------------------------------------------------------------

DateFields::DateFields(const TimeZone& zone, const GregorianDate& date) : zone_(&zone) {
    const WallTime wall = LocalMs(date);
    bool known = false;
    const double utc = zone.impl_->LocalToUtc(wall.ms, offset_ms_, known);
    instant_ = utc / 1000;
    if (!known) return;
    if (!wall.normal || wall.ms - utc != offset_ms_) {
        ComputeLocal(utc);
        return;
    }
    // The instant shows the very wall time of the record (no gap moved it):
    // its fields are the record's.
    static const int16_t kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    computed_ = in_range_ = true;
    year_ = date.year;
    month_ = date.month - 1;
    day_ = date.day;
    day_of_year_ = kDaysBefore[month_] + day_ + (month_ >= 2 && IsLeapYear(year_));
    day_of_week_ = DayOfWeek(static_cast<int32_t>(wall.days));
    hour_ = date.hour;
    minute_ = date.minute;
    second_ = static_cast<int32_t>(date.second);
}

void DateFields::Compute() {
    const double ms = instant_ * 1000;
    if (std::fabs(ms) <= kFieldsLimitMs) offset_ms_ = zone_->impl_->OffsetAt(ms);
    ComputeLocal(ms);
}

void DateFields::ComputeLocal(double utc_ms) {
    computed_ = true;
    if (!(std::fabs(utc_ms) <= kFieldsLimitMs)) return;
    // Whole milliseconds, rounded down, as ICU's calendars take them.
    int64_t utc = static_cast<int64_t>(utc_ms);
    utc -= static_cast<double>(utc) > utc_ms;
    const int64_t local = utc + offset_ms_;
    const int64_t days64 = FloorDiv(local, kMsPerDay);
    const int32_t ms = static_cast<int32_t>(local - days64 * kMsPerDay);
    // Within the range the days fit in 32 bits: the civil date in 32-bit
    // arithmetic, years counted from March in 400-year eras.
    const int32_t z = static_cast<int32_t>(days64) + 719468;
    const int32_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int32_t day_of_era = z - era * 146097;
    const int32_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int32_t day_from_march = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int32_t month_from_march = (5 * day_from_march + 2) / 153;
    const bool january_or_february = month_from_march >= 10;
    year_ = static_cast<int64_t>(year_of_era) + static_cast<int64_t>(era) * 400 + january_or_february;
    month_ = january_or_february ? month_from_march - 10 : month_from_march + 2;
    day_ = day_from_march - (153 * month_from_march + 2) / 5 + 1;
    // March 1 is day 60, or 61 in a leap year.
    day_of_year_ = january_or_february ? day_from_march - 305 : day_from_march + 60 + IsLeapYear(year_);
    day_of_week_ = DayOfWeek(static_cast<int32_t>(days64));
    hour_ = ms / 3600000;
    minute_ = ms / 60000 % 60;
    second_ = ms / 1000 % 60;
    in_range_ = true;
}

// ---- DateFormatter --------------------------------------------------------------------

struct DateFormatter::Impl {
    std::unique_ptr<icu::DateFormat> format;  // null when ICU made none
    icu::SimpleDateFormat* simple = nullptr;  // `format`, when it has a pattern
    const TimeZone* zone;
    // ICU's formatters are not to be used from two threads at once; the zone
    // fields keep their last text.
    std::mutex mutex;

    // The pattern, compiled.
    bool writes_fields = false;
    // Written from the fields with no zone field, and a Gregorian calendar
    // whenever the pattern has a year or an era.
    bool has_zone_fields = false;
    bool uses_year = false;  // or the era
    bool simple_fields = false;
    CalendarKind calendar = CalendarKind::kOther;
    int first_day = 1, min_days = 1;
    std::vector<Item> items;
    icu::UnicodeString text;
    // The formatter's own name tables, as ICU keeps them.
    struct Names {
        const icu::UnicodeString* names = nullptr;
        int32_t count = 0;
    } tables[kTableCount];
    std::vector<ZoneField> zones;

    Impl(icu::DateFormat* f, const TimeZone& z)
        : format(f), simple(dynamic_cast<icu::SimpleDateFormat*>(f)), zone(&z) {}

    void Compile();
    bool AddField(char16_t letter, int count);
    bool AddName(NameField field, Table table);
    bool AddNumber(char16_t letter, NumberField field, int digits);
    bool AddZone(char16_t letter, int count, bool by_offset);
    bool LoadTable(Table table);
    void AddText(char16_t unit) {
        const uint32_t end = static_cast<uint32_t>(text.length());
        if (!items.empty() && items.back().kind == Item::kText &&
            items.back().begin + items.back().length == end)
            ++items.back().length;
        else
            items.push_back({Item::kText, 0, 0, 0, end, 1});
        text.append(unit);
    }

    inline void WriteFields(const DateFields& date, int era, int64_t year_of_era, char16* buffer,
                            size_t& position, size_t capacity);
    // The zone fields' formatters and kept texts are shared: under the mutex.
    __attribute__((noinline)) void WriteFieldsLocked(DateFields& date, int era, int64_t year_of_era,
                                                     char16* buffer, size_t& position, size_t capacity);
    __attribute__((noinline)) void WriteZone(const Item& item, const DateFields& date, char16* buffer,
                                             size_t& position, size_t capacity);
    void FormatWithIcu(AbsoluteTime instant, icu::UnicodeString& out) {
        if (format != nullptr) format->format(ToIcuDate(instant * 1000), out);
    }
};

namespace {

void Append(const char16_t* units, size_t count, char16* buffer, size_t& position, size_t capacity) {
    const size_t n = std::min(count, capacity - position);
    for (size_t i = 0; i < n; ++i) buffer[position + i] = units[i];
    position += n;
}

void Append(const icu::UnicodeString& text, char16* buffer, size_t& position, size_t capacity) {
    Append(text.getBuffer(), static_cast<size_t>(text.length()), buffer, position, capacity);
}

// The decimal digits of a non-negative value from the block at `zero`, at
// least `digits` of them.
__attribute__((noinline)) void AppendLongNumber(int64_t value, int digits, char16 zero, char16* buffer,
                                                size_t& position, size_t capacity) {
    char16 text[24];
    char16* const end = text + sizeof text / sizeof *text;
    char16* p = end;
    do {
        *--p = static_cast<char16>(zero + value % 10);
        value /= 10;
    } while (value != 0);
    while (end - p < digits && p > text) *--p = zero;
    Append(reinterpret_cast<const char16_t*>(p), static_cast<size_t>(end - p), buffer, position, capacity);
}

// Most fields are one or two digits.
inline void AppendNumber(int64_t value, int digits, char16 zero, char16* buffer, size_t& position,
                         size_t capacity) {
    if (value < 100 && digits <= 2 && capacity - position >= 2) {
        const unsigned v = static_cast<unsigned>(value);
        if (v >= 10 || digits == 2) {
            buffer[position] = static_cast<char16>(zero + v / 10);
            buffer[position + 1] = static_cast<char16>(zero + v % 10);
            position += 2;
        } else {
            buffer[position++] = static_cast<char16>(zero + v);
        }
        return;
    }
    AppendLongNumber(value, digits, zero, buffer, position, capacity);
}

}  // namespace

bool DateFormatter::Impl::LoadTable(Table table) {
    if (tables[table].names != nullptr) return true;
    const icu::DateFormatSymbols* symbols = simple->getDateFormatSymbols();
    if (symbols == nullptr) return false;
    using Symbols = icu::DateFormatSymbols;
    int32_t count = 0;
    const icu::UnicodeString* names = nullptr;
    switch (table) {
        case kEras:
            names = symbols->getEras(count);
            break;
        case kEraNames:
            names = symbols->getEraNames(count);
            break;
        case kNarrowEras:
            names = symbols->getNarrowEras(count);
            break;
        case kShortMonths:
            names = symbols->getMonths(count, Symbols::FORMAT, Symbols::ABBREVIATED);
            break;
        case kMonths:
            names = symbols->getMonths(count, Symbols::FORMAT, Symbols::WIDE);
            break;
        case kNarrowMonths:
            names = symbols->getMonths(count, Symbols::FORMAT, Symbols::NARROW);
            break;
        case kStandaloneShortMonths:
            names = symbols->getMonths(count, Symbols::STANDALONE, Symbols::ABBREVIATED);
            break;
        case kStandaloneMonths:
            names = symbols->getMonths(count, Symbols::STANDALONE, Symbols::WIDE);
            break;
        case kStandaloneNarrowMonths:
            names = symbols->getMonths(count, Symbols::STANDALONE, Symbols::NARROW);
            break;
        case kShortWeekdays:
            names = symbols->getWeekdays(count, Symbols::FORMAT, Symbols::ABBREVIATED);
            break;
        case kWeekdays:
            names = symbols->getWeekdays(count, Symbols::FORMAT, Symbols::WIDE);
            break;
        case kNarrowWeekdays:
            names = symbols->getWeekdays(count, Symbols::FORMAT, Symbols::NARROW);
            break;
        case kShorterWeekdays:
            names = symbols->getWeekdays(count, Symbols::FORMAT, Symbols::SHORT);
            break;
        case kStandaloneShortWeekdays:
            names = symbols->getWeekdays(count, Symbols::STANDALONE, Symbols::ABBREVIATED);
            break;
        case kStandaloneWeekdays:
            names = symbols->getWeekdays(count, Symbols::STANDALONE, Symbols::WIDE);
            break;
        case kStandaloneNarrowWeekdays:
            names = symbols->getWeekdays(count, Symbols::STANDALONE, Symbols::NARROW);
            break;
        case kStandaloneShorterWeekdays:
            names = symbols->getWeekdays(count, Symbols::STANDALONE, Symbols::SHORT);
            break;
        case kAmPms:
            names = symbols->getAmPmStrings(count);
            break;
        default:
            return false;
    }
    if (names == nullptr || count <= 0) return false;
    tables[table] = {names, count};
    return true;
}

bool DateFormatter::Impl::AddName(NameField field, Table table) {
    if (!LoadTable(table)) return false;
    // Every index the fields can give must be in the table.
    const int32_t needed = field == kMonthName ? 12 : field == kWeekdayName ? 8 : 2;
    const int32_t eras = calendar == CalendarKind::kBuddhist ? 1 : 2;
    if (tables[table].count < (field == kEraName ? eras : needed)) return false;
    items.push_back({Item::kName, field, 0, table, 0, 0});
    return true;
}

bool DateFormatter::Impl::AddNumber(char16_t letter, NumberField field, int digits) {
    // ICU writes at most ten digits of a field.
    char16 zero = 0;
    if (digits > 10 || !WritesDecimalDigits(simple->getNumberFormatForField(letter), zero)) return false;
    items.push_back({Item::kNumber, field, static_cast<uint8_t>(digits), zero, 0, 0});
    return true;
}

bool DateFormatter::Impl::AddZone(char16_t letter, int count, bool by_offset) {
    ZoneField zone_field;
    zone_field.format.reset(simple->clone());
    if (zone_field.format == nullptr) return false;
    icu::UnicodeString pattern;
    for (int i = 0; i < count; ++i) pattern.append(letter);
    zone_field.format->applyPattern(pattern);
    const Item::Kind kind = by_offset ? Item::kOffsetZone : Item::kZone;
    items.push_back({kind, 0, 0, static_cast<uint16_t>(zones.size()), 0, 0});
    zones.push_back(std::move(zone_field));
    has_zone_fields = true;
    return true;
}

bool DateFormatter::Impl::AddField(char16_t letter, int count) {
    // Widths of the name fields: 1-3 abbreviated, 4 wide, 5 narrow (and for
    // weekdays 6 short).
    const auto width = [count](Table abbreviated, int widths) {
        return count <= 3           ? abbreviated
               : count - 3 < widths ? static_cast<Table>(abbreviated + count - 3)
                                    : kTableCount;
    };
    switch (letter) {
        case u'G': {
            uses_year = true;
            const Table t = count <= 3   ? kEras
                            : count == 4 ? kEraNames
                            : count == 5 ? kNarrowEras
                                         : kTableCount;
            return t != kTableCount && AddName(kEraName, t);
        }
        case u'y':
            uses_year = true;
            return count == 2 ? AddNumber(letter, kYearTwoDigits, 2) : AddNumber(letter, kYearOfEra, count);
        case u'M':
        case u'L': {
            if (count <= 2) return AddNumber(letter, kMonthNumber, count);
            const Table base = letter == u'M' ? kShortMonths : kStandaloneShortMonths;
            const Table t = width(base, 3);
            return t != kTableCount && AddName(kMonthName, t);
        }
        case u'E':
        case u'e':
        case u'c': {
            if (letter != u'E' && count <= 2) return false;  // the locale's numbered weekday
            const Table base = letter == u'c' ? kStandaloneShortWeekdays : kShortWeekdays;
            const Table t = width(base, 4);
            return t != kTableCount && AddName(kWeekdayName, t);
        }
        case u'a':
            return count <= 3 && AddName(kAmPmName, kAmPms);
        case u'd':
            return AddNumber(letter, kDayOfMonth, count);
        case u'D':
            return AddNumber(letter, kDayOfYear, count);
        case u'w':
            return AddNumber(letter, kWeekOfYearNumber, count);
        case u'H':
            return AddNumber(letter, kHourOfDay, count);
        case u'h':
            return AddNumber(letter, kHourOf12, count);
        case u'K':
            return AddNumber(letter, kHourFrom0, count);
        case u'k':
            return AddNumber(letter, kHourOf24, count);
        case u'm':
            return AddNumber(letter, kMinute, count);
        case u's':
            return AddNumber(letter, kSecond, count);
        case u'Z':
        case u'O':
        case u'X':
        case u'x':
            return AddZone(letter, count, true);
        case u'z':
        case u'v':
        case u'V':
            return AddZone(letter, count, false);
        default:
            return false;
    }
}

void DateFormatter::Impl::Compile() {
    writes_fields = has_zone_fields = uses_year = simple_fields = false;
    items.clear();
    text.remove();
    zones.clear();
    for (Names& names : tables) names = Names();
    if (simple == nullptr) return;
    const char* type = simple->getCalendar()->getType();
    if (std::strcmp(type, "gregorian") == 0 || std::strcmp(type, "iso8601") == 0)
        calendar = CalendarKind::kGregorian;
    else if (std::strcmp(type, "buddhist") == 0)
        calendar = CalendarKind::kBuddhist;
    else if (std::strcmp(type, "roc") == 0)
        calendar = CalendarKind::kRoc;
    else
        return;
    UErrorCode status = U_ZERO_ERROR;
    first_day = simple->getCalendar()->getFirstDayOfWeek(status);
    min_days = simple->getCalendar()->getMinimalDaysInFirstWeek();
    if (U_FAILURE(status) || first_day < 1 || first_day > 7 || min_days < 1 || min_days > 7) return;

    // TR35 patterns: a run of one ASCII letter is a field; text between
    // apostrophes is literal, and two apostrophes are one.
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    const char16_t* p = pattern.getBuffer();
    const int32_t n = pattern.length();
    for (int32_t i = 0; i < n;) {
        const char16_t c = p[i];
        if (c == u'\'') {
            if (i + 1 < n && p[i + 1] == u'\'') {
                AddText(u'\'');
                i += 2;
                continue;
            }
            for (++i; i < n; ++i) {
                if (p[i] == u'\'') {
                    if (i + 1 < n && p[i + 1] == u'\'') {
                        AddText(u'\'');
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                AddText(p[i]);
            }
            continue;
        }
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            int32_t count = 1;
            while (i + count < n && p[i + count] == c) ++count;
            if (!AddField(c, count)) {
                items.clear();
                zones.clear();
                return;
            }
            i += count;
            continue;
        }
        AddText(c);
        ++i;
    }
    writes_fields = true;
    simple_fields = !has_zone_fields && (!uses_year || calendar == CalendarKind::kGregorian);
}

inline void DateFormatter::Impl::WriteFields(const DateFields& date, int era, int64_t year_of_era,
                                             char16* buffer, size_t& position, size_t capacity) {
    for (const Item& item : items) {
        switch (item.kind) {
            case Item::kText:
                Append(text.getBuffer() + item.begin, item.length, buffer, position, capacity);
                break;
            case Item::kNumber: {
                int64_t value = 0;
                switch (item.field) {
                    case kYearOfEra:
                        value = year_of_era;
                        break;
                    case kYearTwoDigits:
                        value = year_of_era % 100;
                        break;
                    case kMonthNumber:
                        value = date.month_ + 1;
                        break;
                    case kDayOfMonth:
                        value = date.day_;
                        break;
                    case kDayOfYear:
                        value = date.day_of_year_;
                        break;
                    case kWeekOfYearNumber:
                        value =
                            WeekOfYear(date.year_, date.day_of_year_, date.day_of_week_, first_day, min_days);
                        break;
                    case kHourOfDay:
                        value = date.hour_;
                        break;
                    case kHourOf12:
                        value = date.hour_ % 12 == 0 ? 12 : date.hour_ % 12;
                        break;
                    case kHourFrom0:
                        value = date.hour_ % 12;
                        break;
                    case kHourOf24:
                        value = date.hour_ == 0 ? 24 : date.hour_;
                        break;
                    case kMinute:
                        value = date.minute_;
                        break;
                    case kSecond:
                        value = date.second_;
                        break;
                }
                AppendNumber(value, item.digits, item.index, buffer, position, capacity);
                break;
            }
            case Item::kName: {
                size_t index = 0;
                switch (item.field) {
                    case kEraName:
                        index = static_cast<size_t>(era);
                        break;
                    case kMonthName:
                        index = static_cast<size_t>(date.month_);
                        break;
                    case kWeekdayName:
                        index = static_cast<size_t>(date.day_of_week_);
                        break;
                    case kAmPmName:
                        index = date.hour_ >= 12;
                        break;
                }
                Append(tables[item.index].names[index], buffer, position, capacity);
                break;
            }
            case Item::kOffsetZone:
            case Item::kZone:
                WriteZone(item, date, buffer, position, capacity);
                break;
        }
    }
}

void DateFormatter::Impl::WriteZone(const Item& item, const DateFields& date, char16* buffer,
                                    size_t& position, size_t capacity) {
    ZoneField& zone_field = zones[item.index];
    if (item.kind == Item::kZone) {
        icu::UnicodeString zone_text;
        zone_field.format->format(ToIcuDate(date.instant_ * 1000), zone_text);
        Append(zone_text, buffer, position, capacity);
        return;
    }
    if (!zone_field.known || zone_field.offset != date.offset_ms_) {
        zone_field.text.remove();
        zone_field.format->format(ToIcuDate(date.instant_ * 1000), zone_field.text);
        zone_field.offset = date.offset_ms_;
        zone_field.known = true;
    }
    Append(zone_field.text, buffer, position, capacity);
}

void DateFormatter::Impl::WriteFieldsLocked(DateFields& date, int era, int64_t year_of_era, char16* buffer,
                                            size_t& position, size_t capacity) {
    std::lock_guard<std::mutex> lock(mutex);
    WriteFields(date, era, year_of_era, buffer, position, capacity);
}

DateFormatter::DateFormatter(Impl* impl) : impl_(impl) {}
DateFormatter::~DateFormatter() = default;

std::unique_ptr<DateFormatter> DateFormatter::Create(const Locale& locale, DateStyle date_style,
                                                     DateStyle time_style, const TimeZone& zone) {
    const auto icu_style = [](DateStyle style) {
        switch (static_cast<int>(style)) {
            case 1:
                return icu::DateFormat::kShort;
            case 2:
                return icu::DateFormat::kMedium;
            case 3:
                return icu::DateFormat::kLong;
            case 4:
                return icu::DateFormat::kFull;
            default:
                return icu::DateFormat::kNone;
        }
    };
    const icu::Locale& icu_locale = locale.impl_->locale;
    icu::DateFormat* format = nullptr;
    if (icu_style(date_style) == icu::DateFormat::kNone && icu_style(time_style) == icu::DateFormat::kNone) {
        UErrorCode status = U_ZERO_ERROR;
        format = new icu::SimpleDateFormat(icu::UnicodeString(), icu_locale, status);
        if (U_FAILURE(status)) {
            delete format;
            format = nullptr;
        }
    } else {
        format =
            icu::DateFormat::createDateTimeInstance(icu_style(date_style), icu_style(time_style), icu_locale);
    }
    if (format != nullptr) {
        format->setTimeZone(*zone.impl_->zone);
        MakeProleptic(*format);
    }
    std::unique_ptr<DateFormatter> formatter(new DateFormatter(new Impl(format, zone)));
    formatter->impl_->Compile();
    return formatter;
}

std::unique_ptr<DateFormatter> DateFormatter::CopyWithFormat(const char16* pattern) const {
    icu::DateFormat* copy = nullptr;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (impl_->format != nullptr) copy = impl_->format->clone();
    }
    std::unique_ptr<DateFormatter> formatter(new DateFormatter(new Impl(copy, *impl_->zone)));
    formatter->SetFormat(pattern);
    return formatter;
}

void DateFormatter::SetFormat(const char16* pattern) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->simple == nullptr) return;
    impl_->simple->applyPattern(icu::UnicodeString(reinterpret_cast<const char16_t*>(pattern)));
    impl_->Compile();
}

bool DateFormatter::WritesFields() const { return impl_->writes_fields; }

void DateFormatter::Format(DateFields& date, char16* buffer, size_t& position, size_t capacity) {
    // The common case inline: fields known, a Gregorian year of our era (or
    // none), no zone field.
    Impl& impl = *impl_;
    if (impl.simple_fields && date.computed_ && date.in_range_ && date.year_ >= 1) {
        impl.WriteFields(date, 1, date.year_, buffer, position, capacity);
        return;
    }
    FormatSlowly(date, buffer, position, capacity);
}

__attribute__((noinline)) void DateFormatter::FormatSlowly(DateFields& date, char16* buffer, size_t& position,
                                                           size_t capacity) {
    Impl& impl = *impl_;
    if (impl.writes_fields) {
        if (!date.computed_) date.Compute();
        if (date.in_range_) {
            int era = 1;
            int64_t year_of_era = date.year_;
            if (impl.uses_year) {
                switch (impl.calendar) {
                    case CalendarKind::kGregorian:
                        if (date.year_ < 1) era = 0, year_of_era = 1 - date.year_;
                        break;
                    case CalendarKind::kBuddhist:
                        era = 0, year_of_era = date.year_ + 543;
                        break;
                    case CalendarKind::kRoc:
                        if (date.year_ > 1911)
                            year_of_era = date.year_ - 1911;
                        else
                            era = 0, year_of_era = 1912 - date.year_;
                        break;
                    case CalendarKind::kOther:
                        break;
                }
            }
            // ICU writes a negative year with the locale's minus sign.
            if (year_of_era >= 0) {
                if (impl.has_zone_fields)
                    impl.WriteFieldsLocked(date, era, year_of_era, buffer, position, capacity);
                else
                    impl.WriteFields(date, era, year_of_era, buffer, position, capacity);
                return;
            }
        }
    }
    FormatWithIcu(date.instant_, buffer, position, capacity);
}

__attribute__((noinline)) void DateFormatter::FormatWithIcu(AbsoluteTime instant, char16* buffer,
                                                            size_t& position, size_t capacity) {
    icu::UnicodeString text;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->FormatWithIcu(instant, text);
    }
    Append(text, buffer, position, capacity);
}

}  // namespace char16_platform
