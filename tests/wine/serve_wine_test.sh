#!/usr/bin/env bash
# pak.exe serve under Wine, asked from the Linux side: the address on the first
# line, the token and Host checks, the merged view with a Japanese name from a
# pak made by pak.exe, an entry's bytes, and Ctrl-C (SIGINT) ending it.
# Runs inside a Wine prefix and a virtual display (scripts/wine-ctest).
# Usage: serve_wine_test.sh BIN_DIR
set -u
bin=$(cd "$1" && pwd)
: "${WINEPREFIX:?run this through scripts/wine-ctest}"
work=$(mktemp -d)
server=""
# Never leave a server behind, whatever fails.
cleanup() {
  if [ -n "$server" ] && kill -0 "$server" 2>/dev/null; then
    kill -9 "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

check_report_passes=1
. "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

game=$work/game
mkdir -p "$game" "$work/src/表"
printf '表示ソフト\r\n' | iconv -f UTF-8 -t CP932 >"$work/src/表/能.txt"
printf 'loose\r\n' >"$game/readme.txt"
(cd "$work/src" && wine "$bin/pak.exe" create "$(winepath -w "$game/data.pak" 2>/dev/null)" --format 4 --key 鍵 \
  表/能.txt >"$work/create.out" 2>&1)
check "pak.exe made the pak to serve" test -s "$game/data.pak"

(cd "$game" && exec wine "$bin/pak.exe" serve >"$work/serve.out" 2>"$work/serve.err") &
server=$!
for _ in $(seq 1 240); do
  grep -q '^http://' "$work/serve.out" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.5
done
url=$(tr -d '\r' <"$work/serve.out" | head -n 1)
check "the first line is the address with its token" grep -qE '^http://127\.0\.0\.1:[0-9]+/\?token=[0-9A-F]{64}$' \
  <<<"$url"

# Debian's python3: the requests of the Linux side.
/usr/bin/python3 - "$url" "$game" <<'PY' || failures=$((failures + 1))
import http.client, json, sys, urllib.parse
url, game = sys.argv[1], sys.argv[2]
parts = urllib.parse.urlsplit(url)
token = urllib.parse.parse_qs(parts.query)["token"][0]
host = "127.0.0.1:%d" % parts.port
failed = 0

def get(path, headers):
    connection = http.client.HTTPConnection("127.0.0.1", parts.port, timeout=60)
    connection.putrequest("GET", path, skip_host=True)
    for key, value in headers.items():
        connection.putheader(key, value)
    connection.endheaders()
    response = connection.getresponse()
    return response.status, response.headers, response.read()

def check(what, condition):
    global failed
    print(("ok: " if condition else "FAIL: ") + what)
    failed += not condition

cookie = {"Host": host, "Cookie": "pak_token=" + token}
status, headers, _ = get("/?token=" + token, {"Host": host})
check("the token in the address sets the cookie", status == 303 and "HttpOnly" in headers.get("Set-Cookie", ""))
check("no token, no answer", get("/api/summary", {"Host": host})[0] == 403)
check("another Host, no answer", get("/api/summary", {"Host": "evil.example:%d" % parts.port,
                                                      "Cookie": "pak_token=" + token})[0] == 403)
status, headers, body = get("/api/files", cookie)
rows = {row["request"]: row for row in json.loads(body)["rows"]} if status == 200 else {}
check("the merged view lists the pak's Japanese name", "表\\能.txt" in rows and rows["表\\能.txt"]["sourceName"] == "data.pak")
check("the merged view lists the loose file", rows.get("readme.txt", {}).get("source") == 0)
check("the page's header", "default-src 'self'" in headers.get("Content-Security-Policy", ""))
if "表\\能.txt" in rows:
    row = rows["表\\能.txt"]
    status, _, body = get("/api/entry?source=%d&index=%d&as=download" % (row["source"], row["index"]), cookie)
    check("the entry's bytes", status == 200 and body == "表示ソフト\r\n".encode("cp932"))
    status, _, body = get("/api/entry?source=%d&index=%d&as=text" % (row["source"], row["index"]), cookie)
    check("the entry as text", status == 200 and json.loads(body)["text"] == "表示ソフト\r\n")
check("a path reaches nothing", get("/api/entry?source=../../windows&index=0", cookie)[0] == 400)
sys.exit(1 if failed else 0)
PY

kill -INT "$server" 2>/dev/null
for _ in $(seq 1 40); do
  kill -0 "$server" 2>/dev/null || break
  sleep 0.5
done
check "Ctrl-C (SIGINT) ends pak.exe serve" bash -c "! kill -0 $server 2>/dev/null"

if [ "$failures" -ne 0 ]; then
  echo "--- serve.err"; cat "$work/serve.err"
  echo "$failures checks failed"
  exit 1
fi
echo "pak.exe serve under Wine: all checks passed"
