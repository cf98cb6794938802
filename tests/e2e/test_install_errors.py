"""Every install error code one silent run can end with: its log line, the failed stage
and the text id of the error page."""
import contextlib
import hashlib

import pytest

import huge_lists
from fixture_packages import Behaviour, COMPONENTS
from install_fixtures import installer, list_server_pair, site  # noqa: F401  (fixtures)
from install_harness import RUN_TIMEOUT
from install_site import PRIMARY_HOST, list_xml
from servers import FaultServer, refused_port, test_certs  # noqa: F401  (test_certs is a fixture)

HKLM = "HKLM\\"


def failed(run, code, text_id):
    # A silent run's exit code is its install error code.
    assert not run.timed_out and run.exit_code == code
    assert run.ended == (11, code, text_id)


def test_both_list_urls_failing_ends_with_2_and_two_lines(installer, site):
    site.publish(list_xml([site.component(7)]), primary=False, fallback=False)
    run = installer.run()
    failed(run, 2, "error_http_download")
    lines = [m for m in run.messages("ComponentXml", "Error") if m.startswith("download component file use ")]
    assert [l.split()[4] for l in lines] == ["https://localhost:28443/downloads/xml/compoment.xml",
                                             "https://localhost:28444/open/kelo/xml/compoment.xml"]
    assert all(" failed. http code: 404 error code: " in l for l in lines)
    assert run.has("stop install by download component xml error.", "Component", "Error")


def test_fallback_list_serves_when_the_primary_fails(installer, site):
    site.publish(list_xml([site.component(7)]), primary=False, fallback=True)
    run = installer.run()
    assert run.ended == (10, 0, "success")
    assert len([m for m in run.messages("ComponentXml", "Error") if "download component file use" in m]) == 1


UNUSABLE = "component {} of the component list is unusable: "

# (case, changes to component 7's entry, channel switches, the Component Error line).
# "list cut short" is the one case that publishes a broken text instead of the entry.
UNUSABLE_LISTS = [
    ("list cut short", {}, {}, "load component xml failed."),
    ("filesize empty", {"filesize": ""}, {}, "invalid stoull argument"),
    ("id out of range", {"DL_ID": "99999999999999999999"}, {}, "stoull argument out of range"),
    ("blank record", {}, {"installUI": True}, UNUSABLE.format(1) + "no url"),  # the list has no component 1
    ("name with separator", {"name": "..\\evil.exe"}, {}, UNUSABLE.format(7) + "name is not a plain file name"),
    ("localaddpath absolute", {"localaddpath": "C:\\Windows"}, {}, UNUSABLE.format(7) + "localaddpath"),
    ("localaddpath dot-dot", {"localaddpath": "Comp7\\..\\..\\..\\Windows"}, {}, UNUSABLE.format(7) + "localaddpath"),
    # Written there, "InstallPath" would never be read back: a reinstall on every run.
    ("another component's registry key", {"writePathToRegKey": COMPONENTS[1][0]}, {},
     UNUSABLE.format(7) + "writePathToRegKey"),
    ("sha256 malformed", {"sha256": hashlib.sha256(b"x").hexdigest()[:-1] + "g"}, {},
     UNUSABLE.format(7) + "sha256 is not 64 hexadecimal digits"),
]


@pytest.mark.parametrize("case,changes,channel,line", UNUSABLE_LISTS, ids=[c[0] for c in UNUSABLE_LISTS])
def test_unusable_lists_end_with_3(installer, site, case, changes, channel, line):
    entry = {**site.component(7), **changes}
    text = list_xml([entry])
    site.publish(text[:-20] if case == "list cut short" else text)
    run = installer.run(channel)
    failed(run, 3, "error_xml_parse")
    assert run.has(line, "Component", "Error")
    assert not run.has("start download component")  # nothing fetched or written
    assert not installer.host("C:\\Program Files\\FelwickAssistant").exists()


MISSING_URL = f"https://{PRIMARY_HOST}/packages/7/gone.exe"  # nginx answers 404


