// Char16 demo: what a client does with 16-bit text — split it, print it,
// parse numbers out of it, write numbers into a 16-bit stream, and write and
// read back a UTF-8 file through the 16-bit file streams.
#include <Char16/char16.h>
#include <Char16/char16_locale.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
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

    // A small UTF-8 file, written and read back line by line through
    // std::basic_ofstream / std::basic_ifstream<unsigned short>.
    char dir[] = "/tmp/char16-demo-XXXXXX";
    if (mkdtemp(dir) == nullptr) return 1;
    const std::string path = std::string(dir) + "/notes.txt";
    {
        std::basic_ofstream<unsigned short> file(path);
        const std::basic_string<unsigned short> newline(1, '\n');
        char16 line[64];
        char16_convertfromchar8(line, "caf\xC3\xA9, \xE4\xB8\xAD\xE6\x96\x87, \xF0\x9F\x98\x80", 63);
        file << line << newline << "e ~ " << 2.71828 << newline;
        if (!file) return 1;
    }
    std::ifstream bytes(path, std::ios::binary);
    std::printf("\nA UTF-8 file of %zu bytes, read back line by line:\n",
                std::string(std::istreambuf_iterator<char>(bytes), {}).size());
    std::basic_ifstream<unsigned short> in(path);
    std::basic_string<unsigned short> read_line;
    while (std::getline(in, read_line))
        std::printf("  %zu units: %s\n", read_line.size(), Utf8(read_line.c_str()).c_str());
    std::remove(path.c_str());
    rmdir(dir);
    return in.bad() ? 1 : 0;
}
