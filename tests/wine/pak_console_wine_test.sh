#!/usr/bin/env bash
# pak.exe shows Japanese names as characters in a console of code page 932,
# whatever that code page, because console text goes through the console's
# wide-character output; redirected, the same text stays UTF-8 bytes.
# Runs inside a Wine prefix (scripts/wine-ctest), where LC_ALL=ja_JP.UTF-8
# gives the console code page 932.
# Usage: pak_console_wine_test.sh BIN_DIR
set -u
bin=$(cd "$1" && pwd)
: "${WINEPREFIX:?run this through scripts/wine-ctest}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
windows_path() { winepath -w "$1" 2>/dev/null; }
pak_exe=$(windows_path "$bin/pak.exe")
# wintool console-run prints what its fresh console shows, one row a line.
in_console() { wine "$bin/wintool.exe" console-run "$pak_exe" "$@" | tr -d '\r'; }

mkdir -p "$work/src/表" "$work/src/script"
printf 'text\r\n' >"$work/src/表/ソース.txt"
printf '「港の灯り」\r\n' >"$work/src/script/能.txt"
pak=$(windows_path "$work/名前.pak")
(cd "$work/src" && wine "$bin/pak.exe" create "$pak" --format 4 表 script -q) >"$work/create.out" 2>&1
check "pak.exe creates a pak with Japanese names" test -s "$work/名前.pak"

in_console list "$pak" >"$work/console.txt"
check "the console shows each name as characters" grep -qF '表\ソース.txt' "$work/console.txt"
check "the console shows the other name too" grep -qF 'script\能.txt' "$work/console.txt"
check "the console shows the pak's own name" grep -qF '名前.pak: pak version 4, 2 entries' "$work/console.txt"

in_console extract "$(windows_path "$work/無い.pak")" >"$work/missing.txt"
check "an error in the console names the file in characters, with Windows' reason" \
  grep -qE '^pak: cannot open file .*無い\.pak: .+' "$work/missing.txt"

wine "$bin/pak.exe" list "$pak" >"$work/redirected.txt" 2>"$work/redirected.err"
check "redirected output is UTF-8 bytes" grep -qF '表\ソース.txt' "$work/redirected.txt"
check "redirected output is valid UTF-8 throughout" iconv -f UTF-8 -t UTF-8 -o /dev/null "$work/redirected.txt"
wine "$bin/pak.exe" list "$pak" --json >"$work/redirected.json" 2>&1
check "redirected JSON is UTF-8" grep -qF '"name":"script\\能.txt"' "$work/redirected.json"
wine "$bin/pak.exe" extract "$(windows_path "$work/無い.pak")" 2>"$work/missing.err"
check "a redirected error is UTF-8, Windows' reason without its closing period" \
  grep -qE '^pak: cannot open file .*無い\.pak: .*[^。.]\r?$' "$work/missing.err"

if [ "$failures" -ne 0 ]; then
  echo "--- console:"; cat "$work/console.txt"
  echo "--- redirected:"; cat "$work/redirected.txt" "$work/redirected.err"
fi
echo "pak.exe console text under Wine: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
