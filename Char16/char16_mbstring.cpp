// 16-bit text to and from 8-bit text in the system encoding: each function
// builds a temporary string object over its source and extracts it.
#include <Char16/char16.h>

#include <cerrno>

#include "internal/conversion.h"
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

}  // extern "C"
