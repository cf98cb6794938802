"""Usage reports end to end: the real program against the HTTPS report server on the port
compiled into the test build. Every report that arrives is checked by the server itself
(signature, nonce, payload form: report_server.py); the tests check which events arrived
with which values. Reports still queued when the program ends may be lost, so a test asserts
that the early ones arrived and that whatever arrived is right, never that nothing is
missing at the end."""
import time

import pytest

from fixture_packages import Behaviour
from install_fixtures import installer, list_server_pair, site  # noqa: F401  (fixtures)
from install_site import list_xml
from report_server import report_server
from servers import FaultServer, test_certs  # noqa: F401  (test_certs is a fixture)
from test_window import (BAR_END, CLOSE_BTN, COMPLETE_GREEN, INSTALL_BLUE, INSTALL_BTN, Session,  # noqa: F401
                         artefacts, display, wait_for)

CHANNEL = {"buildid": 190912, "sourceid": "src-42"}
SUPPLY_ID = 200205661  # the install harness stamps it
VERSION_KEY = r"HKLM\Software\Microsoft\Windows NT\CurrentVersion"
MISSING = "https://localhost:28443/packages/7/gone.exe"  # nginx answers 404


def os_version(prefix):
    """(major, minor, build) as the prefix's Windows version says."""
    major = prefix.reg_query(VERSION_KEY, "CurrentMajorVersionNumber")
    if major is not None:
        minor = prefix.reg_query(VERSION_KEY, "CurrentMinorVersionNumber")
    else:
        major, minor = (int(p) for p in prefix.reg_query(VERSION_KEY, "CurrentVersion").split("."))
    return major, minor, int(prefix.reg_query(VERSION_KEY, "CurrentBuildNumber"))


def check_common(reports, prefix, started, ended, language="en", channel=CHANNEL):
    """What every report of one run carries besides its event."""
    assert reports
    major, minor, build = os_version(prefix)
    guids = {r.payload["guid"] for r in reports}
    assert len(guids) == 1, guids
    for r in reports:
        p = r.payload
        assert p["client_version"] == channel["buildid"] == p["icommon0"]
        assert p["supplyid"] == SUPPLY_ID
        assert p["strcommon0"] == channel["sourceid"]
        assert p["language"] == language
        assert (p["sys_major"], p["sys_minor"], p["sys_build"]) == (major, minor, build)
        assert started - 2 <= p["time_t"] <= ended + 2, (p["time_t"], started, ended)


def values_of(server, code):
    return sorted(r.values for r in server.of(code))


def run_silent(installer, server, language="en", channel=CHANNEL, extra=None):
    installer.prefix.reg_add(r"HKCU\Software\Corvane\Varnet", "UserLanguage", language)
    started = time.time()
    run = installer.run({**channel, **(extra or {})})
    ended = time.time()
    # Reports posted at the very end may still be on their way.
    time.sleep(1.0)
    check_common(server.reports, installer.prefix, started, ended, language, channel)
    return run


def test_silent_run_reports_each_step_with_its_component(installer, site, test_certs):
    first, second = site.component(7), site.component(1)
    site.publish(list_xml([first, second]))
    with report_server(test_certs.localhost) as server:
        run = run_silent(installer, server, extra={"installUI": True})
    assert run.exit_code == 0
    codes = server.codes()
    # The window's start and the run's early steps are always sent before the run ends.
    for early in (1, 100, 102, 200, 201, 203, 204, 300, 301):
        assert early in codes, (early, codes)
    assert 101 not in codes and 202 not in codes and 302 not in codes and 1001 not in codes
    assert values_of(server, 201) == [(0, 1, 0), (0, 7, 0)]
    assert values_of(server, 203) == [(0, 1, 0), (0, 7, 0)]
    for code in (301, 303):
        assert set(values_of(server, code)) <= {(0, 1, 0), (0, 7, 0)}
    for code in (1, 100, 102, 200, 204, 300, 304):
        assert values_of(server, code) in ([], [(0, 0, 0)]), code
    assert not run.has("report data error")


