#!/usr/bin/env bash
# Runs one fuzz target under libFuzzer for a given time:
#   fuzz/run.sh <target> <seconds> [libFuzzer flags...]
# e.g. taskset -c 8 fuzz/run.sh wcstod_fuzz 600 -runs=10000000
# Builds build-fuzz with clang (library and target under ASan + UBSan, the
# library instrumented for coverage too), grows a working corpus in
# build-fuzz/corpus/<target> from the seeds in fuzz/corpus/<target> (the seeds
# are only read), and leaves any failing input in build-fuzz/artifacts/<target>/.
# Needs clang and its runtimes (Debian: clang, libclang-rt-14-dev).
set -euo pipefail
cd "$(dirname "$0")/.."
if (($# < 2)); then
  echo "usage: fuzz/run.sh <target> <seconds> [libFuzzer flags...]" >&2
  exit 2
fi
target=$1 seconds=$2
shift 2
[[ -d fuzz/corpus/$target ]] || { echo "no such target: $target" >&2; exit 2; }

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
mkdir -p build-fuzz
# Several runs may start at once: one configures and builds at a time.
(
  flock 9
  cmake -S . -B build-fuzz "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHAR16_BUILD_FUZZ=ON -DCHAR16_BUILD_TESTS=OFF \
    -DCHAR16_BUILD_EXAMPLES=OFF >/dev/null
  cmake --build build-fuzz --target "$target" -j 8 >/dev/null
) 9>build-fuzz/.lock

work=build-fuzz/corpus/$target artifacts=build-fuzz/artifacts/$target/
mkdir -p "$work" "$artifacts"
exec "build-fuzz/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$artifacts" "$@" "$work" "fuzz/corpus/$target"
