"""Shared by the pak serve tests: a game folder made with the pak tool, and a
running `pak serve` that never outlives its test."""

import http.client
import os
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import urllib.parse
import zlib

# Code page 932 text of a script; 表 (95 5C) and ソ (83 5C) end in the byte
# of a backslash.
SCRIPT_TEXT = "; 表示ソフトの台本\r\n*start\r\nこんにちは、世界。\r\n「ソース」を表示します。\r\n"
PATCH_TEXT = "; translated script\r\n*start\r\nHello, world.\r\n"
LOOSE_TEXT = "ルーズファイルのソース\r\n"
IMAGE_WIDTH = 40
IMAGE_HEIGHT = 30


def bmp(width, height):
    """A 24-bit bottom-up BMP with a diagonal gradient."""
    row = (width * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(height):
        line = bytearray()
        for x in range(width):
            line += bytes((x * 255 // width, y * 255 // height, 128))
        pixels += line + bytes(row - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + bytes(pixels)


def png(width, height):
    """An 8-bit RGB PNG."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + bytes(v for x in range(width) for v in (x * 8 % 256, y * 8 % 256, 200))
                   for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def wav(seconds=0.25, rate=8000):
    """A mono 8-bit WAV of a square wave."""
    samples = bytes(200 if (i // 10) % 2 else 56 for i in range(int(seconds * rate)))
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate, 1, 8)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(samples)) + samples
    return b"RIFF" + struct.pack("<I", len(body)) + body


def write(root, name, data):
    path = os.path.join(root, *name.split("/"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)
    return path


def run_pak(pak, *args, cwd=None):
    subprocess.run([pak, *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                   timeout=120)


class GameFolder:
    """A game folder: a loose file, data.pak (version 4), a patch pak that
    sorts first and shadows data.pak, a pak cut off inside an entry's data and
    a file named .pak that is no pak. `originals` maps each pak entry's or
    loose file's name ("/" between components) per source to its bytes."""

    def __init__(self, pak):
        self.root = tempfile.mkdtemp(prefix="pak-serve-")
        self.game = os.path.join(self.root, "game")
        base = os.path.join(self.root, "base")
        patch = os.path.join(self.root, "patch")
        cut = os.path.join(self.root, "cut")
        self.originals = {"data.pak": {}, "0patch.pak": {}, "loose": {}, "zz_cut.pak": {}}
        base_files = {
            "script/start.txt": SCRIPT_TEXT.encode("cp932"),
            "script/ソース.txt": SCRIPT_TEXT.encode("cp932"),
            "script/utf16.txt": "\ufeffUTF-16 の台本\r\n".encode("utf-16-le"),
            "script/utf8.txt": "\ufeffUTF-8 の台本\n".encode("utf-8"),
            "cg/ev01.bmp": bmp(IMAGE_WIDTH, IMAGE_HEIGHT),
            "cg/ev02.bmp": bmp(8, 8),
            "cg/表紙.png": png(24, 16),
            "sound/se01.wav": wav(),
            "doc/page.html": b"<script>alert(1)</script>",
            "data/blob.bin": bytes((i * 7 + 3) % 256 for i in range(10000)),
            "表.txt": "表のテキスト\r\n".encode("cp932"),
        }
        for name, data in base_files.items():
            write(base, name, data)
            self.originals["data.pak"][name] = data
        patch_files = {"script/start.txt": PATCH_TEXT.encode("cp932"), "cg/ev02.bmp.bak": bmp(12, 12)}
        for name, data in patch_files.items():
            write(patch, name, data)
            self.originals["0patch.pak"][name] = data
        cut_files = {"video/op.bin": bytes(range(256)) * 64}
        for name, data in cut_files.items():
            write(cut, name, data)
            self.originals["zz_cut.pak"][name] = data
        os.makedirs(self.game)
        run_pak(pak, "create", os.path.join(self.game, "data.pak"), "--format", "4", "--key", "harbor",
                "--size-key", "4660", "-C", base, "script", "cg", "sound", "doc", "data", "表.txt")
        run_pak(pak, "create", os.path.join(self.game, "0patch.pak"), "--format", "3", "--key", "patch", "-C",
                patch, "script", "cg")
        cut_pak = os.path.join(self.game, "zz_cut.pak")
        run_pak(pak, "create", cut_pak, "--format", "1", "--store", "-C", cut, "video")
        with open(cut_pak, "r+b") as stream:
            stream.truncate(os.path.getsize(cut_pak) - 5000)
        with open(os.path.join(self.game, "broken.pak"), "wb") as out:
            out.write(b"\x07\x00\x00\x00not a pak at all")
        write(self.game, "script/ソース.txt", LOOSE_TEXT.encode("cp932"))
        self.originals["loose"]["script/ソース.txt"] = LOOSE_TEXT.encode("cp932")

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Server:
    """`pak serve DIR` in a process of its own; stop() (or the with block)
    ends it, killing it when SIGINT does not."""

    def __init__(self, command, directory, startup_seconds=60):
        self.stderr = b""
        # stderr goes to a file: a pipe nobody reads could fill and stall it.
        self.errors = tempfile.TemporaryFile()
        self.process = subprocess.Popen(command + ["serve", directory], stdout=subprocess.PIPE,
                                        stderr=self.errors)
        ready, _, _ = select.select([self.process.stdout], [], [], startup_seconds)
        line = self.process.stdout.readline().decode().strip() if ready else ""
        if not line.startswith("http://"):
            self.stop()
            raise RuntimeError("pak serve printed no address: %r, stderr %r" % (line, self.stderr))
        self.url = line
        parts = urllib.parse.urlsplit(line)
        self.host = parts.hostname
        self.port = parts.port
        self.token = urllib.parse.parse_qs(parts.query)["token"][0]

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self, seconds=20):
        """SIGINT, as Ctrl-C sends it; the exit code, or None when it had
        to be killed."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
        try:
            code = self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            code = None
        self.errors.seek(0)
        self.stderr = self.errors.read()
        self.errors.close()
        self.process.stdout.close()
        return code

    def request(self, path, headers=None, method="GET", token=True):
        """(status, headers, body) of one request on a fresh connection;
        the Host is the server's own and the token rides in a cookie unless
        the caller says otherwise."""
        sent = {"Host": "%s:%d" % (self.host, self.port)}
        if token:
            sent["Cookie"] = "pak_token=" + self.token
        sent.update(headers or {})
        connection = http.client.HTTPConnection(self.host, self.port, timeout=30)
        try:
            connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
            for key, value in sent.items():
                if value is not None:
                    connection.putheader(key, value)
            connection.endheaders()
            response = connection.getresponse()
            return response.status, response.headers, response.read()
        finally:
            connection.close()


def wait_closed(host, port, seconds=10):
    """True once nothing listens on the port any more."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            http.client.HTTPConnection(host, port, timeout=2).connect()
        except OSError:
            return True
        time.sleep(0.2)
    return False
