"""The usage-report server of the end-to-end tests: HTTPS on the port compiled into the
test build, recording every report it gets and checking what every report must be.

Each report is a POST to /report/clientreport?retflag=json&sign=S&nonce=N&data=D with an
empty body. The server checks the signature (MD5 of key|nonce|guid), the nonce's range,
the empty body and its headers, and that the data decode to compact JSON with sorted keys
and raw UTF-8 (escaped on the wire). Anything wrong is a handler error, which fails the
test when the server stops."""
import contextlib
import hashlib
import json
import threading
import time
import urllib.parse
from dataclasses import dataclass

import servers

REPORT_PORT = 28445
SIGNING_KEY = b"kyv!agentSummary_594&*%"
PATH = "/report/clientreport"
COMMON_KEYS = {"time_t", "guid", "client_version", "supplyid", "sys_major", "sys_minor", "sys_build",
               "language", "type", "strcommon0", "icommon0"}


@dataclass
class Report:
    nonce: int
    sign: str
    payload: dict
    target: str          # the request target as it came over the wire
    received: float      # time.time() at arrival

    @property
    def code(self):
        """The event code, or ("click", button) for a click."""
        if "ireserve0" in self.payload:
            return ("click", self.payload["ireserve0"])
        return self.payload["ireserve1"]

    @property
    def values(self):
        """(ireserve5, ireserve6, ireserve7) of an event."""
        return tuple(self.payload[k] for k in ("ireserve5", "ireserve6", "ireserve7"))


class ReportError(AssertionError):
    pass


def parse(request) -> Report:
    if request.method != "POST":
        raise ReportError(f"method {request.method}")
    path, _, query = request.target.partition("?")
    if path != PATH:
        raise ReportError(f"path {path}")
    # The data come last and are not escaped by the program beyond what a request target
    # needs: split them off before reading the other parameters.
    head, sep, data = query.partition("&data=")
    if not sep:
        raise ReportError(f"no data in {request.target}")
    params = dict(p.split("=", 1) for p in head.split("&"))
    if params.get("retflag") != "json":
        raise ReportError(f"retflag {params.get('retflag')}")
    if any(b >= 0x80 or b <= 0x20 for b in data.encode("latin-1")):
        raise ReportError("unescaped byte in the data on the wire")
    text = urllib.parse.unquote_to_bytes(data).decode("utf-8")
    payload = json.loads(text)
    canonical = json.dumps(payload, sort_keys=True, separators=(",", ":"), ensure_ascii=False)
    if text != canonical:
        raise ReportError(f"payload not compact, sorted and raw UTF-8: {text}")
    nonce = int(params["nonce"])
    if not (10000 <= nonce <= 99999) or params["nonce"] != str(nonce):
        raise ReportError(f"nonce {params['nonce']}")
    guid = payload.get("guid", "")
    if len(guid) != 32 or any(c not in "0123456789abcdef" for c in guid):
        raise ReportError(f"guid {guid!r}")
    expected = hashlib.md5(SIGNING_KEY + b"|" + str(nonce).encode() + b"|" + guid.encode()).hexdigest()
    if params.get("sign") != expected:
        raise ReportError(f"signature {params.get('sign')} (expected {expected})")
    if request.body or request.header("Content-Length") != "0" or request.header("Content-Type") != "":
        raise ReportError(f"body {request.body!r}, headers {request.headers}")
    missing = COMMON_KEYS - payload.keys()
    if missing:
        raise ReportError(f"missing {sorted(missing)}")
    if payload["icommon0"] != payload["client_version"] or payload["type"] != 2:
        raise ReportError(f"icommon0/type: {payload}")
    event_keys = payload.keys() - COMMON_KEYS
    if event_keys not in ({"ireserve0"}, {"ireserve1", "ireserve5", "ireserve6", "ireserve7"}):
        raise ReportError(f"event keys {sorted(event_keys)}")
    return Report(nonce, params["sign"], payload, request.target, time.time())


class ReportServer(servers.FaultServer):
    """answer: (status, body) for every report; a handler error for any malformed one."""

    def __init__(self, cert, answer=(200, b'{"ret":0}'), max_seconds=300):
        super().__init__(self._serve_report, port=REPORT_PORT, tls=cert, max_seconds=max_seconds)
        self.answer = answer
        self.reports = []
        self._arrived = threading.Condition()

    def start(self):
        # The port is compiled into the program: another run holding it is waited for.
        (self._held,) = servers.listening_sockets([REPORT_PORT])
        self._held.close()
        return super().start()

    def _serve_report(self, request, conn):
        report = parse(request)
        with self._arrived:
            self.reports.append(report)
            self._arrived.notify_all()
        servers.respond(conn, self.answer[0], self.answer[1])

    def codes(self):
        with self._arrived:
            return [r.code for r in self.reports]

    def of(self, code):
        with self._arrived:
            return [r for r in self.reports if r.code == code]

    def wait_for(self, codes, timeout=30):
        """Waits until every code in codes has arrived at least once."""
        deadline = time.monotonic() + timeout
        with self._arrived:
            while not set(codes) <= {r.code for r in self.reports}:
                left = deadline - time.monotonic()
                if left <= 0:
                    break
                self._arrived.wait(left)
            return [r.code for r in self.reports]


@contextlib.contextmanager
def report_server(cert, **kwargs):
    with ReportServer(cert, **kwargs) as server:
        yield server
