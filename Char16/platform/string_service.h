// The string service: temporary string objects over 8-bit or 16-bit text, and
// their extraction in another encoding. An object only views the caller's
// memory (creating one measures the text and nothing more) and the conversion
// runs when it is extracted, so the Unicode paths never allocate and no state
// is kept between calls; converters for other codesets are opened once per
// thread and direction and reused.
//
// UTF-8, UTF-16 and UTF-32 follow the Unicode standard exactly: no overlong
// forms, no encoded surrogates, nothing above U+10FFFF, and a lone surrogate in
// 16-bit text has no representation in UTF-8 or UTF-32.
#ifndef CHAR16_PLATFORM_STRING_SERVICE_H
#define CHAR16_PLATFORM_STRING_SERVICE_H

#include <Char16/char16.h>

#include <cstddef>
#include <cstdint>

namespace char16_platform {

enum class EncodingId : uint32_t {
    kUtf16 = 0x0100,  // host byte order, no byte-order mark
    kUtf8 = 0x08000100,
    kUtf32 = 0x0C000100,     // host byte order, no byte-order mark
    kCodeset = 0xFFFFFFFFu,  // an 8-bit codeset of the C library, by name
};

struct Encoding {
    EncodingId id;
    char codeset[40];  // the codeset's name when id is kCodeset
};

inline constexpr Encoding kUtf8 = {EncodingId::kUtf8, {}};
inline constexpr Encoding kUtf16 = {EncodingId::kUtf16, {}};
inline constexpr Encoding kUtf32 = {EncodingId::kUtf32, {}};

// The system 8-bit encoding: the current locale's codeset, looked up on every
// call (a setlocale or uselocale takes effect at once). The "C"/"POSIX"
// locale, whose codeset is ASCII, is taken as UTF-8.
Encoding GetSystemEncoding();

class String {
public:
    // NUL-terminated 8-bit text in `encoding` (UTF-8 or a codeset); the
    // encoding must outlive the object.
    static String WithCString(const char* bytes, const Encoding& encoding);
    // Exactly `count` 16-bit units.
    static String WithCharacters(const char16* units, size_t count) { return String(units, count, nullptr); }

    // Whether the whole text is valid in its encoding (a string made from
    // invalid 8-bit text holds nothing). 16-bit text is always valid.
    bool IsValid() const;

    // Converts from the start into `buffer` (`size` bytes) for as long as each
    // character is valid in the source, can be represented in `to` and fits
    // whole; no substitution, no byte-order mark. Returns the bytes written.
    // 8-bit text extracts as UTF-16; 16-bit text as UTF-8, UTF-32 or a codeset.
    size_t GetBytes(const Encoding& to, void* buffer, size_t size) const {
        return Extract(to, buffer, size).written;
    }

    // The same extraction into size - 1 bytes followed by a NUL. True when the
    // whole text was converted; false (with the converted beginning there)
    // when it was not, or when size is 0 (nothing is written then). The bytes
    // before the NUL go to *length when it is not null.
    bool GetCString(char* buffer, size_t size, const Encoding& to, size_t* length = nullptr) const;

private:
    struct Extraction {
        size_t written;  // bytes
        bool complete;   // the whole source was converted
    };

    String(const void* data, size_t count, const Encoding* encoding)
        : data_(data), count_(count), encoding_(encoding) {}
    Extraction Extract(const Encoding& to, void* buffer, size_t size) const;

    const void* data_;
    size_t count_;              // bytes of 8-bit text, units of 16-bit text
    const Encoding* encoding_;  // of 8-bit text; null for 16-bit text
};

}  // namespace char16_platform

#endif  // CHAR16_PLATFORM_STRING_SERVICE_H
