// The date services on ICU. ICU formats, and supplies the zone rules, the
// locale's patterns, name tables and week rules; the calendar fields of an
// instant are computed here, and a pattern's fields are written from them
// wherever ICU's own output is known to be those fields in ASCII digits or a
// name from the locale's tables. One ICU format call costs microseconds;
// computing and writing the fields costs tens of nanoseconds.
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
#include <atomic>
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

struct CivilDate {
    int64_t year;
    int month;  // 1..12
    int day;
};

CivilDate CivilFromDays(int64_t days) {
    const int64_t z = days + 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t day_of_era = z - era * 146097;  // 0..146096
    const int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;  // 0..399
    const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int64_t month_from_march = (5 * day_of_year + 2) / 153;
    const int day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
    const int month = static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
    return {year_of_era + era * 400 + (month <= 2), month, day};
}

bool IsLeapYear(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }
int DaysInYear(int64_t year) { return IsLeapYear(year) ? 366 : 365; }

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

std::atomic<uint64_t> gZoneSerial{1};

// The span of UTC instants around the last one looked up on this thread in
// which a zone's offset is constant, and the wall times inside it that occur
// exactly once (neither skipped nor repeated by the transitions at its ends).
struct OffsetSpan {
    uint64_t zone = 0;
    double utc_begin = 0, utc_end = 0;
    double local_begin = 0, local_end = 0;
    int32_t offset = 0;
};
thread_local OffsetSpan tSpan;

int32_t TotalOffset(const icu::TimeZoneRule* rule) { return rule->getRawOffset() + rule->getDSTSavings(); }

// ---- Environment and locale names ----------------------------------------------

