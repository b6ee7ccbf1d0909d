"""pak serve over HTTP: the token, the Host check, what may be addressed, the
headers every answer carries, entries' bytes, broken paks, a clean stop.
Usage: serve_http_test.py PAK [unittest arguments]"""

import json
import os
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import servetest  # noqa: E402

PAK = None
folder = None
server = None


def setUpModule():
    global folder, server
    folder = servetest.GameFolder(PAK)
    server = servetest.Server([PAK], folder.game)


def tearDownModule():
    if server is not None:
        server.stop()
    if folder is not None:
        folder.remove()


def get_json(path):
    status, _, body = server.request(path)
    if status != 200:
        raise AssertionError("%s answered %d: %r" % (path, status, body))
    return json.loads(body)


def files(**query):
    return get_json("/api/files?" + urllib.parse.urlencode(query))


def row_of(name):
    """The merged view's row of name ("\\" between components)."""
    rows = files(filter=name.replace("\\", "/"), limit=2000)["rows"]
    found = [row for row in rows if row["request"] == name]
    if not found:
        raise AssertionError("%s is not in the merged view" % name)
    return found[0]


def sources():
    return {source["name"]: source for source in get_json("/api/summary")["sources"]}


def entry_of(pak, name):
    """(source, index) of the entry name in the pak called pak."""
    source = sources()[pak]["source"]
    rows = get_json("/api/pak?source=%d&limit=2000" % source)["rows"]
    return source, next(row["index"] for row in rows if row["name"] == name)


class TokenAndHost(unittest.TestCase):
    def test_every_path_needs_the_token(self):
        for path in ["/", "/app.js", "/style.css", "/api/summary", "/api/files", "/api/entry?source=1&index=0"]:
            for cookie in [None, "pak_token=" + "0" * len(server.token), "pak_token=", "other=" + server.token]:
                with self.subTest(path=path, cookie=cookie):
                    status, _, body = server.request(path, {"Cookie": cookie}, token=False)
                    self.assertEqual(status, 403)
                    self.assertNotIn(b"script", body)

    def test_the_token_in_the_address_becomes_a_strict_cookie(self):
        status, headers, _ = server.request("/?token=" + server.token, token=False)
        self.assertEqual(status, 303)
        self.assertEqual(headers["Location"], "/")
        cookie = headers["Set-Cookie"]
        self.assertIn("pak_token=" + server.token, cookie)
        self.assertIn("HttpOnly", cookie)
        self.assertIn("SameSite=Strict", cookie)
        status, headers, body = server.request("/")
        self.assertEqual(status, 200)
        self.assertIn(b'<script src="/app.js"', body)

    def test_a_wrong_token_in_the_address_is_refused(self):
        wrong = server.token[:-1] + ("0" if server.token[-1] != "0" else "1")
        for query in ["?token=" + wrong, "?token=" + server.token + "0", "?token="]:
            with self.subTest(query=query):
                status, headers, _ = server.request("/" + query, token=False)
                self.assertEqual(status, 403)
                self.assertIsNone(headers["Set-Cookie"])

    def test_hosts_other_than_the_loopback_address_and_port_are_refused(self):
        for host in ["evil.example", "evil.example:%d" % server.port, "localhost:%d" % server.port,
                     "127.0.0.1:%d" % (server.port + 1), "127.0.0.1", "127.0.0.1.evil.example:%d" % server.port,
                     None]:
            with self.subTest(host=host):
                status, _, _ = server.request("/api/summary", {"Host": host})
                self.assertEqual(status, 403)
                status, _, _ = server.request("/?token=" + server.token, {"Host": host}, token=False)
                self.assertEqual(status, 403)

    def test_only_loopback_listens(self):
        self.assertEqual(server.host, "127.0.0.1")


