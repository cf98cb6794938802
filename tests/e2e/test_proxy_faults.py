"""Package transfers through the user's proxy to a host only the proxy reaches: a proxy the
user chose (named, or given by the user's configuration script) that demands credentials
gets the logged-on user's once and, refusing them, ends the run with install error 8 (no
loop, no prompt, no long wait); automatic detection is asked only when the user turned it
on; a transfer cut behind the proxy is resumed through it."""
import contextlib

import pytest

import servers

from http_probe import set_ie_proxy
from install_fixtures import installer, list_server_pair, site  # noqa: F401  (fixtures)
from install_harness import RUN_TIMEOUT
from install_site import list_xml
from package_server import Fault, PackageServer
from servers import FaultServer, HttpProxy, respond, test_certs  # noqa: F401  (fixture)

# A name no resolver knows: only a proxy could reach it.
PACKAGE_HOST = "packages.mirel-test.invalid:8080"


def demand_credentials(request, conn):
    respond(conn, 407, "credentials required",
            [("Proxy-Authenticate", "Negotiate"), ("Proxy-Authenticate", "NTLM"),
             ("Proxy-Authenticate", 'Basic realm="mirel"')])


def script_naming(proxy_name):
    return 'function FindProxyForURL(url, host) { return "PROXY %s"; }' % proxy_name


@pytest.mark.parametrize("chosen_as", ["named proxy", "configuration script"])
def test_a_proxy_refusing_the_users_credentials_ends_the_run_with_8(installer, site, chosen_as):
    entry = site.component(7, url=f"http://{PACKAGE_HOST}/packages/7/component7.exe")
    site.publish(list_xml([entry]))
    name = None

    def serve(request, conn):
        # The script is fetched directly from the same server; everything else is proxied.
        if request.target == "/proxy.pac":
            respond(conn, 200, script_naming(name), [("Content-Type", "application/x-ns-proxy-autoconfig")])
        else:
            demand_credentials(request, conn)

    with FaultServer(serve, max_seconds=2 * RUN_TIMEOUT) as proxy:
        name = f"{proxy.host}:{proxy.port}"
        if chosen_as == "named proxy":
            set_ie_proxy(installer.prefix, proxy=name, auto_detect=True)
        else:
            set_ie_proxy(installer.prefix, auto_config_url=proxy.url("/proxy.pac", host=proxy.host),
                         auto_detect=True)
        run = installer.run()
    assert not run.timed_out and run.exit_code == 8 and run.ended[:2] == (11, 8)
    assert run.has(f"proxy {name} refused the transfer. http code: 407 url: {entry['url']}", "Download", "Error")
    package = [r for r in proxy.requests if "component7.exe" in r.target]
    # The HEAD, then once more with the user's credentials (a multi-leg scheme may take one
    # further round inside the platform); refused, the transfer ends: no GET, no loop.
    assert 2 <= len(package) <= 3 and {r.method for r in package} == {"HEAD"}
    assert package[0].header("Proxy-Authorization") is None
    # Not retried: no further attempt, no pause between attempts.
    assert not [m for m in run.messages("Component", "Warn") if " attempt " in m]


@pytest.mark.parametrize("auto_detect", [False, True])
def test_detection_is_asked_only_when_the_user_turned_it_on(installer, site, auto_detect):
    """The user's script cannot be fetched: detection follows only with the user's
    "automatically detect settings". (A detected proxy would get no credentials; under Wine
    detection by DHCP never finds one, so that half is shown by the unit tests.)"""
    entry = site.component(7, url=f"http://{PACKAGE_HOST}/packages/7/component7.exe")
    site.publish(list_xml([entry]))
    with servers.refused_port() as port:
        script_url = f"http://127.0.0.1:{port}/proxy.pac"
        set_ie_proxy(installer.prefix, auto_config_url=script_url, auto_detect=auto_detect)
        run = installer.run()
    assert not run.timed_out and run.exit_code == 8 and run.ended[:2] == (11, 8)
    assert any(m.startswith(f"WinHttpGetProxyForUrl failed script: {script_url} error code: ")
               for m in run.messages("Download", "Warn"))
    detection = [m for m in run.messages("Download", "Warn")
                 if m.startswith("WinHttpGetProxyForUrl failed detection error code: ")]
    assert bool(detection) == auto_detect, detection


