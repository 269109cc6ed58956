/// @file char16.hpp
///
/// <Char16/char16.hpp>: Char16 for C++ code that spells its 16-bit text
/// char16_t (u"..." literals, std::u16string). Header-only, C++17 and later.
///
/// Every function of <Char16/char16.h> that takes unit pointers gets an
/// overload whose unit pointers may be char16 or char16_t, in any mix, so
///     char16_swprintf(buffer, 64, u"%d items", k);
/// compiles without a cast. Each overload forwards to the C function and has
/// its result type: a unit pointer comes back as char16*, a count as the C
/// function's size_t or int. The variadic ones forward their arguments to the
/// va_list forms. All are noexcept but the literal join, which may throw
/// std::bad_alloc as the C++ function it forwards to does.
///
/// Namespace Char16 (capitalised: `char16` is the unit's type) holds the
/// conversions between std::u16string and UTF-8 std::string.
#ifndef CHAR16_CHAR16_HPP
#define CHAR16_CHAR16_HPP

#if !defined(__cplusplus) || __cplusplus < 201703L
#error "<Char16/char16.hpp> needs C++17 (std::u16string_view); C code and older C++ include <Char16/char16.h>"
#endif

#include <Char16/char16.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Char16 {

/// The parameter types of the overloads: a unit pointer of either spelling,
/// or null. Passing one needs no cast and no thought; they exist only to be
/// converted to.
class ConstUnits {
public:
    constexpr ConstUnits(const char16* p) noexcept : p_(p) {}
    ConstUnits(const char16_t* p) noexcept : p_(reinterpret_cast<const char16*>(p)) {}
    constexpr ConstUnits(std::nullptr_t) noexcept : p_(nullptr) {}
    constexpr const char16* get() const noexcept { return p_; }

private:
    const char16* p_;
};

class Units {
public:
    constexpr Units(char16* p) noexcept : p_(p) {}
    Units(char16_t* p) noexcept : p_(reinterpret_cast<char16*>(p)) {}
    constexpr Units(std::nullptr_t) noexcept : p_(nullptr) {}
    constexpr char16* get() const noexcept { return p_; }

private:
    char16* p_;
};

/// Where a function stores a unit pointer (an end pointer, a saved position).
class UnitsOut {
public:
    constexpr UnitsOut(char16** p) noexcept : p_(p) {}
    UnitsOut(char16_t** p) noexcept : p_(reinterpret_cast<char16**>(p)) {}
    constexpr UnitsOut(std::nullptr_t) noexcept : p_(nullptr) {}
    constexpr char16** get() const noexcept { return p_; }

private:
    char16** p_;
};

}  // namespace Char16

// ---- Span, search, tokenizing, memory blocks ---------------------------------------

inline char16* char16_wcspbrk(Char16::ConstUnits str, Char16::ConstUnits set) noexcept {
    return char16_wcspbrk(str.get(), set.get());
}
inline size_t char16_wcsspn(Char16::ConstUnits str, Char16::ConstUnits set) noexcept {
    return char16_wcsspn(str.get(), set.get());
}
inline size_t char16_wcscspn(Char16::ConstUnits str, Char16::ConstUnits set) noexcept {
    return char16_wcscspn(str.get(), set.get());
}
inline char16* char16_wcstok(Char16::Units str, Char16::ConstUnits delimiters,
                             Char16::UnitsOut saved) noexcept {
    return char16_wcstok(str.get(), delimiters.get(), saved.get());
}
inline char16* _char16_wcstok(Char16::Units str, Char16::ConstUnits delimiters) noexcept {
    return _char16_wcstok(str.get(), delimiters.get());
}

inline char16* char16_wmemcpy(Char16::Units dest, Char16::ConstUnits src, size_t count) noexcept {
    return char16_wmemcpy(dest.get(), src.get(), count);
}
inline char16* char16_wmemmove(Char16::Units dest, Char16::ConstUnits src, size_t count) noexcept {
    return char16_wmemmove(dest.get(), src.get(), count);
}
inline char16* char16_wmemset(Char16::Units dest, char16 unit, size_t count) noexcept {
    return char16_wmemset(dest.get(), unit, count);
}
inline char16* char16_wmemchr(Char16::ConstUnits block, char16 unit, size_t count) noexcept {
    return char16_wmemchr(block.get(), unit, count);
}
inline int char16_wmemcmp(Char16::ConstUnits a, Char16::ConstUnits b, size_t count) noexcept {
    return char16_wmemcmp(a.get(), b.get(), count);
}

