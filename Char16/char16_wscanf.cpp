// Formatted input: the string reader, the input engine and its two string
// front ends.
//
// The engine walks the format once, parsing each directive into a small
// record and executing it at once. Numbers go to the reader-level parsers,
// which read through the same reader and report how many units they took;
// narrow character targets get each unit's bytes in the system encoding.
// Only %[ builds a set of units (one bit per unit, cleared block by block as
// the format fills it); %s tests for white space directly, and no other
// directive touches a set at all. Nothing is allocated.
//
// The engine is one template over its unit source. The string front ends give
// it the string reader's steps inlined, which the parsers take over too;
// __wsformatter gives it any reader's callback.
#include <Char16/char16.h>
#include <Char16/char16_ctype_inline.h>

#include <cstdarg>
#include <cstring>

#include "internal/conversion.h"
#include "internal/parsers.h"
#include "internal/scanner.h"
#include "platform/string_service.h"

uint32_t char16_internal::StringRead(void* context, uint32_t unit, int32_t action) {
    StringReadContext* c = static_cast<StringReadContext*>(context);
    // ReadGet is nearly every call: tested first.
    if (__builtin_expect(action == ReadGet, 1)) {
        if (*c->next == 0) {
            c->at_end = 1;
            return CHAR16_EOF;
        }
        return *c->next++;
    }
    switch (action) {
        case ReadUnget:
            // Giving back the end only forgets it; the unit itself is not
            // stored: the string still holds it.
            if (c->at_end)
                c->at_end = 0;
            else
                --c->next;
            return unit;
        case ReadTestEnd:
            return c->at_end != 0;
        default:
            return 0;
    }
}

namespace {

// ---- Readers ---------------------------------------------------------------

// The engine reads units with Get, Unget and AtEnd of a unit source, and hands
// the same source to the parsers, which continue where the engine stands.
using char16_internal::ProcSource;
using char16_internal::StringSource;

// ---- Directives ------------------------------------------------------------

// Length modifiers, resolved against the conversion letter.
enum Modifier : uint8_t {
    ModNone = 0,        // 32-bit integer, float, 8-bit characters
    ModHH = 1,          // 8-bit integer
    ModH = 2,           // 16-bit integer
    ModL = 3,           // 32-bit integer (l with an integer or n)
    ModLL = 4,          // 64-bit integer
    ModDouble = 5,      // l with a floating-point conversion
    ModLongDouble = 6,  // L, or ll with a floating-point conversion
    ModWide = 7,        // l with c, s or [: char16 units
    ModPointer = 8,     // %p: a full pointer, read as a hexadecimal integer
};

constexpr char16 kInvalid = 0xFFFF;  // the conversion of an invalid directive
constexpr int32_t kNoWidth = 0x7FFFFFFF;

// What a conversion letter does, looked up in a table rather than by a
// switch on the letter in both the parse and the execution.
enum Kind : uint8_t { kUnknown, kPercent, kInteger, kFloat, kChars, kString, kSet, kCount };

struct LetterTable {
    Kind kind[128];
    uint8_t base[128];  // of the integer letters
    constexpr LetterTable() : kind(), base() {
        const char* const integers = "diouxX";
        const uint8_t bases[] = {10, 0, 8, 10, 16, 16};
        for (int i = 0; i < 6; ++i) {
            kind[static_cast<int>(integers[i])] = kInteger;
            base[static_cast<int>(integers[i])] = bases[i];
        }
        for (const char* f = "aeEfgG"; *f != 0; ++f) kind[static_cast<int>(*f)] = kFloat;
        kind[static_cast<int>('p')] = kInteger;  // read as %x
        base[static_cast<int>('p')] = 16;
        kind[static_cast<int>('c')] = kChars;
        kind[static_cast<int>('s')] = kString;
        kind[static_cast<int>('[')] = kSet;
        kind[static_cast<int>('n')] = kCount;
    }
};
constexpr LetterTable kLetters;

struct ScanSpec {
    uint8_t suppress = 0;   // '*': convert, store nothing, take no argument
    uint8_t has_width = 0;  // a decimal width was given
    uint8_t modifier = ModNone;
    char16 conversion = 0;
    int32_t width = kNoWidth;
    Kind kind = kUnknown;  // of the conversion letter
    uint8_t base = 0;      // of an integer conversion
};

// A %[ set: one bit for each of the 65536 units, kept in 256 blocks of 256.
// Two 256-bit masks say which blocks hold every unit and which hold some; a
// block's own bits are cleared only when the format first puts some of its
// units in the set, so a set costs the blocks its format names (one for an
// ASCII set) instead of 8 KiB, and a test is still two loads. The set of the
// last %[ is kept for the rest of the call, so a format that repeats a set
// builds it once.
class ScanSet {
public:
    // Builds the set from the format after the '['. Returns the format after
    // the closing ']', or null when the format ends before one.
    __attribute__((noinline)) const char16* Build(const char16* f) {
        if (Repeats(f)) return f + length_;
        const char16* const start = f;
        length_ = 0;
        for (int i = 0; i < 4; ++i) all_[i] = some_[i] = 0;
        const bool negate = *f == '^';
        if (negate) ++f;
        if (*f == ']') {  // first: a member, never the start of a range
            Add(']', ']');
            ++f;
        }
        for (;;) {
            const uint32_t c = *f;
            if (c == 0) return nullptr;
            if (c == ']') break;
            // c-e is a range unless e is the end of the set or of the
            // format; a range that runs downwards holds c alone.
            if (f[1] == '-' && f[2] != 0 && f[2] != ']') {
                const uint32_t e = f[2];
                Add(c, e > c ? e : c);
                f += 3;
            } else {
                Add(c, c);
                ++f;
            }
        }
        if (negate) Invert();
        // Units below 256 (nearly every set's) are tested with one load.
        for (int i = 0; i < 4; ++i) low_[i] = Test(some_, 0) ? bits_[0][i] : Test(all_, 0) ? ~uint64_t{0} : 0;
        text_ = start;
        length_ = static_cast<size_t>(f + 1 - start);
        return f + 1;
    }

