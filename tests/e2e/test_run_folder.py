"""Packages run from a new per-run folder under the Windows folder's Temp, not from the
download folder their user can write: what another user changes or drops in the download
folder after the check never runs, and the per-run folder is gone when the run ends."""
import hashlib
import re
import shutil

import pytest

import fixture_packages as fp
from install_fixtures import installer, list_server_pair, site  # noqa: F401  (fixtures)
from install_harness import RUN_TIMEOUT, TEMP_PATH
from install_site import list_xml
from servers import FaultServer, test_certs  # noqa: F401  (fixture)

RUN_FOLDER_LINE = re.compile(r"run folder: (C:\\windows\\temp\\MirelRun-[0-9a-f]{8}-[0-9a-f]{16}\\)$", re.I)


def windows_temp(prefix):
    return prefix.drive_c / "windows" / "temp"


def run_folders(prefix):
    return sorted(p.name for p in windows_temp(prefix).glob("MirelRun-*"))


def logged_run_folder(run):
    found = [m.group(1) for m in map(RUN_FOLDER_LINE.match, run.messages("Component", "Info")) if m]
    assert len(found) == 1, run.messages("Component")
    return found[0]


@pytest.mark.parametrize("behaviour, ended", [
    (fp.Behaviour(), (10, 0, "success")),
    (fp.Behaviour(exit=5), (11, 14, "error_file_readwrite")),
    (fp.Behaviour(zedud_exit=3), (11, 16, "error_install_failed")),
])
def test_packages_run_in_the_run_folder_which_is_gone_afterwards(installer, site, behaviour, ended):
    entry = site.component(7, behaviour)
    site.publish(list_xml([entry]))
    run = installer.run()
    assert run.ended == ended
    folder = logged_run_folder(run)
    assert run_folders(installer.prefix) == []
    assert run.has("run folder removed: " + folder, "Component", "Info")
    assert not (installer.download_dir(entry) / "package-run.txt").exists()  # never ran there
    if ended[1] in (0, 16):
        record = (installer.install_dir(entry) / "zedud-run.txt").read_text()
        assert f"cwd={folder}7".lower() in record.lower(), record


# Every start looks, also one whose install run stops before it makes a folder of its own.
@pytest.mark.parametrize("list_served", [True, False], ids=["install", "no list"])
def test_a_run_folder_left_by_a_killed_run_goes_at_the_next_run(installer, site, list_served):
    temp = windows_temp(installer.prefix)
    # Process id 0xfffffff0 is never running: a left-over of an ended run.
    leftover = temp / "MirelRun-fffffff0-0123456789abcdef"
    (leftover / "7" / "Setup").mkdir(parents=True)
    (leftover / "7" / "Setup" / "Zedud.exe").write_bytes(b"old")
    # Named otherwise: not ours, left alone.
    strangers = [temp / "MirelRun-notours", temp / "MirelRun-FFFFFFF1-0123456789ABCDEF"]
    for stranger in strangers:
        stranger.mkdir()
        (stranger / "keep.txt").write_text("keep")
    site.publish(list_xml([site.component(7)]), primary=list_served)
    run = installer.run()
    assert run.ended == ((10, 0, "success") if list_served else (11, 2, "error_http_download"))
    assert not leftover.exists()
    removed = [m.lower() for m in run.messages("Component", "Info") if m.startswith("run folder removed: ")]
    assert "run folder removed: c:\\windows\\temp\\mirelrun-fffffff0-0123456789abcdef" in removed
    assert all((s / "keep.txt").read_text() == "keep" for s in strangers)
    assert run_folders(installer.prefix) == sorted(s.name for s in strangers)


def test_a_left_over_others_may_write_is_left_alone(installer, site):
    """Named as ours but writable by others (Wine derives a folder's DACL from its Unix
    mode): not a folder this program made, so nothing in it is touched."""
    leftover = windows_temp(installer.prefix) / "MirelRun-fffffff0-0123456789abcdef"
    (leftover / "7").mkdir(parents=True)
    (leftover / "7" / "keep.txt").write_text("keep")
    leftover.chmod(0o777)
    site.publish(list_xml([site.component(7)]))
    run = installer.run()
    assert run.ended == (10, 0, "success")
    assert (leftover / "7" / "keep.txt").read_text() == "keep"
    skipped = [m.lower() for m in run.messages("Component", "Info") if m.startswith("left-over run folder ")]
    assert len(skipped) == 1
    assert skipped[0].startswith("left-over run folder c:\\windows\\temp\\mirelrun-fffffff0-0123456789abcdef "
                                 "skipped: s-1-1-0 may change it (access 0x")


