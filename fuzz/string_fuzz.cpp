// Spans, search and the tokenizers on arbitrary units against the obvious
// scalar loops. Byte 0 splits the units into a set (a short one is scanned,
// one of more than 16 units goes into a bitmap) and a text; its top bit makes
// the tokenizers alternate between the set and the set less its first unit.
// The spans read the text at an alignment drawn from the input (Placed).
#include <Char16/char16.h>

#include <vector>

#include "fuzz_util.h"

namespace {

using namespace char16_fuzz;

bool InSet(char16 unit, const char16* set) {
    for (; *set != 0; ++set)
        if (*set == unit) return true;
    return false;
}

// Units at the start of s whose membership in set is `member`.
size_t Span(const char16* s, const char16* set, bool member) {
    size_t n = 0;
    while (s[n] != 0 && InSet(s[n], set) == member) ++n;
    return n;
}

// One token of the model over its own copy of the text: the token's offset,
// or -1 at the end; *position follows the C library's strtok.
long NextToken(std::vector<char16>& text, long* position, const char16* delimiters) {
    if (*position < 0) return -1;
    char16* s = text.data() + *position;
    s += Span(s, delimiters, true);
    if (*s == 0) {
        *position = -1;
        return -1;
    }
    char16* end = s + Span(s, delimiters, false);
    if (*end == 0) {
        *position = -1;
    } else {
        *end = 0;
        *position = end + 1 - text.data();
    }
    return s - text.data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UseIsaFromEnvironment();
    if (size < 1) return 0;
    const size_t units = (size - 1) / 2, split = (data[0] & 0x7F) % (units + 1);
    const bool alternate = (data[0] & 0x80) != 0;
    const std::vector<char16> set = Units(data + 1, 2 * split);
    const std::vector<char16> text = Units(data + 1 + 2 * split, 2 * (units - split));
    const Placed<char16> placed(text.data(), Offset(data, size));
    const char16* s = placed.get();
    const char16* other = set[0] != 0 ? set.data() + 1 : set.data();

    FUZZ_CHECK(char16_wcsspn(s, set.data()) == Span(s, set.data(), true));
    const size_t outside = Span(s, set.data(), false);
    FUZZ_CHECK(char16_wcscspn(s, set.data()) == outside);
    const char16* found = char16_wcspbrk(s, set.data());
    FUZZ_CHECK(s[outside] == 0 ? found == nullptr : found == s + outside);

    // Both tokenizers against the model, each on its own copy.
    std::vector<char16> model = text, mine = text, shared = text;
    long position = 0;
    char16* saved = reinterpret_cast<char16*>(1);  // ignored when str is given
    for (int call = 0;; ++call) {
        const char16* delimiters = alternate && call % 2 == 1 ? other : set.data();
        const long token = NextToken(model, &position, delimiters);
        char16* a = char16_wcstok(call == 0 ? mine.data() : nullptr, delimiters, &saved);
        char16* b = _char16_wcstok(call == 0 ? shared.data() : nullptr, delimiters);
        if (token < 0) {
            FUZZ_CHECK(a == nullptr && b == nullptr && saved == nullptr);
            break;
        }
        FUZZ_CHECK(a == mine.data() + token && b == shared.data() + token);
        FUZZ_CHECK(position < 0 ? saved == nullptr : saved == mine.data() + position);
    }
    FUZZ_CHECK(mine == model && shared == model);
    return 0;
}
