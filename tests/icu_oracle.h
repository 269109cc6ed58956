// ICU as the independent oracle of the UTF-8 tests: its strict decoder
// shares no code with the library's.
#ifndef CHAR16_TESTS_ICU_ORACLE_H
#define CHAR16_TESTS_ICU_ORACLE_H

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <string>

// The longest beginning of `text` that ICU's strict decoder (U8_NEXT) takes
// without error, and whether that is all of it.
inline std::u16string IcuValidBeginning(const std::string& text, bool* whole) {
    std::u16string out;
    int32_t i = 0;
    *whole = true;
    while (i < static_cast<int32_t>(text.size())) {
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
        if (c < 0) {
            *whole = false;
            break;
        }
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            out.push_back(U16_LEAD(c));
            out.push_back(U16_TRAIL(c));
        }
    }
    return out;
}

#endif  // CHAR16_TESTS_ICU_ORACLE_H