    bool Contains(uint32_t unit) const {
        if (unit < 256) return (low_[unit >> 6] >> (unit & 63)) & 1;
        const uint32_t block = unit >> 8;
        if (block > 255) return false;  // no unit: a reader broke the protocol
        if (Test(some_, block)) return (bits_[block][(unit >> 6) & 3] >> (unit & 63)) & 1;
        return Test(all_, block);
    }

private:
    static bool Test(const uint64_t* mask, uint32_t block) { return (mask[block >> 6] >> (block & 63)) & 1; }
    static void Set(uint64_t* mask, uint32_t block) { mask[block >> 6] |= uint64_t{1} << (block & 63); }

    // Whether f starts with the text of the set built last, its closing ']'
    // included: the same units make the same set. The compare stops at the
    // first difference, so it reads nothing past the format's NUL.
    bool Repeats(const char16* f) const {
        for (size_t i = 0; i < length_; ++i)
            if (f[i] != text_[i]) return false;
        return length_ != 0;
    }

    // Every unit from first to last inclusive; first <= last <= 0xFFFF. The
    // counters are 32 bits wide, so a range up to 0xFFFF ends.
    void Add(uint32_t first, uint32_t last) {
        for (uint32_t block = first >> 8; block <= last >> 8; ++block) {
            if (Test(all_, block)) continue;
            const uint32_t lo = block << 8 > first ? 0 : first & 0xFF;
            const uint32_t hi = last >> 8 > block ? 0xFF : last & 0xFF;
            if (lo == 0 && hi == 0xFF) {  // the whole block: its bits no longer matter
                Set(all_, block);
                some_[block >> 6] &= ~(uint64_t{1} << (block & 63));
                continue;
            }
            if (!Test(some_, block)) {
                for (uint64_t& word : bits_[block]) word = 0;
                Set(some_, block);
            }
            for (uint32_t w = lo >> 6; w <= hi >> 6; ++w) {
                const uint32_t a = w << 6 > lo ? 0 : lo & 63;
                const uint32_t b = hi >> 6 > w ? 63 : hi & 63;
                bits_[block][w] |= (~uint64_t{0} >> (63 - b)) & (~uint64_t{0} << a);
            }
        }
    }

