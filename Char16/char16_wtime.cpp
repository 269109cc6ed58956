// Time formatting: char16_wcsftime over the date services. Each conversion
// letter is a TR35 pattern for the locale and zone captured on the first
// call, or one of the current locale's date and time styles.
//
// The first call captures the default zone, then the current locale, then a
// formatter for it with no style; they stay for the process. Each pattern's
// formatter is that formatter with the pattern set, made on the pattern's
// first use and kept, so no conversion parses its pattern again. The style
// formatters are kept for as long as the current locale stays the same.
#include <Char16/char16.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/date_service.h"

namespace {

using char16_platform::DateFields;
using char16_platform::DateFormatter;
using char16_platform::DateStyle;
using char16_platform::GregorianDate;
using char16_platform::Locale;
using char16_platform::TimeZone;

enum Pattern : uint8_t {
    kShortWeekday,
    kWeekday,
    kShortMonth,
    kMonth,
    kDay2,
    kDay,
    kHour2,
    kHour,
    kHour12Two,
    kHour12,
    kDayOfYear3,
    kDayOfYear,
    kMonthNumber2,
    kMonthNumber,
    kMinute2,
    kMinute,
    kAmPm,
    kSecond2,
    kSecond,
    kWeekOfYear2,
    kWeekOfYear,
    kYear2,
    kYear4,
    kOffset,
    kGmtOffset,
    kPatternCount
};

const char16_t* const kPatterns[kPatternCount] = {
    u"EEE", u"EEEE", u"MMM", u"MMMM", u"dd", u"d", u"HH", u"H", u"hh", u"h",    u"DDD", u"D",   u"MM",
    u"M",   u"mm",   u"m",   u"a",    u"ss", u"s", u"ww", u"w", u"yy", u"yyyy", u"Z",   u"ZZZZ"};

// The style conversions: %c, %#c, %x, %#x, %X, %#X.
enum Style : uint8_t { kDateTime, kFullDateTime, kDate, kFullDate, kTime, kFullTime, kStyleCount };

constexpr DateStyle kStyles[kStyleCount][2] = {
    {char16_platform::kMediumStyle, char16_platform::kMediumStyle},
    {char16_platform::kFullStyle, char16_platform::kFullStyle},
    {char16_platform::kMediumStyle, char16_platform::kNoStyle},
    {char16_platform::kFullStyle, char16_platform::kNoStyle},
    {char16_platform::kNoStyle, char16_platform::kMediumStyle},
    {char16_platform::kNoStyle, char16_platform::kFullStyle},
};

struct Conversion {
    enum Kind : uint8_t { kLiteral, kPattern, kStyle, kWeekdayNumber, kNothing } kind;
    uint8_t plain;      // the Pattern or Style without '#'
    uint8_t alternate;  // and with it
};

Conversion ConversionOf(char16 letter) {
    switch (letter) {
        case 'a':
            return {Conversion::kPattern, kShortWeekday, kShortWeekday};
        case 'A':
            return {Conversion::kPattern, kWeekday, kWeekday};
        case 'b':
            return {Conversion::kPattern, kShortMonth, kShortMonth};
        case 'B':
            return {Conversion::kPattern, kMonth, kMonth};
        case 'c':
            return {Conversion::kStyle, kDateTime, kFullDateTime};
        case 'd':
            return {Conversion::kPattern, kDay2, kDay};
        case 'H':
            return {Conversion::kPattern, kHour2, kHour};
        case 'I':
            return {Conversion::kPattern, kHour12Two, kHour12};
        case 'j':
            return {Conversion::kPattern, kDayOfYear3, kDayOfYear};
        case 'm':
            return {Conversion::kPattern, kMonthNumber2, kMonthNumber};
        case 'M':
            return {Conversion::kPattern, kMinute2, kMinute};
        case 'p':
            return {Conversion::kPattern, kAmPm, kAmPm};
        case 'S':
            return {Conversion::kPattern, kSecond2, kSecond};
        case 'U':
            return {Conversion::kPattern, kWeekOfYear2, kWeekOfYear};
        case 'w':
            return {Conversion::kWeekdayNumber, 0, 0};
        case 'W':
            return {Conversion::kNothing, 0, 0};
        case 'x':
            return {Conversion::kStyle, kDate, kFullDate};
        case 'X':
            return {Conversion::kStyle, kTime, kFullTime};
        case 'y':
            return {Conversion::kPattern, kYear2, kYear2};
        case 'Y':
            return {Conversion::kPattern, kYear4, kYear4};
        case 'z':
            return {Conversion::kPattern, kOffset, kOffset};
        case 'Z':
            return {Conversion::kPattern, kGmtOffset, kGmtOffset};
        default:
            return {Conversion::kLiteral, 0, 0};
    }
}

// Process-wide, created on the first call and never released.
struct TimeCache {
    // Created in this order; the zone and locale stay in force for every
    // pattern conversion of the process.
    std::unique_ptr<TimeZone> defaultZone = TimeZone::CopyDefault();
    std::unique_ptr<Locale> currentLocale = Locale::CopyCurrent();
    std::unique_ptr<DateFormatter> dateFormatter = DateFormatter::Create(
        *currentLocale, char16_platform::kNoStyle, char16_platform::kNoStyle, *defaultZone);

    // dateFormatter with each pattern set, made on first use.
    std::atomic<DateFormatter*> patterned[kPatternCount] = {};

