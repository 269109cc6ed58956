// UTF-8 files through streams over the 16-bit unit: the codecvt facet that
// converts a file buffer's bytes, the file stream instantiations, the file
// buffer's own reading and writing steps, and a getline that takes the
// get area a run at a time.
//
// Reading converts with the string service's UTF-8 decoder (which validates
// as every UTF-8 path of the library does) and, where it stops, asks
// internal/utf8.h whether the bytes there are a character cut short by the
// buffer or no character at all.
#include <Char16/char16_locale.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "internal/utf8.h"
#include "platform/string_service.h"

namespace {

using Codecvt16 = std::codecvt<unsigned short, char, std::mbstate_t>;
using Result = std::codecvt_base::result;
using char16_internal::DecodeUtf8Character;
using char16_internal::Utf8Character;

// What a conversion state carries between calls, kept in the first bytes
// of the mbstate_t; a zeroed state, the initial one, carries nothing.
struct Pending {
    enum Kind : uint16_t {
        kNothing = 0,
        kOwedLow = 1,   // reading: the low surrogate of a pair whose high one went out alone
        kHeldHigh = 2,  // writing: a high surrogate that waits for its low half
    };
    uint16_t kind;
    uint16_t unit;
};
static_assert(sizeof(Pending) <= sizeof(std::mbstate_t), "the state holds a pending half");

Pending Load(const std::mbstate_t& state) {
    Pending p;
    std::memcpy(&p, &state, sizeof p);
    return p;
}

void Store(std::mbstate_t& state, Pending p) { std::memcpy(&state, &p, sizeof p); }

// ---- UTF-8 to UTF-16 ----------------------------------------------------------

Result In(std::mbstate_t& state, const unsigned char* s, const unsigned char* end, const unsigned char*& next,
          char16* d, char16* to_end, char16*& to_next) {
    Pending pending = Load(state);
    Result r = std::codecvt_base::ok;
    if (pending.kind == Pending::kOwedLow) {
        if (d == to_end) {
            r = std::codecvt_base::partial;
        } else {
            *d++ = pending.unit;
            pending = {Pending::kNothing, 0};
        }
    } else if (pending.kind != Pending::kNothing) {
        r = std::codecvt_base::error;  // a high surrogate written and never completed
    }

    if (r == std::codecvt_base::ok && s < end && d < to_end) {
        const char16_platform::String text = char16_platform::String::WithBytes(
            reinterpret_cast<const char*>(s), static_cast<size_t>(end - s), char16_platform::kUtf8);
        const auto e =
            text.ExtractBytes(char16_platform::kUtf16, d, static_cast<size_t>(to_end - d) * sizeof(char16));
        s += e.read;
        d += e.written / sizeof(char16);
        if (!e.complete) {
            // Stopped before the character at s: not text, cut short by the
            // end of the bytes, or without room.
            const Utf8Character c = DecodeUtf8Character(s, static_cast<size_t>(end - s));
            if (c.length < 0) {
                r = std::codecvt_base::error;
            } else if (c.length > 0 && c.code_point > 0xFFFF && to_end - d == 1) {
                // One unit of room for a pair: the high surrogate now, the low
                // one, owed in the state, first thing in the next call (the
                // file buffer makes that call even when no byte is left).
                *d++ = char16_internal::HighSurrogate(c.code_point);
                s += 4;
                pending = {Pending::kOwedLow, char16_internal::LowSurrogate(c.code_point)};
            }
        }
    }
    if (r == std::codecvt_base::ok && (s != end || pending.kind != Pending::kNothing))
        r = std::codecvt_base::partial;
    next = s;
    to_next = d;
    Store(state, pending);
    return r;
}

// ---- UTF-16 to UTF-8 ----------------------------------------------------------

Result Out(std::mbstate_t& state, const char16* s, const char16* end, const char16*& next, unsigned char* d,
           unsigned char* to_end, unsigned char*& to_next) {
    Pending pending = Load(state);
    Result r = std::codecvt_base::ok;
    if (pending.kind == Pending::kHeldHigh && s < end) {
        if ((*s & 0xFC00) != 0xDC00) {
            r = std::codecvt_base::error;  // the held high surrogate is alone
        } else if (to_end - d < 4) {
            r = std::codecvt_base::partial;
        } else {
            char16_internal::EncodeUtf8Pair(pending.unit, *s++, d);
            d += 4;
            pending = {Pending::kNothing, 0};
        }
    } else if (pending.kind == Pending::kOwedLow) {
        r = std::codecvt_base::error;  // in the middle of a character read back
    }

    while (r == std::codecvt_base::ok && s < end) {
#if defined(__SSE2__)
        // Eight ASCII units at a time.
        if (end - s >= 8 && to_end - d >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            const __m128i high = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(v, v));
                s += 8;
                d += 8;
                continue;
            }
        }
#endif
        const unsigned u = *s;
        if (u < 0x80) {
            if (d == to_end) break;
            *d++ = static_cast<unsigned char>(u);
            ++s;
        } else if (u < 0x800) {
            if (to_end - d < 2) break;
            char16_internal::EncodeUtf8Two(u, d);
            d += 2;
            ++s;
        } else if ((u & 0xF800) != 0xD800) {
            if (to_end - d < 3) break;
            char16_internal::EncodeUtf8Three(u, d);
            d += 3;
            ++s;
        } else if (u > 0xDBFF) {
            r = std::codecvt_base::error;  // a low surrogate without its high half
        } else if (end - s == 1) {
            // The pair goes on in the next call: hold the high half.
            pending = {Pending::kHeldHigh, static_cast<uint16_t>(u)};
            ++s;
        } else if ((s[1] & 0xFC00) != 0xDC00) {
            r = std::codecvt_base::error;  // a high surrogate without its low half
        } else {
            if (to_end - d < 4) break;
            char16_internal::EncodeUtf8Pair(u, s[1], d);
            d += 4;
            s += 2;
        }
    }
    if (r == std::codecvt_base::ok && s != end) r = std::codecvt_base::partial;
    next = s;
    to_next = d;
    Store(state, pending);
    return r;
}