    // Every unit becomes the opposite: all 65536, not only those named.
    void Invert() {
        for (int i = 0; i < 4; ++i) {
            for (uint64_t rest = some_[i]; rest != 0; rest &= rest - 1)
                for (uint64_t& word : bits_[i * 64 + __builtin_ctzll(rest)]) word = ~word;
            all_[i] = ~(all_[i] | some_[i]);
        }
    }

    const char16* text_ = nullptr;  // the format text of the set built last
    size_t length_ = 0;             // its units, the closing ']' included; 0: none
    uint64_t all_[4];               // blocks whose every unit is a member
    uint64_t some_[4];              // blocks with some members, given by bits_
    uint64_t low_[4];               // the members below 256, whatever block 0's state
    uint64_t bits_[256][4];         // meaningful only for the blocks in some_
};

// Parses the directive after its '%' into `s` (and `set` for %[) and returns
// the format after it. An invalid directive gets the conversion kInvalid;
// the scan ends there, so the position it returns then does not matter, but
// it never lies past the format's NUL.
__attribute__((always_inline)) inline const char16* ParseDirective(const char16* f, ScanSpec& s,
                                                                   ScanSet& set) {
    s = ScanSpec();
    if (*f == '%') {
        s.conversion = '%';
        s.kind = kPercent;
        return f + 1;
    }
    if (*f == '*') {
        s.suppress = 1;
        ++f;
    }
    if (char16_isdigit(*f)) {
        // Accumulated in 64 bits and capped, so that no run of digits can
        // overflow; 0 and anything above 2^31 - 1 make the directive invalid.
        uint64_t width = 0;
        do {
            if (width <= kNoWidth) width = width * 10 + (*f - '0');
            ++f;
        } while (char16_isdigit(*f));
        if (width == 0 || width > kNoWidth) {
            s.conversion = kInvalid;
            return f;
        }
        s.has_width = 1;
        s.width = static_cast<int32_t>(width);
    }
    uint8_t mod = ModNone;
    if (*f == 'h') {
        ++f;
        mod = ModH;
        if (*f == 'h') {
            ++f;
            mod = ModHH;
        }
    } else if (*f == 'l') {
        ++f;
        mod = ModL;
        if (*f == 'l') {
            ++f;
            mod = ModLL;
        }
    } else if (*f == 'L') {
        ++f;
        mod = ModLongDouble;
    }
    char16 letter = *f;
    if (letter == 0) {
        s.conversion = kInvalid;
        return f;
    }
    ++f;
    const Kind kind = letter < 128 ? kLetters.kind[letter] : kUnknown;
    bool valid = true;
    if (kind == kInteger) {
        if (letter == 'p') {  // any modifier; a full pointer on this host
            mod = ModPointer;
            letter = 'x';
        }
        valid = mod != ModLongDouble;
    } else if (kind == kFloat) {
        valid = mod != ModH;
        if (mod == ModL) mod = ModDouble;
        if (mod == ModLL) mod = ModLongDouble;
    } else if (kind == kChars || kind == kString || kind == kSet) {
        valid = mod == ModNone || mod == ModL;
        if (mod == ModL) mod = ModWide;
        if (kind == kSet && valid) {
            const char16* after = set.Build(f);
            if (after == nullptr)
                valid = false;  // the format ended inside the set
            else
                f = after;
        }
    } else {
        valid = kind == kCount;  // any modifier
    }
    s.modifier = mod;
    s.conversion = valid ? letter : kInvalid;
    s.kind = valid ? kind : kUnknown;
    s.base = kind == kInteger ? kLetters.base[letter] : 0;
    return f;
}

// ---- The engine ------------------------------------------------------------

// Where a character conversion puts its units: nowhere (suppressed), as
// char16 units, or as bytes. Put is false when a unit cannot be stored.
struct NoSink {
    bool Put(uint32_t) { return true; }
    void Terminate() {}
};

struct WideSink {
    char16* p;
    bool Put(uint32_t unit) {
        *p++ = static_cast<char16>(unit);
        return true;
    }
    void Terminate() { *p = 0; }
};

// Narrow targets: each unit's bytes in the system encoding, as
// char16_wctomb gives them, with no NUL after them; a unit with no
// representation writes nothing. When the encoding is UTF-8 an ASCII unit is
// its own byte and needs no conversion call.
struct NarrowSink {
    char* p;
    bool ascii_is_itself;
    bool Put(uint32_t unit) {
        if (ascii_is_itself && unit - 1 < 0x7F) {  // 1 to 0x7F; the NUL unit converts to nothing
            *p++ = static_cast<char>(unit);
            return true;
        }
        char bytes[4];
        const int n = char16_internal::WcToMb(bytes, static_cast<char16>(unit));
        if (n < 0) return false;
        std::memcpy(p, bytes, static_cast<size_t>(n));
        p += n;
        return true;
    }
    void Terminate() { *p = 0; }
};

template <typename Reader>
class Engine {
public:
    Engine(const Reader& in, ScanSet& set, va_list* args) : in_(in), set_(set), args_(args) {}

