"""A large package in segments, through tests/helpers/http_probe.cpp (DownloadFileResuming
with four connections) against the scripted package server: ranged GETs at once, each
segment written at its offset, every segment resumed after a cut, and one connection when
the server will not serve ranges."""
import hashlib
import random
import shutil

import pytest

import mirel_log
import wine_prefix as wine_module
from fixture_packages import Behaviour
from install_fixtures import installer, list_server_pair, site  # noqa: F401  (fixtures)
from install_site import list_xml
from http_probe import Probe, http_prefix, make_prefix, probe, server_life, set_ie_proxy  # noqa: F401
from package_server import Fault, PackageServer
from servers import HttpProxy, refused_port, test_certs  # noqa: F401  (fixture)
from small_disk import small_disk_wine
from test_download_resume import partial_files, target  # noqa: F401  (fixture)

MIB = 1 << 20
HKCU_PRODUCT_KEY = r"HKCU\Software\Corvane\Varnet"
SIZE = 33 * MIB + 12345  # above the 32 MiB from which a package goes in segments
CONNECTIONS = "4"


def payload(size=SIZE, seed=1) -> bytes:
    return random.Random(seed).randbytes(size)


def ranges(server):
    """(first, last) of each ranged GET."""
    out = []
    for g in server.gets:
        if g.range.startswith("bytes=") and not g.range.endswith("-"):
            first, last = g.range[6:].split("-")
            out.append((int(first), int(last)))
    return out


def segments_of(info_text: str):
    line = next(l for l in info_text.splitlines() if l.startswith("segments="))
    return [tuple(int(x) for x in item.split("-")) for item in line[len("segments="):].split(",")]


def test_a_large_package_goes_in_segments_and_no_byte_twice(probe, target):
    data = payload()
    with PackageServer(data) as server:
        result, progress = probe.download(server.url(), target, "--resume", "--connections", CONNECTIONS)
    assert result["ok"], result
    assert hashlib.md5(target.read_bytes()).hexdigest() == hashlib.md5(data).hexdigest()
    assert not any(p.exists() for p in partial_files(target))
    got = ranges(server)
    assert len(got) >= 4 and all(g.if_range == '"v1"' for g in server.gets), server.gets
    # Four at first, covering the file; a split later takes half of another's rest.
    assert sorted(got)[0][0] == 0 and max(last for _, last in got) == SIZE - 1
    # Work is taken only beyond a request in flight: no byte asked for twice.
    assert server.served == SIZE, (server.served, SIZE)
    percents = [p for p, _ in progress]
    assert percents == sorted(percents) and percents[-1] == 100


def test_every_segment_resumes_after_a_cut(probe, target):
    data = payload()
    cut = SIZE * 3 // 5
    with PackageServer(data, cut_once_at=cut) as server:
        first, _ = probe.download(server.url(), target, "--resume", "--connections", CONNECTIONS)
        partial, info = partial_files(target)
        assert not first["ok"] and first["errorType"] in (11, 12), first
        assert partial.stat().st_size == SIZE  # made as long as the package at the start
        kept = segments_of(info.read_text())
        assert sum(done for _, _, done in kept) == first["bytesKept"] > 0
        for begin, end, done in kept:  # what the record says is on disk, is
            assert partial.read_bytes()[begin:begin + done] == data[begin:begin + done]
        before = len(server.gets)

        second, _ = probe.download(server.url(), target, "--resume", "--connections", CONNECTIONS)
    assert second["ok"], second
    assert hashlib.md5(target.read_bytes()).hexdigest() == hashlib.md5(data).hexdigest()
    # Every segment went on from where it stood: nothing kept was fetched again.
    resumed = [r for r in ranges(server)[before:]]
    starts = {begin + done for begin, end, done in kept if done < end - begin}
    assert starts <= {first for first, _ in resumed}, (starts, resumed)
    assert sum(g.sent for g in server.gets[before:]) == SIZE - first["bytesKept"]