// The first unit at or after p that is the delimiter or the end value, or e.
const char16* FindLineEnd(const char16* p, const char16* e, char16 delimiter) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(delimiter));
    const __m128i end_value = _mm_set1_epi16(-1);
    for (; e - p >= 8; p += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned hits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, wanted), _mm_cmpeq_epi16(v, end_value))));
        if (hits != 0) return p + __builtin_ctz(hits) / 2;
    }
#endif
    while (p < e && *p != delimiter && *p != 0xFFFF) ++p;
    return p;
}

}  // namespace

namespace std {

// ---- The facet ------------------------------------------------------------------

locale::id codecvt<unsigned short, char, mbstate_t>::id;

codecvt<unsigned short, char, mbstate_t>::codecvt(size_t refs)
    : __codecvt_abstract_base<unsigned short, char, mbstate_t>(refs), _M_c_locale_codecvt(0) {}

codecvt<unsigned short, char, mbstate_t>::codecvt(__c_locale handle, size_t refs)
    : __codecvt_abstract_base<unsigned short, char, mbstate_t>(refs), _M_c_locale_codecvt(handle) {}

codecvt<unsigned short, char, mbstate_t>::~codecvt() {}

codecvt_base::result codecvt<unsigned short, char, mbstate_t>::do_out(
    state_type& state, const intern_type* from, const intern_type* from_end, const intern_type*& from_next,
    extern_type* to, extern_type* to_end, extern_type*& to_next) const {
    unsigned char* next;
    const Result r = Out(state, from, from_end, from_next, reinterpret_cast<unsigned char*>(to),
                         reinterpret_cast<unsigned char*>(to_end), next);
    to_next = reinterpret_cast<char*>(next);
    return r;
}

// UTF-8 has no shift state to end; only a pending half can be wrong.
codecvt_base::result codecvt<unsigned short, char, mbstate_t>::do_unshift(state_type& state, extern_type* to,
                                                                          extern_type*,
                                                                          extern_type*& to_next) const {
    to_next = to;
    return Load(state).kind == Pending::kNothing ? noconv : error;
}

codecvt_base::result codecvt<unsigned short, char, mbstate_t>::do_in(
    state_type& state, const extern_type* from, const extern_type* from_end, const extern_type*& from_next,
    intern_type* to, intern_type* to_end, intern_type*& to_next) const {
    const unsigned char* next;
    const Result r = In(state, reinterpret_cast<const unsigned char*>(from),
                        reinterpret_cast<const unsigned char*>(from_end), next, to, to_end, to_next);
    from_next = reinterpret_cast<const char*>(next);
    return r;
}

int codecvt<unsigned short, char, mbstate_t>::do_encoding() const throw() { return 0; }

bool codecvt<unsigned short, char, mbstate_t>::do_always_noconv() const throw() { return false; }

// The bytes that do_in converts into at most max units, found by running it:
// the two cannot disagree, and a file buffer computes its positions from this.
int codecvt<unsigned short, char, mbstate_t>::do_length(state_type& state, const extern_type* from,
                                                        const extern_type* end, size_t max) const {
    if (end - from > INT32_MAX) end = from + INT32_MAX;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(from);
    const unsigned char* const e = reinterpret_cast<const unsigned char*>(end);
    char16 scratch[256];
    while (max > 0) {  // with no byte left too: the state may owe a unit
        const size_t room = max < 256 ? max : 256;
        char16* to_next;
        const Result r = In(state, s, e, s, scratch, scratch + room, to_next);
        const size_t produced = static_cast<size_t>(to_next - scratch);
        max -= produced;
        if (r != partial || produced == 0) break;
    }
    return static_cast<int>(reinterpret_cast<const char*>(s) - from);
}

int codecvt<unsigned short, char, mbstate_t>::do_max_length() const throw() { return 4; }

// The locale is not consulted: one facet serves every locale.
template <>
const codecvt<unsigned short, char, mbstate_t>& use_facet<codecvt<unsigned short, char, mbstate_t> >(
    const locale&) {
    static const Codecvt16* const sInstance = new Codecvt16(size_t(0));
    return *sInstance;
}

template <>
bool has_facet<codecvt<unsigned short, char, mbstate_t> >(const locale&) throw() {
    return true;
}

// ---- The file buffer's reading and writing steps ----------------------------------

// libstdc++'s generic step, but for two differences: bytes that are no UTF-8
// and come with no unit before them fail the read even when the read that
// brought them also reached the end of the file (there the generic step
// reports a plain end of file), and the facet is called even when no byte is
// left, for the low half of a pair that a one-unit buffer left owed (the
// generic step would lose it at the end of the file). The facet always
// converts.
template <>
basic_filebuf<unsigned short>::int_type basic_filebuf<unsigned short>::underflow() {
    const int_type eof = traits_type::eof();
    if (!(_M_mode & ios_base::in)) return eof;
    if (_M_writing) {
        if (traits_type::eq_int_type(overflow(), eof)) return eof;
        _M_set_buffer(-1);
        _M_writing = false;
    }
    _M_destroy_pback();
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());

