#!/usr/bin/env bash
# The whole test suite, each variant configured, built and run by CTest:
# - release: a plain build, with the installed-client check;
# - asan: AddressSanitizer + UBSan (Debug);
# - tsan: ThreadSanitizer, only the thread tests and what they need.
# The release and asan runs also replay every fuzz target's corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
for variant in release asan tsan; do
  flags=(-DCHAR16_WERROR="${CHAR16_WERROR:-OFF}")
  targets=()
  select=()
  run=()
  case $variant in
    asan) flags+=(-DCHAR16_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
    tsan)
      flags+=(-DCHAR16_SANITIZE_THREAD=ON)
      targets=(--target concurrency_test concurrency_first_use_test)
      select=(-L concurrency)
      # gcc 12's TSan cannot place its shadow memory under the wider address
      # randomisation of newer kernels; without ASLR it always can.
      setarch "$(uname -m)" -R true 2>/dev/null && run=(setarch "$(uname -m)" -R)
      ;;
  esac
  echo "== $variant build"
  cmake -S . -B "build-$variant" "${generator[@]}" "${flags[@]}" >/dev/null
  cmake --build "build-$variant" -j "$jobs" "${targets[@]}"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 TSAN_OPTIONS=halt_on_error=1 \
    "${run[@]}" ctest --test-dir "build-$variant" -j "$jobs" --output-on-failure "${select[@]}"
done
