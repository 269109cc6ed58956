/// @file char16_traits.h
///
/// std::char_traits<unsigned short>: the traits behind std::basic_string and
/// the standard streams over the 16-bit unit. C++ only; applications include
/// <Char16/char16_locale.h>, which brings this header and the facets.
///
/// int_type is as wide as char_type, so eof() is the unit 0xFFFF (CHAR16_EOF):
/// a stream over char16 cannot carry U+FFFF, which reads as the end of the
/// stream, the same end value the library's parsers use. Block operations run
/// through the library's char16_wmem* functions; in constant evaluation they
/// fall back to plain loops so that basic_string_view stays usable there.
#ifndef CHAR16_CHAR16_TRAITS_H
#define CHAR16_CHAR16_TRAITS_H

#ifndef __cplusplus
#error "<Char16/char16_traits.h> is C++ only"
#endif

#include <Char16/char16.h>

#include <cstddef>
#include <cwchar>
#include <iosfwd>
#if __cplusplus > 201703L && __has_include(<compare>)
#include <compare>
#endif

#if __cplusplus >= 201703L
#define CHAR16_CONSTEXPR17 constexpr
#else
#define CHAR16_CONSTEXPR17
#endif
#if __cplusplus > 201703L
#define CHAR16_CONSTEXPR20 constexpr
#else
#define CHAR16_CONSTEXPR20
#endif

namespace std {

template <>
struct char_traits<unsigned short> {
    typedef unsigned short char_type;
    typedef unsigned short int_type;  // as wide as char_type: eof() is a unit
    typedef streamoff off_type;
    typedef streampos pos_type;
    typedef mbstate_t state_type;
#if __cpp_lib_three_way_comparison
    using comparison_category = strong_ordering;
#endif

    static CHAR16_CONSTEXPR17 void assign(char_type& c1, const char_type& c2) noexcept { c1 = c2; }
    static constexpr bool eq(const char_type& c1, const char_type& c2) noexcept { return c1 == c2; }
    static constexpr bool lt(const char_type& c1, const char_type& c2) noexcept { return c1 < c2; }

    /// Unsigned unit by unit, so 0xFFFF sorts above 'A'.
    static CHAR16_CONSTEXPR17 int compare(const char_type* s1, const char_type* s2, size_t n) {
        if (n == 0) return 0;
#if __cplusplus >= 201703L
        if (__builtin_is_constant_evaluated()) {
            for (size_t i = 0; i < n; ++i)
                if (s1[i] != s2[i]) return s1[i] < s2[i] ? -1 : 1;
            return 0;
        }
#endif
        return char16_wmemcmp(s1, s2, n);
    }

    static CHAR16_CONSTEXPR17 size_t length(const char_type* s) {
        size_t n = 0;
        while (s[n] != 0) ++n;
        return n;
    }

    static CHAR16_CONSTEXPR17 const char_type* find(const char_type* s, size_t n, const char_type& c) {
        if (n == 0) return nullptr;
#if __cplusplus >= 201703L
        if (__builtin_is_constant_evaluated()) {
            for (size_t i = 0; i < n; ++i)
                if (s[i] == c) return s + i;
            return nullptr;
        }
#endif
        return char16_wmemchr(s, c, n);
    }

    /// The n == 0 tests let callers pass a null block with a zero count, as the
    /// standard algorithms do for empty names.
    static CHAR16_CONSTEXPR20 char_type* move(char_type* d, const char_type* s, size_t n) {
        if (n == 0) return d;
#if __cplusplus > 201703L
        if (__builtin_is_constant_evaluated()) {
            // Constant evaluation cannot compare unrelated pointers; copy
            // through the direction that the overlap allows.
            bool backward = false;
            for (const char_type* p = s; p != s + n; ++p)
                if (p == d) backward = true;
            if (backward)
                for (size_t i = n; i-- > 0;) d[i] = s[i];
            else
                for (size_t i = 0; i < n; ++i) d[i] = s[i];
            return d;
        }
#endif
        return char16_wmemmove(d, s, n);
    }

    static CHAR16_CONSTEXPR20 char_type* copy(char_type* d, const char_type* s, size_t n) {
        if (n == 0) return d;
#if __cplusplus > 201703L
        if (__builtin_is_constant_evaluated()) {
            for (size_t i = 0; i < n; ++i) d[i] = s[i];
            return d;
        }
#endif
        return char16_wmemcpy(d, s, n);
    }

    static CHAR16_CONSTEXPR20 char_type* assign(char_type* p, size_t n, char_type c) {
        if (n == 0) return p;
#if __cplusplus > 201703L
        if (__builtin_is_constant_evaluated()) {
            for (size_t i = 0; i < n; ++i) p[i] = c;
            return p;
        }
#endif
        return char16_wmemset(p, c, n);
    }

    static constexpr char_type to_char_type(const int_type& i) noexcept { return i; }
    static constexpr int_type to_int_type(const char_type& c) noexcept { return c; }
    static constexpr bool eq_int_type(const int_type& a, const int_type& b) noexcept { return a == b; }
    static constexpr int_type eof() noexcept { return 0xFFFF; }
    static constexpr int_type not_eof(const int_type& i) noexcept { return i == eof() ? 0 : i; }
};

}  // namespace std

#undef CHAR16_CONSTEXPR17
#undef CHAR16_CONSTEXPR20

#endif  // CHAR16_CHAR16_TRAITS_H