class Headers(unittest.TestCase):
    def test_every_answer_forbids_scripts_from_elsewhere_and_sniffing(self):
        source, index = entry_of("data.pak", "doc\\page.html")
        paths = ["/", "/app.js", "/api/summary", "/api/files", "/api/entry?source=%d&index=%d" % (source, index),
                 "/api/entry?source=99&index=0", "/no/such/page"]
        for path in paths:
            for token in [True, False]:
                with self.subTest(path=path, token=token):
                    _, headers, _ = server.request(path, {"Origin": "http://evil.example"}, token=token)
                    self.assertTrue(headers["Content-Security-Policy"].startswith("default-src 'self'"))
                    self.assertEqual(headers["X-Content-Type-Options"], "nosniff")
                    self.assertFalse([key for key in headers if key.lower().startswith("access-control-")])

    def test_no_entry_is_ever_served_as_html(self):
        source, index = entry_of("data.pak", "doc\\page.html")
        for how in ["", "&as=download", "&as=utf8", "&as=text"]:
            with self.subTest(how=how):
                status, headers, _ = server.request("/api/entry?source=%d&index=%d%s" % (source, index, how))
                self.assertEqual(status, 200)
                self.assertNotIn("html", headers["Content-Type"])

    def test_the_page_has_no_inline_script_or_style(self):
        _, _, body = server.request("/")
        self.assertNotIn(b"<script>", body)
        self.assertNotIn(b"style=", body)
        self.assertNotIn(b"<style", body)


class Addressing(unittest.TestCase):
    def test_requests_that_name_paths_or_nothing_reach_nothing(self):
        cases = [
            ("/api/entry?source=../../../../etc/passwd&index=0", 400),
            ("/api/entry?source=0&index=../etc/passwd", 400),
            ("/api/entry?source=1", 400),
            ("/api/entry?source=-1&index=0", 400),
            ("/api/entry?source=1e0&index=0", 400),
            ("/api/entry?source=1&index=0x1", 400),
            ("/api/entry?source=99&index=0", 404),
            ("/api/entry?source=1&index=99999", 404),
            ("/api/entry?source=0&index=99999", 404),
            ("/api/entry?source=99999999999999999999&index=0", 400),
            ("/api/pak?source=0", 404),
            ("/api/pak?source=../data.pak", 404),
            ("/../../../../etc/passwd", 404),
            ("/%2e%2e/%2e%2e/%2e%2e/etc/passwd", 404),
            ("/data.pak", 404),
            ("/script/start.txt", 404),
            ("/etc/passwd", 404),
        ]
        for path, expected in cases:
            with self.subTest(path=path):
                status, _, body = server.request(path)
                self.assertEqual(status, expected)
                self.assertNotIn(b"root:", body)

    def test_the_server_changes_nothing(self):
        before = sorted(os.listdir(folder.game))
        for method in ["POST", "PUT", "DELETE", "PATCH"]:
            with self.subTest(method=method):
                status, _, _ = server.request("/api/entry?source=1&index=0", {"Content-Length": "0"}, method=method)
                self.assertGreaterEqual(status, 400)
        self.assertEqual(sorted(os.listdir(folder.game)), before)


