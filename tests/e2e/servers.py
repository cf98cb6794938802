"""Servers for end-to-end tests, all on loopback and all bounded in time.

- TestCA: a certificate authority and server certificates made with openssl.
- Nginx: Debian's nginx as a non-daemon child with its own prefix and config in a folder,
  serving static files over HTTP and HTTPS.
- FaultServer: a small scripted HTTP(S) server for answers nginx cannot give (cut bodies,
  silence, odd headers); every request it saw is kept in .requests.
- HttpProxy: a forwarding proxy (CONNECT for HTTPS, absolute URLs for HTTP) that can map
  the requested host:port to another one.
- trust_ca_in_prefix: makes one Wine prefix trust a TestCA.

Each server is a context manager, stops itself after max_seconds, and is stopped by its
own pid or socket only. Leaving the context fails the test when the server's life ran out
first, nginx died, or a scripted handler raised an error the test did not declare
(expect_errors). Servers bind port 0 unless given a port (the install tests' list servers
are compiled into the program) and report the port they got; refused_port() is a port
where nothing listens.
"""
import contextlib
import datetime
import os
import random
import shutil
import signal
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback
from dataclasses import dataclass, field
from pathlib import Path

import pytest

import skips

LOOPBACK = "127.0.0.1"


# ---- ports -------------------------------------------------------------------------
def listening_socket(port=0, host=LOOPBACK, backlog=128):
    """A socket listening on host:port (0: a port the system picks); read the port from it.

    Bound here, before any server program starts, so no other process can take the port
    between choosing and binding it."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.bind((host, port))
        sock.listen(backlog)
    except OSError as e:
        sock.close()
        raise RuntimeError(f"cannot listen on {host}:{port}: {e} (another test run on this machine?)") from e
    return sock


def listening_sockets(ports, host=LOOPBACK, wait_seconds=600):
    """Sockets listening on every one of `ports` (fixed ones, compiled into the program), or
    none. Another test run on this machine may hold them: then all are let go and tried
    again until wait_seconds have passed, so two runs take turns instead of each holding
    one port and waiting for the other's."""
    deadline = time.monotonic() + wait_seconds
    while True:
        got = []
        try:
            for port in ports:
                got.append(listening_socket(port, host))
            return got
        except RuntimeError as e:
            for sock in got:
                sock.close()
            if time.monotonic() >= deadline:
                raise RuntimeError(f"{e}, still after waiting {wait_seconds} s") from e
            time.sleep(random.uniform(0.5, 2.0))


