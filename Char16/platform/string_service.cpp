// The string service on this machine: hand-written UTF-8/UTF-16/UTF-32
// transcoders (strict, allocation-free, block-wise, in an SSE2 variant here
// and an AVX2 one in string_service_avx2.cpp, chosen once per process), and
// the C library's iconv for the locale's other codesets.
#include "platform/string_service.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <cerrno>
#include <cstring>

#include <emmintrin.h>

#include "internal/dispatch.h"
#include "internal/unit_length.h"
#include "internal/vector.h"
#include "platform/utf_kernels.h"

namespace char16_platform {
namespace {

using char16_internal::Dispatched;
using char16_internal::IsAligned;
using char16_internal::LoadHoldingNul;
using char16_internal::UnitLength;
using char16_internal::V128;

// ---- UTF-8 to UTF-16 ---------------------------------------------------------

template <bool kStore>
Progress DecodeUtf8Sse2(const unsigned char* s, size_t n, char16* d, size_t cap) {
    return DecodeUtf8From<kStore>(s, n, d, cap, 0, 0);
}

// ---- UTF-16 to UTF-8 and UTF-32 ----------------------------------------------
// Eight units at a time from a 16-byte boundary, the blocks loaded whole: a
// load covers units past the NUL only inside the aligned block that holds
// it (see internal/scan_kernels.h).

inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// Eight units that are not surrogates nor the NUL, at d: the bytes of all
// eight are computed side by side, then each unit's are a four-byte store
// that the next unit's store partly covers (no branch on the lengths, which
// mixed text makes unpredictable). The four bytes past the text are read
// first and put back after, so nothing past it changes, but they must be
// room of the destination: the caller runs it only with 8 x 3 + 4 bytes of
// capacity left (an "enough" capacity goes a character at a time instead).
// `ascii` and `short_form` mark the units below
// 0x80 and 0x800. Returns the bytes written.
inline size_t EncodeEightBmpUnits(__m128i v, __m128i ascii, __m128i short_form, unsigned char* d) {
    const __m128i low6 = _mm_set1_epi16(0x3F), tail = _mm_set1_epi16(0x80);
    const __m128i lead = Select(ascii, v,
                                Select(short_form, _mm_or_si128(_mm_set1_epi16(0xC0), _mm_srli_epi16(v, 6)),
                                       _mm_or_si128(_mm_set1_epi16(0xE0), _mm_srli_epi16(v, 12))));
    const __m128i last = _mm_or_si128(tail, _mm_and_si128(v, low6));
    const __m128i middle = _mm_or_si128(tail, _mm_and_si128(_mm_srli_epi16(v, 6), low6));
    const __m128i first_two = _mm_or_si128(lead, _mm_slli_epi16(Select(short_form, last, middle), 8));
    alignas(16) uint32_t bytes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes), _mm_unpacklo_epi16(first_two, last));
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes + 4), _mm_unpackhi_epi16(first_two, last));

    // Lengths 3 - (unit < 0x800) - (unit < 0x80), and their sum.
    alignas(16) uint16_t lengths[8];
    const __m128i l = _mm_add_epi16(_mm_set1_epi16(3), _mm_add_epi16(short_form, ascii));
    _mm_store_si128(reinterpret_cast<__m128i*>(lengths), l);
    const __m128i sums = _mm_madd_epi16(l, _mm_set1_epi16(1));
    const __m128i pairs = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0x4E));
    const size_t total =
        static_cast<size_t>(_mm_cvtsi128_si32(_mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, 0xB1))));

    uint32_t past;
    std::memcpy(&past, d + total, sizeof past);
    size_t o = 0;
    for (size_t j = 0; j < 8; ++j) {
        std::memcpy(d + o, &bytes[j], sizeof bytes[j]);
        o += lengths[j];
    }
    std::memcpy(d + total, &past, sizeof past);
    return total;
}