    const __codecvt_type& cvt = __check_facet(_M_codecvt);
    const streamsize buflen = _M_buf_size > 1 ? static_cast<streamsize>(_M_buf_size) - 1 : 1;
    // A read fills the byte buffer up to buflen; the bytes of a character it
    // cut short wait at the front for the next, hence max_length - 1 more.
    const streamsize blen = buflen + cvt.max_length() - 1;
    const streamsize remainder = _M_ext_end - _M_ext_next;
    streamsize rlen = buflen > remainder ? buflen - remainder : 0;
    // After an imbue while reading, the bytes already read go first.
    if (_M_reading && egptr() == eback() && remainder != 0) rlen = 0;
    if (_M_ext_buf_size < blen) {
        char* buf = new char[blen];
        if (remainder != 0) std::memcpy(buf, _M_ext_next, remainder);
        delete[] _M_ext_buf;
        _M_ext_buf = buf;
        _M_ext_buf_size = blen;
    } else if (remainder != 0) {
        std::memmove(_M_ext_buf, _M_ext_next, remainder);
    }
    _M_ext_next = _M_ext_buf;
    _M_ext_end = _M_ext_buf + remainder;
    _M_state_last = _M_state_cur;

    bool got_eof = false;
    streamsize ilen = 0;
    codecvt_base::result r = codecvt_base::ok;
    for (;;) {
        if (rlen > 0) {
            if (_M_ext_end - _M_ext_buf + rlen > _M_ext_buf_size)
                __throw_ios_failure("basic_filebuf::underflow codecvt::max_length() is not valid");
            const streamsize elen = _M_file.xsgetn(_M_ext_end, rlen);
            if (elen == -1) break;
            if (elen == 0) got_eof = true;
            _M_ext_end += elen;
        }
        // Also without bytes: the state may owe the low half of a pair.
        char_type* iend = eback();
        r = cvt.in(_M_state_cur, _M_ext_next, _M_ext_end, _M_ext_next, eback(), eback() + buflen, iend);
        ilen = iend - eback();
        if (ilen > 0 || got_eof || r == codecvt_base::error) break;
        rlen = 1;  // a character cut short: its next byte
    }