// ---- The C string family --------------------------------------------------------------

inline size_t char16_wcslen(Char16::ConstUnits s) noexcept { return char16_wcslen(s.get()); }
inline size_t char16_wcsnlen(Char16::ConstUnits s, size_t max) noexcept {
    return char16_wcsnlen(s.get(), max);
}
inline char16* char16_wcscpy(Char16::Units dest, Char16::ConstUnits src) noexcept {
    return char16_wcscpy(dest.get(), src.get());
}
inline char16* char16_wcsncpy(Char16::Units dest, Char16::ConstUnits src, size_t count) noexcept {
    return char16_wcsncpy(dest.get(), src.get(), count);
}
inline char16* char16_wcscat(Char16::Units dest, Char16::ConstUnits src) noexcept {
    return char16_wcscat(dest.get(), src.get());
}
inline char16* char16_wcsncat(Char16::Units dest, Char16::ConstUnits src, size_t count) noexcept {
    return char16_wcsncat(dest.get(), src.get(), count);
}
inline int char16_wcscmp(Char16::ConstUnits a, Char16::ConstUnits b) noexcept {
    return char16_wcscmp(a.get(), b.get());
}
inline int char16_wcsncmp(Char16::ConstUnits a, Char16::ConstUnits b, size_t count) noexcept {
    return char16_wcsncmp(a.get(), b.get(), count);
}
inline char16* char16_wcschr(Char16::ConstUnits s, char16 unit) noexcept {
    return char16_wcschr(s.get(), unit);
}
inline char16* char16_wcsrchr(Char16::ConstUnits s, char16 unit) noexcept {
    return char16_wcsrchr(s.get(), unit);
}
inline char16* char16_wcsstr(Char16::ConstUnits haystack, Char16::ConstUnits needle) noexcept {
    return char16_wcsstr(haystack.get(), needle.get());
}
inline char16* char16_wcsdup(Char16::ConstUnits s) noexcept { return char16_wcsdup(s.get()); }
inline int char16_wcscpy_s(Char16::Units dest, size_t dest_size, Char16::ConstUnits src) noexcept {
    return char16_wcscpy_s(dest.get(), dest_size, src.get());
}
inline int char16_wcsncpy_s(Char16::Units dest, size_t dest_size, Char16::ConstUnits src,
                            size_t count) noexcept {
    return char16_wcsncpy_s(dest.get(), dest_size, src.get(), count);
}
inline int char16_wcscat_s(Char16::Units dest, size_t dest_size, Char16::ConstUnits src) noexcept {
    return char16_wcscat_s(dest.get(), dest_size, src.get());
}

// ---- Numbers ---------------------------------------------------------------------------

inline int32_t char16_wcstol(Char16::ConstUnits str, Char16::UnitsOut endptr, int32_t base) noexcept {
    return char16_wcstol(str.get(), endptr.get(), base);
}
inline uint32_t char16_wcstoul(Char16::ConstUnits str, Char16::UnitsOut endptr, int32_t base) noexcept {
    return char16_wcstoul(str.get(), endptr.get(), base);
}
inline int32_t char16_wtol(Char16::ConstUnits str) noexcept { return char16_wtol(str.get()); }
inline double char16_wcstod(Char16::ConstUnits str, Char16::UnitsOut endptr) noexcept {
    return char16_wcstod(str.get(), endptr.get());
}

// ---- Formatted output and input ----------------------------------------------------------
// The format is the last named parameter, which va_start needs as a plain
// pointer: one overload takes a char16_t format, a second a char16 format
// with a char16_t buffer or input.

inline void* __wStringWrite(void* context, Char16::ConstUnits units, uint32_t count) noexcept {
    return __wStringWrite(context, units.get(), count);
}
inline int char16_vswprintf(Char16::Units buffer, size_t capacity, Char16::ConstUnits format,
                            va_list args) noexcept {
    return char16_vswprintf(buffer.get(), capacity, format.get(), args);
}
inline int char16_swprintf(Char16::Units buffer, size_t capacity, const char16_t* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    const int r = char16_vswprintf(buffer.get(), capacity, reinterpret_cast<const char16*>(format), args);
    va_end(args);
    return r;
}
inline int char16_swprintf(char16_t* buffer, size_t capacity, const char16* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    const int r = char16_vswprintf(reinterpret_cast<char16*>(buffer), capacity, format, args);
    va_end(args);
    return r;
}
/// No limit, as char16_wsprintf: the buffer must hold the text and its NUL.
inline int char16_wsprintf(Char16::Units buffer, const char16_t* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    const int r = char16_vswprintf(buffer.get(), SIZE_MAX, reinterpret_cast<const char16*>(format), args);
    va_end(args);
    return r;
}
inline int char16_wsprintf(char16_t* buffer, const char16* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    const int r = char16_vswprintf(reinterpret_cast<char16*>(buffer), SIZE_MAX, format, args);
    va_end(args);
    return r;
}
inline size_t char16_estimateformatsize(Char16::ConstUnits format, va_list args) noexcept {
    return char16_estimateformatsize(format.get(), args);
}
inline int char16_wprintf(const char16_t* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    const int r = char16_vfwprintf(stdout, reinterpret_cast<const char16*>(format), args);
    va_end(args);
    return r;
}