// Encodes the units before the NUL into at most cap bytes and stops before a
// lone surrogate or a character whose bytes do not fit.
Progress EncodeUtf8Sse2(const char16* s, unsigned char* d, size_t cap) {
    size_t i = 0, o = 0;
    for (;;) {
        // One character at a time to a block boundary, and for good once the
        // room no longer holds a block's longest form and the four bytes
        // past it that the last store covers.
        while (!IsAligned(s + i, V128::kBytes) || cap - o < 8 * 3 + 4)
            if (!EncodeUtf8Character(s, i, d, o, cap)) return {i, o, s[i] == 0};
        const __m128i v = LoadHoldingNul<V128>(s + i);
        const __m128i zero = _mm_setzero_si128();
        const __m128i ascii =
            _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80))), zero);
        const __m128i top = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xF800)));
        const __m128i special = _mm_or_si128(
            _mm_cmpeq_epi16(v, zero), _mm_cmpeq_epi16(top, _mm_set1_epi16(static_cast<short>(0xD800))));
        if (_mm_movemask_epi8(special) == 0) {
            if (_mm_movemask_epi8(ascii) == 0xFFFF) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(d + o), _mm_packus_epi16(v, v));
                o += 8;
            } else {
                o += EncodeEightBmpUnits(v, ascii, _mm_cmpeq_epi16(top, zero), d + o);
            }
            i += 8;
            continue;
        }
        // The NUL or a surrogate among them: one character at a time (a pair
        // may end past the block).
        for (const size_t stop = i + 8; i < stop;)
            if (!EncodeUtf8Character(s, i, d, o, cap)) return {i, o, s[i] == 0};
    }
}

// Encodes the units before the NUL as at most cap code points and stops
// before a lone surrogate.
Progress EncodeUtf32Sse2(const char16* s, uint32_t* d, size_t cap) {
    size_t i = 0, o = 0;
    for (;;) {
        while (!IsAligned(s + i, V128::kBytes) || cap - o < 8)
            if (!EncodeUtf32Character(s, i, d, o, cap)) return {i, o, s[i] == 0};
        const __m128i v = LoadHoldingNul<V128>(s + i);
        const __m128i zero = _mm_setzero_si128();
        const __m128i special =
            _mm_or_si128(_mm_cmpeq_epi16(v, zero),
                         _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xF800))),
                                         _mm_set1_epi16(static_cast<short>(0xD800))));
        if (_mm_movemask_epi8(special) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o), _mm_unpacklo_epi16(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o + 4), _mm_unpackhi_epi16(v, zero));
            i += 8;
            o += 8;
            continue;
        }
        for (const size_t stop = i + 8; i < stop;)
            if (!EncodeUtf32Character(s, i, d, o, cap)) return {i, o, s[i] == 0};
    }
}

constexpr Dispatched<DecodeUtf8Fn> kDecodeUtf8 = {{DecodeUtf8Sse2<true>, avx2::DecodeUtf8}};
constexpr Dispatched<DecodeUtf8Fn> kValidateUtf8 = {{DecodeUtf8Sse2<false>, avx2::ValidateUtf8}};
constexpr Dispatched<EncodeUtf8Fn> kEncodeUtf8 = {{EncodeUtf8Sse2, avx2::EncodeUtf8}};
constexpr Dispatched<EncodeUtf32Fn> kEncodeUtf32 = {{EncodeUtf32Sse2, avx2::EncodeUtf32}};

// Texts shorter than this (the output engine's numbers, single units) are
// converted here one character at a time: a call into the vector code costs
// more than they do.
constexpr size_t kShortText = 32;

// The vector loops store past what they have converted so far, as far as
// the room allows, and put back what was there. A room of `size` bytes that
// would run past the end of the address space cannot be the buffer's: it
// means "enough", and the buffer may end right after the result. Such a
// conversion measures its result first and takes that as the room, or goes
// one character at a time.
inline bool Unbounded(const void* buffer, size_t size) {
    return size > SIZE_MAX - reinterpret_cast<uintptr_t>(buffer);
}

bool ValidUtf8(const unsigned char* s, size_t n) {
    const Progress p = n < kShortText ? DecodeUtf8From<false>(s, n, nullptr, SIZE_MAX, 0, 0)
                                      : kValidateUtf8.Get()(s, n, nullptr, SIZE_MAX);
    return p.complete;
}

Progress DecodeUtf8Into(const unsigned char* s, size_t n, char16* d, size_t size) {
    if (n < kShortText) return DecodeUtf8From<true>(s, n, d, size / sizeof(char16), 0, 0);
    const size_t cap =
        Unbounded(d, size) ? kValidateUtf8.Get()(s, n, nullptr, SIZE_MAX).written : size / sizeof(char16);
    return kDecodeUtf8.Get()(s, n, d, cap);
}

// The first kShortText units one character at a time; the rest, if any, in
// the vector code.
Progress EncodeUtf8Into(const char16* s, unsigned char* d, size_t size) {
    const bool unbounded = Unbounded(d, size);
    size_t i = 0, o = 0;
    while (i < kShortText || unbounded)
        if (!EncodeUtf8Character(s, i, d, o, size)) return {i, o, s[i] == 0};
    const Progress p = kEncodeUtf8.Get()(s + i, d + o, size - o);
    return {i + p.read, o + p.written, p.complete};
}

