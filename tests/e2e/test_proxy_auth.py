"""A proxy that demands credentials: the package transfer offers the logged-on user's once
and, refused again, ends the run with install error 8 (no loop, no prompt, no long wait)."""
import time

from http_probe import set_ie_proxy
from install_fixtures import installer, list_server_pair, site  # noqa: F401  (fixtures)
from install_harness import RUN_TIMEOUT
from install_site import list_xml
from servers import FaultServer, respond, test_certs  # noqa: F401  (fixture)

# A name no resolver knows: only a proxy could reach it.
PACKAGE_HOST = "packages.mirel-test.invalid:8080"


def demand_credentials(request, conn):
    respond(conn, 407, "credentials required",
            [("Proxy-Authenticate", "Negotiate"), ("Proxy-Authenticate", "NTLM"),
             ("Proxy-Authenticate", 'Basic realm="mirel"')])


def test_a_proxy_refusing_the_users_credentials_ends_the_run_with_8(installer, site):
    entry = site.component(7, url=f"http://{PACKAGE_HOST}/packages/7/component7.exe")
    site.publish(list_xml([entry]))
    with FaultServer(demand_credentials, max_seconds=2 * RUN_TIMEOUT) as proxy:
        set_ie_proxy(installer.prefix, proxy=f"{proxy.host}:{proxy.port}")
        started = time.monotonic()
        run = installer.run()
        elapsed = time.monotonic() - started
    assert not run.timed_out and run.exit_code == 8 and run.ended[:2] == (11, 8)
    name = f"{proxy.host}:{proxy.port}"
    assert run.has(f"proxy {name} refused the transfer. http code: 407 url: {entry['url']}", "Download", "Error")
    package = [r for r in proxy.requests if "component7.exe" in r.target]
    # The HEAD, then once more with the user's credentials (a multi-leg scheme may take one
    # further round inside the platform); refused, the transfer ends: no GET, no loop.
    assert 2 <= len(package) <= 3 and {r.method for r in package} == {"HEAD"}
    assert not [m for m in run.messages("Component", "Warn") if " attempt " in m]
    assert elapsed < RUN_TIMEOUT / 2
