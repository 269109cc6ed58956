// The formatted-output front ends on arbitrary formats: each input byte is a
// format unit (0xFF stands for U+4E2D). Every argument slot a directive can
// read is safe to read: forty pointers to one writable 16-bit string (read as
// %s, written by %n, printed by %p, and their low bits as integers and %c)
// and eight doubles in registers, while the format is held to eight "%" units.
// Checks that char16_swprintf, char16_wsprintf, char16_estimateformatsize and
// the engine over a callback sink agree on the count and the text, and that a
// smaller capacity keeps a terminated prefix.
#include <Char16/char16.h>

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "internal/format.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// The string every pointer argument points to: 299 units and a NUL, its
// first unit's low byte (a counted length, rewritten by %n) always below 256.
char16 gText[300];
void ResetText() {
    for (int i = 0; i < 299; ++i) gText[i] = static_cast<char16>('a' + i % 26);
    gText[0] = 0x0105;
    gText[299] = 0;
}

#define P static_cast<void*>(gText)
#define ARGS                                                                                                 \
    P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, \
        P, P, P, P, P, 1.5, -0.0, 1e300, 5e-324, 0.1, 123456789.0, HUGE_VAL, NAN

struct Collector {
    std::vector<char16> text;
    static void* Proc(void* context, const char16* units, uint32_t count) {
        Check(count >= 1);
        auto* c = static_cast<Collector*>(context);
        c->text.insert(c->text.end(), units, units + count);
        return c;
    }
};

size_t Estimate(const char16* format, ...) {
    va_list args;
    va_start(args, format);
    const size_t n = char16_estimateformatsize(format, args);
    va_end(args);
    return n;
}

int Engine(Collector* c, const char16* format, ...) {
    va_list args;
    va_start(args, format);
    const int r = char16_internal::WPFormatter(&Collector::Proc, c, format, args);
    va_end(args);
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1000) return 0;
    const size_t cut = data[0];
    std::vector<char16> format;
    int percents = 0;
    for (size_t i = 1; i < size && data[i] != 0; ++i) {
        char16 u = data[i] == 0xFF ? 0x4E2D : data[i];
        if (u == '%' && ++percents > 8) u = 'x';
        format.push_back(u);
    }
    format.push_back(0);
    const char16* f = format.data();

    static std::vector<char16> full(16384), other(16384);
    ResetText();
    const int r = char16_swprintf(full.data(), full.size(), f, ARGS);
    if (r < 0) return 0;  // longer than the buffer: nothing to compare
    Check(full[r] == 0);
    ResetText();
    Check(char16_wsprintf(other.data(), f, ARGS) == r);
    Check(std::memcmp(full.data(), other.data(), (r + 1) * sizeof(char16)) == 0);
    ResetText();
    Check(Estimate(f, ARGS) == static_cast<size_t>(r) + 1);
    Collector c;
    ResetText();
    Check(Engine(&c, f, ARGS) == r);
    Check(c.text.size() == static_cast<size_t>(r));
    Check(std::memcmp(c.text.data(), full.data(), r * sizeof(char16)) == 0);

    // A capacity that may cut the text: a terminated prefix, -1 when cut.
    const size_t capacity = cut % (static_cast<size_t>(r) + 2) + 1;
    std::vector<char16> small(capacity + 1, 0xBEEF);
    ResetText();
    const int s = char16_swprintf(small.data(), capacity, f, ARGS);
    Check(small[capacity] == 0xBEEF);
    const size_t kept = static_cast<size_t>(r) < capacity ? static_cast<size_t>(r) : capacity - 1;
    Check(s == (static_cast<size_t>(r) < capacity ? r : -1));
    Check(small[kept] == 0);
    Check(std::memcmp(small.data(), full.data(), kept * sizeof(char16)) == 0);
    return 0;
}