def test_a_server_that_stops_serving_ranges_gets_one_connection_from_the_start(probe, target, http_prefix):
    data = payload()
    with PackageServer(data, cut_once_at=SIZE // 2) as server:
        first, _ = probe.download(server.url(), target, "--resume", "--connections", CONNECTIONS)
        assert not first["ok"] and first["bytesKept"] > 0
        server.ranges = False  # from now on every range is answered with the whole file
        second, _ = probe.download(server.url(), target, "--resume", "--connections", CONNECTIONS)
    messages = [m for path in mirel_log.log_files(http_prefix.log_dir)
                for m in mirel_log.messages(mirel_log.parse(path.read_bytes().decode("utf-8")), "Download", "Info")]
    assert second["ok"], second
    assert hashlib.md5(target.read_bytes()).hexdigest() == hashlib.md5(data).hexdigest()
    assert server.gets[-1].range == "" and server.gets[-1].status == 200 and server.gets[-1].sent == SIZE
    assert any("the server does not honour ranges: one connection from the start" in m for m in messages)


def test_a_changed_package_between_runs_starts_over(probe, target):
    data = payload()
    with PackageServer(data, cut_once_at=SIZE // 3) as server:
        first, _ = probe.download(server.url(), target, "--resume", "--connections", CONNECTIONS)
        assert not first["ok"] and first["bytesKept"] > 0
        changed = payload(seed=2)
        server.data, server.etag = changed, '"v2"'
        before = len(server.gets)
        second, _ = probe.download(server.url(), target, "--resume", "--connections", CONNECTIONS)
    assert second["ok"], second
    assert hashlib.md5(target.read_bytes()).hexdigest() == hashlib.md5(changed).hexdigest()
    assert sorted(ranges(server)[before:])[0][0] == 0  # planned anew from the first byte
    assert all(g.if_range == '"v2"' for g in server.gets[before:])


def test_a_refused_second_connection_leaves_the_others_to_finish(probe, target):
    data = payload()
    with PackageServer(data, faults=[Fault(), Fault(answer="reset")]) as server:
        result, _ = probe.download(server.url(), target, "--resume", "--connections", CONNECTIONS)
    assert result["ok"], result
    assert hashlib.md5(target.read_bytes()).hexdigest() == hashlib.md5(data).hexdigest()
    assert server.served == SIZE


def test_every_segment_goes_through_the_users_proxy(prefix_template, bin_dir, tmp_path, test_certs):
    """The host is reachable through the user's proxy only: the route the HEAD found
    carries every segment."""
    prefix = make_prefix(prefix_template, bin_dir, tmp_path / "prefix", test_certs.ca)
    data = payload()
    try:
        with PackageServer(data) as server, refused_port() as unreachable, \
                HttpProxy(port_map={f"localhost:{unreachable}": ("127.0.0.1", server.server.port)},
                          max_seconds=server_life()) as proxy:
            set_ie_proxy(prefix, proxy=proxy.proxy_name)
            target = prefix.downloads / "through-proxy.bin"
            result, _ = Probe(prefix).download(f"http://localhost:{unreachable}/package.exe", target, "--resume",
                                               "--connections", CONNECTIONS)
            assert result["ok"], result
            assert hashlib.md5(target.read_bytes()).hexdigest() == hashlib.md5(data).hexdigest()
            ranged = [r for r in proxy.requests if r.method == "GET" and r.header("Range")]
            assert len(ranged) >= 4 and len(ranged) == len(ranges(server)), (proxy.requests, server.gets)
            assert server.served == SIZE
    finally:
        prefix.stop()


def test_a_disk_filling_during_the_segments_fails_with_18_and_the_next_call_completes(
        prefix_template, bin_dir, tmp_path, test_certs, monkeypatch):
    """The download folder on an 8 MiB filesystem of the probe's own (a tmpfs in a mount
    namespace; what it holds is copied out when the probe ends): the partial file is made
    as long as the package, and the disk fills while the segments are written. The bytes
    the record counts are the package's, and a next call elsewhere completes from them."""
    prefix = make_prefix(prefix_template, bin_dir, tmp_path / "prefix", test_certs.ca)
    folder = prefix.downloads / "small"
    folder.mkdir()
    left = tmp_path / "left-on-the-small-disk"
    left.mkdir()
    wrapper = small_disk_wine(folder, "8m", tmp_path / "wine-small-disk.sh", copy_out=left)
    data = payload()
    try:
        with PackageServer(data) as server:
            prefix.stop()  # the wine server starts again inside the namespace
            with monkeypatch.context() as patch:
                patch.setattr(wine_module, "WINE", wrapper)
                full, _ = Probe(prefix).download(server.url(), folder / "big.bin", "--resume",
                                                 "--connections", CONNECTIONS)
                prefix.stop()
            assert not full["ok"] and full["errorType"] == 18 and full["systemError"] == 112, full
            partial, info = left / "big.bin.partial", left / "big.bin.partial.info"
            kept = segments_of(info.read_text())
            assert sum(done for _, _, done in kept) == full["bytesKept"] > 0
            on_disk = partial.read_bytes()
            for begin, end, done in kept:
                assert on_disk[begin:begin + done] == data[begin:begin + done]

            # The same partial file and record on an ordinary disk: the segments go on.
            shutil.copy2(partial, prefix.downloads / "big.bin.partial")
            shutil.copy2(info, prefix.downloads / "big.bin.partial.info")
            before = len(server.gets)
            done, _ = Probe(prefix).download(server.url(), prefix.downloads / "big.bin", "--resume",
                                             "--connections", CONNECTIONS)
        assert done["ok"], done
        assert hashlib.md5((prefix.downloads / "big.bin").read_bytes()).hexdigest() == hashlib.md5(data).hexdigest()
        assert sum(g.sent for g in server.gets[before:]) == SIZE - full["bytesKept"]
    finally:
        prefix.stop()


# ---- the install run -----------------------------------------------------------------------
@pytest.mark.parametrize("configured", [None, 1], ids=["default", "one connection set"])
def test_an_install_run_fetches_a_large_package_in_segments_unless_set_to_one(installer, site, configured):
    """nginx serves the list and the package; the product key's "DownloadSegments" under
    HKCU sets the connections (support sets 1 where segments misbehave)."""
    entry = site.component(7, Behaviour(padding=33 * MIB))
    site.publish(list_xml([entry]))
    if configured is not None:
        installer.prefix.reg_add(HKCU_PRODUCT_KEY, "DownloadSegments", configured, "REG_DWORD")
    before = len(installer.site_requests())
    run = installer.run()
    assert run.exit_code == 0 and run.ended == (10, 0, "success"), run.raw.decode(errors="replace")
    gets = [r for r in installer.site_requests()[before:] if r[0] == "GET" and "/packages/" in r[1]]
    statuses = sorted(r[2] for r in gets)
    if configured == 1:
        assert statuses == ["200"] and run.has("download connections set to 1: 1", "Component", "Info")
    else:
        assert len(gets) >= 4 and set(statuses) == {"206"}, gets
        assert sum(int(r[3]) for r in gets) == entry["filesize"]  # no byte twice
    # One line per package, as with one connection.
    assert len([m for m in run.messages("Component", "Info") if m.startswith("start download component")]) == 1