@contextlib.contextmanager
def refused_port(host=LOOPBACK):
    """A port where connections are refused while the context lasts: bound, never listening,
    so nothing else can start listening there meanwhile."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as sock:
        sock.bind((host, 0))
        yield sock.getsockname()[1]


# ---- certificates ------------------------------------------------------------------
@dataclass
class Cert:
    cert: Path   # PEM
    key: Path    # PEM


def _openssl(*args, cwd=None):
    proc = subprocess.run(["openssl", *map(str, args)], cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    if proc.returncode != 0:
        raise RuntimeError("openssl " + " ".join(map(str, args)) + "\n" + proc.stdout.decode(errors="replace"))


def _stamp(when):
    return when.strftime("%Y%m%d%H%M%SZ")


class TestCA:
    """A certificate authority in its own folder; issue() signs server certificates."""
    __test__ = False  # not a test class, despite the name

    def __init__(self, folder: Path, name="Mirel Test CA"):
        self.folder = Path(folder)
        self.folder.mkdir(parents=True, exist_ok=True)
        (self.folder / "newcerts").mkdir(exist_ok=True)
        (self.folder / "index.txt").write_text("")
        (self.folder / "serial").write_text("1000\n")
        self.cert = self.folder / "ca.pem"
        self.key = self.folder / "ca.key"
        self.der = self.folder / "ca.der"
        _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", self.key, "-out", self.cert,
                 "-days", "3650", "-subj", f"/CN={name}",
                 "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        _openssl("x509", "-in", self.cert, "-outform", "DER", "-out", self.der)
        self.config = self.folder / "ca.cnf"
        self.config.write_text(
            "[ca]\ndefault_ca = test_ca\n[test_ca]\n"
            f"database = {self.folder}/index.txt\nnew_certs_dir = {self.folder}/newcerts\n"
            f"certificate = {self.cert}\nprivate_key = {self.key}\nserial = {self.folder}/serial\n"
            "default_md = sha256\npolicy = policy_any\nunique_subject = no\ncopy_extensions = none\n"
            "[policy_any]\ncommonName = supplied\n")

    def issue(self, name, dns=("localhost",), expired=False) -> Cert:
        """A server certificate for the DNS names; expired=True ends its validity yesterday."""
        key = self.folder / f"{name}.key"
        csr = self.folder / f"{name}.csr"
        cert = self.folder / f"{name}.pem"
        ext = self.folder / f"{name}.ext"
        ext.write_text("subjectAltName=" + ",".join(f"DNS:{d}" for d in dns) + "\n"
                       "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                       "keyUsage=critical,digitalSignature,keyEncipherment\n")
        _openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", f"/CN={dns[0]}")
        now = datetime.datetime.now(datetime.timezone.utc)
        if expired:
            start, end = now - datetime.timedelta(days=30), now - datetime.timedelta(days=1)
        else:
            start, end = now - datetime.timedelta(days=1), now + datetime.timedelta(days=30)
        _openssl("ca", "-batch", "-config", self.config, "-in", csr, "-out", cert, "-notext",
                 "-startdate", _stamp(start), "-enddate", _stamp(end), "-extfile", ext)
        return Cert(cert, key)


def trust_ca_in_prefix(prefix, ca: TestCA):
    """Adds the CA to the Root store of one Wine prefix (WinePrefix from wine_prefix.py)."""
    der = prefix.drive_c / "mirel-test-ca.der"
    shutil.copyfile(ca.der, der)
    helper = prefix.install_exe(prefix.helpers / "trust-ca.exe")
    result = prefix.run(helper, prefix.win_path(der), timeout=60)
    if result.exit_code != 0:
        raise RuntimeError(f"trust-ca.exe failed with {result.exit_code}: {result.stdout}")


# ---- a watchdog every server shares --------------------------------------------------
class _Deadline:
    """Calls stop() once max_seconds have passed, unless cancelled first; .expired tells."""

    def __init__(self, max_seconds, stop):
        self.expired = False
        self._stop = stop
        self._timer = threading.Timer(max_seconds, self._expire)
        self._timer.daemon = True
        self._timer.start()

    def _expire(self):
        self.expired = True
        self._stop()

    def cancel(self):
        self._timer.cancel()


def _fail_or_report(problems, name, exc_type):
    """At the end of a server's context: fail the test with the server's problems, or, when
    the test already failed, add them to its captured output."""
    if not problems:
        return
    counted = {}
    for problem in problems:  # a retrying client meets the same fault several times
        counted[problem] = counted.get(problem, 0) + 1
    text = f"{name}:" + "".join(
        "\n- " + (f"({count} times) " if count > 1 else "") + problem.replace("\n", "\n    ")
        for problem, count in counted.items())
    if exc_type is None:
        raise AssertionError(text)
    print(text, file=sys.stderr)


# ---- nginx ---------------------------------------------------------------------------
class Nginx:
    """nginx serving `root` on plain HTTP ports and HTTPS ports (port, Cert); port 0 takes
    any free port, a listening socket (listening_sockets) is handed over as it is, and
    after start() http_ports and https hold the ports in use.

    The sockets are bound here and handed to nginx (its inherited-socket interface, which
    needs a master process), so a port is never free between choosing and listening.
    `extra` is inserted into every server block (locations, headers). The access log
    (folder/access.log) holds one "METHOD URI STATUS BYTES" line per request.
    """

    def __init__(self, folder: Path, root: Path, http_ports=(), https=(), extra="", max_seconds=900,
                 host=LOOPBACK):
        self.folder = Path(folder)
        self.root = Path(root)
        self.host = host  # the loopback address of every port (a socket handed over must match)
        self.http_ports = list(http_ports)
        self.https = list(https)
        self.extra = extra
        self.max_seconds = max_seconds
        self.proc = None
        self._deadline = None
        self._stopped = False

    @property
    def access_log(self) -> Path:
        return self.folder / "access.log"

    @property
    def error_log(self) -> Path:
        return self.folder / "error.log"

    def requests(self):
        if not self.access_log.exists():
            return []
        return [line.split(" ") for line in self.access_log.read_text().splitlines() if line]

    def _config(self):
        f = self.folder
        servers = []
        for port in self.http_ports:
            servers.append(f"server {{ listen {self.host}:{port}; root {self.root}; {self.extra} }}")
        for port, cert in self.https:
            servers.append(f"server {{ listen {self.host}:{port} ssl; ssl_certificate {cert.cert}; "
                           f"ssl_certificate_key {cert.key}; root {self.root}; {self.extra} }}")
        temp = " ".join(f"{kind}_temp_path {f}/tmp-{kind};" for kind in
                        ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
        # A master started by root hands the work to "nobody", who cannot read the test's
        # private folders: keep the workers as root then.
        user = "user root;\n" if os.geteuid() == 0 else ""
        return (f"daemon off; master_process on; worker_processes 1; pid {f}/nginx.pid;\n{user}"
                f"error_log {f}/error.log warn;\n"
                "events { worker_connections 256; }\n"
                "http {\n"
                "  log_format plain '$request_method $request_uri $status $body_bytes_sent';\n"
                f"  access_log {f}/access.log plain;\n  {temp}\n"
                "  types { text/html html; text/xml xml; text/plain txt; }\n"
                "  default_type application/octet-stream;\n  sendfile on;\n  keepalive_timeout 10;\n  "
                + "\n  ".join(servers) + "\n}\n")

    def start(self):
        self.folder.mkdir(parents=True, exist_ok=True)
        sockets = []
        try:
            for port in self.http_ports + [p for p, _ in self.https]:
                sockets.append(port if isinstance(port, socket.socket) else listening_socket(port, self.host))
            bound = [s.getsockname()[1] for s in sockets]
            self.http_ports = bound[:len(self.http_ports)]
            self.https = [(port, cert) for port, (_, cert) in zip(bound[len(self.http_ports):], self.https)]
            conf = self.folder / "nginx.conf"
            conf.write_text(self._config())
            fds = [s.fileno() for s in sockets]
            env = dict(os.environ, NGINX="".join(f"{fd};" for fd in fds))
            # The watchdog timer dies with the test process: nginx is told to end then too
            # (Linux's parent-death signal, kept across exec).
            argv = ["setpriv", "--pdeathsig", "TERM",
                    "nginx", "-p", str(self.folder), "-c", str(conf), "-e", str(self.error_log)]
            self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL, pass_fds=fds, env=env)
        finally:
            for s in sockets:
                s.close()  # nginx holds its own copies
        self._deadline = _Deadline(self.max_seconds, self.stop)
        # The master writes its pid file once the configuration is in force.
        deadline = time.monotonic() + 60
        while not (self.folder / "nginx.pid").exists():
            if self.proc.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise RuntimeError("nginx did not start: " + self._error_text())
            time.sleep(0.05)
        return self

    def _error_text(self):
        return self.error_log.read_text(errors="replace") if self.error_log.exists() else "(no error log)"

    def _children(self):
        """Pids of the master's workers (to end them should the master need killing)."""
        path = Path(f"/proc/{self.proc.pid}/task/{self.proc.pid}/children")
        try:
            return [int(pid) for pid in path.read_text().split()]
        except OSError:
            return []

    def stop(self):
        if self._deadline:
            self._deadline.cancel()
        if self.proc and self.proc.poll() is None:
            self._stopped = True
            workers = self._children()
            self.proc.terminate()  # the master ends its workers, then itself
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                for pid in workers:
                    with contextlib.suppress(OSError):
                        os.kill(pid, signal.SIGKILL)
                self.proc.kill()
                self.proc.wait(timeout=10)

    def problems(self):
        out = []
        if self._deadline and self._deadline.expired:
            out.append(f"stopped by its {self.max_seconds} s limit before the test ended")
        if self.proc and self.proc.poll() is not None and not self._stopped:
            out.append(f"nginx exited by itself with {self.proc.returncode}: {self._error_text()}")
        return out

    def __enter__(self):
        return self.start()

    def __exit__(self, exc_type, exc, tb):
        problems = self.problems()  # before stop(): a dead nginx is told apart from a stopped one
        self.stop()
        _fail_or_report(problems, f"nginx in {self.folder}", exc_type)


