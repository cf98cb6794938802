"""Downloads that survive: a cut package transfer continues from its ".partial" file (the
client alone, through http-probe), and whole silent install runs against scripted faults
(resets, a server without ranges, a changed package, a killed run, a slow server)."""
import threading
import time

import pytest

import mirel_log
import wine_prefix as wine_module
from fixture_packages import Behaviour
from http_probe import http_prefix, probe  # noqa: F401  (fixtures)
from install_fixtures import installer, list_server_pair, site  # noqa: F401  (fixtures)
from install_harness import RUN_TIMEOUT
from install_site import list_xml
from package_server import Fault, PackageServer
from servers import test_certs  # noqa: F401  (fixture)
from small_disk import small_disk_wine

SIZE = 400_000
# What a reset may cost on the wire beyond the file: bytes the client had not read yet.
CHUNK = 64 * 1024


def payload(size=SIZE, salt=0):
    return bytes((i * 31 + 7 + salt) % 251 for i in range(size))


def partial_files(target):
    return target.with_name(target.name + ".partial"), target.with_name(target.name + ".partial.info")


# ---- the client alone -------------------------------------------------------------------
@pytest.fixture
def target(http_prefix, request):
    path = http_prefix.downloads / f"{request.node.name[:40]}.bin"
    yield path
    for p in (path, *partial_files(path)):
        if p.exists():
            p.unlink()


