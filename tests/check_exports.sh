#!/usr/bin/env bash
# Compares the library's dynamic symbols with the contract's list. A line of
# the list is an exact name, or "~REGEX" for a family of mangled names.
set -euo pipefail
lib=$1 list=$2
exported=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort -u)
exact=$(grep -v '^\s*\(#\|$\|~\)' "$list" | sort -u)
patterns=$(grep '^~' "$list" | sed 's/^~//' || true)

status=0
missing=$(comm -13 <(echo "$exported") <(echo "$exact"))
if [[ -n $missing ]]; then echo "not exported:"; echo "$missing"; status=1; fi
extra=$(comm -23 <(echo "$exported") <(echo "$exact"))
if [[ -n $patterns && -n $extra ]]; then
  extra=$(echo "$extra" | grep -Ev "$(echo "$patterns" | paste -sd'|')" || true)
fi
if [[ -n $extra ]]; then echo "exported but not in the contract:"; echo "$extra"; status=1; fi
[[ $status == 0 ]] && echo "exports match ($(echo "$exported" | wc -l) symbols)"
exit $status
