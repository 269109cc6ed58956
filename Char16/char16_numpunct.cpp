// std::numpunct<unsigned short> and the numeric punctuation cache the
// standard num_get / num_put algorithms read. Every value is the classic one
// and fixed: decimal point '.', separator ',', no grouping, empty boolalpha
// names, ASCII atoms. No locale is consulted, so nothing can bring a locale's
// comma into the numbers.
#include <Char16/char16_locale.h>

#include "internal/literal.h"

namespace {

// Indexed as libstdc++'s narrow atoms: signs, hex prefix letters, digits.
const char16_t kAtomsOut[] = u"-+xX0123456789abcdef0123456789ABCDEF";
const char16_t kAtomsIn[] = u"-+xX0123456789abcdefABCDEF";
static_assert(sizeof kAtomsOut / sizeof kAtomsOut[0] == std::__num_base::_S_oend + 1, "output atoms");
static_assert(sizeof kAtomsIn / sizeof kAtomsIn[0] == std::__num_base::_S_iend + 1, "input atoms");

const char kNoGrouping[] = "";

}  // namespace

namespace std {

// The 16-bit string type is the standard template; its users instantiate it.
// The library compiles the two members its names need, construction from a
// counted or NUL-terminated block and the allocation behind it, and exports
// them with the template's default visibility.
template void basic_string<unsigned short>::_M_construct<const unsigned short*>(const unsigned short*,
                                                                                const unsigned short*,
                                                                                forward_iterator_tag);
template unsigned short* basic_string<unsigned short>::_M_create(size_t&, size_t);

__numpunct_cache<unsigned short>::__numpunct_cache(size_t refs)
    : facet(refs),
      _M_grouping(kNoGrouping),
      _M_grouping_size(0),
      _M_use_grouping(false),
      _M_truename(0),
      _M_truename_size(0),
      _M_falsename(0),
      _M_falsename_size(0),
      _M_decimal_point('.'),
      _M_thousands_sep(','),
      _M_allocated(false) {
    const char16* out = char16_internal::Literal(kAtomsOut);
    const char16* in = char16_internal::Literal(kAtomsIn);
    for (int i = 0; i < __num_base::_S_oend; ++i) _M_atoms_out[i] = out[i];
    for (int i = 0; i < __num_base::_S_iend; ++i) _M_atoms_in[i] = in[i];
}

// Only a cache that allocated its strings frees them; this one never does.
__numpunct_cache<unsigned short>::~__numpunct_cache() {
    if (_M_allocated) {
        delete[] _M_grouping;
        delete[] _M_truename;
        delete[] _M_falsename;
    }
}

const __numpunct_cache<unsigned short>* __use_cache<__numpunct_cache<unsigned short> >::operator()(
    const locale&) const {
    static const __numpunct_cache<unsigned short>* const sInstance = new __numpunct_cache<unsigned short>(0);
    return sInstance;
}

locale::id numpunct<unsigned short>::id;

numpunct<unsigned short>::~numpunct() { delete _M_data; }

void numpunct<unsigned short>::_M_initialize_numpunct(__c_locale) {
    if (_M_data == 0) _M_data = new __cache_type(0);
}

unsigned short numpunct<unsigned short>::do_decimal_point() const { return _M_data->_M_decimal_point; }

unsigned short numpunct<unsigned short>::do_thousands_sep() const { return _M_data->_M_thousands_sep; }

string numpunct<unsigned short>::do_grouping() const {
    return string(_M_data->_M_grouping, _M_data->_M_grouping_size);
}

numpunct<unsigned short>::string_type numpunct<unsigned short>::do_truename() const {
    return string_type(_M_data->_M_truename, _M_data->_M_truename_size);
}

numpunct<unsigned short>::string_type numpunct<unsigned short>::do_falsename() const {
    return string_type(_M_data->_M_falsename, _M_data->_M_falsename_size);
}

// A facet of its own with a cache of its own; the numeric facets read the
// cache of __use_cache, never this one.
template <>
const numpunct<unsigned short>& use_facet<numpunct<unsigned short> >(const locale&) {
    static const numpunct<unsigned short>* const sInstance = new numpunct<unsigned short>(size_t(0));
    return *sInstance;
}

template <>
bool has_facet<numpunct<unsigned short> >(const locale&) throw() {
    return true;
}

}  // namespace std
