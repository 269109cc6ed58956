// num_get / num_put over the 16-bit unit: libstdc++'s generic algorithms,
// instantiated and exported here once, and their lookups. The algorithms take
// their punctuation and atoms from the library's cache and their widening and
// padding characters from its ctype facet, never from a locale. Floating
// output is formatted by libstdc++'s __convert_from_v, which on glibc switches
// only the calling thread to the "C" locale object (uselocale) around
// vsnprintf: classic text, whatever the global locale, and safe on several
// threads at once.
#include <Char16/char16_locale.h>

namespace {
typedef std::istreambuf_iterator<unsigned short> Char16In;
typedef std::ostreambuf_iterator<unsigned short> Char16Out;
}  // namespace

namespace std {

template class num_get<unsigned short, Char16In>;
template class num_put<unsigned short, Char16Out>;

// The member templates behind the virtual operations.
template Char16In num_get<unsigned short, Char16In>::_M_extract_int(Char16In, Char16In, ios_base&,
                                                                    ios_base::iostate&, long&) const;
template Char16In num_get<unsigned short, Char16In>::_M_extract_int(Char16In, Char16In, ios_base&,
                                                                    ios_base::iostate&,
                                                                    unsigned short&) const;
template Char16In num_get<unsigned short, Char16In>::_M_extract_int(Char16In, Char16In, ios_base&,
                                                                    ios_base::iostate&, unsigned int&) const;
template Char16In num_get<unsigned short, Char16In>::_M_extract_int(Char16In, Char16In, ios_base&,
                                                                    ios_base::iostate&, unsigned long&) const;
template Char16In num_get<unsigned short, Char16In>::_M_extract_int(Char16In, Char16In, ios_base&,
                                                                    ios_base::iostate&, long long&) const;
template Char16In num_get<unsigned short, Char16In>::_M_extract_int(Char16In, Char16In, ios_base&,
                                                                    ios_base::iostate&,
                                                                    unsigned long long&) const;

template Char16Out num_put<unsigned short, Char16Out>::_M_insert_int(Char16Out, ios_base&, unsigned short,
                                                                     long) const;
template Char16Out num_put<unsigned short, Char16Out>::_M_insert_int(Char16Out, ios_base&, unsigned short,
                                                                     unsigned long) const;
template Char16Out num_put<unsigned short, Char16Out>::_M_insert_int(Char16Out, ios_base&, unsigned short,
                                                                     long long) const;
template Char16Out num_put<unsigned short, Char16Out>::_M_insert_int(Char16Out, ios_base&, unsigned short,
                                                                     unsigned long long) const;
template Char16Out num_put<unsigned short, Char16Out>::_M_insert_float(Char16Out, ios_base&, unsigned short,
                                                                       char, double) const;
template Char16Out num_put<unsigned short, Char16Out>::_M_insert_float(Char16Out, ios_base&, unsigned short,
                                                                       char, long double) const;

// Digit generation, grouping and padding steps.
template int __int_to_char(unsigned short*, unsigned long, const unsigned short*, ios_base::fmtflags, bool);
template int __int_to_char(unsigned short*, unsigned long long, const unsigned short*, ios_base::fmtflags,
                           bool);
template unsigned short* __add_grouping(unsigned short*, unsigned short, const char*, size_t,
                                        const unsigned short*, const unsigned short*);
template struct __pad<unsigned short, char_traits<unsigned short> >;

// One facet of each kind for every locale, created on first use.
template <>
const num_get<unsigned short>& use_facet<num_get<unsigned short> >(const locale&) {
    static const num_get<unsigned short>* const sInstance = new num_get<unsigned short>(0);
    return *sInstance;
}

template <>
bool has_facet<num_get<unsigned short> >(const locale&) throw() {
    return true;
}

template <>
const num_put<unsigned short>& use_facet<num_put<unsigned short> >(const locale&) {
    static const num_put<unsigned short>* const sInstance = new num_put<unsigned short>(0);
    return *sInstance;
}

template <>
bool has_facet<num_put<unsigned short> >(const locale&) throw() {
    return true;
}

}  // namespace std
