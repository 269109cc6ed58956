// A C++ client: uses every public header the package installs.
#include <Char16/char16.h>
#include <Char16/char16_ctype_inline.h>
#include <Char16/char16_locale.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// Runs a tokenizer, a string stream and a file round trip over 16-bit units, prints one line for
// each and returns 0 only if all three gave the expected result. The file part needs its steps in
// order: a private directory is made, the file is written and closed, then read back as units and
// again as raw bytes, and finally both are removed.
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

    // A UTF-8 file through the 16-bit file streams: written, then read back
    // line by line.
    char dir[] = "/tmp/char16-client-XXXXXX";
    if (mkdtemp(dir) == nullptr) return 1;
    const std::string path = std::string(dir) + "/text.txt";
    {
        std::basic_ofstream<unsigned short> file(path);
        file << std::basic_string<unsigned short>{'c', 'a', 'f', 0xE9, '\n', 0xD83D, 0xDE00, '\n'} << 42;
    }
    std::basic_ifstream<unsigned short> in(path);
    std::basic_string<unsigned short> line;
    std::basic_string<unsigned short> lines;
    int count = 0;
    while (std::getline(in, line)) {
        // getline drops the newline, so `lines` holds the three lines run together; the last,
        // "42", counts although no newline ends it.
        lines += line;
        ++count;
    }
    const std::basic_string<unsigned short> all = {'c', 'a', 'f', 0xE9, 0xD83D, 0xDE00, '4', '2'};
    std::ifstream bytes(path, std::ios::binary);
    // The raw bytes show that the file really is UTF-8, which the round trip alone would not.
    const std::string utf8((std::istreambuf_iterator<char>(bytes)), std::istreambuf_iterator<char>());
    const bool file_ok =
        count == 3 && lines == all && !in.bad() && utf8 == "caf\xC3\xA9\n\xF0\x9F\x98\x80\n42";
    std::printf("client file: %s\n", file_ok ? "3 lines" : "wrong");
    std::remove(path.c_str());
    // rmdir removes only an empty directory, so the file has to go first.
    rmdir(dir);
    return tokens == 2 && out.str() == expected && file_ok ? 0 : 1;
}