Progress EncodeUtf32Into(const char16* s, uint32_t* d, size_t size) {
    const bool unbounded = Unbounded(d, size);
    const size_t cap = size / sizeof(uint32_t);
    size_t i = 0, o = 0;
    while (i < kShortText || unbounded)
        if (!EncodeUtf32Character(s, i, d, o, cap)) return {i, o, s[i] == 0};
    const Progress p = kEncodeUtf32.Get()(s + i, d + o, cap - o);
    return {i + p.read, o + p.written, p.complete};
}

// ---- Other codesets, through iconv -------------------------------------------

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr char kHostUtf16[] = "UTF-16LE";
#else
constexpr char kHostUtf16[] = "UTF-16BE";
#endif
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// iconv reports through errno; no function of the service changes it.
class ErrnoKeeper {
public:
    ErrnoKeeper() : saved_(errno) {}
    ~ErrnoKeeper() { errno = saved_; }

private:
    int saved_;
};

// One converter per direction and thread, reopened when the codeset changes:
// opening one costs far more than a short conversion.
class Converters {
public:
    enum Direction { kToUnits, kFromUnits };

    ~Converters() {
        for (Slot& slot : slots_)
            if (slot.cd != kNoConverter) iconv_close(slot.cd);
    }

    // A converter in its initial state, or kNoConverter.
    iconv_t Get(const char* codeset, Direction direction) {
        Slot& slot = slots_[direction];
        if (slot.cd == kNoConverter || std::strcmp(slot.name, codeset) != 0) {
            if (slot.cd != kNoConverter) iconv_close(slot.cd);
            slot.name[0] = 0;
            slot.cd = kNoConverter;
            // An empty name would mean "the locale's codeset" to iconv_open.
            if (codeset[0] == 0) return kNoConverter;
            slot.cd =
                direction == kToUnits ? iconv_open(kHostUtf16, codeset) : iconv_open(codeset, kHostUtf16);
            const size_t length = std::strlen(codeset);
            if (slot.cd == kNoConverter || length >= sizeof slot.name) return kNoConverter;
            std::memcpy(slot.name, codeset, length + 1);
        }
        iconv(slot.cd, nullptr, nullptr, nullptr, nullptr);
        return slot.cd;
    }

private:
    struct Slot {
        iconv_t cd = kNoConverter;
        char name[sizeof(Encoding::codeset)] = {};
    };
    Slot slots_[2];
};

thread_local Converters tConverters;

// Converts whole characters until the input ends (then returns to the initial
// shift state) or one is invalid, unrepresentable or does not fit. Counts
// bytes on both sides.
//
// iconv takes the end of the output as its start plus the room, so a huge
// capacity ("enough") would wrap past the end of the address space. No
// converter makes more than a shift sequence and a character, a few bytes,
// of one input byte: 16 bytes per input byte and 16 for the return to the
// initial state are always enough, and the room handed over is never more.
Progress RunIconv(iconv_t cd, const void* in, size_t in_size, void* out, size_t out_size) {
    constexpr size_t kGrowth = 16, kReset = 16;
    const size_t enough = in_size > (SIZE_MAX - kReset) / kGrowth ? SIZE_MAX : in_size * kGrowth + kReset;
    const size_t room = out_size < enough ? out_size : enough;
    char* ip = const_cast<char*>(static_cast<const char*>(in));
    char* op = static_cast<char*>(out);
    size_t in_left = in_size, out_left = room;
    const bool complete = iconv(cd, &ip, &in_left, &op, &out_left) != static_cast<size_t>(-1) &&
                          iconv(cd, nullptr, nullptr, &op, &out_left) != static_cast<size_t>(-1);
    return {in_size - in_left, room - out_left, complete};
}

bool IconvDecodes(iconv_t cd, const char* in, size_t in_size) {
    char* ip = const_cast<char*>(in);
    size_t in_left = in_size;
    char scratch[256];
    for (;;) {
        char* op = scratch;
        size_t out_left = sizeof scratch;
        if (iconv(cd, &ip, &in_left, &op, &out_left) != static_cast<size_t>(-1)) return true;
        if (errno != E2BIG) return false;
    }
}

// strcmp(a, b) == 0, inline: the system encoding is looked up on every call.
inline bool Equal(const char* a, const char* b) {
    for (; *a == *b; ++a, ++b)
        if (*a == 0) return true;
    return false;
}

