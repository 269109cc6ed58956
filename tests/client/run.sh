#!/usr/bin/env bash
# Installs the built library into a scratch prefix, then builds and runs the
# client twice: through find_package(Char16) and through pkg-config.
set -euo pipefail
build=$1 src=$2 work=$3
rm -rf "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
export LD_LIBRARY_PATH=$prefix/lib

cmake -S "$src" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/client_cxx"
"$work/cmake/client_c"
echo "find_package(Char16): ok"

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
g++ -std=c++17 -Wall -Werror "$src/main.cpp" $(pkg-config --cflags --libs char16) -o "$work/pc_cxx"
gcc -std=c99 -Wall -Werror "$src/main.c" $(pkg-config --cflags --libs char16) -o "$work/pc_c"
"$work/pc_cxx"
"$work/pc_c"
echo "pkg-config char16: ok"

# The C++ header compiles warning-free in every language mode a client may pick,
# and a 16-bit file stream builds, links and reads a file in each.
printf 'one\n\xc3\xa9\n\xf0\x9f\x98\x80' >"$work/three-lines.txt"
for std in c++11 c++14 c++17 c++20; do
  echo '#include <Char16/char16_locale.h>' |
    g++ -x c++ -std=$std -Wall -Wextra -Werror -fsyntax-only $(pkg-config --cflags char16) -
  g++ -std=$std -Wall -Wextra -Werror "$src/lines.cpp" $(pkg-config --cflags --libs char16) -o "$work/lines_$std"
  [[ $("$work/lines_$std" "$work/three-lines.txt") == 3 ]]
done
echo "char16_locale.h and basic_ifstream<unsigned short>, C++11 to C++20: ok"

# Code written for a 16-bit wchar_t, built with -fshort-wchar over
# <Char16/wchar16.h> both ways, run, and its output and its UTF-8 file checked.
port=$src/../../examples/port
gcc -std=c11 -Wall -Wextra -Werror -fshort-wchar "$port/inventory.c" $(pkg-config --cflags --libs char16) \
  -o "$work/inventory_pc"
cmake -S "$port" -B "$work/port" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/port" >/dev/null
for program in "$work/inventory_pc" "$work/port/inventory"; do
  "$program" "$work/inventory.txt" >"$work/inventory.out"
  diff "$port/expected.txt" "$work/inventory.out"
  diff <(head -n 4 "$port/expected.txt") "$work/inventory.txt"
done
echo "the porting example, -fshort-wchar over <Char16/wchar16.h>: ok"

# The C++ overloads' header, in every language mode it claims.
for std in c++17 c++20; do
  echo '#include <Char16/char16.hpp>' |
    g++ -x c++ -std=$std -Wall -Wextra -Wconversion -Werror -fsyntax-only $(pkg-config --cflags char16) -
done
echo "char16.hpp, C++17 and C++20: ok"
