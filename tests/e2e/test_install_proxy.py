"""Silent installs on a network only a proxy reaches: the list host's ports refuse every
direct connection, and the proxy maps them to the real server. The list and the packages
take the route the user's Internet settings give; the packages start on the list's route."""
import pytest

import servers
from http_probe import set_ie_proxy
from install_harness import RUN_TIMEOUT, Installer, stamp_with
from install_site import FALLBACK_PORT, PRIMARY_HOST, PRIMARY_PORT, InstallSite, list_xml
from report_server import REPORT_PORT
from servers import HttpProxy, test_certs  # noqa: F401  (fixture)

COMPONENTS = (7, 1)
REPORT_HOST = f"localhost:{REPORT_PORT}"


class ProxyNetwork:
    def __init__(self, site, web, proxy, direct):
        self.site = site
        self.direct = direct  # servers.DeadEnds
        self.web = web      # nginx: HTTPS behind the proxy, plain HTTP for the script
        self.proxy = proxy

    def script_url(self):
        return f"http://{self.web.host}:{self.web.http_ports[0]}/proxy.pac"

    @property
    def proxy_name(self):
        return self.proxy.proxy_name

    def tunnels(self):
        """(method, target) of every request the proxy was asked to carry."""
        if isinstance(self.proxy, servers.Squid):
            return {(method, url) for method, url, _ in self.proxy.access_log()}
        return {(r.method, r.target) for r in self.proxy.requests}

    def publish_script(self, body):
        (self.site.primary / "proxy.pac").write_text(body)

    def requests(self, method=None):
        return [(m, uri) for m, uri, *_ in self.web.requests() if method in (None, m)]


@pytest.fixture
def site(tmp_path, bin_dir):
    return InstallSite(tmp_path / "site", bin_dir)


# Where the servers listen, beside the dead ends on 127.0.0.1, when squid is the proxy: squid
# resolves the list host's name there, the program itself cannot.
SERVERS_BEHIND_SQUID = "127.0.0.2"


@pytest.fixture(params=["scripted proxy", "squid"])
def network(request, tmp_path, site, test_certs):
    squid = request.param == "squid"
    if squid:
        servers.require_squid()
    dead_ends = servers.DeadEnds([PRIMARY_PORT, FALLBACK_PORT, REPORT_PORT], max_seconds=3 * RUN_TIMEOUT)
    if squid:
        web = servers.Nginx(tmp_path / "nginx", site.primary, http_ports=[0],
                            https=[(PRIMARY_PORT, test_certs.localhost)], max_seconds=3 * RUN_TIMEOUT,
                            host=SERVERS_BEHIND_SQUID)
        # The usage reports find nothing behind squid either: it answers them with an error.
        proxy = servers.Squid({"localhost": SERVERS_BEHIND_SQUID}, max_seconds=3 * RUN_TIMEOUT)
    else:
        web = servers.Nginx(tmp_path / "nginx", site.primary, http_ports=[0], https=[(0, test_certs.localhost)],
                            max_seconds=3 * RUN_TIMEOUT)
    with dead_ends, web:
        if not squid:
            # The usage reports take the proxy too; nginx refuses them, which they survive.
            https_port = web.https[0][0]
            port_map = {PRIMARY_HOST: (servers.LOOPBACK, https_port), REPORT_HOST: (servers.LOOPBACK, https_port)}
            proxy = HttpProxy(port_map=port_map, max_seconds=3 * RUN_TIMEOUT)
        with proxy:
            yield ProxyNetwork(site, web, proxy, dead_ends)


@pytest.fixture
def installer(wine_prefix, bin_dir, program, site, channel_stamp, test_certs):
    servers.trust_ca_in_prefix(wine_prefix, test_certs.ca)
    return Installer(wine_prefix, bin_dir, program, site, stamp_with(channel_stamp))


def publish_components(site):
    entries = [site.component(i) for i in COMPONENTS]
    site.publish(list_xml(entries))
    return entries


def package_requests(network, entries):
    return sorted(r for r in network.requests() if r[1].startswith("/packages/"))


def expected_package_requests(entries):
    return sorted((m, f"/packages/{e['id']}/{e['name']}") for e in entries for m in ("HEAD", "GET"))


SETTINGS = ["named proxy", "configuration script"]


@pytest.mark.parametrize("settings", SETTINGS)
def test_list_and_packages_arrive_through_the_users_proxy(installer, network, settings):
    entries = publish_components(network.site)
    if settings == "named proxy":
        set_ie_proxy(installer.prefix, proxy=network.proxy_name)
    else:
        network.publish_script('function FindProxyForURL(url, host) { return "PROXY %s"; }'
                               % network.proxy_name)
        set_ie_proxy(installer.prefix, auto_config_url=network.script_url())
    run = installer.run({"installUI": True})
    assert not run.timed_out and run.exit_code == 0 and run.ended == (10, 0, "success")
    for entry in entries:
        assert (installer.install_dir(entry) / "zedud-run.txt").exists()
    # Each package: one HEAD and one GET, no failed direct attempt, no retry.
    assert package_requests(network, entries) == expected_package_requests(entries)
    assert not [m for m in run.messages("Component", "Warn") if " attempt " in m]
    through = [m for m in run.messages("Download", "Info") if m.startswith("download through the proxy ")]
    assert through == [f"download through the proxy {network.proxy_name} url: {e['url']}" for e in entries]
    # Every byte went through the proxy's tunnels to the list host.
    assert ("CONNECT", PRIMARY_HOST) in network.tunnels()
    assert network.tunnels() <= {("CONNECT", PRIMARY_HOST), ("CONNECT", REPORT_HOST)}
    # One direct try, the list's first attempt: the packages start on the list's route.
    assert network.direct.connections[PRIMARY_PORT] == 1
    # The script, when there is one, is fetched before the packages and not for them.
    requests = network.requests()
    pac = [i for i, r in enumerate(requests) if r == ("GET", "/proxy.pac")]
    first_package = min(i for i, r in enumerate(requests) if r[1].startswith("/packages/"))
    assert bool(pac) == (settings == "configuration script") and all(i < first_package for i in pac)


NO_PROXY = [
    ("bypass list", lambda net, prefix: set_ie_proxy(prefix, proxy=net.proxy.proxy_name, bypass="localhost")),
    ("script answers DIRECT", lambda net, prefix: (
        net.publish_script('function FindProxyForURL(url, host) { return "DIRECT"; }'),
        set_ie_proxy(prefix, auto_config_url=net.script_url()))),
]


@pytest.mark.parametrize("settings", [s for s, _ in NO_PROXY], ids=[s for s, _ in NO_PROXY])
def test_settings_that_route_the_host_direct_leave_the_proxy_unused(installer, network, settings):
    publish_components(network.site)
    dict(NO_PROXY)[settings](network, installer.prefix)
    run = installer.run({"installUI": True})
    # Directly the list host refuses: without the proxy the run cannot fetch its list.
    assert not run.timed_out and run.exit_code != 0
    assert network.tunnels() == set()
    assert not run.has("download through the proxy ", "Download")
    assert package_requests(network, []) == []