class Entries(unittest.TestCase):
    def test_every_entry_downloads_as_the_game_reads_it(self):
        for pak, contents in folder.originals.items():
            if pak in ("loose", "zz_cut.pak"):
                continue
            for name, data in contents.items():
                with self.subTest(pak=pak, name=name):
                    source, index = entry_of(pak, name.replace("/", "\\"))
                    status, headers, body = server.request(
                        "/api/entry?source=%d&index=%d&as=download" % (source, index))
                    self.assertEqual(status, 200)
                    self.assertEqual(body, data)
                    self.assertEqual(headers["Content-Type"], "application/octet-stream")
                    self.assertTrue(headers["Content-Disposition"].startswith("attachment;"))
                    base = name.rsplit("/", 1)[-1]
                    self.assertIn("UTF-8''" + urllib.parse.quote(base, safe=""), headers["Content-Disposition"])

    def test_previews_carry_the_type_they_need(self):
        cases = [("cg\\ev01.bmp", "image/bmp"), ("cg\\表紙.png", "image/png"), ("sound\\se01.wav", "audio/wav"),
                 ("data\\blob.bin", "application/octet-stream")]
        for name, expected in cases:
            with self.subTest(name=name):
                source, index = entry_of("data.pak", name)
                status, headers, body = server.request("/api/entry?source=%d&index=%d" % (source, index))
                self.assertEqual(status, 200)
                self.assertEqual(headers["Content-Type"], expected)
                self.assertEqual(body, folder.originals["data.pak"][name.replace("\\", "/")])

    def test_a_range_of_a_packed_entry_is_its_bytes_there(self):
        source, index = entry_of("data.pak", "data\\blob.bin")
        data = folder.originals["data.pak"]["data/blob.bin"]
        for first, last in [(0, 15), (4090, 5000), (9990, 9999)]:
            with self.subTest(first=first, last=last):
                status, _, body = server.request("/api/entry?source=%d&index=%d" % (source, index),
                                                 {"Range": "bytes=%d-%d" % (first, last)})
                self.assertEqual(status, 206)
                self.assertEqual(body, data[first:last + 1])

    def test_text_is_decoded_by_its_byte_order_mark_or_as_code_page_932(self):
        cases = [("script\\ソース.txt", "cp932", servetest.SCRIPT_TEXT),
                 ("script\\utf16.txt", "utf-16le", "UTF-16 の台本\r\n"),
                 ("script\\utf8.txt", "utf-8", "UTF-8 の台本\n"),
                 ("表.txt", "cp932", "表のテキスト\r\n")]
        for name, encoding, text in cases:
            with self.subTest(name=name):
                source, index = entry_of("data.pak", name)
                preview = get_json("/api/entry?source=%d&index=%d&as=text" % (source, index))
                self.assertEqual(preview["encoding"], encoding)
                self.assertEqual(preview["text"], text)
                self.assertFalse(preview["truncated"])
                status, headers, body = server.request("/api/entry?source=%d&index=%d&as=utf8" % (source, index))
                self.assertEqual(status, 200)
                self.assertEqual(headers["Content-Type"], "text/plain; charset=utf-8")
                self.assertEqual(body.decode("utf-8"), text)

    def test_the_loose_file_is_served_from_the_folder(self):
        row = row_of("script\\ソース.txt")
        self.assertEqual(row["source"], 0)
        status, _, body = server.request("/api/entry?source=0&index=%d&as=download" % row["index"])
        self.assertEqual(status, 200)
        self.assertEqual(body, folder.originals["loose"]["script/ソース.txt"])


