// A C++ client: uses every public header the package installs.
#include <Char16/char16.h>
#include <Char16/char16_ctype_inline.h>
#include <Char16/char16_locale.h>

#include <cstdio>
#include <sstream>

int main() {
    char16 text[] = {'x', ' ', 'y', 0};
    const char16 space[] = {' ', 0};
    char16* saved = nullptr;
    int tokens = 0;
    for (char16* t = char16_wcstok(text, space, &saved); t; t = char16_wcstok(nullptr, space, &saved))
        ++tokens;
    std::printf("client tokens: %d\n", tokens);

    // Streams over the unit need nothing beyond the header.
    std::basic_ostringstream<unsigned short> out;
    out << 2.5;
    const std::basic_string<unsigned short> expected = {'2', '.', '5'};
    std::printf("client stream: %s\n", out.str() == expected ? "2.5" : "wrong");
    return tokens == 2 && out.str() == expected ? 0 : 1;
}