inline int32_t __wsformatter(ReadProc read_proc, void* read_context, Char16::ConstUnits format,
                             va_list args) noexcept {
    return __wsformatter(read_proc, read_context, format.get(), args);
}
inline int char16_vswscanf(Char16::ConstUnits input, Char16::ConstUnits format, va_list args) noexcept {
    return char16_vswscanf(input.get(), format.get(), args);
}
inline int char16_swscanf(Char16::ConstUnits input, const char16_t* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    const int r = char16_vswscanf(input.get(), reinterpret_cast<const char16*>(format), args);
    va_end(args);
    return r;
}
inline int char16_swscanf(const char16_t* input, const char16* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    const int r = char16_vswscanf(reinterpret_cast<const char16*>(input), format, args);
    va_end(args);
    return r;
}

// ---- Encoding conversion ----------------------------------------------------------------

inline int32_t char16_mbstowcs(Char16::Units dest, const char* src, size_t capacity) noexcept {
    return char16_mbstowcs(dest.get(), src, capacity);
}
inline int32_t char16_mbtowc(Char16::Units dest, const char* src, size_t capacity) noexcept {
    return char16_mbtowc(dest.get(), src, capacity);
}
inline size_t char16_wcstombs(char* dest, Char16::ConstUnits src, size_t size) noexcept {
    return char16_wcstombs(dest, src.get(), size);
}
inline int char16_wcstombs_s(size_t* count_out, char* dest, size_t dest_size, Char16::ConstUnits src,
                             size_t count) noexcept {
    return char16_wcstombs_s(count_out, dest, dest_size, src.get(), count);
}
inline void char16_convertfromchar8(Char16::Units dest, const char* src, size_t capacity) noexcept {
    char16_convertfromchar8(dest.get(), src, capacity);
}
inline void char16_converttochar8(Char16::ConstUnits src, char* dest, size_t capacity) noexcept {
    char16_converttochar8(src.get(), dest, capacity);
}
inline void char16_converttochar32(Char16::ConstUnits src, uint32_t* dest, size_t capacity) noexcept {
    char16_converttochar32(src.get(), dest, capacity);
}
inline size_t __char16_mbstowcs(Char16::Units dest, const char* src, size_t count) noexcept {
    return __char16_mbstowcs(dest.get(), src, count);
}
inline size_t __char16_wcstombs(char* dest, Char16::ConstUnits src, size_t size) noexcept {
    return __char16_wcstombs(dest, src.get(), size);
}
inline int __char16_mbtowc(Char16::Units dest, const char* src, size_t n) noexcept {
    return __char16_mbtowc(dest.get(), src, n);
}

// ---- Time, files, literals ------------------------------------------------------------------