# ---- scripted servers ----------------------------------------------------------------
@dataclass
class Request:
    method: str
    target: str
    version: str
    headers: list            # [(name, value)] in order, names as sent
    body: bytes
    head: bytes = b""        # the request line and headers as received

    def header(self, name, default=None):
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return default

    def header_all(self, name):
        return [v for k, v in self.headers if k.lower() == name.lower()]


class Connection:
    """The client socket given to a handler."""

    def __init__(self, sock):
        self.sock = sock

    def send(self, data: bytes):
        self.sock.sendall(data)

    def close(self):
        with contextlib.suppress(OSError):
            self.sock.shutdown(socket.SHUT_RDWR)
        self.sock.close()


def read_request(sock, limit=1 << 20):
    """One HTTP request from a socket, or None when the peer closed first."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            return None
        data += chunk
        if len(data) > limit:
            return None
    head, rest = data.split(b"\r\n\r\n", 1)
    lines = head.decode("latin-1").split("\r\n")
    parts = lines[0].split(" ")
    if len(parts) != 3:
        return None
    method, target, version = parts
    headers = []
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers.append((name.strip(), value.strip()))
    request = Request(method, target, version, headers, b"", head + b"\r\n\r\n")
    length = int(request.header("Content-Length", "0") or 0)
    body = rest
    while len(body) < length:
        chunk = sock.recv(65536)
        if not chunk:
            break
        body += chunk
    request.body = body[:length]
    return request


def response_bytes(status=200, body=b"", headers=(), reason=None, content_length=True):
    """A whole HTTP/1.1 response that closes the connection."""
    if isinstance(body, str):
        body = body.encode()
    reason = reason or {200: "OK", 302: "Found", 404: "Not Found", 500: "Internal Server Error"}.get(status, "X")
    lines = [f"HTTP/1.1 {status} {reason}"]
    names = {name.lower() for name, _ in headers}
    lines += [f"{name}: {value}" for name, value in headers]
    if content_length and "content-length" not in names:
        lines.append(f"Content-Length: {len(body)}")
    lines.append("Connection: close")
    return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + body


def respond(conn, status=200, body=b"", headers=(), reason=None, content_length=True):
    conn.send(response_bytes(status, body, headers, reason, content_length))


@dataclass
class HandlerError:
    """An exception a scripted server's handler (or its reading of the request) raised."""
    error: BaseException
    request: str        # the request line, or "" when none was read
    trace: str

    def describe(self):
        return f"{type(self.error).__name__}: {self.error} while serving {self.request or '(no request)'}\n" \
               + self.trace.rstrip()


