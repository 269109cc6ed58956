#!/usr/bin/env bash
# Fails when the library calls or jumps to one of its own exported functions
# through the PLT: such a call pays an indirect jump and could be bound to a
# client's symbol of the same name.
set -euo pipefail
lib=$1
own=$(nm -D --defined-only "$lib" | awk '$2 ~ /[TtWwi]/ {print $3}' | sort -u)
plt=$(objdump -d --no-show-raw-insn "$lib" |
      grep -oE '(call|jmp)[[:space:]]+[0-9a-f]+ <[^>]+@plt>' |
      sed -E 's/.*<(.+)@plt>/\1/' | sort -u)
bad=$(comm -12 <(echo "$own") <(echo "$plt"))
if [[ -n $bad ]]; then
  echo "own functions called through the PLT:"
  echo "$bad"
  exit 1
fi
echo "no PLT call to the library's own functions ($(echo "$plt" | grep -c . || true) PLT targets, all outside)"
