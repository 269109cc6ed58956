// char16_wcsftime on arbitrary formats and broken-down times. Bytes 0-27:
// the seven tm fields (year, month, day, hour, minute, second, weekday: any
// int, INT_MIN and INT_MAX included); byte 28 a capacity (0 to 255); byte 29
// a zone (bits 0-2), a quarter of the patterns and styles (bits 3-4) and a
// locale (bits 5-7) for the date services; the rest the format's units,
// up to its first NUL, in an exact-size heap copy.
// - At any capacity the text is NUL-terminated inside capacity + 1 units
//   (an exact-size buffer) and is the beginning of the whole text.
// - The whole text is the text of each conversion and literal unit of the
//   format formatted alone, one after another: no conversion depends on
//   another.
// - The date services write the instant of those fields, in the chosen zone
//   and locale, for the patterns and styles the conversions use, exactly as
//   ICU formats it.
#include <Char16/char16.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "fuzz_util.h"
#include "platform/date_service.h"

namespace {

using namespace char16_platform;

const char* const kZones[8] = {
    "UTC",          "America/New_York", "Australia/Lord_Howe", "Pacific/Chatham",
    "Asia/Kolkata", "Europe/Dublin",    "America/St_Johns",    "Africa/Casablanca"};
// Gregorian, Buddhist and Minguo calendars, other digits, and locales whose
// every field goes to ICU.
const char* const kLocales[8] = {"en_US_POSIX",        "de_DE", "ar_EG", "th_TH",
                                 "zh_TW@calendar=roc", "fa_IR", "ru_RU", "ar_EG@numbers=hanidec"};

// The patterns of the conversions, and their styles (date, time).
const char16_t* const kPatterns[] = {u"EEE", u"EEEE", u"MMM", u"MMMM", u"dd",   u"d",  u"HH",  u"H", u"hh",
                                     u"h",   u"DDD",  u"D",   u"MM",   u"M",    u"mm", u"m",   u"a", u"ss",
                                     u"s",   u"ww",   u"w",   u"yy",   u"yyyy", u"Z",  u"ZZZZ"};
constexpr size_t kPatternCount = sizeof kPatterns / sizeof *kPatterns;
const DateStyle kStyles[6][2] = {{kMediumStyle, kMediumStyle}, {kFullStyle, kFullStyle},
                                 {kMediumStyle, kNoStyle},     {kFullStyle, kNoStyle},
                                 {kNoStyle, kMediumStyle},     {kNoStyle, kFullStyle}};
constexpr size_t kFormatters = kPatternCount + 6;

// Made on first use and kept: making a formatter costs far more than a run.
struct Services {
    std::unique_ptr<TimeZone> zone;
    std::unique_ptr<DateFormatter> formatters[kFormatters];
};

Services& ServicesFor(int zone, int locale) {
    static Services services[8][8];
    Services& s = services[zone][locale];
    if (s.zone == nullptr) {
        s.zone = TimeZone::CreateWithName(kZones[zone]);
        FUZZ_CHECK(s.zone != nullptr);
        const std::unique_ptr<Locale> l = Locale::CreateWithId(kLocales[locale]);
        const std::unique_ptr<DateFormatter> base = DateFormatter::Create(*l, kNoStyle, kNoStyle, *s.zone);
        for (size_t i = 0; i < kPatternCount; ++i)
            s.formatters[i] = base->CopyWithFormat(reinterpret_cast<const char16*>(kPatterns[i]));
        for (size_t i = 0; i < 6; ++i)
            s.formatters[kPatternCount + i] =
                DateFormatter::Create(*l, kStyles[i][0], kStyles[i][1], *s.zone);
    }
    return s;
}

std::vector<char16> Whole(DateFormatter& formatter, DateFields& fields, bool icu) {
    for (size_t capacity = 256;; capacity *= 4) {
        std::vector<char16> buffer(capacity);
        size_t position = 0;
        if (icu)
            formatter.FormatWithIcu(fields.instant(), buffer.data(), position, capacity);
        else
            formatter.Format(fields, buffer.data(), position, capacity);
        if (position < capacity) return std::vector<char16>(buffer.begin(), buffer.begin() + position);
    }
}

// The month, day, hour and minute are taken modulo 256, as wcsftime takes them.
int8_t Low8(int64_t v) { return static_cast<int8_t>(static_cast<uint8_t>(v & 0xFF)); }

void CheckServices(const struct tm& t, uint8_t choice) {
    Services& s = ServicesFor(choice & 7, choice >> 5);
    GregorianDate date;
    date.year = static_cast<int64_t>(t.tm_year) + 1900;
    date.month = Low8(static_cast<int64_t>(t.tm_mon) + 1);
    date.day = Low8(t.tm_mday);
    date.hour = Low8(t.tm_hour);
    date.minute = Low8(t.tm_min);
    date.second = t.tm_sec;
    DateFields fields(*s.zone, date);
    // A quarter of them a run (ICU takes microseconds for each).
    for (size_t i = choice >> 3 & 3; i < kFormatters; i += 4)
        FUZZ_CHECK(Whole(*s.formatters[i], fields, false) == Whole(*s.formatters[i], fields, true));
}

// The text of `format` with room for 4096 units; false when it needs more.
bool Format(const char16* format, const struct tm& t, std::vector<char16>* text) {
    // Not cleared: a loop over 4097 units would cost more than the call.
    static const std::unique_ptr<char16[]> buffer(new char16[4097]);
    const size_t n = char16_wcsftime(buffer.get(), 4096, format, &t);
    FUZZ_CHECK(n <= 4096 && buffer[n] == 0);
    text->assign(buffer.get(), buffer.get() + n);
    return n < 4096;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 30 || size > 1024) return 0;
    // The zone is captured on the first call: one with daylight saving time.
    static const bool zone_set = setenv("TZ", "America/New_York", 1) == 0;
    FUZZ_CHECK(zone_set);
    struct tm t = {};
    int32_t fields[7];
    std::memcpy(fields, data, sizeof fields);
    t.tm_year = fields[0];
    t.tm_mon = fields[1];
    t.tm_mday = fields[2];
    t.tm_hour = fields[3];
    t.tm_min = fields[4];
    t.tm_sec = fields[5];
    t.tm_wday = fields[6];
    const size_t capacity = data[28];
    CheckServices(t, data[29]);