bool IsCName(const char* name) {
    return name == nullptr || name[0] == 0 || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

// The value of the first of LC_ALL, LC_TIME and LANG that is set and not
// empty, in one pass over the environment; null when there is none.
const char* LocaleFromEnvironment() {
    static const char* const kNames[] = {"LC_ALL=", "LC_TIME=", "LANG="};
    const char* found[3] = {};
    if (environ != nullptr)
        for (char** entry = environ; *entry != nullptr; ++entry)
            for (int i = 0; i < 3; ++i) {
                const size_t length = std::strlen(kNames[i]);
                if (found[i] == nullptr && std::strncmp(*entry, kNames[i], length) == 0 &&
                    (*entry)[length] != 0)
                    found[i] = *entry + length;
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
    uint8_t digits;  // kNumber: at least this many, padded with '0'
    uint16_t index;  // kName: the Table; the zone kinds: the zone formatter
    uint32_t begin;  // kText: its units in the pattern's text
    uint32_t length;
};

// A zone field formatted by a formatter of its own. Fields whose text
// depends on the offset alone (Z, O, X, x) keep the text of the last offset.
struct ZoneField {
    std::unique_ptr<icu::SimpleDateFormat> format;
    bool by_offset;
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

// Whether a field's number format writes plain ASCII digits: all ten, no
// grouping, no affixes.
bool WritesAsciiDigits(const icu::NumberFormat* format) {
    if (format == nullptr) return false;
    icu::UnicodeString text;
    format->format(static_cast<int32_t>(1234567890), text);
    return text == icu::UnicodeString(u"1234567890");
}

}  // namespace

// ---- TimeZone -------------------------------------------------------------------------

struct TimeZone::Impl {
    std::unique_ptr<icu::TimeZone> zone;
    const icu::BasicTimeZone* basic = nullptr;  // null: transitions unknown, nothing cached
    uint64_t serial = gZoneSerial.fetch_add(1);

    explicit Impl(icu::TimeZone* z) : zone(z), basic(dynamic_cast<const icu::BasicTimeZone*>(z)) {}

    // Fills this thread's span for a UTC instant inside ICU's range and
    // returns the offset there.
    int32_t FillSpan(double utc) const {
        UErrorCode status = U_ZERO_ERROR;
        int32_t raw = 0, dst = 0;
        zone->getOffset(utc, false, raw, dst, status);
        const int32_t offset = raw + dst;
        if (U_FAILURE(status) || basic == nullptr) return U_FAILURE(status) ? 0 : offset;
        OffsetSpan span;
        span.zone = serial;
        span.offset = offset;
        span.utc_begin = -HUGE_VAL;
        span.utc_end = HUGE_VAL;
        int32_t before = offset, after = offset;
        icu::TimeZoneTransition transition;
        if (basic->getPreviousTransition(utc, true, transition)) {
            if (TotalOffset(transition.getTo()) != offset) return offset;
            span.utc_begin = transition.getTime();
            before = TotalOffset(transition.getFrom());
        }
        if (basic->getNextTransition(utc, false, transition)) {
            if (TotalOffset(transition.getFrom()) != offset) return offset;
            span.utc_end = transition.getTime();
            after = TotalOffset(transition.getTo());
        }
        span.local_begin = span.utc_begin + std::max(before, offset);
        span.local_end = span.utc_end + std::min(offset, after);
        tSpan = span;
        return offset;
    }

    int32_t OffsetAt(double utc) const {
        const OffsetSpan& span = tSpan;
        if (span.zone == serial && utc >= span.utc_begin && utc < span.utc_end) return span.offset;
        return FillSpan(ToIcuDate(utc));
    }

    double LocalToUtc(double local) const {
        const OffsetSpan& span = tSpan;
        if (span.zone == serial && local >= span.local_begin && local < span.local_end)
            return local - span.offset;
        if (!std::isfinite(local)) return local;
        int32_t raw = 0, dst = 0;
        UErrorCode status = U_ZERO_ERROR;
        if (basic != nullptr)
            basic->getOffsetFromLocal(ToIcuDate(local), UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_FORMER, raw, dst,
                                      status);
        else
            zone->getOffset(ToIcuDate(local), true, raw, dst, status);
        if (U_FAILURE(status)) raw = dst = 0;
        const double utc = local - (raw + dst);
        FillSpan(ToIcuDate(utc));
        return utc;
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

AbsoluteTime TimeZone::GetAbsoluteTime(const GregorianDate& date) const {
    // In 64 bits throughout: a year of +-10^11 keeps the seconds below 2^62.
    const int64_t year = std::min<int64_t>(std::max<int64_t>(date.year, -100000000000), 100000000000);
    const int64_t month0 = date.month - 1;
    const int64_t whole_year = year + FloorDiv(month0, 12);
    const int month = static_cast<int>(month0 - FloorDiv(month0, 12) * 12) + 1;
    const int64_t days = DaysFromCivil(whole_year, month, 1) + (date.day - 1);
    const int64_t seconds = days * 86400 + date.hour * 3600 + date.minute * 60;
    const double local = static_cast<double>(seconds) * 1000 + date.second * 1000;
    return impl_->LocalToUtc(local) / 1000;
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

void DateFields::Compute() {
    computed_ = true;
    const double utc = std::floor(instant_ * 1000);
    if (!(std::fabs(utc) <= kFieldsLimitMs)) return;
    offset_ms_ = zone_->impl_->OffsetAt(utc);
    const int64_t local = static_cast<int64_t>(utc) + offset_ms_;
    const int64_t days = FloorDiv(local, kMsPerDay);
    const int32_t ms = static_cast<int32_t>(local - days * kMsPerDay);
    const CivilDate date = CivilFromDays(days);
    year_ = date.year;
    month_ = date.month - 1;
    day_ = date.day;
    day_of_year_ = static_cast<int32_t>(days - DaysFromCivil(date.year, 1, 1)) + 1;
    day_of_week_ = static_cast<int32_t>(days - FloorDiv(days + 4, 7) * 7 + 4) + 1;  // 1970-01-01: Thursday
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
    bool has_zone_fields = false;
    bool uses_year = false;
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

    void WriteFields(DateFields& date, int era, int64_t year_of_era, char16* buffer, size_t& position,
                     size_t capacity);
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

void AppendNumber(int64_t value, int digits, char16* buffer, size_t& position, size_t capacity) {
    char16_t text[24];
    int n = 0;
    do {
        text[sizeof text / sizeof *text - 1 - n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n < digits) text[sizeof text / sizeof *text - 1 - n++] = u'0';
    Append(text + sizeof text / sizeof *text - n, static_cast<size_t>(n), buffer, position, capacity);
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
    if (digits > 10 || !WritesAsciiDigits(simple->getNumberFormatForField(letter))) return false;
    items.push_back({Item::kNumber, field, static_cast<uint8_t>(digits), 0, 0, 0});
    return true;
}

bool DateFormatter::Impl::AddZone(char16_t letter, int count, bool by_offset) {
    ZoneField zone_field;
    zone_field.format.reset(simple->clone());
    if (zone_field.format == nullptr) return false;
    icu::UnicodeString pattern;
    for (int i = 0; i < count; ++i) pattern.append(letter);
    zone_field.format->applyPattern(pattern);
    zone_field.by_offset = by_offset;
    items.push_back({Item::kZone, 0, 0, static_cast<uint16_t>(zones.size()), 0, 0});
    if (by_offset) items.back().kind = Item::kOffsetZone;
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
    writes_fields = has_zone_fields = uses_year = false;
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
}

void DateFormatter::Impl::WriteFields(DateFields& date, int era, int64_t year_of_era, char16* buffer,
                                      size_t& position, size_t capacity) {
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
                AppendNumber(value, item.digits, buffer, position, capacity);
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
            case Item::kOffsetZone: {
                ZoneField& zone_field = zones[item.index];
                if (!zone_field.known || zone_field.offset != date.offset_ms_) {
                    zone_field.text.remove();
                    zone_field.format->format(ToIcuDate(date.instant_ * 1000), zone_field.text);
                    zone_field.offset = date.offset_ms_;
                    zone_field.known = true;
                }
                Append(zone_field.text, buffer, position, capacity);
                break;
            }
            case Item::kZone: {
                icu::UnicodeString zone_text;
                zones[item.index].format->format(ToIcuDate(date.instant_ * 1000), zone_text);
                Append(zone_text, buffer, position, capacity);
                break;
            }
        }
    }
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
    Impl& impl = *impl_;
    if (impl.writes_fields) {
        if (!date.computed_) date.Compute();
        if (date.in_range_) {
            int era = 1;
            int64_t year_of_era = date.year_;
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
            // ICU writes a negative year with the locale's minus sign.
            if (!impl.uses_year || year_of_era >= 0) {
                if (impl.has_zone_fields) {
                    std::lock_guard<std::mutex> lock(impl.mutex);
                    impl.WriteFields(date, era, year_of_era, buffer, position, capacity);
                } else {
                    impl.WriteFields(date, era, year_of_era, buffer, position, capacity);
                }
                return;
            }
        }
    }
    icu::UnicodeString text;
    {
        std::lock_guard<std::mutex> lock(impl.mutex);
        impl.FormatWithIcu(date.instant_, text);
    }
    Append(text, buffer, position, capacity);
}

void DateFormatter::FormatWithIcu(AbsoluteTime instant, char16* buffer, size_t& position, size_t capacity) {
    icu::UnicodeString text;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->FormatWithIcu(instant, text);
    }
    Append(text, buffer, position, capacity);
}

}  // namespace char16_platform
