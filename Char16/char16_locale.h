/// @file char16_locale.h
///
/// The standard strings and streams over the 16-bit unit (C++ only).
///
/// Include this header before any use of `std::basic_string<unsigned short>`,
/// `std::basic_*stream<unsigned short>` or `std::basic_*buf<unsigned short>`; it is
/// all they need. It declares what libstdc++ lacks for the unit: the character
/// traits, the ctype and numpunct facets, the numeric punctuation cache, the
/// num_get / num_put instantiations and the UTF-8 codecvt facet, each with its
/// own use_facet / has_facet, and the file streams over the unit.
///
/// Every lookup ignores the locale it is given and hands out one process-wide
/// object, created thread-safely on first use and never freed: numbers always
/// use the classic punctuation ('.' decimal point, no digit grouping, ASCII
/// digits, empty boolalpha names), whatever the stream's or the global locale.
/// Classification and case mapping know the ASCII range only: units from 0x80
/// up have no class and no case. widen() sign-extends a byte (0xE9 gives
/// 0xFFE9) and narrow() keeps a unit's low byte, so the two are inverse on
/// bytes.
#ifndef CHAR16_CHAR16_LOCALE_H
#define CHAR16_CHAR16_LOCALE_H

#ifndef __cplusplus
#error "<Char16/char16_locale.h> is C++ only"
#endif

#include <Char16/char16_traits.h>

#include <fstream>
#include <istream>
#include <locale>
#include <string>

/// Always default visibility, also in clients built with hidden visibility:
/// their streams reference the library's vtables, ids and instantiations.
#define CHAR16_CXX_API __attribute__((visibility("default")))

namespace std {

// ---- ctype ------------------------------------------------------------------

template <>
class CHAR16_CXX_API ctype<unsigned short> : public __ctype_abstract_base<unsigned short> {
public:
    typedef unsigned short char_type;
    typedef ctype_base::mask mask;
    typedef unsigned short __wmask_type;

    static locale::id id;

    explicit ctype(size_t refs = 0);
    /// The handle is stored for derived facets; no operation reads it.
    explicit ctype(__c_locale handle, size_t refs = 0);

protected:
    __c_locale _M_c_locale_ctype;

    __wmask_type _M_convert_to_wmask(const mask m) const throw();
    void _M_initialize_ctype() throw();

    virtual ~ctype();

    virtual bool do_is(mask m, char_type unit) const;
    virtual const char_type* do_is(const char_type* lo, const char_type* hi, mask* vec) const;
    virtual const char_type* do_scan_is(mask m, const char_type* lo, const char_type* hi) const;
    virtual const char_type* do_scan_not(mask m, const char_type* lo, const char_type* hi) const;
    virtual char_type do_toupper(char_type unit) const;
    virtual const char_type* do_toupper(char_type* lo, const char_type* hi) const;
    virtual char_type do_tolower(char_type unit) const;
    virtual const char_type* do_tolower(char_type* lo, const char_type* hi) const;
    virtual char_type do_widen(char byte) const;
    virtual const char* do_widen(const char* lo, const char* hi, char_type* to) const;
    virtual char do_narrow(char_type unit, char dfault) const;
    virtual const char_type* do_narrow(const char_type* lo, const char_type* hi, char dfault, char* to) const;
};

template <>
CHAR16_CXX_API const ctype<unsigned short>& use_facet<ctype<unsigned short> >(const locale& loc);
template <>
CHAR16_CXX_API bool has_facet<ctype<unsigned short> >(const locale& loc) throw();

// ---- Numeric punctuation ------------------------------------------------------

/// The cache the numeric algorithms read: the fields of libstdc++'s generic
/// cache, fixed at the classic values by the constructor. Nothing in it is
/// allocated, so _M_allocated stays false and the destructor frees nothing.
template <>
struct CHAR16_CXX_API __numpunct_cache<unsigned short> : public locale::facet {
    const char* _M_grouping;
    size_t _M_grouping_size;
    bool _M_use_grouping;
    const unsigned short* _M_truename;
    size_t _M_truename_size;
    const unsigned short* _M_falsename;
    size_t _M_falsename_size;
    unsigned short _M_decimal_point;
    unsigned short _M_thousands_sep;
    unsigned short _M_atoms_out[__num_base::_S_oend];  // "-+xX0123456789abcdef0123456789ABCDEF"
    unsigned short _M_atoms_in[__num_base::_S_iend];   // "-+xX0123456789abcdefABCDEF"
    bool _M_allocated;

    __numpunct_cache(size_t refs = 0);
    ~__numpunct_cache();

private:
    __numpunct_cache& operator=(const __numpunct_cache&);
    __numpunct_cache(const __numpunct_cache&);
};

template <>
struct CHAR16_CXX_API __use_cache<__numpunct_cache<unsigned short> > {
    const __numpunct_cache<unsigned short>* operator()(const locale& loc) const;
};

template <>
class CHAR16_CXX_API numpunct<unsigned short> : public locale::facet {
public:
    typedef unsigned short char_type;
    typedef basic_string<unsigned short> string_type;
    typedef __numpunct_cache<unsigned short> __cache_type;

    static locale::id id;

    explicit numpunct(size_t refs = 0) : facet(refs), _M_data(0) { _M_initialize_numpunct(); }
    explicit numpunct(__cache_type* cache, size_t refs = 0) : facet(refs), _M_data(cache) {
        _M_initialize_numpunct();
    }
    explicit numpunct(__c_locale handle, size_t refs = 0) : facet(refs), _M_data(0) {
        _M_initialize_numpunct(handle);
    }