class MergedView(unittest.TestCase):
    def test_the_winners_are_the_games(self):
        cases = [("script\\start.txt", "0patch.pak", 1), ("script\\ソース.txt", "loose file", 1),
                 ("cg\\ev01.bmp", "data.pak", 0), ("表.txt", "data.pak", 0)]
        for name, winner, shadowed in cases:
            with self.subTest(name=name):
                row = row_of(name)
                self.assertEqual(row["sourceName"], winner)
                self.assertEqual(len(row.get("shadows", [])), shadowed)
                self.assertNotIn("prefix", row)

    def test_a_prefix_match_is_marked(self):
        row = row_of("cg\\ev02.bmp")
        self.assertTrue(row["prefix"])
        self.assertEqual(row["name"], "cg\\ev02.bmp.bak")
        self.assertEqual(row["sourceName"], "0patch.pak")
        self.assertEqual([s["sourceName"] for s in row["shadows"]], ["data.pak"])

    def test_the_filter_compares_as_the_game_does(self):
        def names(text):
            return sorted(row["request"] for row in files(filter=text, limit=2000)["rows"])
        # A trail byte 0x5C is no separator: 表.txt and ソース.txt hold no "\".
        self.assertNotIn("表.txt", names("\\"))
        self.assertIn("script\\ソース.txt", names("\\"))
        self.assertEqual(names("表"), ["cg\\表紙.png", "表.txt"])
        self.assertEqual(names("ソ"), ["script\\ソース.txt"])
        self.assertEqual(names("SCRIPT/START"), ["script\\start.txt"])
        self.assertEqual(names("cg/*.BMP"), ["cg\\ev01.bmp", "cg\\ev02.bmp"])
        self.assertEqual(names("nothing-like-this"), [])

    def test_sorting_and_paging(self):
        everything = files(limit=2000)
        total = everything["total"]
        self.assertEqual(total, len(everything["rows"]))
        by_size = files(sort="size", limit=2000)["rows"]
        sizes = [row["size"] for row in by_size if row["source"] is not None]
        self.assertEqual(sizes, sorted(sizes))
        descending = files(sort="size", order="desc", limit=2000)["rows"]
        self.assertEqual([r["request"] for r in descending], [r["request"] for r in reversed(by_size)])
        pages = []
        for offset in range(0, total, 3):
            page = files(offset=offset, limit=3)
            self.assertEqual(page["total"], total)
            pages += page["rows"]
        self.assertEqual([r["request"] for r in pages], [r["request"] for r in everything["rows"]])
        self.assertEqual(files(offset=total + 10)["rows"], [])

    def test_folders_count_the_names_below_them(self):
        folders = {item["folder"]: item for item in get_json("/api/folders")}
        self.assertEqual(folders["cg"]["total"], 4)  # ev01, ev02, ev02.bmp.bak, 表紙
        self.assertEqual(folders["script"]["direct"], 4)
        only_cg = files(folder="cg", limit=2000)["rows"]
        self.assertEqual(len(only_cg), 4)
        self.assertTrue(all(row["request"].startswith("cg\\") for row in only_cg))


class BrokenPaks(unittest.TestCase):
    def test_a_pak_that_is_no_pak_is_reported_not_fatal(self):
        broken = sources()["broken.pak"]
        self.assertFalse(broken["readable"])
        self.assertTrue(broken["problems"])
        self.assertEqual(get_json("/api/pak?source=%d" % broken["source"])["total"], 0)

    def test_an_entry_past_the_end_of_its_pak_is_a_problem_where_it_is_asked_for(self):
        cut = sources()["zz_cut.pak"]
        self.assertEqual(cut["brokenEntries"], 1)
        row = get_json("/api/pak?source=%d" % cut["source"])["rows"][0]
        self.assertIn("problem", row)
        for how in ["", "&as=download", "&as=text"]:
            with self.subTest(how=how):
                status, _, body = server.request("/api/entry?source=%d&index=0%s" % (cut["source"], how))
                self.assertEqual(status, 422)
                self.assertIn(row["problem"], json.loads(body)["error"])
        self.assertIn("problem", row_of("video\\op.bin"))

    def test_the_header_of_each_pak_is_shown(self):
        data = get_json("/api/pak?source=%d" % sources()["data.pak"]["source"])["pak"]
        self.assertEqual((data["version"], data["keyText"], data["sizeKey"]), (4, "harbor", 4660))
        self.assertEqual(data["entryCount"], len(folder.originals["data.pak"]))


class Stop(unittest.TestCase):
    def test_ctrl_c_stops_it_cleanly(self):
        own = servetest.Server([PAK], folder.game)
        status, _, _ = own.request("/api/summary")
        self.assertEqual(status, 200)
        self.assertEqual(own.stop(), 0)
        self.assertTrue(servetest.wait_closed(own.host, own.port))

    def test_a_busy_port_is_a_usage_error(self):
        import subprocess
        result = subprocess.run([PAK, "serve", "--port", str(server.port), folder.game], capture_output=True,
                                timeout=60)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, b"")
        self.assertIn(b"cannot listen", result.stderr)


if __name__ == "__main__":
    PAK = sys.argv.pop(1)
    unittest.main()
