// Char16 demo: what a client does with 16-bit text.
#include <Char16/char16.h>

#include <cstdio>

int main() {
    // "alpha, beta; 中文 gamma 😀" as UTF-16 code units.
    char16 text[] = {'a',    'l',    'p', 'h', 'a', ',', ' ', 'b', 'e', 't',    'a',    ';', ' ',
                     0x4E2D, 0x6587, ' ', 'g', 'a', 'm', 'm', 'a', ' ', 0xD83D, 0xDE00, 0};
    const char16 delimiters[] = {',', ';', ' ', 0};

    std::printf("Tokens of a 16-bit string:\n");
    char16* saved = nullptr;
    for (char16* token = char16_wcstok(text, delimiters, &saved); token != nullptr;
         token = char16_wcstok(nullptr, delimiters, &saved)) {
        char utf8[64];  // room for 4 bytes per unit of the longest token, and the NUL
        char16_converttochar8(token, utf8, sizeof utf8 - 1);
        std::printf("  %s\n", utf8);
    }
    return 0;
}
