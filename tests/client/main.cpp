// A C++ client: uses every public header the package installs.
#include <Char16/char16.h>
#include <Char16/char16_ctype_inline.h>

#include <cstdio>

int main() {
    char16 text[] = {'x', ' ', 'y', 0};
    const char16 space[] = {' ', 0};
    char16* saved = nullptr;
    int tokens = 0;
    for (char16* t = char16_wcstok(text, space, &saved); t; t = char16_wcstok(nullptr, space, &saved))
        ++tokens;
    std::printf("client tokens: %d\n", tokens);
    return tokens == 2 ? 0 : 1;
}