class FaultServer:
    """Calls handler(request, conn) for every request, then closes the connection.

    tls: a Cert to serve HTTPS. The handler may send anything, sleep (bounded by
    stop()), or close early. Requests are recorded in .requests in arrival order, and
    every exception in .errors; leaving the context fails the test for any error not an
    instance of expect_errors (e.g. (BrokenPipeError,) where the client is meant to hang
    up mid-answer). Errors on sockets the server itself closed while stopping are not
    errors. port 0 (or None) takes a free port: read .port.
    """

    def __init__(self, handler, port=None, host=LOOPBACK, tls: Cert = None, max_seconds=120,
                 max_connections=500, expect_errors=()):
        self.handler = handler
        self.host = host
        self.port = port or 0
        self.tls = tls
        self.max_seconds = max_seconds
        self.max_connections = max_connections
        self.expect_errors = tuple(expect_errors)
        self.requests = []
        self.errors = []
        self._lock = threading.Lock()
        self._stop = threading.Event()
        self._sock = None
        self._thread = None
        self._deadline = None
        self._clients = []

    @property
    def stopping(self):
        return self._stop.is_set()

    def url(self, path="/", scheme=None, host="localhost"):
        scheme = scheme or ("https" if self.tls else "http")
        return f"{scheme}://{host}:{self.port}{path}"

    def start(self):
        self._sock = listening_socket(self.port, self.host, backlog=64)
        self.port = self._sock.getsockname()[1]
        self._sock.settimeout(0.2)
        self._context = None
        if self.tls:
            self._context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self._context.load_cert_chain(self.tls.cert, self.tls.key)
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()
        self._deadline = _Deadline(self.max_seconds, self.stop)
        return self

    def _serve(self):
        accepted = 0
        while not self._stop.is_set() and accepted < self.max_connections:
            try:
                client, _ = self._sock.accept()
            except socket.timeout:
                continue
            except OSError:
                break
            accepted += 1
            threading.Thread(target=self._handle, args=(client,), daemon=True).start()

    def _handle(self, client):
        client.settimeout(15)
        with self._lock:
            self._clients.append(client)
        request = None
        try:
            if self._context:
                client = self._context.wrap_socket(client, server_side=True)
            request = read_request(client)
            if request is None:
                return
            with self._lock:
                self.requests.append(request)
            self.handler(request, Connection(client))
        except BaseException as e:  # judged at the end: nothing a handler raises goes unseen
            if isinstance(e, OSError) and self.stopping:
                return  # stop() closed this socket under the handler
            line = f"{request.method} {request.target}" if request else ""
            with self._lock:
                self.errors.append(HandlerError(e, line, traceback.format_exc()))
        finally:
            Connection(client).close()

    def wait(self, seconds):
        """Sleeps in a handler, returning early when the server stops."""
        self._stop.wait(seconds)

    def stop(self):
        self._stop.set()
        if self._deadline:
            self._deadline.cancel()
        if self._sock:
            with contextlib.suppress(OSError):
                self._sock.close()
        with self._lock:
            for c in self._clients:
                with contextlib.suppress(OSError):
                    c.close()
        if self._thread and self._thread is not threading.current_thread():
            self._thread.join(timeout=5)

    def unexpected_errors(self):
        with self._lock:
            return [e for e in self.errors if not isinstance(e.error, self.expect_errors)]

    def problems(self):
        out = [e.describe() for e in self.unexpected_errors()]
        if self._deadline and self._deadline.expired:
            out.insert(0, f"stopped by its {self.max_seconds} s limit before the test ended")
        return out

    def __enter__(self):
        return self.start()

    def __exit__(self, exc_type, exc, tb):
        self.stop()
        _fail_or_report(self.problems(), f"{type(self).__name__} on port {self.port}", exc_type)