FAILURES = [
    # (case, expected events with their (ireserve5, ireserve6, ireserve7))
    ("list unreachable", {101: (2, 0, 0), 1001: (2, 0, 0)}),
    ("package missing", {202: (9, 7, 404), 1001: (9, 0, 0)}),
    ("md5 mismatch", {202: (20, 7, 0), 1001: (20, 0, 0)}),
    ("package fails", {302: (14, 7, 0), 1001: (14, 0, 0)}),
]


@pytest.mark.parametrize("case,expected", FAILURES, ids=[c[0] for c in FAILURES])
def test_failed_runs_report_the_step_and_the_error(installer, site, test_certs, case, expected):
    if case == "list unreachable":
        site.publish(list_xml([site.component(7)]), primary=False, fallback=False)
    elif case == "package missing":
        site.publish(list_xml([site.component(7, url=MISSING)]))
    elif case == "md5 mismatch":
        site.publish(list_xml([site.component(7, hash="0123456789abcdef0123456789abcdef")]))
    else:
        site.publish(list_xml([site.component(7, Behaviour(exit=5))]))
    with report_server(test_certs.localhost) as server:
        run = run_silent(installer, server)
        # 1001 is the run's last event: wait for it rather than for the program's end.
        server.wait_for(expected, timeout=10)
    assert run.exit_code == expected[1001][0]
    for code, values in expected.items():
        assert values_of(server, code) == [values], (code, server.codes())
    # Nothing of the later steps after the failure.
    later = {"list unreachable": {102, 200, 201}, "package missing": {203, 204, 300},
             "md5 mismatch": {204, 300}, "package fails": {303, 304}}[case]
    assert not later & set(server.codes()), server.codes()


@pytest.mark.parametrize("answer,accepted", [
    ((200, b'{"ret":0}'), True),
    ((399, b"moved on"), True),
    ((400, b'{"ret":1}'), False),
    ((500, b"x"), False),
    ((200, b""), False),
], ids=["200", "399 with a body", "400", "500", "200 without a body"])
def test_answers_below_400_with_a_body_are_success(installer, site, test_certs, answer, accepted):
    site.publish(list_xml([site.component(7)]), primary=False, fallback=False)
    with report_server(test_certs.localhost, answer=answer) as server:
        run = run_silent(installer, server)
    assert server.reports
    errors = [m for m in run.messages("Report", "Error") if m == "report data error"]
    if accepted:
        assert not errors
    else:
        assert errors
    # A failed report changes nothing of the run.
    assert run.exit_code == 2 and run.ended == (11, 2, "error_http_download")


def test_non_ascii_texts_travel_escaped_and_arrive_as_utf8(installer, site, test_certs):
    site.publish(list_xml([site.component(7)]), primary=False, fallback=False)
    channel = {"buildid": 7, "sourceid": "渠道-7 &#"}
    with report_server(test_certs.localhost) as server:
        run_silent(installer, server, language="zh_CN-测试", channel=channel)
    assert server.reports
    for r in server.reports:
        assert "%E6%B5%8B%E8%AF%95" in r.target  # 测试, escaped as its UTF-8 bytes
        assert r.payload["language"] == "zh_CN-测试"


def test_no_report_server_changes_nothing(installer, site):
    entry = site.component(7)
    site.publish(list_xml([entry]))
    run = installer.run(CHANNEL)
    assert run.exit_code == 0 and run.ended[1] == 0
    assert run.has("report data error", "Report", "Error")


# ---- the window: clicks and leaving it ------------------------------------------------------
def click(button):
    return ("click", button)