def _scripted(case):
    """A package server whose HEAD announces 100000 bytes; the GET gets no answer at all
    ("GET not answered") or 3000 bytes and the end of the connection ("body cut short")."""
    def serve(req, conn):
        head = b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n"
        if req.method == "HEAD":
            conn.send(head)
        elif case == "body cut short":
            conn.send(head + b"x" * 3000)
    return FaultServer(serve, max_seconds=RUN_TIMEOUT + 60)


def _failing_entry(case, installer, site, stack):
    """The list entry of component 7, set up so that its download fails as `case` says;
    servers the case needs live as long as `stack`."""
    if case == "url without scheme":
        return site.component(7, url=f"{PRIMARY_HOST}/packages/7/component7.exe")
    if case == "nothing listening":
        port = stack.enter_context(refused_port())
        return site.component(7, url=f"http://localhost:{port}/component7.exe")
    if case in ("GET not answered", "body cut short"):
        server = stack.enter_context(_scripted(case))
        return site.component(7, url=server.url("/component7.exe"))
    if case == "package missing (404)":
        return site.component(7, url=MISSING_URL)
    if case == "md5 mismatch":
        return site.component(7, hash=hashlib.md5(b"another package").hexdigest())
    raise AssertionError(f"no such case: {case}")


DOWNLOAD_FAILURES = [
    # (case, codes the run may end with, text id, (level, module, line part) logged,
    #  whether something is left at the package's path and at "<path>.partial")
    ("url without scheme", (4,), "error_http_download",
     [("Error", "Component", "download component: component7.exe failed. error type: 4 error code: ")], (False, False)),
    ("nothing listening", (8,), "error_http_download",
     [("Error", "Component", "failed. error type: 8 error code: 12029")], (False, False)),
    ("GET not answered", (9,), "error_http_download", [("Error", "Component", "failed. error type: 9 error code: ")],
     (False, False)),
    # The error page is not saved as the package: the status is the error code.
    ("package missing (404)", (9,), "error_http_download",
     [("Error", "Component", "failed. error type: 9 error code: 404"),
      ("Warn", "Download", f"download failed. http code: 404 url: {MISSING_URL}")], (False, False)),
    # The part received stays beside the package's path, never at it.
    ("body cut short", (11, 12), "error_http_download", [("Error", "Component", "download component: component7.exe")],
     (False, True)),
    ("md5 mismatch", (20,), "error_http_download",
     [("Error", "Component", "local component file md5 check failed. local md5: ")], (True, False)),
    # A folder planted at the package's path is removed and the run goes on
    # (test_cache_links.py); a full disk is code 18 (test_download_resume.py).
]


@pytest.mark.parametrize("case,codes,text_id,lines,left", DOWNLOAD_FAILURES, ids=[c[0] for c in DOWNLOAD_FAILURES])
def test_download_failures_end_with_their_code(installer, site, case, codes, text_id, lines, left):
    with contextlib.ExitStack() as stack:
        entry = _failing_entry(case, installer, site, stack)
        site.publish(list_xml([entry]))
        run = installer.run()
    assert not run.timed_out and run.exit_code == run.ended[1]
    assert run.ended[0] == 11 and run.ended[1] in codes and run.ended[2] == text_id, run.ended
    for level, module, text in lines:
        assert run.has(text, module, level), (level, module, text)
    assert run.has("stop install by download error.", "Component", "Error")
    folder = installer.download_dir(entry)
    assert ((folder / entry["name"]).exists(), (folder / (entry["name"] + ".partial")).exists()) == left
    assert installer.prefix.reg_query(HKLM + COMPONENTS[7][0], "InstallPath") is None