    int32_t Run(const char16* f) {
        for (;;) {
            const uint32_t unit = *f;
            if (unit == 0) break;
            if (char16_isspace(unit)) {
                do ++f;
                while (char16_isspace(*f));
                SkipSpace();
                continue;
            }
            if (unit != '%') {
                // A literal. A unit 0xFFFF in the format is no match for the
                // end of the input, only for a real U+FFFF.
                const uint32_t got = in_.Get();
                if (got != unit || (got == CHAR16_EOF && in_.AtEnd())) {
                    in_.Unget(got);
                    break;
                }
                ++consumed_;
                ++f;
                continue;
            }
            ScanSpec s;
            f = ParseDirective(f + 1, s, set_);
            if (s.conversion == kInvalid) break;
            if (s.kind != kCount && in_.AtEnd()) break;
            void* target = s.suppress || s.kind == kPercent ? nullptr : va_arg(*args_, void*);
            if (!Execute(s, target)) break;
        }
        // Suppressed conversions count as completed here; a failure that gave
        // its lookahead back is not the end of the input.
        if (in_.AtEnd()) return converted_ == 0 ? -1 : assigned_;
        return assigned_;
    }

private:
    // Reads white space, counting it, and gives back the unit after it.
    void SkipSpace() {
        uint32_t unit;
        while (char16_isspace(unit = in_.Get())) ++consumed_;
        in_.Unget(unit);
    }

    // False ends the scan.
    bool Execute(const ScanSpec& s, void* target) {
        switch (s.kind) {
            case kInteger:
                return Integer(s, target);
            case kPercent: {
                uint32_t unit;
                while (char16_isspace(unit = in_.Get())) ++consumed_;
                if (unit != '%') {
                    in_.Unget(unit);
                    return false;
                }
                ++consumed_;
                return true;
            }
            case kFloat:
                return Float(s, target);
            case kChars:
                return Chars(s, target);
            case kString:
                SkipSpace();
                return Span(s, target, [](uint32_t unit) { return !char16_isspace(unit); });
            case kSet:
                return Span(s, target, [&set = set_](uint32_t unit) { return set.Contains(unit); });
            case kCount:
                StoreCount(s, target);
                return true;
            default:
                return false;
        }
    }