def test_interactive_run_reports_its_steps_and_clicks(display, installer, site, artefacts, test_certs):
    entry = site.component(7)
    site.publish(list_xml([entry]))
    with report_server(test_certs.localhost) as server:
        started = time.time()
        s = Session(display, installer, "en", artefacts)
        s.start(CHANNEL)
        s.wait_pixel((INSTALL_BTN[0] + 6, INSTALL_BTN[1] + 4), INSTALL_BLUE, 60, "the start page")
        server.wait_for([1], timeout=20)
        s.click(INSTALL_BTN)
        s.wait_pixel((INSTALL_BTN[0] + 4, INSTALL_BTN[1] + 4), COMPLETE_GREEN, 120, "the completion page")
        time.sleep(0.5)
        s.click(INSTALL_BTN)  # "complete_btn" takes the install button's place
        run = s.wait_end()
        ended = time.time()
        time.sleep(1.0)
    assert run.exit_code == 0
    check_common(server.reports, installer.prefix, started, ended)
    codes = server.codes()
    # In the order of the run (each arrives on its own, so not necessarily in this order).
    expected = [1, click(0), 100, 102, 200, 201, 203, 204, 300, 301, 303, 304, click(4)]
    for code in expected:
        assert code in codes, (code, codes)
    assert sorted(map(str, codes)) == sorted(map(str, expected)), codes
    for code in (201, 203, 301, 303):
        assert values_of(server, code) == [(0, 7, 0)], code
    # The click reaches the report before anything it starts.
    assert server.of(click(0))[0].received <= server.of(100)[0].received + 1.0


def slow_package_server(cert):
    """Announces a package and then sends nothing of it until stopped."""
    def serve(req, conn):
        head = b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n"
        conn.send(head)
        if req.method == "GET":
            server.wait(120)
    server = FaultServer(serve, tls=cert, max_seconds=240, expect_errors=(OSError,))
    return server


@pytest.mark.parametrize("stage", ["start page", "downloading", "installing"])
def test_leaving_reports_the_stage_it_interrupts(display, installer, site, artefacts, test_certs, stage):
    package_server = slow_package_server(test_certs.localhost).start()
    try:
        if stage == "downloading":
            entry = site.component(7, url=package_server.url("/component7.exe"))
        else:
            entry = site.component(7, Behaviour(sleep_ms=10000))
        site.publish(list_xml([entry]))
        with report_server(test_certs.localhost) as server:
            s = Session(display, installer, "en", artefacts)
            s.start(CHANNEL)
            s.wait_pixel((INSTALL_BTN[0] + 6, INSTALL_BTN[1] + 4), INSTALL_BLUE, 60, "the start page")
            if stage != "start page":
                s.click(INSTALL_BTN)
                if stage == "downloading":
                    server.wait_for([201], timeout=60)
                else:
                    server.wait_for([301], timeout=120)
                time.sleep(1.0)
            s.answer_exit(True)
            server.wait_for([click(6)], timeout=20)
            if stage == "downloading":
                time.sleep(2.0)  # the exit's report goes out while the transfer still hangs
                package_server.stop()  # ends the transfer, so that the run and the program end
            run = s.wait_end(timeout=180)
            time.sleep(1.0)
    finally:
        package_server.stop()
    assert run.exit_code == 0
    codes = server.codes()
    assert click(6) in codes
    leave = {"start page": None, "downloading": 205, "installing": 305}[stage]
    for code in (205, 305):
        assert (code in codes) == (code == leave), (stage, codes)
    if leave:
        assert values_of(server, leave) == [(0, 0, 0)]
        # The exit click comes first, then the stage it left.
        assert server.of(click(6))[0].received <= server.of(leave)[0].received + 0.5


def test_every_run_reports_the_same_machine_identifier(installer, site, test_certs):
    from test_machine_id import Probe, expected_source, md5
    site.publish(list_xml([site.component(7)]), primary=False, fallback=False)
    guids, runs = [], []
    for _ in range(2):
        with report_server(test_certs.localhost) as server:
            runs.append(run_silent(installer, server))
        guids.append({r.payload["guid"] for r in server.reports})
    found = Probe(installer.prefix).identity()
    assert guids[0] == guids[1] == {found["guid"]}
    assert found["guid"] == md5(expected_source(found))
    # The first run computed it and kept it in the profile; the second found it there.
    assert runs[0].has(f"machine id: {found['guid']} (computed)", "Report", "Info")
    assert [m for m in runs[0].messages("Report", "Info") if m.startswith("machine id profile written: ")]
    assert [m for m in runs[1].messages("Report", "Info") if m.startswith("machine id profile reused: ")]
