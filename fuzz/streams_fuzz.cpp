// Numbers read from arbitrary units through a stream over an exact-size
// buffer; ASCII input must read as it does on a classic char stream. The first
// byte picks the target type and the base flags.
#include <Char16/char16_locale.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <memory>
#include <sstream>
#include <string>

#include "fuzz_util.h"

namespace {

// Decodes the fuzz input into stream flags, a target type and 16-bit units, then extracts one
// value of that type from them. Except for bool, Compare repeats the extraction on a narrowed copy
// through std::istringstream and requires the same value and the same stream state. ExactBuffer
// borrows the units and supplies no refill, so the stream meets end of file right after the last
// one, and the array must outlive it.
class ExactBuffer : public std::basic_streambuf<unsigned short> {
public:
    ExactBuffer(unsigned short* units, size_t count) { setg(units, units, units + count); }
};

template <class T>
void Compare(unsigned short* units, size_t count, std::ios_base::fmtflags flags) {
    ExactBuffer buffer(units, count);
    std::basic_istream<unsigned short> in(&buffer);
    in.flags(flags);
    T value{};
    in >> value;

    std::string narrow;
    for (size_t i = 0; i < count; ++i) {
        // Returning only here, after the wide extraction, still exercises the reader on units that
        // have no oracle.
        if (units[i] >= 0x80) return;  // no char counterpart
        narrow += static_cast<char>(units[i]);
    }
    std::istringstream oracle(narrow);
    oracle.imbue(std::locale::classic());
    oracle.flags(flags);
    // Both results start from zero, so they also match if a failed read stores nothing.
    T expected{};
    oracle >> expected;
    // Equality alone would accept -0.0 for 0.0 and reject two NaNs, hence the floating-point
    // branch.
    bool same = value == expected;
    if constexpr (std::is_floating_point<T>::value)
        same = (same && std::signbit(value) == std::signbit(expected)) ||
               (std::isnan(value) && std::isnan(expected));
    FUZZ_CHECK(in.rdstate() == oracle.rdstate() && same);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // An odd trailing byte is dropped; a size of 1 gives an empty stream.
    const size_t count = (size - 1) / 2;
    std::unique_ptr<unsigned short[]> units(new unsigned short[count]);
    std::memcpy(units.get(), data + 1, count * 2);
    // The last entry sets no base, so an integer's prefix decides: 0x1F reads as hexadecimal, 017
    // as octal.
    static const std::ios_base::fmtflags kBases[] = {std::ios_base::dec, std::ios_base::hex,
                                                     std::ios_base::oct, std::ios_base::fmtflags()};
    const std::ios_base::fmtflags flags =
        kBases[data[0] & 3] | ((data[0] & 4) ? std::ios_base::skipws : std::ios_base::fmtflags()) |
        ((data[0] & 8) ? std::ios_base::boolalpha : std::ios_base::fmtflags());
    // For 0x45 the flags are hex and skipws, and 4 selects double; high nibbles 7 to 15 wrap
    // around.
    switch ((data[0] >> 4) % 7) {
        case 0:
            Compare<long>(units.get(), count, flags);
            break;
        case 1:
            Compare<unsigned short>(units.get(), count, flags);
            break;
        case 2:
            Compare<unsigned long long>(units.get(), count, flags);
            break;
        case 3:
            Compare<int>(units.get(), count, flags);
            break;
        case 4:
            Compare<double>(units.get(), count, flags);
            break;
        case 5:
            Compare<long double>(units.get(), count, flags);
            break;
        case 6: {
            // boolalpha differs by design (empty names): only no crash is asked.
            ExactBuffer buffer(units.get(), count);
            std::basic_istream<unsigned short> in(&buffer);
            in.flags(flags);
            bool b;
            in >> b;
            break;
        }
    }
    return 0;
}
