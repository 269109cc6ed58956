// 8-bit text in: UTF-8 to 16-bit units and back, and on to UTF-32, against
// the scalar model. Byte 0 picks the room (Room in fuzz_util.h: a capacity,
// the whole result's length and some more, or SIZE_MAX as "enough"); the
// rest is the text. Any input leaves the longest well-formed beginning that
// fits, terminated in an exact-size buffer; what converts comes back byte for
// byte. The texts sit at alignments drawn from the input (Placed).
#include <Char16/char16.h>

#include <string>
#include <vector>

#include "fuzz_util.h"
#include "unicode_model.h"

namespace {

using namespace char16_fuzz;

std::vector<char16> Utf16Of(const std::vector<uint32_t>& cps, size_t count) {
    std::vector<char16> out;
    for (size_t i = 0; i < count; ++i) AppendUtf16(out, cps[i]);
    return out;
}

// The units before the NUL at `s` equal `expected`, and the NUL follows.
bool Holds(const char16* s, const std::vector<char16>& expected) {
    for (size_t i = 0; i < expected.size(); ++i)
        if (s[i] != expected[i]) return false;
    return s[expected.size()] == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UseIsaFromEnvironment();
    if (size < 1) return 0;
    const std::vector<char> bytes = Bytes(data + 1, size - 1);
    const size_t offset = Offset(data, size);
    const Placed<char> placed(bytes.data(), offset);
    const char* src = placed.get();
    const Decoded model = DecodeUtf8(src);
    const std::vector<char16> all = Utf16Of(model.code_points, model.code_points.size());
    const Room room{data[0]};
    const size_t capacity = room.Capacity(all.size());
    const std::vector<char16> expected =
        Utf16Of(model.code_points, Fitting(model.code_points, capacity, Utf16Length));
    const size_t buffer = room.Buffer(all.size());

    std::vector<char16> wide(buffer, 0x7F7F);
    char16_convertfromchar8(wide.data(), src, capacity);
    FUZZ_CHECK(Holds(wide.data(), expected));

    // The system-encoding doors ("C": UTF-8) refuse invalid text outright and
    // leave the destination alone.
    for (auto door : {char16_mbstowcs, char16_mbtowc}) {
        std::vector<char16> mb(buffer, 0x7F7F);
        const int32_t stored = door(mb.data(), src, capacity);
        if (model.whole) {
            FUZZ_CHECK(stored == static_cast<int32_t>(expected.size()) && Holds(mb.data(), expected));
        } else {
            FUZZ_CHECK(stored == 0);
            for (char16 u : mb) FUZZ_CHECK(u == 0x7F7F);
        }
    }

    // Round trip: the well-formed beginning whole, back to the same bytes.
    std::vector<char16> full(all.size() + 1);
    char16_convertfromchar8(full.data(), src, all.size());
    FUZZ_CHECK(Holds(full.data(), all));
    std::string prefix;
    for (uint32_t cp : model.code_points) AppendUtf8(prefix, cp);
    std::vector<char> back(prefix.size() + 1, '\x7F');
    const Placed<char16> full_placed(full.data(), 31 - offset);
    char16_converttochar8(full_placed.get(), back.data(), prefix.size());
    FUZZ_CHECK(std::string(back.data()) == prefix && back[prefix.size()] == 0);
    if (model.whole) FUZZ_CHECK(prefix == std::string(src));

    // And on to UTF-32: the same code points.
    std::vector<uint32_t> utf32(model.code_points.size() + 1, 0xFFFFFFFFu);
    char16_converttochar32(full_placed.get(), utf32.data(), model.code_points.size());
    for (size_t i = 0; i < model.code_points.size(); ++i) FUZZ_CHECK(utf32[i] == model.code_points[i]);
    FUZZ_CHECK(utf32.back() == 0);
    return 0;
}
