// 16-bit text to and from 8-bit text in the system encoding: each function
// builds a temporary string object over its source and extracts it.
#include <Char16/char16.h>

#include <cerrno>
#include <cstring>

#include "internal/conversion.h"
#include "internal/unit_length.h"
#include "platform/string_service.h"

using char16_platform::CapacityBytes;
using char16_platform::Encoding;
using char16_platform::GetSystemEncoding;
using char16_platform::String;

namespace {

constexpr size_t kFailed = static_cast<size_t>(-1);

}  // namespace

// A source that is not valid in the system encoding leaves dest untouched.
// At the capacity the text ends before the first character that does not fit,
// so a surrogate pair is never cut.
int32_t char16_internal::MbsToWcs(char16* dest, const char* src, size_t capacity) {
    const Encoding system = GetSystemEncoding();
    const String text = String::WithCString(src, system);
    if (!text.IsValid()) return 0;
    const size_t stored =
        text.GetBytes(char16_platform::kUtf16, dest, CapacityBytes(capacity, sizeof(char16))) /
        sizeof(char16);
    dest[stored] = 0;
    return static_cast<int32_t>(stored);
}

// (size_t)-1 when a unit has no representation or the text does not fit;
// dest then holds the longest convertible beginning that fits.
size_t char16_internal::WcsToMbs(char* dest, const char16* src, size_t size) {
    const String::Extraction e = String::WithCharacters(src).GetCString(dest, size, GetSystemEncoding());
    return e.complete ? e.read : kFailed;
}

// -1 for the NUL unit and for a unit with no representation (a lone
// surrogate); dest then holds an empty string. At most 4 bytes are written:
// the unit's bytes and a NUL.
int char16_internal::WcToMb(char* dest, char16 unit) {
    if (dest == nullptr) return 0;
    if (unit == 0) {  // converts to nothing
        dest[0] = 0;
        return -1;
    }
    const char16 text[] = {unit, 0};
    const String::Extraction e = String::WithCharacters(text).GetCString(dest, 4, GetSystemEncoding());
    return e.complete ? static_cast<int>(e.written) : -1;
}

// ---- The C library's contracts, for <Char16/wchar16.h> ----------------------------
// Counts in the destination's own units, a null destination measures, and a
// text that does not fit keeps the whole characters that do, with a NUL only
// where there is room. Invalid or unrepresentable text: (size_t)-1 (mbtowc:
// -1) and errno EILSEQ.

namespace {

size_t Invalid() {
    errno = EILSEQ;
    return kFailed;
}

}  // namespace

namespace char16_internal {

size_t IsoMbsToWcs(char16* dest, const char* src, size_t count) {
    const Encoding system = GetSystemEncoding();
    const size_t bytes = std::strlen(src);
    if (dest != nullptr) {
        const String::Extraction e =
            String::WithBytes(src, bytes, system)
                .ExtractBytes(char16_platform::kUtf16, dest, CapacityBytes(count, sizeof(char16)));
        const size_t stored = e.written / sizeof(char16);
        // Out of room, or at a pair that needs both of the units left, unless
        // the next character is invalid: that is reached only when it is next.
        if (!e.complete && stored < count) {
            char16 scratch[4];
            if (String::WithBytes(src + e.read, bytes - e.read, system)
                    .ExtractBytes(char16_platform::kUtf16, scratch, sizeof scratch)
                    .read == 0)
                return Invalid();
        }
        if (stored < count) dest[stored] = 0;
        return stored;
    }
    // Measured a stretch at a time, each taken up where the last one ended.
    size_t total = 0, left = bytes;
    for (;;) {
        char16 scratch[256];
        const String::Extraction e = String::WithBytes(src, left, system)
                                         .ExtractBytes(char16_platform::kUtf16, scratch, sizeof scratch);
        total += e.written / sizeof(char16);
        if (e.complete) return total;
        if (e.read == 0) return Invalid();
        src += e.read;
        left -= e.read;
    }
}

size_t IsoWcsToMbs(char* dest, const char16* src, size_t size) {
    const Encoding system = GetSystemEncoding();
    if (dest != nullptr) {
        const String::Extraction e = String::WithCharacters(src).ExtractBytes(system, dest, size);
        if (e.complete) {
            if (e.written < size) dest[e.written] = 0;
            return e.written;
        }
        // Out of room, unless the next character has no representation (it
        // is reached only when room is left after the text before it).
        char scratch[32];
        if (e.written < size &&
            String::WithCharacters(src + e.read).ExtractBytes(system, scratch, sizeof scratch).read == 0)
            return Invalid();
        return e.written;
    }
    // Measured a stretch at a time, each taken up where the last one ended;
    // the length is found once, not again for every stretch.
    size_t total = 0, left = UnitLength(src);
    for (;;) {
        char scratch[256];
        const String::Extraction e =
            String::WithCharacters(src, left).ExtractBytes(system, scratch, sizeof scratch);
        total += e.written;
        if (e.complete) return total;
        if (e.read == 0) return Invalid();
        src += e.read;
        left -= e.read;
    }
}

// One character of at most n bytes; a character beyond U+FFFF has no single
// unit.
int IsoMbToWc(char16* dest, const char* src, size_t n) {
    if (src == nullptr) return 0;  // no shift state
    if (n == 0) return static_cast<int>(Invalid());
    if (src[0] == 0) {
        if (dest != nullptr) *dest = 0;
        return 0;
    }
    // No character of any codeset holds a NUL byte or is longer than this.
    constexpr size_t kLongest = 16;
    const Encoding system = GetSystemEncoding();
    char16 unit;
    const String::Extraction e = String::WithBytes(src, strnlen(src, n < kLongest ? n : kLongest), system)
                                     .ExtractBytes(char16_platform::kUtf16, &unit, sizeof unit);
    if (e.written != sizeof unit) return static_cast<int>(Invalid());
    if (dest != nullptr) *dest = unit;
    return static_cast<int>(e.read);
}

}  // namespace char16_internal

extern "C" {

CHAR16_API int32_t char16_mbstowcs(char16* dest, const char* src, size_t capacity) {
    return char16_internal::MbsToWcs(dest, src, capacity);
}

// The whole source, as char16_mbstowcs: units produced, not bytes consumed.
CHAR16_API int32_t char16_mbtowc(char16* dest, const char* src, size_t capacity) {
    return char16_internal::MbsToWcs(dest, src, capacity);
}

CHAR16_API size_t char16_wcstombs(char* dest, const char16* src, size_t size) {
    return char16_internal::WcsToMbs(dest, src, size);
}

// The conversion never gets more room than dest_size, whatever count says.
CHAR16_API int char16_wcstombs_s(size_t* count_out, char* dest, size_t dest_size, const char16* src,
                                 size_t count) {
    if (dest_size == 0) return EINVAL;
    const size_t converted = char16_internal::WcsToMbs(dest, src, count < dest_size ? count : dest_size);
    if (converted == kFailed) return ERANGE;
    if (count_out != nullptr) *count_out = converted;
    return 0;
}

CHAR16_API int char16_wctomb(char* dest, char16 unit) { return char16_internal::WcToMb(dest, unit); }

CHAR16_API size_t __char16_mbstowcs(char16* dest, const char* src, size_t count) {
    return char16_internal::IsoMbsToWcs(dest, src, count);
}
CHAR16_API size_t __char16_wcstombs(char* dest, const char16* src, size_t size) {
    return char16_internal::IsoWcsToMbs(dest, src, size);
}
CHAR16_API int __char16_mbtowc(char16* dest, const char* src, size_t n) {
    return char16_internal::IsoMbToWc(dest, src, n);
}

}  // extern "C"