bool IsUtf8(const char* codeset) {
    // The name glibc gives, then other spellings.
    return Equal(codeset, "UTF-8") || strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
}

bool IsAscii(const char* codeset) {
    static const char* const kNames[] = {"ANSI_X3.4-1968", "ASCII", "US-ASCII"};
    for (const char* name : kNames)
        if (strcasecmp(codeset, name) == 0) return true;
    return false;
}

// Whether the calling thread's character classes are the plain "C"/"POSIX"
// locale's. Only that locale's ASCII is taken as UTF-8: a locale built on an
// ASCII charmap keeps its codeset.
bool InCLocale() {
#if defined(_NL_LOCALE_NAME)
    const char* name = nl_langinfo(_NL_LOCALE_NAME(LC_CTYPE));
    return Equal(name, "C") || Equal(name, "POSIX");
#else
    return true;
#endif
}

}  // namespace

Encoding GetSystemEncoding() {
    // The "C" locale's codeset name is static data of the C library: one
    // pointer comparison recognises it.
    static const char* const kCCodeset = [] {
        const locale_t c = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
        return c == static_cast<locale_t>(0) ? nullptr : nl_langinfo_l(CODESET, c);
    }();
    Encoding encoding;
    encoding.id = EncodingId::kUtf8;
    encoding.codeset[0] = 0;
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == kCCodeset || IsUtf8(codeset) || (IsAscii(codeset) && InCLocale())) return encoding;
    encoding.id = EncodingId::kCodeset;
    // A name too long for the record is no codeset of this C library; the
    // empty name makes every conversion in it fail.
    const size_t length = std::strlen(codeset);
    if (length < sizeof encoding.codeset) std::memcpy(encoding.codeset, codeset, length + 1);
    return encoding;
}

String String::WithCString(const char* bytes, const Encoding& encoding) {
    return String(bytes, std::strlen(bytes), &encoding);
}

bool String::IsValid() const {
    if (encoding_ == nullptr) return true;
    const char* bytes = static_cast<const char*>(data_);
    switch (encoding_->id) {
        case EncodingId::kUtf8:
            return ValidUtf8(reinterpret_cast<const unsigned char*>(bytes), count_);
        case EncodingId::kCodeset: {
            const ErrnoKeeper keep;
            const iconv_t cd = tConverters.Get(encoding_->codeset, Converters::kToUnits);
            return cd != kNoConverter && IconvDecodes(cd, bytes, count_);
        }
        default:
            return false;
    }
}

String::Extraction String::Extract(const Encoding& to, void* buffer, size_t size) const {
    if (encoding_ != nullptr) {  // 8-bit text, extracted as UTF-16
        if (to.id != EncodingId::kUtf16) return {0, 0, false};
        const size_t units = size / sizeof(char16);
        if (encoding_->id == EncodingId::kUtf8) {
            const Progress p = DecodeUtf8Into(static_cast<const unsigned char*>(data_), count_,
                                              static_cast<char16*>(buffer), size);
            return {p.read, p.written * sizeof(char16), p.complete};
        }
        if (encoding_->id != EncodingId::kCodeset) return {0, 0, false};
        const ErrnoKeeper keep;
        const iconv_t cd = tConverters.Get(encoding_->codeset, Converters::kToUnits);
        if (cd == kNoConverter) return {0, 0, false};
        const Progress p = RunIconv(cd, data_, count_, buffer, units * sizeof(char16));
        return {p.read, p.written, p.complete};
    }

    const char16* units = static_cast<const char16*>(data_);
    switch (to.id) {
        case EncodingId::kUtf8: {
            const Progress p = EncodeUtf8Into(units, static_cast<unsigned char*>(buffer), size);
            return {p.read, p.written, p.complete};
        }
        case EncodingId::kUtf32: {
            const Progress p = EncodeUtf32Into(units, static_cast<uint32_t*>(buffer), size);
            return {p.read, p.written * sizeof(uint32_t), p.complete};
        }
        case EncodingId::kCodeset: {
            const ErrnoKeeper keep;
            const iconv_t cd = tConverters.Get(to.codeset, Converters::kFromUnits);
            if (cd == kNoConverter) return {0, 0, false};
            // iconv needs the length; a codeset's conversion costs far more
            // than this scan.
            const size_t length = count_ != kUnknownLength ? count_ : UnitLength(units);
            const Progress p = RunIconv(cd, units, length * sizeof(char16), buffer, size);
            return {p.read / sizeof(char16), p.written, p.complete};
        }
        default:
            return {0, 0, false};
    }
}

}  // namespace char16_platform