class HttpProxy(FaultServer):
    """A forwarding proxy; port_map sends "host:port" to another (host, port).

    Name it to clients by its address (proxy_name), not as localhost: Wine's WinHTTP sends
    origin-form requests to a proxy whose name equals the target's host name."""

    def __init__(self, port_map=None, **kwargs):
        super().__init__(self._forward, **kwargs)
        self.port_map = port_map or {}

    @property
    def proxy_name(self):
        return f"{self.host}:{self.port}"

    def _upstream(self, authority):
        host, _, port = authority.rpartition(":")
        target = self.port_map.get(authority, (host, int(port)))
        return socket.create_connection(target, timeout=15)

    def _forward(self, request, conn):
        if request.method == "CONNECT":
            upstream = self._upstream(request.target)
            conn.send(b"HTTP/1.1 200 Connection established\r\n\r\n")
            self._pipe(conn.sock, upstream)
            return
        # Absolute form "GET http://host:port/path HTTP/1.1"; origin form takes the Host header.
        if "://" in request.target:
            authority, _, path = request.target.split("://", 1)[1].partition("/")
        else:
            authority, path = request.header("Host", ""), request.target.lstrip("/")
        if ":" not in authority:
            authority += ":80"
        upstream = self._upstream(authority)
        head = [f"{request.method} /{path} {request.version}"]
        head += [f"{k}: {v}" for k, v in request.headers if k.lower() not in ("proxy-connection", "connection")]
        head.append("Connection: close")
        upstream.sendall(("\r\n".join(head) + "\r\n\r\n").encode("latin-1") + request.body)
        self._pipe(conn.sock, upstream)

    def _pipe(self, client, upstream):
        def copy(src, dst):
            with contextlib.suppress(OSError):
                while not self.stopping:
                    data = src.recv(65536)
                    if not data:
                        break
                    dst.sendall(data)
            with contextlib.suppress(OSError):
                dst.shutdown(socket.SHUT_WR)

        back = threading.Thread(target=copy, args=(upstream, client), daemon=True)
        back.start()
        copy(client, upstream)
        back.join(timeout=15)
        upstream.close()


