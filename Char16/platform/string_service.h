// The string service: temporary string objects over 8-bit or 16-bit text, and
// their extraction in another encoding. An object only views the caller's
// memory (creating one measures 8-bit text and nothing more) and the
// conversion runs when it is extracted, so the Unicode paths never allocate and no state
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

// Bytes of `count` units of `width` bytes, for capacities given in units;
// saturated, so a huge capacity means "enough" instead of wrapping.
constexpr size_t CapacityBytes(size_t count, size_t width) {
    return count > SIZE_MAX / width ? SIZE_MAX : count * width;
}

// The system 8-bit encoding: the current locale's codeset, looked up on every
// call (a setlocale or uselocale takes effect at once). The "C"/"POSIX"
// locale, whose codeset is ASCII, is taken as UTF-8.
Encoding GetSystemEncoding();

class String {
public:
    struct Extraction {
        size_t read;     // source units (16-bit text) or bytes (8-bit text) converted
        size_t written;  // bytes stored, a C string's NUL not counted
        bool complete;   // the whole source was converted
    };

    // NUL-terminated 8-bit text in `encoding` (UTF-8 or a codeset); the
    // encoding must outlive the object.
    static String WithCString(const char* bytes, const Encoding& encoding);
    // `count` bytes of 8-bit text, NULs among them taken as characters.
    static String WithBytes(const char* bytes, size_t count, const Encoding& encoding) {
        return String(bytes, count, &encoding);
    }
    // NUL-terminated 16-bit units. The length is not measured up front: the
    // extraction finds the NUL as it converts, reading units past it only
    // inside the aligned 16- or 32-byte block that holds it.
    static String WithCharacters(const char16* units) { return String(units, kUnknownLength, nullptr); }
    // The same, when the caller already knows the units before the NUL, which
    // spares a codeset's conversion measuring them again.
    static String WithCharacters(const char16* units, size_t length) { return String(units, length, nullptr); }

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

    // The same extraction, with how much of the source it took.
    Extraction ExtractBytes(const Encoding& to, void* buffer, size_t size) const {
        return Extract(to, buffer, size);
    }

    // The same extraction into size - 1 bytes followed by a NUL. Incomplete
    // (with the converted beginning there) when the whole text was not
    // converted, or when size is 0 (nothing is written then).
    Extraction GetCString(char* buffer, size_t size, const Encoding& to) const {
        if (size == 0) return {0, 0, false};
        const Extraction e = Extract(to, buffer, size - 1);
        buffer[e.written] = 0;
        return e;
    }

private:
    String(const void* data, size_t count, const Encoding* encoding)
        : data_(data), count_(count), encoding_(encoding) {}
    Extraction Extract(const Encoding& to, void* buffer, size_t size) const;

    static constexpr size_t kUnknownLength = ~size_t{0};

    const void* data_;
    size_t count_;              // bytes of 8-bit text; units before the NUL of 16-bit text, or kUnknownLength
    const Encoding* encoding_;  // of 8-bit text; null for 16-bit text
};

}  // namespace char16_platform

#endif  // CHAR16_PLATFORM_STRING_SERVICE_H
