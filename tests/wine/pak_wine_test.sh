#!/usr/bin/env bash
# pak.exe under Wine takes libdeflate's paths, as pak does on Linux: it says
# so, and what it packs with either compressor extracts to the same bytes and
# rebuilds byte for byte from its manifest.
# Runs inside a Wine prefix (scripts/wine-ctest).
# Usage: pak_wine_test.sh BIN_DIR
set -u
bin=$(cd "$1" && pwd)
: "${WINEPREFIX:?run this through scripts/wine-ctest}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
pak() { wine "$bin/pak.exe" "$@"; }
windows_path() { winepath -w "$1" 2>/dev/null; }

pak --version | tr -d '\r' >"$work/version.out" 2>&1
check "pak.exe --version names libdeflate as its inflater" grep -q '^inflate: libdeflate ' "$work/version.out"
check "pak.exe --version names libdeflate as its default compressor" grep -q 'libdeflate .*(default)' "$work/version.out"

src=$work/src
mkdir -p "$src/表" "$src/script"
head -c 300000 /dev/urandom >"$src/表/ソース.bin"
for i in $(seq 1 20000); do printf '「港の灯り」%d\r\n@wait %d\r\n' "$i" "$i"; done >"$src/script/能.txt"
head -c 2000000 /dev/zero >"$src/zeros.dat"
: >"$src/empty.txt"

for compressor in libdeflate zlib; do
  pak_file=$work/$compressor.pak
  out=$work/out-$compressor
  (cd "$src" && pak create "$(windows_path "$pak_file")" --format 4 --key 鍵 --compressor "$compressor" \
    表 script zeros.dat empty.txt >"$work/create.out" 2>&1)
  check "$compressor: pak.exe creates the pak" test -s "$pak_file"
  pak extract "$(windows_path "$pak_file")" -o "$(windows_path "$out")" >"$work/extract.out" 2>&1
  for file in 表/ソース.bin script/能.txt zeros.dat empty.txt; do
    check "$compressor: $file extracts to the same bytes" cmp -s "$src/$file" "$out/$file"
  done
  pak create "$(windows_path "$work/again.pak")" --manifest "$(windows_path "$out/.pak-manifest.json")" \
    >"$work/rebuild.out" 2>&1
  check "$compressor: the manifest rebuilds the pak byte for byte" cmp -s "$pak_file" "$work/again.pak"
  rm -f "$work/again.pak"
done
# "-" is stdin and stdout, in binary mode: the pak's bytes (CR LF and ^Z among
# them) pass unchanged.
pak_file=$work/libdeflate.pak
(cd "$src" && pak create - --like "$(windows_path "$pak_file")" --compressor libdeflate 表 script zeros.dat \
  empty.txt >"$work/stdout.pak" 2>"$work/create-stdout.err")
check "pak.exe create - writes the pak to stdout byte for byte" cmp -s "$pak_file" "$work/stdout.pak"
check "pak.exe create - makes no file named -" test ! -e "$src/-"
pak verify - <"$pak_file" 2>&1 | tr -d '\r' >"$work/verify-stdin.out"
check "pak.exe verify - reads the whole pak from stdin" grep -q '^stdin: ok, pak version 4, 4 entries' \
  "$work/verify-stdin.out"
# Wine's current drive is the root of this file system: a path that starts
# with "/" names the pak from that root, and is not taken for an option.
(cd "$work" && pak list "$pak_file" 2>&1) | tr -d '\r' >"$work/rooted.out"
check "pak.exe takes a path from the drive's root" grep -q 'ソース.bin' "$work/rooted.out"
check "the two compressors make different streams" bash -c "! cmp -s '$work/libdeflate.pak' '$work/zlib.pak'"

echo "pak.exe under Wine: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
