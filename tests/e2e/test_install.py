"""One silent install run of the real program against the HTTPS list servers: the
typical run, reuse of verified packages, the install queue and the installed state."""
import hashlib
import re

import pytest

from install_fixtures import installer, list_server_pair, site  # noqa: F401  (fixtures)
from install_harness import INSTALL_PATH
from install_site import list_xml
from fixture_packages import Behaviour, COMPONENTS, SWITCHES
from servers import test_certs  # noqa: F401  (fixture)

HKLM = "HKLM\\"


def test_typical_run_installs_the_launcher(installer, site):
    entry = site.component(7)
    site.publish(list_xml([entry]))
    run = installer.run()
    assert not run.timed_out and run.exit_code == 0
    assert run.ended == (10, 0, "success")
    msgs = run.messages()
    order = ["get component id: 7 installed: false", "download component xml success. file path: ",
             "need install component: 7", "start download component name: component7.exe",
             "download component name:component7.exe success", "local component file component7.exe md5: " + entry["hash"],
             "install component component7.exe Result[0]", "install component component7.exe installer [Zedud] Result[0]",
             "component install success", "install run ended. stage: 10"]
    positions = [next(i for i, m in enumerate(msgs) if m.startswith(o)) for o in order]
    assert positions == sorted(positions)
    assert not run.has("failed", level="Error")

    folder = installer.install_dir(entry)
    for name in COMPONENTS[7][1]:
        assert (folder / name).exists()
    key = HKLM + COMPONENTS[7][0]
    assert installer.prefix.reg_query(key, "InstallPath") == INSTALL_PATH + "Comp7"
    assert installer.prefix.reg_query(key, "Version") == "1.0.0.1"
    record = (folder / "zedud-run.txt").read_text()
    assert "args=-nodesktopIcon" in record and "show=0" in record       # hidden, launcher switch
    # Package and installer ran in the package's own folder of the per-run folder.
    assert re.search(r"cwd=C:\\windows\\temp\\MirelRun-[0-9a-f]{8}-[0-9a-f]{16}\\7\n", record, re.I), record


LIST_COPY_LINE = "download component xml success. file path: "


# The list is parsed from the bytes received; its copy on disk, which the log names, is gone
# once the run is done with it, whatever the outcome (one left per run would use up the
# temporary names).
@pytest.mark.parametrize("outcome", ["installed", "not well-formed", "no list served"])
def test_list_copy_is_logged_and_removed(installer, site, outcome):
    folder = installer.prefix.temp_dir / "MirelDownload"
    text = list_xml([site.component(7)])
    site.publish(text[:-20] if outcome == "not well-formed" else text, primary=outcome != "no list served")
    run = installer.run()
    assert not run.timed_out
    assert run.ended[1] == {"installed": 0, "not well-formed": 3, "no list served": 2}[outcome]
    copies = [m[len(LIST_COPY_LINE):] for m in run.messages("ComponentXml", "Info") if m.startswith(LIST_COPY_LINE)]
    if outcome == "no list served":
        assert copies == []
    else:
        assert len(copies) == 1
        assert copies[0].upper().startswith(installer.prefix.win_path(folder).upper() + "\\")
        assert copies[0].upper().endswith(".TMP")
    assert folder.is_dir() and sorted(p.name for p in folder.iterdir()) == []


def test_all_six_components_install_in_queue_order(installer, site):
    entries = [site.component(i) for i in (2, 10, 8, 3, 1, 7)]  # list order does not matter
    site.publish(list_xml(entries))
    run = installer.run({SWITCHES[i]: True for i in SWITCHES})
    assert run.ended == (10, 0, "success")
    queued = [int(m.split()[-1]) for m in run.messages("Component") if m.startswith("need install component: ")]
    installed = [m.split()[2] for m in run.messages("Component") if m.endswith("installer [Zedud] Result[0]")]
    assert queued == [7, 1, 3, 8, 10, 2]
    assert installed == [f"component{i}.exe" for i in (7, 1, 3, 8, 10, 2)]
    for i in SWITCHES:  # only the launcher gets the switch
        args = (installer.host(INSTALL_PATH + f"Comp{i}") / "zedud-run.txt").read_text()
        assert ("args=-nodesktopIcon" in args) == (i == 7)


def test_second_run_reuses_verified_packages_and_replaces_stale_ones(installer, site):
    launcher = site.component(7)
    launcher["hash"] = launcher["hash"].upper()  # the list may give upper-case hex
    ui = site.component(1)
    site.publish(list_xml([launcher, ui]))
    assert installer.run({"installUI": True}).ended == (10, 0, "success")

    # Not all installed any more; the UI package on disk goes stale.
    (installer.install_dir(launcher) / "Ovx.dll").unlink()
    (installer.download_dir(ui) / ui["name"]).write_bytes(b"stale")
    requests_before = len(installer.site_requests())
    run = installer.run({"installUI": True})
    assert run.ended == (10, 0, "success")
    assert run.has("component7.exe is existed. path: C:\\Temp\\FelwickDownload\\Component\\Comp7\\component7.exe")
    assert not run.has("start download component name: component7.exe")
    assert run.has("start download component name: component1.exe")
    fetched = [r[1] for r in installer.site_requests()[requests_before:] if r[0] == "GET"]
    assert "/packages/7/component7.exe" not in fetched and "/packages/1/component1.exe" in fetched
    assert (installer.install_dir(launcher) / "Ovx.dll").exists()