@contextlib.contextmanager
def proxy_to(kind, origin):
    """(proxy, package host) with the package host reachable only through the proxy."""
    if kind == "squid":
        servers.require_squid()
        with servers.Squid({PACKAGE_HOST.split(":")[0]: origin.server.host}, max_seconds=3 * RUN_TIMEOUT) as squid:
            yield squid, f"{PACKAGE_HOST.split(':')[0]}:{origin.server.port}"
        return
    # The usage reports try the proxy too, and their server is not running: refused.
    with HttpProxy(port_map={PACKAGE_HOST: (origin.server.host, origin.server.port)},
                   max_seconds=3 * RUN_TIMEOUT, expect_errors=(ConnectionRefusedError,)) as proxy:
        yield proxy, PACKAGE_HOST


def package_methods(proxy, host):
    if isinstance(proxy, servers.Squid):
        return [method for method, url, _ in proxy.access_log() if host in url]
    return [r.method for r in proxy.requests if host in r.target]


@pytest.mark.parametrize("kind", ["scripted proxy", "squid"])
def test_a_transfer_cut_behind_the_proxy_resumes_through_it(installer, site, kind):
    entry = site.component(7)
    data = (site.primary / "packages" / "7" / entry["name"]).read_bytes()
    size = len(data)
    with PackageServer(data, faults=[Fault(cut=size // 2)], max_seconds=3 * RUN_TIMEOUT) as origin, \
            proxy_to(kind, origin) as (proxy, host):
        entry["url"] = f"http://{host}/packages/7/{entry['name']}"
        site.publish(list_xml([entry]))
        set_ie_proxy(installer.prefix, proxy=proxy.proxy_name)
        run = installer.run()
        methods = package_methods(proxy, host)
    assert not run.timed_out and run.exit_code == 0 and run.ended == (10, 0, "success")
    [warn] = [m for m in run.messages("Component", "Warn") if " attempt " in m]
    kept = int(warn.split(" bytes kept: ")[1].split(".")[0])
    assert 0 < kept <= size // 2
    assert run.has(f"resume download at {kept} of {size} bytes", "Download", "Info")
    assert [(g.status, g.range) for g in origin.gets] == [(200, ""), (206, f"bytes={kept}-")]
    # Both calls went through the proxy; the second started on the route the first found.
    assert [m for m in run.messages("Download", "Info") if m.startswith("download through the proxy ")] == \
        [f"download through the proxy {proxy.proxy_name} url: {entry['url']}"] * 2
    assert methods == ["HEAD", "GET", "HEAD", "GET"]


def test_a_remembered_route_that_fails_is_decided_again(installer, site):
    """The list arrives directly from localhost, so that route is remembered for the host;
    the packages are on another port of localhost that only the proxy reaches: the first
    package's remembered route fails once, the decision runs again and finds the user's
    proxy, and the second package starts on that."""
    entries = [site.component(i) for i in (7, 1)]
    files = {f"/packages/{e['id']}/{e['name']}": (site.primary / "packages" / str(e["id"]) / e["name"]).read_bytes()
             for e in entries}

    def serve(request, conn):
        data = files[request.target]
        if request.method == "HEAD":
            respond(conn, 200, b"", [("Content-Length", str(len(data)))])
        else:
            respond(conn, 200, data)

    with FaultServer(serve, max_seconds=3 * RUN_TIMEOUT) as origin, \
            servers.DeadEnds([0], max_seconds=3 * RUN_TIMEOUT) as direct, \
            HttpProxy(port_map={f"localhost:{direct.ports[0]}": (origin.host, origin.port)},
                      max_seconds=3 * RUN_TIMEOUT, expect_errors=(ConnectionRefusedError,)) as proxy:
        hidden = f"localhost:{direct.ports[0]}"
        for e in entries:
            e["url"] = f"http://{hidden}/packages/{e['id']}/{e['name']}"
        site.publish(list_xml(entries))
        set_ie_proxy(installer.prefix, proxy=proxy.proxy_name)
        run = installer.run({"installUI": True})
    assert not run.timed_out and run.exit_code == 0 and run.ended == (10, 0, "success")
    assert direct.connections[direct.ports[0]] == 1  # the first package's HEAD only
    assert [m for m in run.messages("Download", "Info") if m.startswith("download through the proxy ")] == \
        [f"download through the proxy {proxy.proxy_name} url: {e['url']}" for e in entries]
    assert [r.method for r in proxy.requests if hidden in r.target] == ["HEAD", "GET", "HEAD", "GET"]
    assert not [m for m in run.messages("Component", "Warn") if " attempt " in m]