    char_type decimal_point() const { return this->do_decimal_point(); }
    char_type thousands_sep() const { return this->do_thousands_sep(); }
    string grouping() const { return this->do_grouping(); }
    string_type truename() const { return this->do_truename(); }
    string_type falsename() const { return this->do_falsename(); }

protected:
    __cache_type* _M_data;  // owned

    virtual ~numpunct();
    virtual char_type do_decimal_point() const;
    virtual char_type do_thousands_sep() const;
    virtual string do_grouping() const;
    virtual string_type do_truename() const;
    virtual string_type do_falsename() const;

    /// Creates the facet's own cache when none was given; the handle is unused.
    void _M_initialize_numpunct(__c_locale handle = 0);
};

template <>
CHAR16_CXX_API const numpunct<unsigned short>& use_facet<numpunct<unsigned short> >(const locale& loc);
template <>
CHAR16_CXX_API bool has_facet<numpunct<unsigned short> >(const locale& loc) throw();

// ---- Numeric get and put --------------------------------------------------------
// libstdc++'s generic algorithms, instantiated once in the library.

extern template class CHAR16_CXX_API num_get<unsigned short, istreambuf_iterator<unsigned short> >;
extern template class CHAR16_CXX_API num_put<unsigned short, ostreambuf_iterator<unsigned short> >;

template <>
CHAR16_CXX_API const num_get<unsigned short>& use_facet<num_get<unsigned short> >(const locale& loc);
template <>
CHAR16_CXX_API bool has_facet<num_get<unsigned short> >(const locale& loc) throw();
template <>
CHAR16_CXX_API const num_put<unsigned short>& use_facet<num_put<unsigned short> >(const locale& loc);
template <>
CHAR16_CXX_API bool has_facet<num_put<unsigned short> >(const locale& loc) throw();

// ---- UTF-8 files ------------------------------------------------------------------

/// UTF-16 units to and from UTF-8, as strict as the library's converters: no
/// overlong form, no encoded surrogate, nothing above U+10FFFF, no lone
/// surrogate written. A byte-order mark is the character U+FEFF. The state
/// carries the half of a surrogate pair that a buffer boundary left pending:
/// a high surrogate written last, or the low surrogate owed to a reader whose
/// buffer had room for one unit. A high surrogate still pending makes
/// unshift() fail.
template <>
class CHAR16_CXX_API codecvt<unsigned short, char, mbstate_t>
    : public __codecvt_abstract_base<unsigned short, char, mbstate_t> {
public:
    typedef unsigned short intern_type;
    typedef char extern_type;
    typedef mbstate_t state_type;

    static locale::id id;

    explicit codecvt(size_t refs = 0);
    /// The handle is stored for derived facets; no operation reads it.
    explicit codecvt(__c_locale handle, size_t refs = 0);

protected:
    __c_locale _M_c_locale_codecvt;

    virtual ~codecvt();

    virtual result do_out(state_type& state, const intern_type* from, const intern_type* from_end,
                          const intern_type*& from_next, extern_type* to, extern_type* to_end,
                          extern_type*& to_next) const;
    virtual result do_unshift(state_type& state, extern_type* to, extern_type* to_end,
                              extern_type*& to_next) const;
    virtual result do_in(state_type& state, const extern_type* from, const extern_type* from_end,
                         const extern_type*& from_next, intern_type* to, intern_type* to_end,
                         intern_type*& to_next) const;
    virtual int do_encoding() const throw();        // 0: one to four bytes a character
    virtual bool do_always_noconv() const throw();  // false
    virtual int do_length(state_type& state, const extern_type* from, const extern_type* end,
                          size_t max) const;    // the bytes do_in takes for max units
    virtual int do_max_length() const throw();  // 4
};

template <>
CHAR16_CXX_API const codecvt<unsigned short, char, mbstate_t>&
use_facet<codecvt<unsigned short, char, mbstate_t> >(const locale& loc);
template <>
CHAR16_CXX_API bool has_facet<codecvt<unsigned short, char, mbstate_t> >(const locale& loc) throw();

// The file buffer's own reading step: bytes that are no UTF-8 fail the
// stream (badbit) wherever they stand, also in the read that reaches the
// end of the file, and a low surrogate owed at the end of the file is
// delivered. Its writing step stores the text before a lone surrogate
// and then fails the stream (badbit; close() returns null) without throwing.
/// @cond
template <>
CHAR16_CXX_API basic_filebuf<unsigned short>::int_type basic_filebuf<unsigned short>::underflow();
template <>
CHAR16_CXX_API bool basic_filebuf<unsigned short>::_M_convert_to_external(unsigned short* units,
                                                                          streamsize count);
/// @endcond

/// The four file stream templates, instantiated once in the library. The
/// member specialisations above have made basic_filebuf<unsigned short> a
/// complete type already, so no attribute can go on these; namespace std's
/// default visibility exports them all the same.
extern template class basic_filebuf<unsigned short>;
extern template class basic_ifstream<unsigned short>;
extern template class basic_ofstream<unsigned short>;
extern template class basic_fstream<unsigned short>;

/// std::getline over the unit, as the generic one but a run of units at a
/// time from the stream buffer's get area.
template <>
CHAR16_CXX_API basic_istream<unsigned short>& getline(basic_istream<unsigned short>& in,
                                                      basic_string<unsigned short>& line,
                                                      unsigned short delimiter);

}  // namespace std

#endif  // CHAR16_CHAR16_LOCALE_H
