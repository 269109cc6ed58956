#!/usr/bin/env bash
# The whole test suite: a plain build (with the installed-client check) and an
# AddressSanitizer + UBSan build, each configured, built and run by CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
for variant in release asan; do
  flags=(-DCHAR16_WERROR="${CHAR16_WERROR:-OFF}")
  [[ $variant == asan ]] && flags+=(-DCHAR16_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  echo "== $variant build"
  cmake -S . -B "build-$variant" "${generator[@]}" "${flags[@]}" >/dev/null
  cmake --build "build-$variant" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "build-$variant" -j "$jobs" --output-on-failure
done
