// std::ctype<unsigned short>: classification and case mapping from the ASCII
// tables, widening and narrowing as a sign extension and a truncation. The
// facet depends on no locale, so every lookup hands out the same object.
#include <Char16/char16_locale.h>

#include <Char16/char16_ctype_inline.h>

namespace {

using Mask = std::ctype_base::mask;

// glibc's libstdc++ defines graph and alnum as unions of other classes' bits;
// such a class adds only the bits of its own (none there), or '!' would also
// read as a letter and a digit.
constexpr Mask kOwnGraph =
    std::ctype_base::graph & ~(std::ctype_base::alpha | std::ctype_base::digit | std::ctype_base::punct);
constexpr Mask kOwnAlnum = std::ctype_base::alnum & ~(std::ctype_base::alpha | std::ctype_base::digit);

// The standard mask of a unit: the union of its classes' masks. The table's
// blank bit is not mapped: this facet reports no unit as blank.
Mask GetMask(char16 unit) {
    if (unit > 0x7F) return 0;
    const unsigned entry = __wctype_mapC[unit];
    Mask m = 0;
    if (entry & CHAR16_CLASS_UPPER) m |= std::ctype_base::upper;
    if (entry & CHAR16_CLASS_LOWER) m |= std::ctype_base::lower;
    if (entry & CHAR16_CLASS_ALPHA) m |= std::ctype_base::alpha | kOwnAlnum;
    if (entry & CHAR16_CLASS_DIGIT) m |= std::ctype_base::digit | kOwnAlnum;
    if (entry & CHAR16_CLASS_XDIGIT) m |= std::ctype_base::xdigit;
    if (entry & CHAR16_CLASS_SPACE) m |= std::ctype_base::space;
    if (entry & CHAR16_CLASS_PRINT) m |= std::ctype_base::print;
    if (entry & CHAR16_CLASS_GRAPH) m |= kOwnGraph;
    if (entry & CHAR16_CLASS_CNTRL) m |= std::ctype_base::cntrl;
    if (entry & CHAR16_CLASS_PUNCT) m |= std::ctype_base::punct;
    return m;
}

}  // namespace

namespace std {

locale::id ctype<unsigned short>::id;

ctype<unsigned short>::ctype(size_t refs)
    : __ctype_abstract_base<unsigned short>(refs), _M_c_locale_ctype(0) {
    _M_initialize_ctype();
}

ctype<unsigned short>::ctype(__c_locale handle, size_t refs)
    : __ctype_abstract_base<unsigned short>(refs), _M_c_locale_ctype(handle) {
    _M_initialize_ctype();
}

ctype<unsigned short>::~ctype() {}

ctype<unsigned short>::__wmask_type ctype<unsigned short>::_M_convert_to_wmask(const mask m) const throw() {
    return static_cast<__wmask_type>(m & 0xFFFF);
}

void ctype<unsigned short>::_M_initialize_ctype() throw() {}

bool ctype<unsigned short>::do_is(mask m, char_type unit) const { return (GetMask(unit) & m) != 0; }

const unsigned short* ctype<unsigned short>::do_is(const char_type* lo, const char_type* hi,
                                                   mask* vec) const {
    for (; lo < hi; ++lo) *vec++ = GetMask(*lo);
    return hi;
}

// The range forms go through the virtual single-unit operations, so a derived
// facet that overrides one of those changes these too.
const unsigned short* ctype<unsigned short>::do_scan_is(mask m, const char_type* lo,
                                                        const char_type* hi) const {
    while (lo < hi && !do_is(m, *lo)) ++lo;
    return lo;
}

const unsigned short* ctype<unsigned short>::do_scan_not(mask m, const char_type* lo,
                                                         const char_type* hi) const {
    while (lo < hi && do_is(m, *lo)) ++lo;
    return lo;
}

unsigned short ctype<unsigned short>::do_toupper(char_type unit) const {
    return static_cast<char_type>(char16_toupper(unit));
}

const unsigned short* ctype<unsigned short>::do_toupper(char_type* lo, const char_type* hi) const {
    for (; lo < hi; ++lo) *lo = do_toupper(*lo);
    return hi;
}

unsigned short ctype<unsigned short>::do_tolower(char_type unit) const {
    return static_cast<char_type>(char16_tolower(unit));
}

const unsigned short* ctype<unsigned short>::do_tolower(char_type* lo, const char_type* hi) const {
    for (; lo < hi; ++lo) *lo = do_tolower(*lo);
    return hi;
}

unsigned short ctype<unsigned short>::do_widen(char byte) const {
    return static_cast<char_type>(static_cast<signed char>(byte));
}

const char* ctype<unsigned short>::do_widen(const char* lo, const char* hi, char_type* to) const {
    for (; lo < hi; ++lo) *to++ = do_widen(*lo);
    return hi;
}

char ctype<unsigned short>::do_narrow(char_type unit, char) const { return static_cast<char>(unit & 0xFF); }

const unsigned short* ctype<unsigned short>::do_narrow(const char_type* lo, const char_type* hi, char dfault,
                                                       char* to) const {
    for (; lo < hi; ++lo) *to++ = do_narrow(*lo, dfault);
    return hi;
}

// The locale is not consulted: one facet serves every locale.
template <>
const ctype<unsigned short>& use_facet<ctype<unsigned short> >(const locale&) {
    static const ctype<unsigned short>* const sInstance = new ctype<unsigned short>(size_t(0));
    return *sInstance;
}

template <>
bool has_facet<ctype<unsigned short> >(const locale&) throw() {
    return true;
}

}  // namespace std
