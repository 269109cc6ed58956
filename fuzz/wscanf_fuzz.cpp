// char16_swscanf over arbitrary input text, with formats built from the fuzz
// input out of directives whose widths bound every target. Byte 0: bit 0 the
// input's units as 16-bit pairs (else one byte a unit, through ByteUnit);
// byte 1 the length of the program, the bytes after it; the rest is the
// input text, up to its first NUL, in an exact-size heap copy.
//
// Each program step (one byte and those it takes after it) appends one
// directive or piece of format text and, for a directive that stores, one
// target: an exact-size heap block of the most the directive may write
// (%c: its width's units, %s and %[: their width's units and the NUL, or the
// whole input's without a width; narrow targets three bytes a unit), filled
// with a guard pattern. After the call every block must hold exactly what a
// model of the engine's rules expects, guard bytes included, and the result
// must be the model's. The model reads numbers with the reader-level parsers
// at the position it has reached (what the engine is documented to do), so
// the check is the engine's own work: positions, counts, targets, sets, the
// end rule. char16_vswscanf and __wsformatter over a callback reader (that
// checks the reader protocol) must give the same.
#include <Char16/char16.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "unicode_model.h"

namespace {

using namespace char16_fuzz;

// TARGETS spells out exactly this many pointers and Build stops opening directives once this many
// blocks exist, so the two must change together.
constexpr int kMaxTargets = 32;
constexpr uint8_t kGuard = 0xA5;
// Stands for no width written. It is the largest int32_t, so a loop bounded by it ends at the
// input's end instead.
constexpr int32_t kNoWidth = 0x7FFFFFFF;

// CHAR16_EOF is not among these units, so a loop that skips white space stops at the end of the
// input.
bool IsSpace(uint32_t u) { return u == ' ' || (u >= 9 && u <= 13); }

enum class Kind { kSpace, kLiteral, kPercent, kInteger, kFloat, kChars, kString, kSet, kCount, kInvalid };

// Integer and float targets by modifier.
enum Mod { kNone, kHH, kH, kL, kLL, kDouble, kLongDouble, kPointer, kNothing };

struct SetItem {
    char16 first, last;  // last == first: one unit
};

// What one piece of the format means, recorded by Build while it writes the text, so that Model
// never has to parse the format string.
struct Op {
    Kind kind;
    char16 unit = 0;           // a literal
    int base = 10;             // an integer's
    Mod mod = kNone;           // numbers and %n
    bool suppress = false;     // '*'
    bool has_width = false;    // a width was written
    int32_t width = kNoWidth;  // the engine's width
    bool wide = false;         // %lc, %ls, %l[
    // %[
    bool negate = false, close_first = false, dash_last = false;
    std::vector<SetItem> items;
    int target = -1;  // its block, or -1
};

// Comparing with negate flips the answer for a '^' set: for "%[^a]" and 'b', in is false and
// negate is true, so 'b' belongs. An empty item list is fine when ']' or '-' is a member.
bool InSet(const Op& op, uint32_t u) {
    bool in = (op.close_first && u == ']') || (op.dash_last && u == '-');
    for (const SetItem& item : op.items) in = in || (u >= item.first && u <= item.last);
    return in != op.negate;
}

// ---- Building the format from the program -----------------------------------

class Program {
public:
    Program(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    // Past the end it gives 0, so a program cut off in the middle of a step still yields a
    // complete directive with default operands.
    uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A unit of a set or a literal: never the NUL (it would end the format).
char16 FormatUnit(uint8_t byte) {
    const char16 u = ByteUnit(byte);
    return u == 0 ? char16{'0'} : u;
}

void AppendNumber(std::vector<char16>& f, uint64_t n) {
    for (const char c : std::to_string(n)) f.push_back(static_cast<char16>(c));
}

// Indexed by the high four bits of a detail byte. 0 means that no width is written, since "%0d" is
// one of the invalid directives; 2147483647 is the largest width an int32_t holds.
const int32_t kNumberWidths[16] = {0, 1, 2, 3, 4, 5, 6, 8, 10, 11, 19, 20, 21, 40, 2147483647, 0};
const int32_t kTextWidths[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 31, 32, 64, 100, 255};

struct Built {
    std::vector<char16> format;
    std::vector<Op> ops;
    std::vector<size_t> sizes;      // of the target blocks
    std::vector<bool> long_double;  // a block whose bytes 10 to 15 are padding
};

// The invalid directives: each ends the scan where it stands.
const char16_t* const kInvalid[] = {u"%0d",          u"%hf",           u"%Lc", u"%Ld", u"%F",    u"%A",
                                    u"%2147483648d", u"%99999999999d", u"%y",  u"%hs", u"%h[a]", u"%\uFFFF",
                                    u"%*",           u"%[abc",         u"%",   u"%5"};

// Writes the format text and the matching ops side by side, one op a step. Blocks are numbered in
// the order of the directives that take an argument, which is the order the variadic call consumes
// its pointers. input_length, without the NUL, sizes the targets of %s and %[ that have no width.
Built Build(Program& program, size_t input_length) {
    Built b;
    std::vector<char16>& f = b.format;
    // A suppressed directive takes no argument, so it gets no block and keeps target -1. A size of
    // 0 still makes a block: the directive takes a pointer but may write nothing through it.
    auto add_target = [&](Op& op, size_t size, bool long_double = false) {
        if (op.suppress) return;
        op.target = static_cast<int>(b.sizes.size());
        b.sizes.push_back(size);
        b.long_double.push_back(long_double);
    };
    while (program.more() && b.sizes.size() < kMaxTargets) {
        const uint8_t step = program.Next();
        // The low four bits of a step pick the directive, the high four are its parameter. Step
        // 0x34 is an integer with param 3, hence the letter 'u'.
        const uint8_t param = step >> 4;
        Op op;
        switch (step & 15) {
            case 0:
            case 1: {
                static const char16_t* const kSpaces[4] = {u" ", u"\t", u"\n ", u"\r\v\f"};
                for (const char16_t* s = kSpaces[param & 3]; *s != 0; ++s) f.push_back(*s);
                op.kind = Kind::kSpace;
                break;
            }
            case 2: {
                const uint8_t byte = program.Next();
                char16 u = FormatUnit(byte);
                // An odd param takes a second byte as the high half, which reaches units outside
                // ByteUnit's choice: 0x3D then 0xD8 gives 0xD83D, a surrogate. Both bytes zero
                // would end the format, hence the 'x' below.
                if (param & 1) u = static_cast<char16>(byte | program.Next() << 8);
                if (u == 0) u = 'x';
                // The op follows what the format parser will see, not what the step asked for: a
                // space unit is a white-space directive and a '%' has to be doubled to stand for
                // itself.
                if (IsSpace(u)) {
                    op.kind = Kind::kSpace;
                } else if (u == '%') {
                    op.kind = Kind::kPercent;
                    f.push_back('%');
                } else {
                    op.kind = Kind::kLiteral;
                    op.unit = u;
                }
                f.push_back(u);
                break;
            }
            case 3:
                op.kind = Kind::kPercent;
                f.push_back('%');
                f.push_back('%');
                break;
            case 4:
            case 5:
            case 13: {  // integers
                // Low three bits pick the modifier, bit 3 suppresses, the high four index the
                // width. With 'd', detail 0x7C gives "%*8lld": width entry 7 is 8, bit 3 is set,
                // modifier 4 is "ll".
                const uint8_t detail = program.Next();
                const char letter = "diouxXp"[param % 7];
                static const int kBases[7] = {10, 0, 8, 10, 16, 16, 16};
                static const Mod kMods[8] = {kNone, kHH, kH, kL, kLL, kNone, kL, kLL};
                static const char* const kModText[8] = {"", "hh", "h", "l", "ll", "", "l", "ll"};
                op.kind = Kind::kInteger;
                op.base = kBases[param % 7];
                op.suppress = detail & 8;
                // For 'p' the modifier text is still written, but the target stays a whole pointer
                // whatever it says.
                op.mod = letter == 'p' ? kPointer : kMods[detail & 7];
                const int32_t w = kNumberWidths[detail >> 4];
                f.push_back('%');
                if (op.suppress) f.push_back('*');
                if (w != 0) {
                    op.has_width = true;
                    op.width = w;
                    AppendNumber(f, static_cast<uint64_t>(w));
                }
                for (const char* m = kModText[detail & 7]; *m != 0; ++m) f.push_back(static_cast<char16>(*m));
                f.push_back(static_cast<char16>(letter));
                // Indexed by Mod, so it has to follow the order of that enum. "l" is four bytes
                // here, the same as no modifier; the two zeros are float modifiers that integers
                // don't reach.
                static const size_t kSizes[] = {4, 1, 2, 4, 8, 0, 0, 8};
                add_target(op, op.mod == kPointer ? sizeof(void*) : kSizes[op.mod]);
                break;
            }
            case 6: {  // floating point
                const uint8_t detail = program.Next();
                const char letter = "aeEfgG"[param % 6];
                // "L" and "ll" both mean long double. "hh" is accepted but stores nothing, so its
                // block has size 0 and any write to it is caught.
                static const Mod kMods[8] = {kNone,    kDouble, kLongDouble, kLongDouble,
                                             kNothing, kNone,   kDouble,     kNone};
                static const char* const kModText[8] = {"", "l", "L", "ll", "hh", "", "l", ""};
                op.kind = Kind::kFloat;
                op.suppress = detail & 8;
                op.mod = kMods[detail & 7];
                const int32_t w = kNumberWidths[detail >> 4];
                f.push_back('%');
                if (op.suppress) f.push_back('*');
                if (w != 0) {
                    op.has_width = true;
                    op.width = w;
                    AppendNumber(f, static_cast<uint64_t>(w));
                }
                for (const char* m = kModText[detail & 7]; *m != 0; ++m) f.push_back(static_cast<char16>(*m));
                f.push_back(static_cast<char16>(letter));
                // A long double takes a 16-byte block of which 10 bytes carry the value; the flag
                // passed to add_target exempts the rest from comparison.
                const size_t size = op.mod == kNone ? 4 : op.mod == kDouble ? 8 : op.mod == kNothing ? 0 : 16;
                add_target(op, size, op.mod == kLongDouble);
                break;
            }
            case 7:
            case 8:
            case 9:
            case 14:
            case 15: {  // %c, %s, %[
                const uint8_t detail = program.Next();
                // Folds 14 onto 7 (%c) and 15 onto 8 (%s), which makes those two come up twice as
                // often as %[.
                const int kind = (step & 15) >= 14 ? (step & 15) - 7 : step & 15;
                op.kind = kind == 7 ? Kind::kChars : kind == 8 ? Kind::kString : Kind::kSet;
                op.wide = detail & 1;
                op.suppress = detail & 2;
                const int32_t w = kTextWidths[param];
                f.push_back('%');
                if (op.suppress) f.push_back('*');
                if (w != 0) {
                    op.has_width = true;
                    op.width = w;
                    AppendNumber(f, static_cast<uint64_t>(w));
                }
                if (op.wide) f.push_back('l');
                // The most units it may take: its width, or 1 for %c; the
                // whole input for %s and %[ without a width.
                const size_t units = op.kind == Kind::kChars ? (w != 0 ? w : 1) : w != 0 ? w : input_length;
                // %c writes no terminator. Together with the three bytes that a single 16-bit unit
                // may need in UTF-8, "%3s" gets 3 * 3 + 1 = 10 bytes, "%3ls" gets 2 * (3 + 1) = 8
                // and "%3c" gets 9.
                const size_t nul = op.kind == Kind::kChars ? 0 : 1;
                add_target(op, op.wide ? 2 * (units + nul) : 3 * units + nul);
                if (op.kind == Kind::kChars) {
                    f.push_back('c');
                } else if (op.kind == Kind::kString) {
                    f.push_back('s');
                } else {
                    f.push_back('[');
                    op.negate = detail & 4;
                    op.close_first = detail & 8;
                    op.dash_last = detail & 16;
                    if (op.negate) f.push_back('^');
                    // Directly after '[' or '^' a ']' is a member instead of the end of the set,
                    // so it has to be written before the items.
                    if (op.close_first) f.push_back(']');
                    // Units that would change the set's syntax are replaced:
                    // ']' would close it, '-' join a range, '^' first negate.
                    auto member = [&](uint8_t byte) {
                        char16 u = FormatUnit(byte);
                        if (u == ']') u = '}';
                        if (u == '-') u = '+';
                        if (u == '^' && f.back() == '[') u = '~';
                        return u;
                    };
                    int count = detail >> 5;
                    if (count == 0 && !op.close_first && !op.dash_last) count = 1;  // "[]" would not close
                    // Each item takes two bytes: its first unit and the end of a range, where a
                    // zero byte means a single unit.
                    for (int i = 0; i < count; ++i) {
                        const char16 first = member(program.Next());
                        f.push_back(first);
                        const uint8_t to = program.Next();
                        if (to == 0) {
                            op.items.push_back({first, first});
                        } else {
                            const char16 last = member(to);
                            f.push_back('-');
                            f.push_back(last);
                            // A backward range matches its first unit alone: "z-a" is written to
                            // the format as it is, but the op records {z, z}.
                            op.items.push_back({first, last > first ? last : first});
                        }
                    }
                    // A '-' right before the closing ']' has no range to join, so it is a plain
                    // member; anywhere else it would change the items around it.
                    if (op.dash_last) f.push_back('-');
                    f.push_back(']');
                }
                break;
            }
            // Needs no detail byte: the low three bits of param pick the modifier and bit 3
            // suppresses. "L" takes an argument but stores nothing.
            case 10: {  // %n
                static const Mod kMods[8] = {kNone, kHH, kH, kL, kLL, kNothing, kNone, kLL};
                static const char* const kModText[8] = {"", "hh", "h", "l", "ll", "L", "", "ll"};
                static const size_t kSizes[] = {4, 1, 2, 4, 8, 0, 0, 0, 0};
                op.kind = Kind::kCount;
                op.suppress = param & 8;
                op.mod = kMods[param & 7];
                f.push_back('%');
                if (op.suppress) f.push_back('*');
                for (const char* m = kModText[param & 7]; *m != 0; ++m) f.push_back(static_cast<char16>(*m));
                f.push_back('n');
                add_target(op, kSizes[op.mod]);
                break;
            }
            default: {  // 11, 12: an invalid directive, the last
                op.kind = Kind::kInvalid;
                // Building stops here because text appended afterwards could complete the
                // directive: "%5" followed by 'd' would be valid, and "%[abc" would run on to the
                // next ']'.
                for (const char16_t* s = kInvalid[param]; *s != 0; ++s) f.push_back(*s);
                b.ops.push_back(op);
                f.push_back(0);
                return b;
            }
        }
        b.ops.push_back(op);
    }
    f.push_back(0);
    return b;
}

// ---- The model ------------------------------------------------------------------

using Blocks = std::vector<std::vector<uint8_t>>;

// Runs the ops over the input and writes what the library should write into the guarded blocks.
// Position, end flag and counters carry over from op to op, so an object serves one Run.
class Model {
public:
    Model(const char16* input, Blocks* blocks) : in_(input), blocks_(blocks) {}

    // An empty input gives -1 before any directive is looked at. Later, -1 needs an end that was
    // read and not given back, with nothing converted. On input "a", "a%c" gives -1, but "ab"
    // gives 0, because a literal that fails gives the end back.
    int Run(const std::vector<Op>& ops) {
        if (in_[0] == 0) return -1;
        for (const Op& op : ops)
            if (!Step(op)) break;
        if (at_end_) return converted_ == 0 ? -1 : assigned_;
        return assigned_;
    }

private:
    // Reading the end leaves pos_ where it is and sets at_end_. A real U+FFFF also comes back as
    // CHAR16_EOF, so a caller that must tell them apart looks at at_end_.
    uint32_t Get() {
        if (in_[pos_] == 0) {
            at_end_ = true;
            return CHAR16_EOF;
        }
        return in_[pos_++];
    }
    // Undoes the latest Get, and needs one before it. After an end it clears the flag instead of
    // stepping back, since that Get did not move.
    void Unget() {
        if (at_end_)
            at_end_ = false;
        else
            --pos_;
    }
    uint8_t* Target(const Op& op) { return op.target < 0 ? nullptr : (*blocks_)[op.target].data(); }
    template <typename T>
    void Store(const Op& op, T value) {
        // Copies bytes because a block has no type of its own; with no target nothing is stored.
        if (uint8_t* t = Target(op)) std::memcpy(t, &value, sizeof value);
    }
    // The skipped units count towards %n. The unit that stops the loop goes back, and if that was
    // the end, at_end_ is clear again afterwards.
    void SkipSpace() {
        uint32_t u;
        while (IsSpace(u = Get())) ++consumed_;
        Unget();
    }

    // Puts one unit into a character target at `*at` (a byte offset); false
    // when the unit has no UTF-8 form (a lone surrogate).
    bool Put(const Op& op, size_t* at, uint32_t u) {
        uint8_t* t = Target(op);
        // Suppressed text skips the surrogate check below, so "%*s" passes over a surrogate that
        // makes "%s" fail.
        if (t == nullptr) return true;
        if (op.wide) {
            const char16 unit = static_cast<char16>(u);
            std::memcpy(t + *at, &unit, 2);
            *at += 2;
            return true;
        }
        // Units are converted one at a time, so both halves of a proper pair are refused too, not
        // just a surrogate standing alone.
        if (u >= 0xD800 && u <= 0xDFFF) return false;
        std::string bytes;
        AppendUtf8(bytes, u);
        std::memcpy(t + *at, bytes.data(), bytes.size());
        *at += bytes.size();
        return true;
    }
    // Bytes after the terminator keep the guard pattern, so the comparison also catches a library
    // call that clears the rest of its buffer.
    void Terminate(const Op& op, size_t at) {
        uint8_t* t = Target(op);
        if (t == nullptr) return;
        std::memset(t + at, 0, op.wide ? 2 : 1);
    }

    // Performs one op; false ends the scan. White space, literals, %n and invalid directives are
    // handled before the end check, the others after it.
    bool Step(const Op& op) {
        switch (op.kind) {
            case Kind::kSpace:
                SkipSpace();
                return true;
            case Kind::kLiteral: {
                const uint32_t got = Get();
                // The flag matters for a literal U+FFFF: it matches a real U+FFFF in the input but
                // not the end, which has the same value.
                if (got != op.unit || (got == CHAR16_EOF && at_end_)) {
                    Unget();
                    return false;
                }
                ++consumed_;
                return true;
            }
            case Kind::kInvalid:
                return false;
            // Stores the low bytes of the count: after 258 units "%hhn" stores 2. It changes
            // neither assigned_ nor converted_, so it does not show in the result.
            case Kind::kCount:
                switch (op.mod) {
                    case kNone:
                    case kL:
                        Store(op, static_cast<int32_t>(consumed_));
                        break;
                    case kHH:
                        Store(op, static_cast<int8_t>(consumed_));
                        break;
                    case kH:
                        Store(op, static_cast<int16_t>(consumed_));
                        break;
                    case kLL:
                        Store(op, static_cast<int64_t>(consumed_));
                        break;
                    default:
                        break;
                }
                return true;
            default:
                break;
        }
        // The flag can still be set after a successful directive: "%5c" on "abc" takes three units
        // and leaves it set, so a conversion right after it fails without reading.
        if (at_end_) return false;
        switch (op.kind) {
            // Unlike an ordinary literal, "%%" skips white space first: on "  %" it matches and
            // counts three units.
            case Kind::kPercent: {
                uint32_t u;
                while (IsSpace(u = Get())) ++consumed_;
                if (u != '%') {
                    Unget();
                    return false;
                }
                ++consumed_;
                return true;
            }
            case Kind::kInteger: {
                // The parser starts at the model's position and its end flag, and both are taken
                // back afterwards even when it finds no number, because what it read stays read.
                StringReadContext c{in_ + pos_, at_end_};
                int32_t scanned, negative, overflow;
                uint64_t v =
                    op.mod == kLL || op.mod == kPointer
                        ? __wcstoull(op.base, op.width, __wStringRead, &c, &scanned, &negative, &overflow)
                        : __wcstoul(op.base, op.width, __wStringRead, &c, &scanned, &negative, &overflow);
                pos_ = static_cast<size_t>(c.next - in_);
                at_end_ = c.at_end != 0;
                if (scanned == 0) return false;
                consumed_ += static_cast<uint32_t>(scanned);
                // The sign comes separately from the magnitude. Negating in 64 bits and cutting
                // afterwards suits every size: "-1" becomes all ones, so %hhd stores 0xFF and %d
                // stores 0xFFFFFFFF. The overflow flag does not fail the conversion.
                if (negative) v = 0 - v;
                ++converted_;
                if (op.target < 0) return true;
                switch (op.mod) {
                    case kHH:
                        Store(op, static_cast<uint8_t>(v));
                        break;
                    case kH:
                        Store(op, static_cast<uint16_t>(v));
                        break;
                    case kLL:
                    case kPointer:
                        Store(op, v);
                        break;
                    default:
                        Store(op, static_cast<uint32_t>(v));
                        break;
                }
                ++assigned_;
                return true;
            }
            case Kind::kFloat: {
                StringReadContext c{in_ + pos_, at_end_};
                int32_t scanned, overflow;
                const long double v = __wcstold(op.width, __wStringRead, &c, &scanned, &overflow);
                pos_ = static_cast<size_t>(c.next - in_);
                at_end_ = c.at_end != 0;
                if (scanned == 0) return false;
                consumed_ += static_cast<uint32_t>(scanned);
                ++converted_;
                if (op.target < 0) return true;
                // Going to float through double rounds twice, which can differ in the last bit
                // from a direct conversion; the model has to take the same path to compare equal.
                // "%hhf" stores nothing but is still counted as assigned.
                if (op.mod == kNone)
                    Store(op, static_cast<float>(static_cast<double>(v)));
                else if (op.mod == kDouble)
                    Store(op, static_cast<double>(v));
                else if (op.mod == kLongDouble)
                    std::memcpy(Target(op), &v, 10);
                ++assigned_;
                return true;
            }
            case Kind::kChars: {
                // Without a width, op.width holds kNoWidth, which would take the whole input, so
                // has_width decides.
                const int32_t want = op.has_width ? op.width : 1;
                int32_t taken = 0;
                size_t at = 0;
                while (taken < want) {
                    const uint32_t u = Get();
                    // Running out early is a success if at least one unit was taken. The end is
                    // not given back, so Run and the next directive see it.
                    if (u == CHAR16_EOF) {
                        if (!at_end_) Unget();  // a real U+FFFF goes back
                        break;
                    }
                    // A unit without a UTF-8 form fails the directive at once: it stays read,
                    // earlier bytes stay in the block, and neither consumed_ nor the counters
                    // move.
                    if (!Put(op, &at, u)) return false;
                    ++taken;
                }
                if (taken == 0) return false;
                consumed_ += static_cast<uint32_t>(taken);
                ++converted_;
                if (op.target >= 0) ++assigned_;
                return true;
            }
            // White space skipped here does not use up the width. On three spaces, SkipSpace and
            // Span both give the end back, so "%s" yields 0 and not -1.
            case Kind::kString:
                SkipSpace();
                return Span(op, [](uint32_t u) { return !IsSpace(u); });
            case Kind::kSet:
                return Span(op, [&op](uint32_t u) { return InSet(op, u); });
            default:
                return false;
        }
    }

    // Shared by %s and %[: takes units while `member` accepts them, up to the width, and fails if
    // it takes none.
    template <typename Member>
    bool Span(const Op& op, Member member) {
        int32_t taken = 0;
        size_t at = 0;
        uint32_t u = 0;
        bool stopped = false;
        while (taken < op.width) {
            u = Get();
            // The end is tested before membership because a negated set would accept its value. A
            // real U+FFFF therefore ends the span too.
            if (u == CHAR16_EOF || !member(u)) {
                stopped = true;
                break;
            }
            if (!Put(op, &at, u)) return false;
            ++taken;
        }
        // The width is at least 1, so a unit has been read by now and there is one to give back.
        if (taken == 0) {
            Unget();
            return false;
        }
        consumed_ += static_cast<uint32_t>(taken);
        Terminate(op, at);
        // When the width ended the loop, the last unit read was also taken; giving it back would
        // make the next directive read it again.
        if (stopped) Unget();
        if (op.target >= 0) ++assigned_;
        ++converted_;
        return true;
    }

    const char16* in_;
    Blocks* blocks_;
    size_t pos_ = 0;
    bool at_end_ = false;
    // Units matched so far, white space included, which is what %n stores. A failed directive may
    // move pos_ without adding here.
    uint64_t consumed_ = 0;
    // assigned_ is the result; converted_ also counts suppressed conversions, so "%*c%c" on "a"
    // gives 0 and not -1.
    int32_t assigned_ = 0, converted_ = 0;
};

// ---- The library's three ways in -----------------------------------------------

// A reader over a string that checks the protocol: only the unit read last
// is given back, once.
struct CheckingReader {
    const char16* next;
    bool at_end = false;
    bool given_back = true;  // nothing to give back before the first read
    uint32_t last = 0;

    static uint32_t Proc(void* context, uint32_t unit, int32_t action) {
        auto* r = static_cast<CheckingReader*>(context);
        switch (action) {
            // Reading the end counts as a read like any other, so the end may be given back once
            // as well.
            case ReadGet:
                r->given_back = false;
                if (*r->next == 0) {
                    r->at_end = true;
                    return r->last = CHAR16_EOF;
                }
                return r->last = *r->next++;
            case ReadUnget:
                // Catches a second give-back in a row, one before any read, and one that passes a
                // unit other than the one last read.
                FUZZ_CHECK(!r->given_back && unit == r->last);
                r->given_back = true;
                if (r->at_end)
                    r->at_end = false;
                else
                    --r->next;
                return unit;
            default:
                FUZZ_CHECK(action == ReadTestEnd);
                return r->at_end;
        }
    }
};

// Turns the pointers into the va_list that char16_vswscanf takes; Formatter does the same for
// __wsformatter.
int VSWScanf(const char16* input, const char16* format, ...) {
    va_list args;
    va_start(args, format);
    const int r = char16_vswscanf(input, format, args);
    va_end(args);
    return r;
}

int Formatter(CheckingReader* reader, const char16* format, ...) {
    va_list args;
    va_start(args, format);
    const int r = __wsformatter(&CheckingReader::Proc, reader, format, args);
    va_end(args);
    return r;
}

// A variadic call needs its arguments written out, so all 32 slots are passed each time. Slots
// past the last target are null, and a format built here has no directive that would fetch them.
#define T4(b) t[b], t[b + 1], t[b + 2], t[b + 3]
#define TARGETS T4(0), T4(4), T4(8), T4(12), T4(16), T4(20), T4(24), T4(28)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096) return 0;
    const bool pairs = data[0] & 1;
    // The length byte is cut to what follows the two header bytes, so a short input may be all
    // program and leave no text.
    const size_t program_size = data[1] < size - 2 ? data[1] : size - 2;
    std::vector<char16> units;
    for (size_t i = 2 + program_size; i < size; i += pairs ? 2 : 1) {
        char16 u;
        if (pairs) {
            // An odd byte at the end cannot form a pair and is dropped.
            if (i + 1 >= size) break;
            std::memcpy(&u, data + i, sizeof u);
        } else {
            u = ByteUnit(data[i]);
        }
        if (u == 0) break;
        units.push_back(u);
    }
    units.push_back(0);
    // The vector may have spare capacity that hides a read past the NUL; a block of exactly this
    // size does not. The format is copied for the same reason.
    std::unique_ptr<char16[]> input(new char16[units.size()]);
    std::memcpy(input.get(), units.data(), units.size() * sizeof(char16));

    Program program(data + 2, program_size);
    const Built built = Build(program, units.size() - 1);
    std::unique_ptr<char16[]> format(new char16[built.format.size()]);
    std::memcpy(format.get(), built.format.data(), built.format.size() * sizeof(char16));

    const size_t n = built.sizes.size();
    Blocks expected(n);
    for (size_t i = 0; i < n; ++i) expected[i].assign(built.sizes[i], kGuard);
    // The model fills its own guarded blocks once, and all three library calls are compared with
    // that one outcome.
    const int want = Model(input.get(), &expected).Run(built.ops);

    // Exact-size blocks: a write past one trips ASan.
    std::vector<std::unique_ptr<uint8_t[]>> blocks(n);
    for (size_t i = 0; i < n; ++i) blocks[i].reset(new uint8_t[built.sizes[i]]);
    void* t[kMaxTargets] = {};
    // Each call must start from fresh guards, or bytes left by the call before could pass for its
    // own.
    auto reset = [&] {
        for (size_t i = 0; i < n; ++i) {
            std::memset(blocks[i].get(), kGuard, built.sizes[i]);
            t[i] = blocks[i].get();
        }
    };
    // Compares whole blocks, so a missing write, an extra write and a wrong value all fail, even
    // in a directive the scan did not reach.
    auto check = [&](int got) {
        FUZZ_CHECK(got == want);
        for (size_t i = 0; i < n; ++i)
            for (size_t k = 0; k < built.sizes[i]; ++k)
                FUZZ_CHECK((built.long_double[i] && k >= 10) || blocks[i][k] == expected[i][k]);
    };

    reset();
    check(char16_swscanf(input.get(), format.get(), TARGETS));
    reset();
    check(VSWScanf(input.get(), format.get(), TARGETS));
    if (units.size() > 1) {  // the engine itself has no empty-input rule
        reset();
        CheckingReader reader{input.get()};
        check(Formatter(&reader, format.get(), TARGETS));
    }
    return 0;
}
