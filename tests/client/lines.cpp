// Counts the lines of a UTF-8 file through a 16-bit file stream; built in
// every C++ language mode against the installed package.
#include <Char16/char16_locale.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::basic_ifstream<unsigned short> in(argv[1]);
    std::basic_string<unsigned short> line;
    int lines = 0;
    while (std::getline(in, line)) ++lines;
    if (in.bad() || !in.eof()) return 1;
    std::printf("%d\n", lines);
    return 0;
}
