"""The process's guards end to end: one copy per session (a second copy started while the
first installs ends at once, showing nothing), and the crash filter (a minidump under the
local application data and a crash report)."""
import datetime
import re
import threading
import time

import pytest

import mirel_log
from fixture_packages import Behaviour
from install_fixtures import installer, list_server_pair, site  # noqa: F401  (fixtures)
from install_site import list_xml
from report_server import report_server
from servers import test_certs  # noqa: F401  (fixture)
from test_machine_id import ANOTHER_ACCOUNT, Planter
from test_window import wait_for

ONE_INSTANCE = "MirelDownloader only run one instance"
ANOTHER_COPY_RUNS = 183  # ERROR_ALREADY_EXISTS: a silent run that meets another copy


def logs_with(log_dir, text):
    found = []
    for path in mirel_log.log_files(log_dir):
        lines = mirel_log.parse(path.read_bytes().decode("utf-8"))
        if any(text in m for m in mirel_log.messages(lines)):
            found.append(lines)
    return found


@pytest.mark.parametrize("mode", ["silent", "interactive"])
def test_second_copy_in_the_same_session_ends_at_once(installer, site, mode):
    # The first copy installs a package that takes a while.
    site.publish(list_xml([site.component(7, Behaviour(sleep_ms=8000))]))
    first = {}
    thread = threading.Thread(target=lambda: first.setdefault("run", installer.run(expect_log=False)), daemon=True)
    thread.start()
    log_dir = installer.prefix.log_dir
    wait_for(lambda: log_dir.exists() and logs_with(log_dir, "run copy of component file"), 120,
             "the first copy to install")
    # Log files are named by the second their program started in: a second copy started
    # within the first's second would append to its file.
    time.sleep(1.5)

    exe = installer.prefix.downloads / "MirelDownloader.exe"  # the same stamped program
    if mode == "interactive":  # the same program stamped for the window, elsewhere
        exe = installer.prefix.downloads / "interactive" / "MirelDownloader.exe"
        exe.parent.mkdir()
        installer.stamp(installer.program, exe, {"silentMode": 0, "supplyid": 200205661})
    started = time.monotonic()
    second = installer.prefix.run(exe, timeout=60)
    took = time.monotonic() - started
    # The second copy did not wait for the first: the first's 8 s package still runs.
    first_still_installing = thread.is_alive() and not logs_with(log_dir, "component install success")
    thread.join(timeout=240)
    assert not thread.is_alive(), "the first copy did not end within 240 s"

    # A deployment tool must not take a silent run that did nothing for an install.
    assert second.exit_code == (ANOTHER_COPY_RUNS if mode == "silent" else 0) and not second.timed_out
    assert first_still_installing, f"the second copy ended after {took:.1f} s, once the first had installed"
    (lines,) = logs_with(log_dir, ONE_INSTANCE)
    msgs = mirel_log.messages(lines)
    assert msgs[0] == "MirelDownload Start."
    assert any(m.startswith("current language: ") for m in mirel_log.messages(lines, "GConfig"))
    assert msgs[-1] == ONE_INSTANCE
    # Nothing of a window or a run.
    assert not mirel_log.messages(lines, "MainWnd") and not mirel_log.messages(lines, "Component")
    # The first copy was not disturbed.
    assert first["run"].exit_code == 0
    (first_lines,) = logs_with(log_dir, "install run ended.")
    assert "install run ended. stage: 10 error code: 0 text id: success" in mirel_log.messages(first_lines, "Main")


SINGLETON_NAME = re.compile(r"^Local\\\{0C196968-D540-49D0-A765-8F113FBECF04\}_MirelDownloader_\d+$")