    if (ilen > 0) {
        // The units before bad bytes come first; the bytes stay at the front
        // and fail the next read.
        _M_set_buffer(ilen);
        _M_reading = true;
        return traits_type::to_int_type(*gptr());
    }
    if (r == codecvt_base::error)
        __throw_ios_failure("basic_filebuf::underflow invalid byte sequence in file");
    if (got_eof) {
        // Uncommitted at the end of the file, so a write may follow at once.
        _M_set_buffer(-1);
        _M_reading = false;
        if (r == codecvt_base::partial)
            __throw_ios_failure("basic_filebuf::underflow incomplete character in file");
        return eof;
    }
    __throw_ios_failure("basic_filebuf::underflow error reading the file", errno);
}

// Converts through a fixed buffer on the stack (the generic step takes four
// bytes a unit of stack, however large the put area). A unit that cannot be
// written fails the step without an exception: the bytes of the units
// before it reach the file, the units are dropped from the put area so that
// no retry writes them twice, and the caller sees a failed write (badbit;
// close() and sync() report failure).
template <>
bool basic_filebuf<unsigned short>::_M_convert_to_external(unsigned short* units, streamsize count) {
    const __codecvt_type& cvt = __check_facet(_M_codecvt);
    const unsigned short* next = units;
    const unsigned short* const end = units + count;
    char bytes[4096];
    bool written = true;
    codecvt_base::result r = codecvt_base::ok;
    while (next < end) {
        const unsigned short* chunk_end;
        char* bytes_end;
        r = cvt.out(_M_state_cur, next, end, chunk_end, bytes, bytes + sizeof bytes, bytes_end);
        if (r != codecvt_base::ok && r != codecvt_base::partial) r = codecvt_base::error;
        const streamsize n = bytes_end - bytes;
        if (n > 0 && _M_file.xsputn(bytes, n) != n) {
            written = false;
            break;
        }
        next = chunk_end;
        if (r == codecvt_base::error || n == 0) break;
    }
    if (written && r != codecvt_base::error && next == end) return true;
    if (units == pbase() && next != units) {
        const streamsize left = pptr() - next;
        traits_type::move(pbase(), next, static_cast<size_t>(left));
        setp(pbase(), epptr());
        __safe_pbump(left);
    }
    return false;
}

template class basic_filebuf<unsigned short>;
template class basic_ifstream<unsigned short>;
template class basic_ofstream<unsigned short>;
template class basic_fstream<unsigned short>;

// ---- getline ------------------------------------------------------------------------

// The generic algorithm, state for state, but the units of the line are
// found with one scan of the get area and appended as one block.
template <>
basic_istream<unsigned short>& getline(basic_istream<unsigned short>& in, basic_string<unsigned short>& line,
                                       unsigned short delimiter) {
    typedef char_traits<unsigned short> traits;
    const traits::int_type eof = traits::eof();
    const size_t limit = line.max_size();
    size_t extracted = 0;
    ios_base::iostate err = ios_base::goodbit;
    const basic_istream<unsigned short>::sentry cerb(in, true);
    if (cerb) {
        try {
            line.erase();
            basic_streambuf<unsigned short>* sb = in.rdbuf();
            traits::int_type c = sb->sgetc();
            for (;;) {
                if (traits::eq_int_type(c, eof)) {
                    err |= ios_base::eofbit;
                    break;
                }
                if (traits::eq_int_type(c, delimiter)) {
                    ++extracted;
                    sb->sbumpc();
                    break;
                }
                if (extracted == limit) {
                    err |= ios_base::failbit;
                    break;
                }
                const unsigned short* const g = sb->gptr();
                const unsigned short* const e = sb->egptr();
                if (g < e) {
                    // c is *g: the units up to the delimiter, the end value
                    // or the end of the get area.
                    size_t run = static_cast<size_t>(FindLineEnd(g, e, delimiter) - g);
                    if (run > limit - extracted) run = limit - extracted;
                    line.append(g, run);
                    extracted += run;
                    sb->__safe_gbump(static_cast<streamsize>(run));
                    c = sb->sgetc();
                } else {
                    // A buffer without a get area hands out one unit at a time.
                    line.push_back(traits::to_char_type(c));
                    ++extracted;
                    c = sb->snextc();
                }
            }
        } catch (__cxxabiv1::__forced_unwind&) {
            in._M_setstate(ios_base::badbit);
            throw;
        } catch (...) {
            in._M_setstate(ios_base::badbit);
        }
    }
    if (extracted == 0) err |= ios_base::failbit;
    if (err != ios_base::goodbit) in.setstate(err);
    return in;
}

}  // namespace std
