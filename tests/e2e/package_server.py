"""A package server for the download tests: one file over plain HTTP with an ETag and a
Last-Modified date, byte ranges with If-Range, and faults scripted per GET (a reset at a
byte offset, a stall until released, ranges ignored or answered wrongly, a slow rate).
Every GET is recorded with its Range header and the body bytes sent."""
import socket
import struct
import threading
import time
from dataclasses import dataclass, field

from servers import FaultServer

LAST_MODIFIED = "Sat, 12 Dec 2026 10:00:00 GMT"


@dataclass
class Get:
    range: str        # the Range header, "" when absent
    if_range: str
    status: int
    sent: int         # body bytes sent


@dataclass
class Fault:
    """What happens to one GET. cut: reset the connection once the file offset reaches it;
    stall: stop at that offset until release is set; answer: "honour" ranges, "ignore" them
    (whole file, 200), "wrong start" (206 from offset 0), "416", "reset" (the connection is
    reset before any answer)."""
    cut: int = None
    stall: int = None
    answer: str = "honour"


@dataclass
class PackageServer:
    data: bytes
    etag: str = '"v1"'
    faults: list = field(default_factory=list)   # Fault per GET, in order; later GETs are clean
    rate: int = None                             # bytes per second, None for as fast as possible
    max_seconds: int = 300
    gets: list = field(default_factory=list)
    stalled: threading.Event = field(default_factory=threading.Event)
    release: threading.Event = field(default_factory=threading.Event)
    # Reset the one GET whose body first reaches this file offset, whichever it is (for
    # transfers in segments, whose GETs come in no fixed order).
    cut_once_at: int = None
    ranges: bool = True                          # False: every ranged GET gets the whole file

    def __post_init__(self):
        self._lock = threading.Lock()
        # A reset or a stall makes the client's side of the socket fail: expected.
        self.server = FaultServer(self._serve, max_seconds=self.max_seconds,
                                  expect_errors=(ConnectionError, TimeoutError, OSError))

    def __enter__(self):
        self.server.start()
        return self

    def __exit__(self, *exc):
        self.release.set()
        return self.server.__exit__(*exc)

    def url(self, name="package.exe"):
        return self.server.url(f"/{name}")

    @property
    def served(self):
        return sum(g.sent for g in self.gets)

    def _headers(self, status, length, extra=()):
        lines = [f"HTTP/1.1 {status} X", f"Content-Length: {length}", f"ETag: {self.etag}",
                 f"Last-Modified: {LAST_MODIFIED}", "Accept-Ranges: bytes", "Connection: close", *extra]
        return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")

    def _serve(self, req, conn):
        size = len(self.data)
        if req.method == "HEAD":
            conn.send(self._headers(200, size))
            return
        wanted = req.header("Range", "")
        if_range = req.header("If-Range", "")
        start, end = 0, size
        usable = self.ranges and (not if_range or if_range == self.etag)
        if wanted.startswith("bytes=") and usable:
            first, _, last = wanted[6:].partition("-")
            start = int(first)
            end = int(last) + 1 if last else size
        record = Get(wanted, if_range, 200, 0)
        with self._lock:  # GETs of several connections at once: each takes its own fault
            fault = self.faults[len(self.gets)] if len(self.gets) < len(self.faults) else Fault()
            self.gets.append(record)
            cut = None
            if self.cut_once_at is not None and start <= self.cut_once_at < end:
                cut, self.cut_once_at = self.cut_once_at, None
        if fault.answer == "reset":
            conn.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            conn.sock.close()
            return
        if cut is not None:
            fault = Fault(cut=cut, answer=fault.answer)
        if fault.answer == "416" and start:
            record.status = 416
            conn.send(self._headers(416, 0, [f"Content-Range: bytes */{size}"]))
            return
        if fault.answer == "ignore":
            start, end = 0, size
        ranged = start or end != size
        if ranged and fault.answer == "wrong start":
            record.status = 206
            head = self._headers(206, size, [f"Content-Range: bytes 0-{size - 1}/{size}"])
            start, end = 0, size
        elif ranged:
            record.status = 206
            head = self._headers(206, end - start, [f"Content-Range: bytes {start}-{end - 1}/{size}"])
        else:
            head = self._headers(200, size)
        conn.send(head)
        stop = min(x for x in (fault.cut, fault.stall, end) if x is not None)
        self._send(conn, record, start, max(stop, start))
        if fault.stall is not None and stop == fault.stall:
            self.stalled.set()
            self.release.wait(self.max_seconds)
            return
        if fault.cut is not None and stop == fault.cut:
            time.sleep(0.3)  # let the client read what was sent: the reset cuts, it does not lose bytes
            conn.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            conn.sock.close()
            return
        self._send(conn, record, max(stop, start), end)

    def _send(self, conn, record, begin, end):
        piece = 65536 if self.rate is None else max(1, self.rate // 10)
        while begin < end:
            chunk = self.data[begin:min(end, begin + piece)]
            conn.send(chunk)
            record.sent += len(chunk)
            begin += len(chunk)
            if self.rate is not None:
                time.sleep(len(chunk) / self.rate)