def test_cut_transfer_keeps_a_partial_file_and_the_next_call_continues_it(probe, target):
    data = payload()
    with PackageServer(data, faults=[Fault(cut=SIZE * 2 // 5)]) as server:
        first, _ = probe.download(server.url(), target, "--resume")
        partial, info = partial_files(target)
        assert not first["ok"] and first["errorType"] in (11, 12)
        assert not target.exists()  # the target path never holds a part
        kept = partial.read_bytes()
        assert first["bytesKept"] == len(kept) and 0 < len(kept) <= SIZE * 2 // 5
        assert kept == data[:len(kept)]
        assert f"url={server.url()}\n" in info.read_text() and 'etag="v1"\n' in info.read_text()

        second, progress = probe.download(server.url(), target, "--resume")
    assert second["ok"] and target.read_bytes() == data
    assert not partial.exists() and not info.exists()
    assert [(g.range, g.if_range, g.status) for g in server.gets] == [
        ("", "", 200), (f"bytes={len(kept)}-", '"v1"', 206)]
    assert server.gets[1].sent == SIZE - len(kept)
    # The bar starts where the kept bytes end; the speed counts only this call's bytes.
    assert progress[0] == (len(kept) * 100 // SIZE, 0)
    assert progress[-1][0] == 100 and progress[-1][1] <= (SIZE - len(kept)) // 1024


RANGE_ANSWERS = [
    # (how the server answers the range, (status, Range) of each GET)
    ("ignore", [(200, True)]),            # the whole file instead: written from the start
    ("wrong start", [(206, True), (200, False)]),
    ("416", [(416, True), (200, False)]),
]


@pytest.mark.parametrize("answer,gets", RANGE_ANSWERS, ids=[a for a, _ in RANGE_ANSWERS])
def test_an_unusable_range_answer_starts_over(probe, target, answer, gets):
    data = payload()
    with PackageServer(data, faults=[Fault(cut=SIZE // 2), Fault(answer=answer)]) as server:
        probe.download(server.url(), target, "--resume")
        result, _ = probe.download(server.url(), target, "--resume")
    assert result["ok"] and target.read_bytes() == data
    assert [(g.status, bool(g.range)) for g in server.gets[1:]] == gets


@pytest.mark.parametrize("change", ["etag", "url", "damaged record"])
def test_a_partial_file_of_another_package_is_not_continued(probe, http_prefix, target, change):
    data = payload()
    with PackageServer(data, faults=[Fault(cut=SIZE // 2)]) as server:
        probe.download(server.url(), target, "--resume")
        _, info = partial_files(target)
        url = server.url()
        if change == "etag":
            server.etag, server.data = '"v2"', payload(salt=1)
        elif change == "url":
            url = server.url("package.exe?v=2")
        else:
            info.write_text(info.read_text()[:-5])
        result, _ = probe.download(url, target, "--resume")
    assert result["ok"] and target.read_bytes() == server.data
    assert server.gets[-1].range == "" and server.gets[-1].sent == SIZE
    lines, _ = mirel_log.read_single_log(http_prefix.log_dir)
    assert any("does not match the server's file: starting over" in m
               for m in mirel_log.messages(lines, "Download", "Info"))


def test_slow_server_completes_with_progress_moving(probe, target):
    data = payload(250_000)
    with PackageServer(data, rate=50_000) as server:
        result, progress = probe.download(server.url(), target, "--resume")
    assert result["ok"] and target.read_bytes() == data
    percents = [p for p, _ in progress]
    assert percents == sorted(percents) and percents[-1] == 100
    assert len(set(percents)) >= 10  # the bar moves all along, not in one jump at the end
    # 5 s at 50 KB/s at the least (a loaded machine only takes longer). The speed is the
    # bytes over the whole seconds the transfer took so far: the body alone takes the server
    # 5 s, so at least 4 whole seconds, and no more than the probe's own time.
    seconds = result["milliseconds"] / 1000
    assert seconds >= 4.5
    kib = len(data) / 1024
    assert kib / seconds - 1 <= result["lastSpeed"] <= kib / 4, (result, seconds)


# ---- whole install runs -------------------------------------------------------------------
def serve_package(site, entry_id=7, **kw):
    """A PackageServer for the fixture package of a component, and its list entry."""
    entry = site.component(entry_id)
    data = (site.primary / "packages" / str(entry_id) / entry["name"]).read_bytes()
    server = PackageServer(data, max_seconds=3 * RUN_TIMEOUT, **kw)
    return server, entry


def retries(run):
    return [m for m in run.messages("Component", "Warn") if " attempt " in m]


@pytest.mark.parametrize("fraction", [0.10, 0.50, 0.99])
def test_a_reset_transfer_is_resumed_within_the_run(installer, site, fraction):
    server, entry = serve_package(site)
    size = len(server.data)
    server.faults = [Fault(cut=int(size * fraction))]
    with server:
        entry["url"] = server.url(entry["name"])
        site.publish(list_xml([entry]))
        run = installer.run()
    assert not run.timed_out and run.exit_code == 0 and run.ended == (10, 0, "success")
    [warn] = retries(run)
    assert warn.startswith("download component: component7.exe attempt 1 failed. error type: 1")
    kept = int(warn.split(" bytes kept: ")[1].split(".")[0])
    assert 0 < kept <= int(size * fraction)
    assert run.has(f"resume download at {kept} of {size} bytes", "Download", "Info")
    assert [g.status for g in server.gets] == [200, 206]
    assert server.served <= size + CHUNK
    folder = installer.download_dir(entry)
    assert not (folder / "component7.exe.partial").exists()
    assert not (folder / "component7.exe.partial.info").exists()


def test_a_server_ignoring_ranges_is_read_again_from_the_start(installer, site):
    server, entry = serve_package(site)
    server.faults = [Fault(cut=len(server.data) // 2), Fault(answer="ignore")]
    with server:
        entry["url"] = server.url(entry["name"])
        site.publish(list_xml([entry]))
        run = installer.run()
    assert run.exit_code == 0 and run.ended == (10, 0, "success")
    assert run.has("resume refused (http code: 200): starting over", "Download", "Info")
    assert [g.status for g in server.gets] == [200, 200]


def test_package_changed_between_runs_discards_the_partial_file(installer, site):
    server, entry = serve_package(site)
    size = len(server.data)
    # Every attempt of the first run is cut: after three retries it fails as ever.
    server.faults = [Fault(cut=size * k // 10) for k in (3, 4, 5, 6)]
    with server:
        entry["url"] = server.url(entry["name"])
        site.publish(list_xml([entry]))
        first = installer.run()
        assert first.exit_code in (11, 12) and first.ended[:1] == (11,)
        assert [w.split(" failed.")[0][-9:] for w in retries(first)] == ["attempt 1", "attempt 2", "attempt 3"]
        assert [g.status for g in server.gets] == [200, 206, 206, 206]
        assert first.has(f"download component: component7.exe failed. error type: {first.exit_code}", "Component",
                         "Error")
        assert first.has("stop install by download error.", "Component", "Error")
        folder = installer.download_dir(entry)
        assert not (folder / "component7.exe").exists()
        assert (folder / "component7.exe.partial").stat().st_size > size // 2

        # A new build of the package: the same size, other bytes, a new ETag and MD5.
        rebuilt = site.component(7, Behaviour(version="1.0.0.2"))
        server.data = (site.primary / "packages" / "7" / "component7.exe").read_bytes()
        server.etag = '"v2"'
        assert len(server.data) == size
        entry["hash"] = rebuilt["hash"]
        site.publish(list_xml([entry]))
        before = len(server.gets)
        second = installer.run()
    assert second.exit_code == 0 and second.ended == (10, 0, "success")
    assert second.has("does not match the server's file: starting over", "Download", "Info")
    assert [(g.range, g.sent) for g in server.gets[before:]] == [("", size)]
    assert not retries(second)


def test_a_killed_run_is_resumed_by_the_next(installer, site):
    server, entry = serve_package(site)
    size = len(server.data)
    server.faults = [Fault(stall=size // 2)]
    with server:
        entry["url"] = server.url(entry["name"])
        site.publish(list_xml([entry]))
        killed = []
        runner = threading.Thread(target=lambda: killed.append(installer.run(expect_log=False)), daemon=True)
        runner.start()
        assert server.stalled.wait(RUN_TIMEOUT), "the transfer never reached the middle"
        time.sleep(1)  # what was sent is received and written
        installer.prefix.stop()  # every process of the test's own prefix ends at once
        runner.join(60)
        assert killed and not killed[0].timed_out and killed[0].exit_code != 0
        folder = installer.download_dir(entry)
        assert not (folder / "component7.exe").exists()
        kept = (folder / "component7.exe.partial").stat().st_size
        assert 0 < kept <= size // 2
        server.release.set()
        run = installer.run()
    assert run.exit_code == 0 and run.ended == (10, 0, "success")
    assert run.has(f"resume download at {kept} of {size} bytes", "Download", "Info")
    assert server.gets[-1].range == f"bytes={kept}-" and server.gets[-1].sent == size - kept


def test_a_full_disk_fails_with_18_and_the_next_run_completes(installer, site, tmp_path, monkeypatch):
    """The download folder on a 1 MiB filesystem of the test's own (a tmpfs in a mount
    namespace that the run's Wine processes share), then on the ordinary disk. The tmpfs
    is not writable by others (its default is): such a folder is not trusted. A list that
    tells the package's size is refused before a byte is fetched; one that understates it
    passes that check, and the disk fills during the transfer."""
    entry = site.component(7)
    assert entry["filesize"] > 1 << 20, "the package must not fit the small filesystem"
    site.publish(list_xml([entry]))
    folder = installer.download_dir(entry)
    folder.mkdir(parents=True)
    wrapper = small_disk_wine(folder, "1m", tmp_path / "wine-small-disk.sh")
    installer.prefix.stop()  # the wine server starts again inside the namespace
    with monkeypatch.context() as patch:
        patch.setattr(wine_module, "WINE", wrapper)
        refused = installer.run()
        installer.prefix.stop()  # the small filesystem goes with the namespace's last process
        site.publish(list_xml([dict(entry, filesize=1000)]))
        full = installer.run()
        installer.prefix.stop()
    assert refused.exit_code == 18 and refused.ended == (11, 18, "error_file_readwrite")
    assert [m for m in refused.messages("Component", "Error") if m.startswith("not enough free space in ")]
    assert not refused.has("start download component")
    assert full.exit_code == 18 and full.ended == (11, 18, "error_file_readwrite")
    assert full.has("download component: component7.exe failed. error type: 18 error code: 112", "Component",
                    "Error")
    assert not retries(full)
    assert not (folder / "component7.exe").exists()

    site.publish(list_xml([entry]))
    run = installer.run()
    assert run.exit_code == 0 and run.ended == (10, 0, "success")