inline size_t char16_wcsftime(Char16::Units buffer, size_t capacity, Char16::ConstUnits format,
                              const struct tm* timeptr) noexcept {
    return char16_wcsftime(buffer.get(), capacity, format.get(), timeptr);
}
inline int char16_fputws(Char16::ConstUnits text, FILE* stream) noexcept {
    return char16_fputws(text.get(), stream);
}
inline int char16_vfwprintf(FILE* stream, Char16::ConstUnits format, va_list args) noexcept {
    return char16_vfwprintf(stream, format.get(), args);
}
inline int char16_fwprintf(FILE* stream, const char16_t* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    const int r = char16_vfwprintf(stream, reinterpret_cast<const char16*>(format), args);
    va_end(args);
    return r;
}
inline char16* char16_tempnam(Char16::ConstUnits directory, Char16::ConstUnits prefix) noexcept {
    return char16_tempnam(directory.get(), prefix.get());
}
inline int char16_wopen(Char16::ConstUnits path, int flags) noexcept {
    return char16_wopen(path.get(), flags);
}
inline FILE* char16_fwopen(Char16::ConstUnits path, Char16::ConstUnits mode) noexcept {
    return char16_fwopen(path.get(), mode.get());
}
/// char16_literal(const char16_t*) is in <Char16/char16.h>.
inline const char16* char16_literalcombine(Char16::ConstUnits p1, Char16::ConstUnits p2 = nullptr,
                                           Char16::ConstUnits p3 = nullptr, Char16::ConstUnits p4 = nullptr,
                                           Char16::ConstUnits p5 = nullptr, Char16::ConstUnits p6 = nullptr,
                                           Char16::ConstUnits p7 = nullptr, Char16::ConstUnits p8 = nullptr,
                                           Char16::ConstUnits p9 = nullptr, Char16::ConstUnits p10 = nullptr,
                                           Char16::ConstUnits p11 = nullptr, Char16::ConstUnits p12 = nullptr,
                                           Char16::ConstUnits p13 = nullptr,
                                           Char16::ConstUnits p14 = nullptr) {
    return char16_literalcombine(p1.get(), p2.get(), p3.get(), p4.get(), p5.get(), p6.get(), p7.get(),
                                 p8.get(), p9.get(), p10.get(), p11.get(), p12.get(), p13.get(), p14.get());
}

// ---- UTF-8 and UTF-16 strings ---------------------------------------------------------------

namespace Char16 {
namespace detail {

inline bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
inline bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u < 0xE000; }

/// The UTF-8 bytes of units (a lone surrogate counted as three).
inline size_t Utf8Length(std::u16string_view units) {
    size_t bytes = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u < 0x80) {
            bytes += 1;
        } else if (u < 0x800) {
            bytes += 2;
        } else if (IsHighSurrogate(u) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

/// The units valid UTF-8 bytes make (and at least as many as any beginning of
/// other bytes makes): a unit for each byte that is no continuation byte,
/// two for a four-byte sequence.
inline size_t Utf16Length(std::string_view bytes) {
    size_t units = 0;
    for (const char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        units += (b & 0xC0) != 0x80;
        units += b >= 0xF0;
    }
    return units;
}

}  // namespace detail

/// The UTF-8 form of 16-bit text, NUL units included, sized from the source.
/// Throws std::range_error on a lone surrogate (it has no UTF-8 form), and
/// std::bad_alloc.
inline std::string to_utf8(std::u16string_view text) {
    std::string out;
    std::u16string run;  // the units between two NULs, terminated for the C function
    for (size_t start = 0;;) {
        const size_t nul = text.find(u'\0', start);
        run.assign(text.substr(start, nul == std::u16string_view::npos ? nul : nul - start));
        const size_t at = out.size(), bytes = detail::Utf8Length(run);
        out.resize(at + bytes);  // the converter's NUL lands on the string's own
        char16_converttochar8(reinterpret_cast<const char16*>(run.c_str()), &out[at], bytes);
        if (std::strlen(out.data() + at) != bytes)
            throw std::range_error("Char16::to_utf8: a lone surrogate");
        if (nul == std::u16string_view::npos) return out;
        out.push_back('\0');
        start = nul + 1;
    }
}

/// The 16-bit form of UTF-8 text, NUL bytes included, sized from the source.
/// Throws std::range_error on bytes that are not UTF-8 (overlong forms,
/// encoded surrogates and values above U+10FFFF included), and
/// std::bad_alloc.
inline std::u16string to_utf16(std::string_view text) {
    std::u16string out;
    std::string run;
    for (size_t start = 0;;) {
        const size_t nul = text.find('\0', start);
        run.assign(text.substr(start, nul == std::string_view::npos ? nul : nul - start));
        const size_t at = out.size();
        out.resize(at + detail::Utf16Length(run));
        char16_convertfromchar8(reinterpret_cast<char16*>(&out[at]), run.c_str(), out.size() - at);
        out.resize(at + std::char_traits<char16_t>::length(out.data() + at));
        /// Whatever was converted is valid: its UTF-8 length is the bytes it
        /// took, and it took them all only if they were all valid.
        if (detail::Utf8Length(std::u16string_view(out).substr(at)) != run.size())
            throw std::range_error("Char16::to_utf16: bytes that are not UTF-8");
        if (nul == std::string_view::npos) return out;
        out.push_back(u'\0');
        start = nul + 1;
    }
}

}  // namespace Char16

#endif  // CHAR16_CHAR16_HPP