    // Guards the making of the pattern formatters and everything below.
    std::mutex mutex;
    char styleLocaleName[Locale::kNameSize] = {};  // the current locale's when the style formatters were made
    std::unique_ptr<Locale> styleLocale;
    std::unique_ptr<DateFormatter> styled[kStyleCount];
};

TimeCache& Cache() {
    static TimeCache* const cache = new TimeCache;
    return *cache;
}

DateFormatter& PatternFormatter(TimeCache& cache, Pattern pattern) {
    DateFormatter* formatter = cache.patterned[pattern].load(std::memory_order_acquire);
    if (formatter != nullptr) return *formatter;
    std::lock_guard<std::mutex> lock(cache.mutex);
    formatter = cache.patterned[pattern].load(std::memory_order_relaxed);
    if (formatter == nullptr) {
        formatter = cache.dateFormatter->CopyWithFormat(reinterpret_cast<const char16*>(kPatterns[pattern]))
                        .release();
        cache.patterned[pattern].store(formatter, std::memory_order_release);
    }
    return *formatter;
}

// Stores `unit` if there is room below the capacity.
inline void EmitChar(char16* buffer, size_t& position, size_t capacity, char16 unit) {
    if (position < capacity) buffer[position++] = unit;
}

// Appends as many of the units as fit below the capacity.
inline void EmitCFString(char16* buffer, size_t& position, size_t capacity, const char16* units,
                         size_t length) {
    const size_t n = length < capacity - position ? length : capacity - position;
    for (size_t i = 0; i < n; ++i) buffer[position + i] = units[i];
    position += n;
}

// A style conversion, in the current locale's styles.
void EmitDateString(char16* buffer, size_t& position, size_t capacity, TimeCache& cache, DateFields& instant,
                    Style style) {
    char name[Locale::kNameSize];
    Locale::CurrentName(name);
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.styleLocale == nullptr || std::strcmp(name, cache.styleLocaleName) != 0) {
        cache.styleLocale = Locale::CreateWithPosixName(name);
        std::memcpy(cache.styleLocaleName, name, sizeof name);
        for (std::unique_ptr<DateFormatter>& formatter : cache.styled) formatter.reset();
    }
    std::unique_ptr<DateFormatter>& formatter = cache.styled[style];
    if (formatter == nullptr)
        formatter = DateFormatter::Create(*cache.styleLocale, kStyles[style][0], kStyles[style][1],
                                          *cache.defaultZone);
    formatter->Format(instant, buffer, position, capacity);
}

// A pattern conversion, with the captured locale and zone.
void EmitDateString(char16* buffer, size_t& position, size_t capacity, TimeCache& cache, DateFields& instant,
                    Pattern pattern) {
    PatternFormatter(cache, pattern).Format(instant, buffer, position, capacity);
}

// The decimal text of a signed value.
void EmitDecimal(char16* buffer, size_t& position, size_t capacity, int64_t value) {
    char16 text[24];
    size_t n = 0;
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        text[sizeof text / sizeof *text - 1 - n++] = static_cast<char16>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) text[sizeof text / sizeof *text - 1 - n++] = '-';
    EmitCFString(buffer, position, capacity, text + sizeof text / sizeof *text - n, n);
}

// The low 8 bits as a signed value, as the date record holds them.
inline int8_t Low8(int64_t value) { return static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF)); }

size_t Wcsftime(char16* buffer, size_t capacity, const char16* format, const struct tm* timeptr) {
    TimeCache& cache = Cache();

    GregorianDate date;
    date.year = static_cast<int64_t>(timeptr->tm_year) + 1900;
    date.month = Low8(static_cast<int64_t>(timeptr->tm_mon) + 1);
    date.day = Low8(timeptr->tm_mday);
    date.hour = Low8(timeptr->tm_hour);
    date.minute = Low8(timeptr->tm_min);
    date.second = timeptr->tm_sec;
    DateFields instant(*cache.defaultZone, date);

    size_t position = 0;
    for (const char16* f = format; *f != 0; ++f) {
        if (*f != '%') {
            EmitChar(buffer, position, capacity, *f);
            continue;
        }
        bool alternate = false;
        char16 letter = *++f;
        if (letter == '#') {
            alternate = true;
            letter = *++f;
        }
        if (letter == 0) break;  // a trailing "%" or "%#" converts nothing
        const Conversion conversion = ConversionOf(letter);
        const uint8_t which = alternate ? conversion.alternate : conversion.plain;
        switch (conversion.kind) {
            case Conversion::kLiteral:
                EmitChar(buffer, position, capacity, letter);
                break;
            case Conversion::kPattern:
                EmitDateString(buffer, position, capacity, cache, instant, static_cast<Pattern>(which));
                break;
            case Conversion::kStyle:
                EmitDateString(buffer, position, capacity, cache, instant, static_cast<Style>(which));
                break;
            case Conversion::kWeekdayNumber:
                EmitDecimal(buffer, position, capacity, timeptr->tm_wday);
                break;
            case Conversion::kNothing:
                break;
        }
    }
    buffer[position] = 0;
    return position;
}

}  // namespace

extern "C" CHAR16_API size_t char16_wcsftime(char16* buffer, size_t capacity, const char16* format,
                                             const struct tm* timeptr) {
    return Wcsftime(buffer, capacity, format, timeptr);
}
