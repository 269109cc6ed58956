// Spans and the tokenizer on arbitrary units: first byte splits set from text.
// The spans must agree with the unit-by-unit walk.
#include <Char16/char16.h>

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t units = (size - 1) / 2, split = data[0] % (units + 1);
    std::vector<char16> set(data + 1, data + 1), text;
    for (size_t i = 0; i < units; ++i) {
        char16 u;
        std::memcpy(&u, data + 1 + 2 * i, 2);
        (i < split ? set : text).push_back(u);
    }
    set.push_back(0);
    text.push_back(0);
    // Against the unit-by-unit walk.
    size_t in = 0, out = 0;
    const auto member = [&set](char16 u) {
        for (size_t j = 0; set[j] != 0; ++j)
            if (set[j] == u) return true;
        return false;
    };
    while (text[in] != 0 && member(text[in])) ++in;
    while (text[out] != 0 && !member(text[out])) ++out;
    if (char16_wcsspn(text.data(), set.data()) != in) abort();
    if (char16_wcscspn(text.data(), set.data()) != out) abort();
    const char16* p = char16_wcspbrk(text.data(), set.data());
    if (p != (text[out] != 0 ? text.data() + out : nullptr)) abort();
    char16* saved = nullptr;
    for (char16* t = char16_wcstok(text.data(), set.data(), &saved); t;
         t = char16_wcstok(nullptr, set.data(), &saved)) {
    }
    return 0;
}