    bool Integer(const ScanSpec& s, void* target) {
        const int32_t base = s.base;
        int32_t scanned, negative, overflow;
        uint64_t value;
        // Out of range wraps modulo 2^32 or 2^64: the overflow flag is not
        // looked at.
        if (s.modifier == ModLL || s.modifier == ModPointer) {
            value = char16_internal::WcsToUll(base, s.width, in_, &scanned, &negative, &overflow);
        } else {
            value = char16_internal::WcsToUl(base, s.width, in_, &scanned, &negative, &overflow);
        }
        if (scanned == 0) return false;
        consumed_ += static_cast<uint32_t>(scanned);
        if (negative) value = 0 - value;
        ++converted_;
        if (target == nullptr) return true;
        switch (s.modifier) {
            case ModHH:
                *static_cast<uint8_t*>(target) = static_cast<uint8_t>(value);
                break;
            case ModH:
                *static_cast<uint16_t*>(target) = static_cast<uint16_t>(value);
                break;
            case ModLL:
                *static_cast<uint64_t*>(target) = value;
                break;
            case ModPointer:
                *static_cast<void**>(target) = reinterpret_cast<void*>(static_cast<uintptr_t>(value));
                break;
            default:  // ModNone, ModL
                *static_cast<uint32_t*>(target) = static_cast<uint32_t>(value);
        }
        ++assigned_;
        return true;
    }

    bool Float(const ScanSpec& s, void* target) {
        int32_t scanned, overflow;
        // A double's value, whatever the target: a float target gets it
        // rounded once more, and range errors are not reported.
        const long double value = char16_internal::WcsToLd(s.width, in_, &scanned, &overflow);
        if (scanned == 0) return false;
        consumed_ += static_cast<uint32_t>(scanned);
        ++converted_;
        if (target == nullptr) return true;
        switch (s.modifier) {
            case ModNone:
                *static_cast<float*>(target) = static_cast<float>(static_cast<double>(value));
                break;
            case ModDouble:
                *static_cast<double*>(target) = static_cast<double>(value);
                break;
            case ModLongDouble:
                *static_cast<long double*>(target) = value;
                break;
            default:  // %hhf: parsed and counted, nothing stored
                break;
        }
        ++assigned_;
        return true;
    }

    // Whether ASCII units are their own bytes in the system encoding: it is
    // UTF-8. Asked for once a call, at the first narrow target.
    bool AsciiIsItself() {
        if (utf8_ < 0) utf8_ = char16_platform::GetSystemEncoding().id == char16_platform::EncodingId::kUtf8;
        return utf8_ != 0;
    }

    // Runs a character conversion with the sink its target calls for.
    template <typename Conversion>
    bool WithSink(const ScanSpec& s, void* target, Conversion conversion) {
        if (target == nullptr) return conversion(NoSink());
        if (s.modifier == ModWide) return conversion(WideSink{static_cast<char16*>(target)});
        return conversion(NarrowSink{static_cast<char*>(target), AsciiIsItself()});
    }

    // %c: width units (1 without a width), white space included, and no
    // terminator. A real U+FFFF stops them and is given back; the end of the
    // input is not.
    bool Chars(const ScanSpec& s, void* target) {
        const int32_t want = s.has_width ? s.width : 1;
        if (!WithSink(s, target, [&](auto sink) { return TakeUnits(want, sink); })) return false;
        ++converted_;
        if (target != nullptr) ++assigned_;
        return true;
    }

    // %s and %[: the longest run of members, up to the width, terminated.
    template <typename Member>
    bool Span(const ScanSpec& s, void* target, Member member) {
        if (!WithSink(s, target, [&](auto sink) { return TakeRun(s.width, member, sink); })) return false;
        if (target != nullptr) ++assigned_;
        ++converted_;
        return true;
    }

