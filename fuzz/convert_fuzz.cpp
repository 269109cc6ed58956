// 16-bit text out: UTF-8, UTF-32 and the system encoding ("C": UTF-8) against
// the scalar model. Byte 0 picks the room (Room in fuzz_util.h: a capacity,
// the whole result's length and some more, or SIZE_MAX as "enough"); the rest
// are units. Every result is the longest well-formed beginning that fits,
// NUL-terminated inside an exact-size buffer, and the UTF-8 and UTF-32
// results stop at the same character. The text sits at an alignment drawn
// from the input (Placed).
#include <Char16/char16.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "unicode_model.h"

namespace {

using namespace char16_fuzz;

constexpr size_t kFailed = static_cast<size_t>(-1);

std::string Utf8Of(const std::vector<uint32_t>& cps, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) AppendUtf8(out, cps[i]);
    return out;
}

void CheckToChar8(const char16* src, const Decoded& model, Room room) {
    const size_t whole = Utf8Of(model.code_points, model.code_points.size()).size();
    const size_t capacity = room.Capacity(whole);
    const std::string expected = Utf8Of(model.code_points, Fitting(model.code_points, capacity, Utf8Length));
    std::vector<char> out(room.Buffer(whole), '\x7F');
    char16_converttochar8(src, out.data(), capacity);
    FUZZ_CHECK(std::string(out.data()) == expected && out[expected.size()] == 0);
}

void CheckToChar32(const char16* src, const Decoded& model, Room room) {
    const size_t capacity = room.Capacity(model.code_points.size());
    const size_t fit = std::min(model.code_points.size(), capacity);
    std::vector<uint32_t> out(room.Buffer(model.code_points.size()), 0xFFFFFFFFu);
    char16_converttochar32(src, out.data(), capacity);
    for (size_t i = 0; i < fit; ++i) FUZZ_CHECK(out[i] == model.code_points[i]);
    FUZZ_CHECK(out[fit] == 0);
}

// char16_wcstombs: the units converted when the whole text fits in size - 1
// bytes, else (size_t)-1 with the longest beginning that fits. The size
// counts the NUL: sizes relative to the text start one short of it.
void CheckWcstombs(const char16* src, const Decoded& model, Room room) {
    const std::string whole = Utf8Of(model.code_points, model.code_points.size());
    const size_t size = room.Capacity(whole.size());
    const size_t buffer = room.enough() ? whole.size() + 1 : std::max<size_t>(size, 1);
    const bool complete = model.whole && whole.size() < size;
    std::vector<char> out(buffer, '\x7F');
    const size_t result = char16_wcstombs(out.data(), src, size);
    if (size == 0) {
        FUZZ_CHECK(result == kFailed && out[0] == '\x7F');
        size_t reported = 12345;
        FUZZ_CHECK(char16_wcstombs_s(&reported, out.data(), 0, src, 1) == EINVAL && reported == 12345);
        FUZZ_CHECK(out[0] == '\x7F');
        return;
    }
    const std::string expected = Utf8Of(model.code_points, Fitting(model.code_points, size - 1, Utf8Length));
    FUZZ_CHECK(std::string(out.data()) == expected);
    FUZZ_CHECK(result == (complete ? Length(src) : kFailed));

    // The bounded form converts into min(count, dest_size) bytes and reports
    // a failure without touching the count. A count short of SIZE_MAX is a
    // real room (the vector code stores inside it, past the text), so with
    // "enough" only SIZE_MAX itself stands for the buffer.
    const size_t counts[] = {size, room.enough() ? size : size / 2, room.enough() ? size : size + 5};
    for (const size_t count : counts) {
        size_t reported = 12345;
        std::vector<char> bounded(buffer, '\x7F');
        const int status = char16_wcstombs_s(&reported, bounded.data(), size, src, count);
        const size_t converted_room = std::min(count, size);
        if (converted_room == 0) {
            FUZZ_CHECK(status == ERANGE && reported == 12345);
        } else if (model.whole && whole.size() < converted_room) {
            FUZZ_CHECK(status == 0 && reported == Length(src) && std::string(bounded.data()) == whole);
        } else {
            FUZZ_CHECK(status == ERANGE && reported == 12345);
        }
    }
}

void CheckWctomb(char16 unit) {
    std::vector<char> out(4, '\x7F');
    const int result = char16_wctomb(out.data(), unit);
    if (unit == 0 || (unit >= 0xD800 && unit <= 0xDFFF)) {
        FUZZ_CHECK(result == -1 && out[0] == 0);
    } else {
        std::string expected;
        AppendUtf8(expected, unit);
        FUZZ_CHECK(result == static_cast<int>(expected.size()) && std::string(out.data()) == expected);
    }
    FUZZ_CHECK(char16_wctomb(nullptr, unit) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UseIsaFromEnvironment();
    if (size < 1) return 0;
    const std::vector<char16> units = Units(data + 1, size - 1);
    const Placed<char16> placed(units.data(), Offset(data, size));
    const char16* src = placed.get();
    const Decoded model = DecodeUtf16(src);
    const Room room{data[0]};

    CheckToChar8(src, model, room);
    CheckToChar32(src, model, room);

    // Both forms stop at the same character when room is no limit.
    const size_t n = Length(src);
    std::vector<char> utf8(4 * n + 1);
    std::vector<uint32_t> utf32(n + 1);
    char16_converttochar8(src, utf8.data(), 4 * n);
    char16_converttochar32(src, utf32.data(), n);
    const Decoded back = DecodeUtf8(utf8.data());
    FUZZ_CHECK(back.whole);
    for (size_t i = 0; i < back.code_points.size(); ++i) FUZZ_CHECK(utf32[i] == back.code_points[i]);
    FUZZ_CHECK(utf32[back.code_points.size()] == 0);

    CheckWcstombs(src, model, room);
    for (size_t i = 0; i < n && i < 16; ++i) CheckWctomb(src[i]);
    return 0;
}