    std::vector<char16> units;
    for (size_t i = 30; i + 1 < size; i += 2) {
        char16 u;
        std::memcpy(&u, data + i, sizeof u);
        if (u == 0) break;
        units.push_back(u);
    }
    units.push_back(0);
    std::unique_ptr<char16[]> format(new char16[units.size()]);
    std::memcpy(format.get(), units.data(), units.size() * sizeof(char16));

    std::vector<char16> full;
    const bool whole = Format(format.get(), t, &full);
    std::unique_ptr<char16[]> cut(new char16[capacity + 1]);
    const size_t m = char16_wcsftime(cut.get(), capacity, format.get(), &t);
    FUZZ_CHECK(m <= capacity && cut[m] == 0);
    // %c, %x and %X follow the current locale, which this target leaves alone.
    if (whole)
        FUZZ_CHECK(m == (full.size() < capacity ? full.size() : capacity) &&
                   std::equal(cut.get(), cut.get() + m, full.begin()));

    // Piece by piece: a literal unit, or "%", an optional "#" and a letter.
    if (!whole || units.size() > 65) return 0;
    std::vector<char16> pieces, piece_text;
    for (const char16* p = format.get(); *p != 0;) {
        const char16* start = p;
        if (*p++ == '%') {
            if (*p == '#') ++p;
            if (*p != 0) ++p;
        }
        std::vector<char16> piece(start, p);
        piece.push_back(0);
        FUZZ_CHECK(Format(piece.data(), t, &piece_text));
        pieces.insert(pieces.end(), piece_text.begin(), piece_text.end());
    }
    FUZZ_CHECK(pieces == full);
    return 0;
}
