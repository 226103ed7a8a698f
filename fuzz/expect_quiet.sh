#!/bin/sh
# Runs a fuzzer over its corpus once and fails when the code under test prints anything, on
# standard output or standard error: in a long run the fuzzer's own lines (its INFO lines,
# its progress and status lines, its closing count) must be all its log shows, or the
# report of a finding drowns.
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
"$1" -runs=0 "$2" >"$dir/out" 2>"$dir/err" || { cat "$dir/err"; exit 1; }
grep -Ev '^(INFO: |#[0-9]+	|Done [0-9]+ runs in |MS: |base64: |stat::|	NEW_FUNC)' "$dir/err" >"$dir/noise"
quiet=0
for stream in out noise; do
  [ -s "$dir/$stream" ] || continue
  quiet=1
  case $stream in out) name="standard output" ;; *) name="standard error" ;; esac
  echo "$name of $1 (first lines):"
  head -n 5 "$dir/$stream"
done
exit $quiet
