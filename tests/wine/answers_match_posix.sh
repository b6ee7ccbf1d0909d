#!/usr/bin/env bash
# Windows is the reference for the POSIX stand-ins: platform_answers puts the
# same generated cases to Windows' own calls (the Windows build, under Wine)
# and to the POSIX build, and the two must answer alike, line for line.
# Runs inside a Wine prefix (scripts/wine-ctest).
# Usage: answers_match_posix.sh WINDOWS_BIN_DIR POSIX_BIN_DIR
set -u
windows=$(cd "$1" && pwd)/platform_answers.exe
posix=$2/platform_answers
: "${WINEPREFIX:?run this through scripts/wine-ctest}"
if [ ! -x "$posix" ]; then
  echo "FAIL: no POSIX build of platform_answers at $posix (build the default preset first)"
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
# compare NAME ARGUMENTS...: both builds, each in a fresh folder of its own.
compare() {
  local name=$1
  shift
  mkdir -p "$work/$name/windows" "$work/$name/posix"
  (cd "$work/$name/windows" && wine "$windows" "$@" | tr -d '\r' >../windows.txt)
  (cd "$work/$name/posix" && "$posix" "$@" >../posix.txt)
  local lines
  lines=$(wc -l <"$work/$name/windows.txt")
  if [ "$lines" -eq 0 ]; then
    echo "FAIL: $name: Windows gave no answers"
    failures=$((failures + 1))
  elif ! diff "$work/$name/windows.txt" "$work/$name/posix.txt" >"$work/$name/diff.txt"; then
    echo "FAIL: $name ($*): $(grep -c '^<' "$work/$name/diff.txt") of $lines answers differ (< Windows, > POSIX):"
    head -n 20 "$work/$name/diff.txt"
    failures=$((failures + 1))
  else
    echo "ok: $name ($*): $lines answers alike"
  fi
}

for seed in 1 2 3; do compare "collation-$seed" collation "$seed" 100000; done
# Every printable ASCII text must order exactly as on Windows.
for seed in 1 2; do compare "collation-ascii-$seed" collation-ascii "$seed" 100000; done
for seed in 1 2; do compare "profile-$seed" profile "$seed" 400; done
compare files files
for seed in 1 2; do compare "format-$seed" format "$seed" 5000; done

[ "$failures" -eq 0 ]
