#!/usr/bin/env bash
# Builds and runs the client against the library as a user gets it, each time
# from that place alone: installed into a scratch prefix by `cmake --install`,
# unpacked from the two .deb packages into a scratch root, and unpacked from
# the tarball. In each the client is built through find_package(Char16) and
# through pkg-config.
set -euo pipefail
build=$1 src=$2 work=$3
rm -rf "$work"
mkdir -p "$work"

# check <name> <prefix>: every client build against that prefix only.
check() {
  local name=$1 prefix=$2 out=$work/$1
  mkdir -p "$out"
  # Every public header the build has is there.
  for header in "$build"/include/Char16/*; do
    [[ -f $prefix/include/Char16/${header##*/} ]] || { echo "$name lacks ${header##*/}"; exit 1; }
  done
  export LD_LIBRARY_PATH=$prefix/lib

  cmake -S "$src" -B "$out/cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF \
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
  cmake --build "$out/cmake" >/dev/null
  "$out/cmake/client_cxx"
  "$out/cmake/client_c"
  echo "$name, find_package(Char16): ok"

  export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
  g++ -std=c++17 -Wall -Werror "$src/main.cpp" $(pkg-config --cflags --libs char16) -o "$out/pc_cxx"
  gcc -std=c99 -Wall -Werror "$src/main.c" $(pkg-config --cflags --libs char16) -o "$out/pc_c"
  "$out/pc_cxx"
  "$out/pc_c"
  echo "$name, pkg-config char16: ok"

  # The C++ header compiles warning-free in every language mode a client may
  # pick, and a 16-bit file stream builds, links and reads a file in each.
  printf 'one\n\xc3\xa9\n\xf0\x9f\x98\x80' >"$out/three-lines.txt"
  for std in c++11 c++14 c++17 c++20; do
    echo '#include <Char16/char16_locale.h>' |
      g++ -x c++ -std=$std -Wall -Wextra -Werror -fsyntax-only $(pkg-config --cflags char16) -
    g++ -std=$std -Wall -Wextra -Werror "$src/lines.cpp" $(pkg-config --cflags --libs char16) -o "$out/lines_$std"
    [[ $("$out/lines_$std" "$out/three-lines.txt") == 3 ]]
  done
  echo "$name, char16_locale.h and basic_ifstream<unsigned short>, C++11 to C++20: ok"

  # Code written for a 16-bit wchar_t, built with -fshort-wchar over
  # <Char16/wchar16.h> both ways, run, and its output and its UTF-8 file checked.
  local port=$src/../../examples/port
  gcc -std=c11 -Wall -Wextra -Werror -fshort-wchar "$port/inventory.c" $(pkg-config --cflags --libs char16) \
    -o "$out/inventory_pc"
  cmake -S "$port" -B "$out/port" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$out/port" >/dev/null
  for program in "$out/inventory_pc" "$out/port/inventory"; do
    "$program" "$out/inventory.txt" >"$out/inventory.out"
    diff "$port/expected.txt" "$out/inventory.out"
    diff <(head -n 4 "$port/expected.txt") "$out/inventory.txt"
  done
  echo "$name, the porting example, -fshort-wchar over <Char16/wchar16.h>: ok"

  # The C++ overloads' header, in every language mode it claims.
  for std in c++17 c++20; do
    echo '#include <Char16/char16.hpp>' |
      g++ -x c++ -std=$std -Wall -Wextra -Wconversion -Werror -fsyntax-only $(pkg-config --cflags char16) -
  done
  echo "$name, char16.hpp, C++17 and C++20: ok"
  unset LD_LIBRARY_PATH PKG_CONFIG_PATH
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
check install "$work/prefix"

# The packages, made from this build. Without the Debian tools (a non-Debian
# machine) they cannot be made, and only the install is checked.
if ! command -v dpkg-deb >/dev/null || ! command -v dpkg-shlibdeps >/dev/null; then
  echo "packages: skipped (dpkg-deb or dpkg-shlibdeps missing)"
  exit 0
fi
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G "DEB;TGZ" -B "$work/packages" >/dev/null)
version=$(sed -n 's/^Version: //p' "$build/char16.pc")
runtime=$(ls "$work"/packages/libchar16-[0-9]*_"${version}"_*.deb)
dev=$(ls "$work"/packages/libchar16-dev_"${version}"_*.deb)
tarball=$(ls "$work"/packages/Char16-"${version}"-*.tar.gz)

# Split as Debian splits a library: the runtime package holds the shared
# library alone, the development package the rest; ICU is a dependency that
# dpkg-shlibdeps found in the library, not a name typed by hand.
if dpkg-deb -c "$runtime" | grep -q -e '/include/' -e 'libchar16.so$' -e '\.pc$'; then
  echo "runtime package holds development files:"; dpkg-deb -c "$runtime"; exit 1
fi
dpkg-deb -f "$runtime" Depends | grep -q 'libicu[0-9]' ||
  { echo "runtime package does not depend on ICU: $(dpkg-deb -f "$runtime" Depends)"; exit 1; }
dpkg-deb -f "$dev" Depends | grep -q "libchar16-[0-9]* (= $version)" ||
  { echo "development package does not depend on the runtime: $(dpkg-deb -f "$dev" Depends)"; exit 1; }

# Unpacked into roots of their own, both stay usable where they land.
dpkg-deb -x "$runtime" "$work/debroot"
dpkg-deb -x "$dev" "$work/debroot"
check deb "$work/debroot/usr"
mkdir -p "$work/tarball"
tar -xzf "$tarball" -C "$work/tarball"
check tarball "$(echo "$work"/tarball/Char16-*)"
