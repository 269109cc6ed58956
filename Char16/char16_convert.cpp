// 16-bit text to and from UTF-8 and UTF-32. Each function extracts a temporary
// string object over its source into the destination and stores the NUL
// after what was written: the capacity counts converted units only. Text that
// does not fit, invalid UTF-8 and lone surrogates end the result silently at
// the longest convertible beginning.
#include <Char16/char16.h>

#include "internal/conversion.h"
#include "platform/string_service.h"

using char16_platform::CapacityBytes;
using char16_platform::String;

void char16_internal::ConvertFromChar8(char16* dest, const char* src, size_t capacity) {
    const String text = String::WithCString(src, char16_platform::kUtf8);
    const size_t written =
        text.GetBytes(char16_platform::kUtf16, dest, CapacityBytes(capacity, sizeof(char16)));
    dest[written / sizeof(char16)] = 0;
}

void char16_internal::ConvertToChar8(const char16* src, char* dest, size_t capacity) {
    const String text = String::WithCharacters(src);
    dest[text.GetBytes(char16_platform::kUtf8, dest, capacity)] = 0;
}

void char16_internal::ConvertToChar32(const char16* src, uint32_t* dest, size_t capacity) {
    const String text = String::WithCharacters(src);
    const size_t written =
        text.GetBytes(char16_platform::kUtf32, dest, CapacityBytes(capacity, sizeof(uint32_t)));
    dest[written / sizeof(uint32_t)] = 0;
}

extern "C" {

CHAR16_API void char16_convertfromchar8(char16* dest, const char* src, size_t capacity) {
    char16_internal::ConvertFromChar8(dest, src, capacity);
}

CHAR16_API void char16_converttochar8(const char16* src, char* dest, size_t capacity) {
    char16_internal::ConvertToChar8(src, dest, capacity);
}

CHAR16_API void char16_converttochar32(const char16* src, uint32_t* dest, size_t capacity) {
    char16_internal::ConvertToChar32(src, dest, capacity);
}

}  // extern "C"