def test_links_in_a_left_over_are_never_entered(installer, site):
    prefix = installer.prefix
    victim = prefix.drive_c / "victim"
    (victim / "inner").mkdir(parents=True)
    (victim / "inner" / "deeper.txt").write_text("keep")
    victim_file = prefix.drive_c / "victim.txt"
    victim_file.write_text("keep")
    leftover = windows_temp(prefix) / "MirelRun-fffffff0-0123456789abcdef"
    (leftover / "7" / "Setup").mkdir(parents=True)
    (leftover / "7" / "Setup" / "Zedud.exe").write_bytes(b"old")
    (leftover / "7" / "file-link").symlink_to(victim_file)
    (leftover / "7" / "Setup" / "folder-link").symlink_to(victim)
    site.publish(list_xml([site.component(7)]))
    run = installer.run()
    assert run.ended == (10, 0, "success")
    assert sorted(str(p.relative_to(victim)) for p in victim.rglob("*")) == ["inner", "inner/deeper.txt"]
    assert (victim / "inner" / "deeper.txt").read_text() == "keep"
    assert victim_file.read_text() == "keep"
    assert not (leftover / "7" / "Setup" / "Zedud.exe").exists()
    assert not (leftover / "7" / "file-link").is_symlink()
    if (leftover / "7" / "Setup" / "folder-link").is_symlink():
        # Wine cannot remove a symbolic link to a folder through Win32 (Windows unlinks a
        # junction): it stays, and so do the folders holding it.
        assert run.has("delete C:\\windows\\temp\\MirelRun-fffffff0-0123456789abcdef failed. error code: ",
                       "Component", "Warn") or any("mirelrun-fffffff0" in m.lower() and "failed" in m.lower()
                                                   for m in run.messages("Component", "Warn"))
    else:
        assert not leftover.exists()


def test_a_package_swapped_in_the_download_folder_after_its_check_does_not_run(installer, site, bin_dir):
    """The first package stands in for another user: while the install phase runs, it
    copies a program of its own over the second component's verified package."""
    prefix = installer.prefix
    evil_marker = prefix.drive_c / "evil-ran.txt"
    evil = prefix.drive_c / "evil.exe"
    evil.write_bytes(fp.package_bytes(bin_dir, 1, fp.Behaviour(extra={"marker": "C:\\evil-ran.txt"})))
    second = site.component(1)
    cached_second = TEMP_PATH + second["localaddpath"] + "\\" + second["name"]
    first = site.component(7, fp.Behaviour(extra={"replace_from": "C:\\evil.exe", "replace_to": cached_second}))
    site.publish(list_xml([first, second]))
    run = installer.run({"installUI": True})
    assert run.ended == (10, 0, "success")
    # The swap happened, and what ran for the second component was its checked copy.
    assert installer.host(cached_second).read_bytes() == evil.read_bytes()
    assert not evil_marker.exists()
    assert (installer.install_dir(second) / "zedud-run.txt").exists()


def test_a_package_swapped_between_its_check_and_its_copy_fails_with_20(installer, site, bin_dir):
    """The server of the second package swaps the first, already checked, package in the
    download folder while the second one downloads: the copy's own hash catches it."""
    prefix = installer.prefix
    first = site.component(7)
    cached_first = installer.download_dir(first) / first["name"]
    evil = fp.package_bytes(bin_dir, 7, fp.Behaviour(extra={"marker": "C:\\evil-ran.txt"}))
    second_bytes = fp.package_bytes(bin_dir, 1)

    def serve(req, conn):
        head = f"HTTP/1.1 200 OK\r\nContent-Length: {len(second_bytes)}\r\nConnection: close\r\n\r\n".encode()
        if req.method == "GET":
            cached_first.write_bytes(evil)
            conn.send(head + second_bytes)
        else:
            conn.send(head)

    with FaultServer(serve, max_seconds=RUN_TIMEOUT + 60) as server:
        second = site.component(1, url=server.url("/component1.exe"))
        site.publish(list_xml([first, second]))
        run = installer.run({"installUI": True})
    assert run.ended == (11, 20, "error_http_download")
    assert run.has("local component file md5 check failed. local md5: " + hashlib.md5(evil).hexdigest(),
                   "Component", "Error")
    assert not run.has("install component ")  # nothing ran
    assert not (prefix.drive_c / "evil-ran.txt").exists()
    assert run_folders(prefix) == []


def test_a_dll_dropped_beside_the_cached_package_is_not_loaded(installer, site, bin_dir):
    """The package loads a helper DLL by name, as installers do: found beside it or in its
    current folder. Dropped in the download folder, it would load elevated there."""
    prefix = installer.prefix
    marker = prefix.drive_c / "planted-dll-loaded.txt"
    entry = site.component(7, fp.Behaviour(extra={"load_dll": "pkghelper.dll"}))
    cache = installer.download_dir(entry)
    cache.mkdir(parents=True)
    shutil.copyfile(bin_dir / "planted-winhttp.dll", cache / "pkghelper.dll")

    # The set-up can see a planted load: the package started from the download folder loads it.
    probe = cache / "probe-package.exe"
    probe.write_bytes(fp.package_bytes(bin_dir, 7, fp.Behaviour(zedud=False, extra={"load_dll": "pkghelper.dll"})))
    prefix.run(probe)
    assert marker.exists()
    marker.unlink()
    probe.unlink()

    site.publish(list_xml([entry]))
    run = installer.run()
    assert run.ended == (10, 0, "success")
    assert not marker.exists()
