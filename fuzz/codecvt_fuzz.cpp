// Arbitrary bytes through the UTF-8 codecvt facet the way a file buffer
// feeds it: in chunks, with a small output room, the unconverted bytes moved
// to the front of the next chunk. The units must be those of one call over
// all the bytes, which must be the UTF-8 model's longest well-formed
// beginning; length() must agree with every in(); and what in() accepts,
// out() must give back byte for byte. The first byte picks chunk and room.
#include <Char16/char16.h>
#include <Char16/char16_locale.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "unicode_model.h"

namespace {

using Codecvt16 = std::codecvt<unsigned short, char, std::mbstate_t>;
using String16 = std::basic_string<unsigned short>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char16_fuzz::UseIsaFromEnvironment();
    if (size < 1) return 0;
    const Codecvt16& f = std::use_facet<Codecvt16>(std::locale::classic());
    const size_t chunk = 1 + (data[0] & 15), room = 1 + (data[0] >> 4 & 7);
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const char* const end = bytes.data() + bytes.size();

    // One call over everything.
    std::vector<unsigned short> all(bytes.size() + 1);
    std::mbstate_t state{};
    const char* stop;
    unsigned short* all_end;
    const auto whole = f.in(state, bytes.data(), end, stop, all.data(), all.data() + all.size(), all_end);
    const String16 expected(all.data(), all_end);
    if (bytes.find('\0') == std::string::npos) {
        // The facet takes the longest well-formed beginning, as the model
        // decodes it (it shares no code with the library).
        std::vector<char16> reference;
        for (const uint32_t cp : char16_fuzz::DecodeUtf8(bytes.c_str()).code_points)
            char16_fuzz::AppendUtf16(reference, cp);
        FUZZ_CHECK(expected == String16(reference.begin(), reference.end()));
    }

    // Chunk by chunk, into `room` units at a time.
    String16 got;
    std::mbstate_t chunked{};
    const char* next = bytes.data();
    const char* filled = bytes.data();
    auto r = std::codecvt_base::ok;
    for (;;) {
        const bool more = filled < end;
        if (more) filled += std::min(chunk, static_cast<size_t>(end - filled));
        unsigned short units[8];
        unsigned short* units_end;
        std::mbstate_t before = chunked;
        const char* from = next;
        r = f.in(chunked, from, filled, next, units, units + room, units_end);
        std::mbstate_t measured = before;
        FUZZ_CHECK(f.length(measured, from, filled, static_cast<size_t>(units_end - units)) == next - from);
        FUZZ_CHECK(std::memcmp(&measured, &chunked, sizeof measured) == 0);
        got.append(units, units_end);
        if (r == std::codecvt_base::error) break;
        if (!more && units_end == units) break;
    }
    FUZZ_CHECK(got == expected);
    FUZZ_CHECK((r == std::codecvt_base::error) == (whole == std::codecvt_base::error));
    FUZZ_CHECK(next == stop);

    // Accepted text goes back to the same bytes.
    if (whole == std::codecvt_base::ok) {
        std::vector<char> out(expected.size() * 3 + 4);
        std::mbstate_t wstate{};
        const unsigned short* units_next;
        char* out_end;
        FUZZ_CHECK(f.out(wstate, expected.data(), expected.data() + expected.size(), units_next, out.data(),
                         out.data() + out.size(), out_end) == std::codecvt_base::ok);
        FUZZ_CHECK(std::string(out.data(), out_end) == bytes);
    }
    return 0;
}
