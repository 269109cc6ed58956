#!/usr/bin/env bash
# Every name of <Char16/wchar16.h>, built as C and as C++ with -fshort-wchar,
# with the header before and after the C library's, at -O0 to -O3 and with
# _FORTIFY_SOURCE 0, 2 and 3: each object may reference Char16's functions
# and no wide-character function of the C library. Then the header's
# refusals: without -fshort-wchar, and a name the C library kept.
set -euo pipefail
cc=$1 cxx=$2 include=$3 src=$4 work=$5
rm -rf "$work"
mkdir -p "$work"
# Char16's own names contain "wcs" too.
ours='^(char16_|__char16_|__wcstoull$|__wStringRead$)'
wide='(wcs|wmem|wprintf|wscanf|mbs|mbtowc|mbrtowc|wctomb|wcrtomb|getwc|putwc|getws|putws)'

check() {  # lang std order opt fortify
  local lang=$1 std=$2 order=$3 opt=$4 fortify=$5
  local object=$work/$lang-$std-$order$opt-f$fortify.o compiler=$cc flags=()
  [[ $lang == cxx ]] && compiler=$cxx flags=(-x c++)
  [[ $order == after ]] && flags+=(-DCHAR16_TEST_AFTER)
  "$compiler" "${flags[@]}" -std="$std" -fshort-wchar "$opt" -D_FORTIFY_SOURCE="$fortify" -Wall -Wextra \
    -Wconversion -Wno-sign-conversion -pedantic -Werror -I"$include" -c "$src/names.c" -o "$object"
  local bad
  bad=$(nm -u "$object" | awk '{print $2}' | grep -Ev "$ours" | grep -E "$wide" || true)
  if [[ -n $bad ]]; then
    echo "FAIL $lang $std $order $opt fortify=$fortify references the C library's wide functions:" $bad
    return 1
  fi
}

pids=()
standards_c=(c99 c11 gnu17 c2x) standards_cxx=(c++11 c++14 c++17 c++20)
levels=(-O0 -O1 -O2 -O3)
for i in 0 1 2 3; do
  for order in first after; do
    for fortify in 0 2 3; do
      check c "${standards_c[$i]}" $order "${levels[$i]}" $fortify & pids+=($!)
      check cxx "${standards_cxx[$i]}" $order "${levels[$i]}" $fortify & pids+=($!)
    done
  done
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
[[ $status == 0 ]] || exit 1
echo "every name bound to Char16: C and C++, either order, -O0..-O3, _FORTIFY_SOURCE 0/2/3 (${#pids[@]} objects)"

# Refusals, each with its message.
refuses() {  # expected-message compiler args...
  local message=$1
  shift
  if "$@" -fsyntax-only -I"$include" - 2>"$work/refusal.txt" </dev/stdin; then
    echo "FAIL: built, expected a refusal: $message"
    return 1
  fi
  grep -q -- "$message" "$work/refusal.txt" || { echo "FAIL: refused without saying '$message':"; cat "$work/refusal.txt"; return 1; }
}
echo '#include <Char16/wchar16.h>' | refuses "compile with -fshort-wchar\|for code built with -fshort-wchar" "$cc" -x c
echo '#include <Char16/wchar16.h>' | refuses "for code built with -fshort-wchar" "$cxx" -x c++
printf '#include <wchar.h>\n#include <Char16/wchar16.h>\nint f(int* x) { return swscanf(L"1", L"%%d", x); }\n' |
  refuses "include <Char16/wchar16.h> first" "$cc" -x c -fshort-wchar
printf '#include <string>\n#include <Char16/wchar16.h>\nconst wchar_t* f(const wchar_t* s) { return wcschr(s, L%sa%s); }\n' "'" "'" |
  refuses "include <Char16/wchar16.h> first" "$cxx" -x c++ -fshort-wchar
echo "refused without -fshort-wchar, and for the names the C library kept"