@pytest.mark.parametrize("planted", ["another account's, open to all", "denying administrators"])
def test_a_planted_instance_mutex_never_stops_an_install(installer, site, planted):
    # Another account made the instance mutex first (Wine offers no private namespace:
    # the name is the session's), with a descriptor of its choice.
    sddl = {"another account's, open to all": f"O:{ANOTHER_ACCOUNT}D:(A;;GA;;;WD)",
            "denying administrators": f"O:{ANOTHER_ACCOUNT}D:(D;;GA;;;BA)(D;;GA;;;SY)(D;;GA;;;WD)"}[planted]
    planter = Planter(installer.prefix)
    made = planter.start("mutex", "-", 60000, "--sddl", sddl)
    assert SINGLETON_NAME.match(made["name"]), made
    assert made["owner"] == ANOTHER_ACCOUNT, made
    site.publish(list_xml([site.component(7, Behaviour())]))
    run = installer.run()
    assert run.exit_code == 0 and not run.timed_out
    assert ONE_INSTANCE not in run.messages("Main")
    errors = run.messages("Main", "Error")
    if planted == "denying administrators":
        assert errors == [f"Open singleton mutex {made['name']} failed. error code: 5"]
    else:
        assert errors == [f"Singleton mutex {made['name']} is owned by {ANOTHER_ACCOUNT}, "
                          "not by an administrator: running without it"]
    assert "install run ended. stage: 10 error code: 0 text id: success" in run.messages("Main")
    planter.join()


def log_time(line):
    return datetime.datetime.strptime(line.time, "%Y-%m-%d %H:%M:%S:%f").timestamp()


def test_a_machine_id_block_kept_busy_delays_the_program_10_s_at_most(installer, site):
    # Another process holds the block of the program file the run starts from and keeps
    # changing its state for the whole run.
    planter = Planter(installer.prefix)
    exe = installer.prefix.win_path(installer.prefix.downloads / "MirelDownloader.exe")
    planter.start("idblock", exe, 40000, "--flip")
    site.publish(list_xml([site.component(7, Behaviour())]))
    run = installer.run()
    assert run.exit_code == 0 and not run.timed_out
    entries = [l for l in run.lines if l != "End..."]
    start = next(l for l in entries if l.message == "MirelDownload Start.")
    (id_line,) = [l for l in entries if l.module == "Report" and l.message.startswith("machine id: ")]
    assert id_line.message.endswith(" (computed after waiting)"), id_line.message
    assert 9.5 <= log_time(id_line) - log_time(start) < 15, (start.time, id_line.time)
    assert run.has("machine id not shared after waiting ", "Report", "Warn")
    assert "install run ended. stage: 10 error code: 0 text id: success" in run.messages("Main")
    planter.join()


def dumps_folder(prefix):
    return prefix.user_dir / "AppData" / "Local" / "downloader_dumps"


def test_crash_writes_a_minidump_and_reports_1002(installer, test_certs):
    prefix = installer.prefix
    probe = prefix.install_exe(prefix.helpers / "crash-probe.exe")
    with report_server(test_certs.localhost) as server:
        started = time.time()
        result = prefix.run(probe, timeout=120)
        ended = time.time()
        server.wait_for([1002], timeout=5)
    assert result.exit_code != 0 and not result.timed_out
    dumps = sorted(dumps_folder(prefix).glob("*.dmp"))
    assert len(dumps) == 1, dumps
    assert int(started) - 1 <= int(dumps[0].stem) <= int(ended) + 1, (dumps[0].name, started, ended)
    assert dumps[0].read_bytes()[:4] == b"MDMP"
    (crash,) = server.reports
    assert crash.code == 1002 and crash.values == (0, 0, 0)
    assert crash.payload["client_version"] == 4242 and crash.payload["strcommon0"] == "crash-probe"


def test_crash_before_the_report_record_still_writes_the_dump(installer, test_certs):
    prefix = installer.prefix
    probe = prefix.install_exe(prefix.helpers / "crash-probe.exe")
    with report_server(test_certs.localhost) as server:
        result = prefix.run(probe, "early", timeout=120)
        time.sleep(1)
    assert result.exit_code != 0
    (dump,) = dumps_folder(prefix).glob("*.dmp")
    assert dump.read_bytes()[:4] == b"MDMP"
    assert not server.reports  # nothing to send it with, and no hardware probing while crashing
