// Char16 demo: what a client does with 16-bit text — split it, print it,
// parse numbers out of it, write numbers into a 16-bit stream and format the
// date and time.
#include <Char16/char16.h>
#include <Char16/char16_locale.h>

#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>

namespace {

// 16-bit text as UTF-8, for the console.
std::string Utf8(const char16* text) {
    char utf8[256];
    char16_converttochar8(text, utf8, sizeof utf8 - 1);
    return utf8;
}

}  // namespace

int main() {
    // "alpha, beta; 中文 gamma 😀" as UTF-16 code units.
    char16 text[] = {'a',    'l',    'p', 'h', 'a', ',', ' ', 'b', 'e', 't',    'a',    ';', ' ',
                     0x4E2D, 0x6587, ' ', 'g', 'a', 'm', 'm', 'a', ' ', 0xD83D, 0xDE00, 0};
    const char16 delimiters[] = {',', ';', ' ', 0};

    std::printf("Tokens of a 16-bit string:\n");
    char16* saved = nullptr;
    for (char16* token = char16_wcstok(text, delimiters, &saved); token != nullptr;
         token = char16_wcstok(nullptr, delimiters, &saved))
        std::printf("  %s\n", Utf8(token).c_str());

    // Numbers out of 16-bit text: "  -42 apples" and "6.02214076e23 per mole".
    char16 numbers[64];
    char16_convertfromchar8(numbers, "  -42 apples", 63);
    char16* end = nullptr;
    const long count = char16_wcstol(numbers, &end, 10);
    std::printf("\nchar16_wcstol: %ld, rest \"%s\"\n", count, Utf8(end).c_str());
    char16_convertfromchar8(numbers, "6.02214076e23 per mole", 63);
    const double avogadro = char16_wcstod(numbers, &end);
    std::printf("char16_wcstod: %.9g, rest \"%s\"\n", avogadro, Utf8(end).c_str());

    // Numbers into a 16-bit stream, with the classic punctuation whatever the locale.
    std::basic_ostringstream<unsigned short> out;
    out << "pi ~ " << 3.14159 << ", 255 = " << std::hex << std::showbase << 255;
    std::printf("\n16-bit stream: %s\n", Utf8(out.str().c_str()).c_str());

    // The current date and time in the locale's medium style and as numbers,
    // in the process's zone.
    const std::time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char16 date[128];
    const char16 styled[] = {'%', 'c', 0};
    const char16 numeric[] = {'%', 'Y', '-', '%', 'm', '-', '%', 'd', ' ',
                              '%', 'H', ':', '%', 'M', ':', '%', 'S', 0};
    char16_wcsftime(date, 127, styled, &local);
    std::printf("\nchar16_wcsftime %%c: %s\n", Utf8(date).c_str());
    char16_wcsftime(date, 127, numeric, &local);
    std::printf("char16_wcsftime %%Y-%%m-%%d %%H:%%M:%%S: %s\n", Utf8(date).c_str());
    return 0;
}