@pytest.mark.parametrize("behaviour,code,text_id,line", [
    (Behaviour(exit=5), 14, "error_file_readwrite", "install component component7.exe Result[5]"),
    (Behaviour(zedud=False), 15, "error_invalid_package", "Setup\\Zedud.exe don't exist!"),
    (Behaviour(zedud_exit=3), 16, "error_install_failed", "installer [Zedud] Result[3]"),
    # the 1000 rule is the package's only
    (Behaviour(zedud_exit=1000), 16, "error_install_failed", "installer [Zedud] Result[1000]"),
])
def test_installation_failures(installer, site, behaviour, code, text_id, line):
    site.publish(list_xml([site.component(7, behaviour)]))
    run = installer.run()
    failed(run, code, text_id)
    assert run.has(line)
    assert run.has("component install failed.", "Component", "Error")
    assert run.has("stop install by install error.", "Component", "Error")


def test_stops_at_the_failing_component(installer, site):
    first = site.component(7, Behaviour(exit=5))
    second = site.component(1)
    site.publish(list_xml([first, second]))
    run = installer.run({"installUI": True})
    failed(run, 14, "error_file_readwrite")
    assert not run.has("install component component1.exe")
    assert installer.prefix.reg_query(HKLM + COMPONENTS[1][0], "InstallPath") is None


def test_setup_folder_that_cannot_be_removed_ends_with_19(installer, site):
    entry = site.component(7)
    setup = installer.download_dir(entry) / "Setup"
    setup.mkdir(parents=True)
    locked = setup / "locked.dat"
    locked.write_bytes(b"x")
    site.publish(list_xml([entry]))
    # Read-only for Windows: the DOS attribute Wine keeps for the file.
    code, out = installer.prefix.wine("attrib", "+r", installer.prefix.win_path(locked))
    assert code == 0, out
    run = installer.run()
    failed(run, 19, "error_file_readwrite")
    assert run.has("Setup\\ failed. error code: ", "Component", "Warn")


def test_install_folder_that_cannot_be_made_ends_with_1(installer, site):
    blocker = installer.host("C:\\Program Files\\FelwickAssistant")
    blocker.write_bytes(b"a file where the install folder goes")
    site.publish(list_xml([site.component(7)]))
    run = installer.run()
    failed(run, 1, "error_common")
    assert run.has("unknown exception occurred at installing progress.", "component", "Error")


def test_volatile_product_key_still_installs_and_ends_with_17(installer, site):
    installer.volatile_key("Software\\Corvane")
    entry = site.component(7)
    site.publish(list_xml([entry]))
    run = installer.run()
    failed(run, 17, "error_reg_access")
    assert run.has("create Software\\Corvane\\Varnet reg path failed. error code: 1021", "Component", "Error")
    # The repair made the key tree non-volatile again and the component went in.
    assert run.has("installer [Zedud] Result[0]")
    assert installer.prefix.reg_query(HKLM + COMPONENTS[7][0], "InstallPath").endswith("Comp7")


def test_a_list_announcing_more_than_the_disk_holds_ends_with_18_before_a_byte_is_fetched(installer, site):
    entry = site.component(7, filesize=str(1 << 62))
    site.publish(list_xml([entry]))
    run = installer.run()
    failed(run, 18, "error_file_readwrite")
    short = [m for m in run.messages("Component", "Error") if m.startswith("not enough free space in ")]
    assert len(short) == 1, run.messages("Component", "Error")
    assert f" for the download: {1 << 62} bytes needed, " in short[0] and short[0].endswith(" bytes free"), short
    assert run.has("stop install by download error.", "Component", "Error")
    assert not run.has("start download component")
    assert not [r for r in installer.site_requests() if "/packages/" in r[1]]
    assert not (installer.download_dir(entry) / (entry["name"] + ".partial")).exists()


# Time and memory of these runs: bench/list_bench.py.
@pytest.mark.parametrize("case", huge_lists.CASES)
def test_huge_lists_end_with_their_code(installer, site, case):
    text, ended = huge_lists.make(site, case)
    site.publish(text)
    run = installer.run()
    assert not run.timed_out and run.exit_code == ended[1] and run.ended == ended
    if ended[1] == 3:
        assert run.has("component 7 of the component list is unusable: no 32-digit hexadecimal hash", "Component",
                       "Error")
        assert not run.has("start download component")