class DeadEnds:
    """Ports as a network without a direct route shows them: every connection is accepted,
    counted and reset at once. Port 0 takes a free one; `ports` holds those in use, and
    `connections` the count per port. Bounded in time and count."""

    def __init__(self, ports, max_seconds=300, max_connections=200):
        # Fixed ports (the program's list ports) may be another test run's for a while: taken
        # in turn, all together, as the list servers take them.
        fixed = listening_sockets([p for p in ports if p]) if any(ports) else []
        self._socks = [fixed.pop(0) if port else listening_socket(0, backlog=16) for port in ports]
        for sock in self._socks:
            sock.settimeout(0.5)
        self.ports = [s.getsockname()[1] for s in self._socks]
        self.connections = {port: 0 for port in self.ports}
        self._deadline = time.monotonic() + max_seconds
        self._left = max_connections
        self._stopping = threading.Event()
        self._threads = [threading.Thread(target=self._serve, args=(s,), daemon=True) for s in self._socks]

    def _serve(self, sock):
        port = sock.getsockname()[1]
        while not self._stopping.is_set() and time.monotonic() < self._deadline and self._left > 0:
            try:
                conn, _ = sock.accept()
            except OSError:
                continue
            self._left -= 1
            self.connections[port] += 1
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            conn.close()

    def __enter__(self):
        for t in self._threads:
            t.start()
        return self

    def __exit__(self, *exc):
        self._stopping.set()
        for t in self._threads:
            t.join(timeout=5)
        for sock in self._socks:
            sock.close()


def squid_unusable():
    """Why Debian's squid cannot run here, or "" when it can. squid refuses to run as root and
    must change to its own user, which a user namespace that maps only root (unshare -r)
    does not have: the squid tests need real root in a private network namespace."""
    if not shutil.which("squid"):
        return "squid is not installed (scripts/setup.sh installs it)"
    if os.geteuid() != 0:
        return "squid's tests start it as root, which changes to its own user"
    with contextlib.suppress(OSError):
        if Path("/proc/self/uid_map").read_text().split()[:3] != ["0", "0", "4294967295"]:
            return "inside a user namespace squid cannot change to its own user: run under unshare -n as root"
    return ""


def require_squid():
    """Skips a squid test where squid cannot run: without squid, a missing tool (see
    skips.py); when not real root, a skip the machine forces."""
    __tracebackhide__ = True
    skips.require_tools("squid")
    reason = squid_unusable()
    if reason:
        skips.skip_for_environment(reason)