def test_sha256_of_the_list_is_checked_with_the_md5(installer, site):
    entry = site.component(7)
    sha256 = hashlib.sha256((site.primary / "packages" / "7" / entry["name"]).read_bytes()).hexdigest()
    entry["sha256"] = sha256.upper()  # any case
    site.publish(list_xml([entry]))
    run = installer.run()
    assert run.ended == (10, 0, "success")
    assert run.has(f"local component file component7.exe sha256: {sha256}", "Component", "Info")

    # The MD5 still matches, the SHA-256 does not: the package on disk is not reused, and
    # the one fetched again fails the check.
    (installer.install_dir(entry) / "Ovx.dll").unlink()
    entry["sha256"] = hashlib.sha256(b"another package").hexdigest()
    site.publish(list_xml([entry]))
    run = installer.run()
    assert run.exit_code == 20 and run.ended == (11, 20, "error_http_download")
    assert not run.has("is existed")
    assert run.has(f"local component file sha256 check failed. local sha256: {sha256} server sha256: "
                   + entry["sha256"], "Component", "Error")
    assert run.has("stop install by download error.", "Component", "Error")


def test_everything_installed_fetches_nothing(installer, site):
    site.publish(list_xml([site.component(7)]))
    assert installer.run().ended == (10, 0, "success")
    before = len(installer.site_requests())
    run = installer.run()
    assert run.has("all needed component installed.", "MainWnd")
    assert run.has("version :1.0.0.1 path: C:\\Program Files\\FelwickAssistant\\Comp7", "MainWnd")
    assert run.finished and run.exit_code == 0, run.raw.decode(errors="replace")
    assert run.ended is None and len(installer.site_requests()) == before


# The run stores InstallPath without a trailing backslash (test_typical_run_installs_the_launcher)
# and a second run finds the key files there (test_everything_installed_fetches_nothing).
@pytest.mark.parametrize("tamper", ["trailing backslash", "dword version", "missing key file"])
def test_installed_state_edges(installer, site, tamper):
    entry = site.component(7)
    site.publish(list_xml([entry]))
    assert installer.run().ended == (10, 0, "success")
    key = HKLM + COMPONENTS[7][0]
    if tamper == "trailing backslash":
        installer.prefix.reg_add(key, "InstallPath", INSTALL_PATH + "Comp7\\")
        assert installer.prefix.reg_query(key, "InstallPath") == INSTALL_PATH + "Comp7\\"
    elif tamper == "dword version":
        installer.prefix.reg_add(key, "Version", 1, "REG_DWORD")
    else:
        (installer.install_dir(entry) / "Shoplet.exe").unlink()
    run = installer.run()
    installed = tamper == "trailing backslash"
    assert run.finished and run.exit_code == 0, run.raw.decode(errors="replace")
    assert run.has(f"get component id: 7 installed: {'true' if installed else 'false'}", "MainWnd")
    assert (run.ended is None) == installed


def test_package_exit_1000_counts_as_success_and_leftover_setup_goes(installer, site):
    entry = site.component(7, Behaviour(exit=1000))
    leftover = installer.download_dir(entry) / "Setup" / "old" / "junk.txt"
    leftover.parent.mkdir(parents=True)
    leftover.write_text("from an earlier run")
    site.publish(list_xml([entry]))
    run = installer.run({"createMarketIcon": True})
    assert run.ended == (10, 0, "success")
    assert run.has("install component component7.exe Result[0]")
    assert not leftover.exists()
    assert "args=\n" in (installer.install_dir(entry) / "zedud-run.txt").read_text()


def test_channel_section_covering_the_supply_id_replaces_defaults(installer, site):
    default = site.component(7, name="default.exe")
    early = site.component(7, name="early.exe")
    late = site.component(7, name="late.exe")
    other = site.component(7, name="other.exe")
    ui_default = site.component(1, name="ui.exe")
    channels = [("100-200", [early]), ("5-3,300", [other]), ("150,250", [late])]
    site.publish(list_xml([default, ui_default], channels))
    run = installer.run({"supplyid": 150, "installUI": True})
    assert run.ended == (10, 0, "success")
    assert run.messages("Component").count("get channel: 150 1 components.") == 2
    assert run.has("start download component name: late.exe")
    assert run.has("start download component name: ui.exe")  # the section lacks id 1
    assert not run.has("default.exe") and not run.has("early.exe")


def test_run_killed_during_a_package_leaves_nothing_that_breaks_the_next(installer, site):
    slow = site.component(7, Behaviour(sleep_ms=120000))
    site.publish(list_xml([slow]))
    killed = installer.run(timeout=25, expect_log=False)
    assert killed.timed_out
    installer.prefix.stop()  # ends the program in the middle of the package run

    fresh = site.component(7, name=slow["name"])  # same file name, new content and MD5
    site.publish(list_xml([fresh]))
    run = installer.run()
    assert run.ended == (10, 0, "success")
    assert run.has("start download component name: component7.exe")  # the old file failed its check
