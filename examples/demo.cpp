// Char16 demo: what a client does with 16-bit text — split it, print it,
// parse numbers out of it, format text with 16-bit formats, write numbers
// into a 16-bit stream, write and read back a UTF-8 file through the 16-bit
// file streams, and format the date and time.
#include <Char16/char16.h>
#include <Char16/char16_locale.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

namespace {

// 16-bit literals, as the library's functions take them.
const char16* U(const char16_t* s) { return reinterpret_cast<const char16*>(s); }

}  // namespace

int main() {
    // "alpha, beta; 中文 gamma 😀" as UTF-16 code units.
    char16 text[] = {'a',    'l',    'p', 'h', 'a', ',', ' ', 'b', 'e', 't',    'a',    ';', ' ',
                     0x4E2D, 0x6587, ' ', 'g', 'a', 'm', 'm', 'a', ' ', 0xD83D, 0xDE00, 0};
    const char16 delimiters[] = {',', ';', ' ', 0};

    char16_wprintf(U(u"Tokens of a 16-bit string:\n"));
    char16* saved = nullptr;
    int index = 0;
    for (char16* token = char16_wcstok(text, delimiters, &saved); token != nullptr;
         token = char16_wcstok(nullptr, delimiters, &saved))
        char16_wprintf(U(u"  %d. %-8s|\n"), ++index, token);

    // Numbers out of 16-bit text: "  -42 apples" and "6.02214076e23 per mole".
    char16 numbers[64];
    char16_convertfromchar8(numbers, "  -42 apples", 63);
    char16* end = nullptr;
    const int32_t count = char16_wcstol(numbers, &end, 10);
    char16_wprintf(U(u"\nchar16_wcstol: %d, rest \"%s\"\n"), count, end);
    char16_convertfromchar8(numbers, "6.02214076e23 per mole", 63);
    const double avogadro = char16_wcstod(numbers, &end);
    char16_wprintf(U(u"char16_wcstod: %.9g, rest \"%s\"\n"), avogadro, end);

    // Formatting into a buffer, and arguments taken out of order with "^".
    char16 line[64];
    const int n = char16_swprintf(line, 64, U(u"%s^2 comes before %s^1 (%+.3e)"), U(u"\u00E9t\u00E9"),
                                  U(u"printemps"), avogadro);
    char16_wprintf(U(u"char16_swprintf: \"%s\", %d units\n"), line, n);

    // Numbers into a 16-bit stream, with the classic punctuation whatever the locale.
    std::basic_ostringstream<unsigned short> out;
    out << "pi ~ " << 3.14159 << ", 255 = " << std::hex << std::showbase << 255;
    char16_wprintf(U(u"\n16-bit stream: %s\n"), out.str().c_str());

    // A small UTF-8 file, written and read back line by line through
    // std::basic_ofstream / std::basic_ifstream<unsigned short>.
    char dir[] = "/tmp/char16-demo-XXXXXX";
    if (mkdtemp(dir) == nullptr) return 1;
    const std::string path = std::string(dir) + "/notes.txt";
    {
        std::basic_ofstream<unsigned short> file(path);
        const std::basic_string<unsigned short> newline(1, '\n');
        char16 note[64];
        char16_convertfromchar8(note, "caf\xC3\xA9, \xE4\xB8\xAD\xE6\x96\x87, \xF0\x9F\x98\x80", 63);
        file << note << newline << "e ~ " << 2.71828 << newline;
        if (!file) return 1;
    }
    std::ifstream bytes(path, std::ios::binary);
    char16_wprintf(U(u"\nA UTF-8 file of %d bytes, read back line by line:\n"),
                   static_cast<int>(std::string(std::istreambuf_iterator<char>(bytes), {}).size()));
    std::basic_ifstream<unsigned short> in(path);
    std::basic_string<unsigned short> read_line;
    while (std::getline(in, read_line))
        char16_wprintf(U(u"  %d units: %s\n"), static_cast<int>(read_line.size()), read_line.c_str());
    std::remove(path.c_str());
    rmdir(dir);
    if (in.bad()) return 1;

    // The current date and time in the locale's medium style and as numbers,
    // in the process's zone.
    const std::time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char16 date[128];
    char16_wcsftime(date, 127, U(u"%c"), &local);
    char16_wprintf(U(u"\nchar16_wcsftime %%c: %s\n"), date);
    char16_wcsftime(date, 127, U(u"%Y-%m-%d %H:%M:%S"), &local);
    char16_wprintf(U(u"char16_wcsftime %%Y-%%m-%%d %%H:%%M:%%S: %s\n"), date);
    return 0;
}