class Squid:
    """Debian's squid on loopback, in the foreground with a configuration of its own: no cache,
    names resolved only from `hosts` ({name: address}) so that a host can be reachable through
    the proxy alone, logs in a folder of its own, a bounded life, ended by its PID.

    squid works as its own user, so its folder is a fresh one under /tmp that user can write.
    access_log() gives (method, URL, squid's result code) per request."""

    def __init__(self, hosts: dict, max_seconds=300):
        self.hosts = hosts
        self.max_seconds = max_seconds
        self.folder = None
        self.port = None
        self.proc = None
        self._deadline = None

    @property
    def proxy_name(self):
        return f"{LOOPBACK}:{self.port}"

    def _config(self):
        f = self.folder
        return (f"http_port {LOOPBACK}:{self.port}\n"
                f"pid_filename {f}/squid.pid\ncache_log {f}/cache.log\n"
                f"access_log stdio:{f}/access.log squid\ncache_store_log none\ncoredump_dir {f}\n"
                f"hosts_file {f}/hosts\ndns_nameservers 127.0.0.1\n"
                "cache deny all\ncache_mem 8 MB\n"
                # No shared memory: runs of other tests must not meet in /dev/shm.
                "memory_cache_shared off\nshared_transient_entries_limit 0\n"
                "cache_effective_user proxy\nvisible_hostname mirel-test-proxy\n"
                "http_access allow all\nshutdown_lifetime 0 seconds\n")

    def start(self):
        self.folder = Path(tempfile.mkdtemp(prefix="mirel-squid-"))
        self.folder.chmod(0o777)
        (self.folder / "hosts").write_text("".join(f"{address} {name}\n" for name, address in self.hosts.items()))
        with socket.socket() as probe:  # a free port; squid binds it itself
            probe.bind((LOOPBACK, 0))
            self.port = probe.getsockname()[1]
        conf = self.folder / "squid.conf"
        conf.write_text(self._config())
        # A service name of its own: squid names its shared-memory segments after it, and
        # another run's squid may hold the default names.
        service = f"mireltest{os.getpid()}x{self.port}"
        self.proc = subprocess.Popen(["setpriv", "--pdeathsig", "TERM", "squid", "-N", "-n", service, "-f", str(conf)],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self._deadline = _Deadline(self.max_seconds, self.stop)
        deadline = time.monotonic() + 60
        while True:
            with contextlib.suppress(OSError), socket.create_connection((LOOPBACK, self.port), timeout=1):
                return self
            if self.proc.poll() is not None or time.monotonic() > deadline:
                log = self.folder / "cache.log"
                text = log.read_text(errors="replace")[-2000:] if log.exists() else "(no log)"
                self.stop()
                raise RuntimeError("squid did not start: " + text)
            time.sleep(0.1)

    def access_log(self):
        path = self.folder / "access.log"
        if not path.exists():
            return []
        fields = [line.split() for line in path.read_text(errors="replace").splitlines() if line.strip()]
        # A connection that sent no request (the start-up probe's) is logged as one too.
        return [(f[5], f[6], f[3]) for f in fields
                if len(f) > 6 and f[6] != "error:transaction-end-before-headers"]

    def stop(self):
        if self._deadline:
            self._deadline.cancel()
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(timeout=15)

    def close(self):
        self.stop()
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()


# ---- fixtures ------------------------------------------------------------------------
@dataclass
class CertSet:
    """One trusted CA with its certificates, and one CA nobody trusts."""
    ca: TestCA
    localhost: Cert          # valid, DNS:localhost
    expired: Cert            # DNS:localhost, validity ended yesterday
    other_name: Cert         # valid, DNS:other.example only
    untrusted: Cert          # valid, DNS:localhost, from the untrusted CA
    extra: dict = field(default_factory=dict)


@pytest.fixture(scope="session")
def test_certs(tmp_path_factory) -> CertSet:
    folder = tmp_path_factory.mktemp("certs")
    ca = TestCA(folder / "ca")
    stranger = TestCA(folder / "stranger", name="Mirel Untrusted CA")
    return CertSet(ca=ca, localhost=ca.issue("localhost"), expired=ca.issue("expired", expired=True),
                   other_name=ca.issue("other", dns=("other.example",)),
                   untrusted=stranger.issue("localhost"))
