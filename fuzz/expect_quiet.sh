#!/bin/sh
# Runs a fuzzer over its corpus once and fails when anything reaches standard output: what
# the code under test prints would bury the fuzzer's own summary, which goes to standard error.
out=$("$1" -runs=0 "$2" 2>/dev/null) || exit 1
[ -z "$out" ] && exit 0
echo "standard output of $1 (first lines):"
printf '%s\n' "$out" | head -n 5
exit 1