    // The loops of %c and of %s and %[ run on a copy of the reader, so its
    // position stays in a register however the target's stores may alias.
    template <typename Sink>
    __attribute__((noinline)) bool TakeUnits(int32_t want, Sink sink) {
        Reader in = in_;
        int32_t taken = 0;
        bool stored = true;
        while (taken < want) {
            const uint32_t unit = in.Get();
            if (unit == CHAR16_EOF) {
                if (!in.AtEnd()) in.Unget(unit);  // a real U+FFFF ends the units, as the end does
                break;
            }
            if (!(stored = sink.Put(unit))) break;
            ++taken;
        }
        in_ = in;
        if (!stored || taken == 0) return false;
        consumed_ += static_cast<uint32_t>(taken);
        return true;
    }

    template <typename Member, typename Sink>
    __attribute__((noinline)) bool TakeRun(int32_t width, Member member, Sink sink) {
        Reader in = in_;
        int32_t taken = 0;
        uint32_t unit = 0;
        bool stopped = false;  // ended on a unit that is not taken
        while (taken < width) {
            unit = in.Get();
            if (unit == CHAR16_EOF || !member(unit)) {
                stopped = true;
                break;
            }
            if (!sink.Put(unit)) {
                in_ = in;
                return false;  // what was stored stays, unterminated
            }
            ++taken;
        }
        if (taken == 0) {
            in.Unget(unit);
            in_ = in;
            return false;
        }
        consumed_ += static_cast<uint32_t>(taken);
        sink.Terminate();
        if (stopped) in.Unget(unit);
        in_ = in;
        return true;
    }

    // %n: the units consumed so far; neither an assignment nor a conversion.
    void StoreCount(const ScanSpec& s, void* target) const {
        if (target == nullptr) return;
        switch (s.modifier) {
            case ModNone:
            case ModL:
                *static_cast<int32_t*>(target) = static_cast<int32_t>(consumed_);
                break;
            case ModHH:
                *static_cast<int8_t*>(target) = static_cast<int8_t>(consumed_);
                break;
            case ModH:
                *static_cast<int16_t*>(target) = static_cast<int16_t>(consumed_);
                break;
            case ModLL:
                *static_cast<int64_t*>(target) = static_cast<int64_t>(consumed_);
                break;
            default:  // a floating-point or wide modifier: nothing to store
                break;
        }
    }

    Reader in_;
    ScanSet& set_;  // filled only by %[
    va_list* args_;
    uint64_t consumed_ = 0;  // units taken from the input: what %n stores
    int32_t assigned_ = 0;   // values stored: the result
    int32_t converted_ = 0;  // conversions completed, stored or suppressed
    int8_t utf8_ = -1;       // the system encoding is UTF-8; -1: not asked yet
};

int32_t ScanString(const char16* input, const char16* format, va_list* args) {
    if (input == nullptr || *input == 0) return -1;
    ScanSet set;
    return Engine<StringSource>(StringSource(input), set, args).Run(format);
}

}  // namespace

int32_t char16_internal::WSFormatter(ReadProc read_proc, void* read_context, const char16* format,
                                     va_list args) {
    va_list ap;
    va_copy(ap, args);
    ScanSet set;
    const int32_t result =
        Engine<ProcSource>(ProcSource(read_proc, read_context), set, &ap).Run(format);
    va_end(ap);
    return result;
}

extern "C" {

CHAR16_API uint32_t __wStringRead(void* context, uint32_t unit, int32_t action) {
    return char16_internal::StringRead(context, unit, action);
}

CHAR16_API int32_t __wsformatter(ReadProc read_proc, void* read_context, const char16* format, va_list args) {
    return char16_internal::WSFormatter(read_proc, read_context, format, args);
}

CHAR16_API int char16_swscanf(const char16* input, const char16* format, ...) {
    va_list ap;
    va_start(ap, format);
    const int32_t result = ScanString(input, format, &ap);
    va_end(ap);
    return result;
}

CHAR16_API int char16_vswscanf(const char16* input, const char16* format, va_list args) {
    va_list ap;
    va_copy(ap, args);
    const int32_t result = ScanString(input, format, &ap);
    va_end(ap);
    return result;
}

}  // extern "C"
