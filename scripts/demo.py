#!/usr/bin/env python3
"""The demonstration behind scripts/run.sh: a local install site and one interactive run.

It serves a component list with the six component kinds and their fixture packages over
HTTPS on loopback (nginx, with a demonstration CA that only the demonstration prefix
trusts), stamps an interactive channel block onto a copy of a MirelDownloader.exe built
for that site, and runs it in a fresh private Wine prefix:
- with --display (the user's $DISPLAY): the window appears there and the user clicks
  through it; the script waits for the program to end;
- without: on a private Xvfb display, where the script clicks "install_btn" itself, waits
  for the completion page, saves a screenshot of each page it passed and ends the run
  with "complete_btn".
The packages are served slowly enough (nginx limit_rate) that the download phase takes
about ten seconds and the progress bar is seen to move; the usage reports go to a local
report endpoint on :28445. At the end it prints the exit code, the log, the screenshots,
the registry values the run wrote and the reports received, decoded. Everything it starts
(nginx, the report endpoint, Xvfb, the prefix's wineserver) it stops.

Usage: demo.py --build BUILD --stamp CHANNEL_STAMP --out FOLDER [--display] [--language en]
BUILD is a build configured with the list servers on localhost:28443 and :28444 and the
report server on localhost:28445.
"""
import argparse
import json
import os
import re
import shutil
import sys
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

import channel_block  # noqa: E402
import fixture_packages as fp  # noqa: E402
import mirel_log  # noqa: E402
import report_server  # noqa: E402
import servers  # noqa: E402
from install_harness import list_servers  # noqa: E402
from install_site import InstallSite, list_xml  # noqa: E402
from wine_prefix import WinePrefix, copy_prefix, make_template, wine_arch  # noqa: E402
from xdisplay import XDisplay, tools_missing  # noqa: E402

WINDOW_TITLE = "MirelDownloader"
# The big button of the start and completion pages (skin/mireldownloader.xml: 130 x 40 at
# x 166, y 35 + 195 + 20), as window coordinates: its centre, and a point of its
# background clear of the text.
BIG_BUTTON_CENTRE = (231, 270)
BIG_BUTTON_GROUND = (171, 254)
INSTALL_BLUE = (0x0E, 0x6E, 0xFF)
COMPLETE_GREEN = (0x00, 0xC2, 0x49)
# The progress bar (skin/mireldownloader.xml: 462 x 3 at y 230): its empty ground, and the
# points that tell a bar filled between a half and nine tenths of the way.
BAR_GROUND = (0x35, 0x3A, 0x59)
BAR_HALF = (231, 231)
BAR_NINE_TENTHS = (416, 231)

CHANNEL = {
    "silentMode": 0, "supplyid": 200205661, "bkgPngNumber": 3,
    "title": "Zintaro", "gameName": "demo",
    **{switch: True for switch in fp.SWITCHES.values()},
}
RUN_SECONDS = 900
DOWNLOAD_SECONDS = 10  # how long the download phase should take, so the bar is seen to move
EVENTS_HEADER = ROOT / "report" / "ReportEvents.h"
USER_KEY = r"HKCU\Software\Corvane\Varnet"  # the user's settings, the language among them


def say(text):
    print(f"demo: {text}", flush=True)


def near(colour, target, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, target))


class Run:
    """The program running in the prefix on a thread; result set when it ends."""

    def __init__(self, prefix: WinePrefix, exe: Path, display_name: str):
        self.result = None
        self.thread = threading.Thread(target=self._body, args=(prefix, exe, display_name), daemon=True)
        self.thread.start()

    def _body(self, prefix, exe, display_name):
        self.result = prefix.run(exe, timeout=RUN_SECONDS, env={"DISPLAY": display_name})

    def wait(self, seconds):
        self.thread.join(timeout=seconds)
        return not self.thread.is_alive()


def package_rate(site: InstallSite) -> int:
    """Bytes per second per connection that make the packages take DOWNLOAD_SECONDS, one
    after another."""
    total = sum(p.stat().st_size for p in (site.primary / "packages").rglob("*") if p.is_file())
    return max(1024, total // DOWNLOAD_SECONDS)


def event_names() -> dict:
    """Event and click codes to their names in the program's own header."""
    names = {}
    for kind, name, number in re.findall(r"constexpr int32_t k(Event|Click)(\w+) = (\d+);",
                                         EVENTS_HEADER.read_text()):
        names[(kind, int(number))] = name
    return names


def describe(report, names) -> str:
    code = report.code
    if isinstance(code, tuple):
        return f"click {code[1]} ({names.get(('Click', code[1]), 'unknown button')})"
    values = ", ".join(str(v) for v in report.values)
    return f"event {code} ({names.get(('Event', code), 'unknown event')}): {values}"


def wait_until(predicate, seconds, step=0.5):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


def click_through(display: XDisplay, run: Run, shots: Path):
    """Start page -> install -> installing -> completion page -> complete_btn."""
    taken = []
    wid = display.wait_window(WINDOW_TITLE, timeout=120)
    ox, oy = display.window_origin(wid)
    w, h = display.window_size(wid)

    def shot(name):
        path = display.screenshot(shots / f"{name}.png", crop=(ox, oy, w, h))
        taken.append(path)
        return path

    def colours(*points):
        probe = display.screenshot(shots / ".probe.png", crop=(ox, oy, w, h))
        found = [display.pixel(probe, *point) for point in points]
        probe.unlink()
        return found

    def button_colour():
        return colours(BIG_BUTTON_GROUND)[0]

    def bar_mid_way():
        half, nine_tenths = colours(BAR_HALF, BAR_NINE_TENTHS)
        return not near(half, BAR_GROUND, 12) and near(nine_tenths, BAR_GROUND, 12)

    if not wait_until(lambda: near(button_colour(), INSTALL_BLUE) or near(button_colour(), COMPLETE_GREEN), 30):
        shot("unexpected")
        say("the start page did not appear; see the screenshot")
        return taken
    if near(button_colour(), INSTALL_BLUE):
        shot("1-start")
        display.click(ox + BIG_BUTTON_CENTRE[0], oy + BIG_BUTTON_CENTRE[1])
        # The slowed download phase, caught with a package's bar part-way along.
        wait_until(bar_mid_way, 2 * DOWNLOAD_SECONDS, step=0.2)
        shot("2-installing")
    if not wait_until(lambda: near(button_colour(), COMPLETE_GREEN) or not run.thread.is_alive(), 600, step=1):
        shot("3-no-completion")
        say("no completion page within 10 minutes; see the screenshot")
        return taken
    if not run.thread.is_alive():
        say("the program ended before the completion page")
        return taken
    time.sleep(0.5)
    shot("3-complete")
    display.click(ox + BIG_BUTTON_CENTRE[0], oy + BIG_BUTTON_CENTRE[1])
    if not run.wait(60):
        shot("4-still-open")
        say("the window did not close after the completion button; it is stopped with the prefix")
    return taken


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, required=True)
    parser.add_argument("--stamp", type=Path, required=True)
    parser.add_argument("--out", type=Path, required=True)
    parser.add_argument("--display", action="store_true", help="run on $DISPLAY; the user clicks")
    parser.add_argument("--language", default="en", help="the window's language, as a user's earlier choice (en, zh_CN, ...)")
    args = parser.parse_args()
    bin_dir = args.build / "bin"
    os.environ.setdefault("MIREL_WINE_ARCH", wine_arch(bin_dir / "MirelDownloader.exe"))
    out = args.out.resolve()
    for stale in ("site", "prefix", "ca", "screenshots", "nginx-primary", "nginx-fallback"):
        shutil.rmtree(out / stale, ignore_errors=True)
    out.mkdir(parents=True, exist_ok=True)
    if not args.display and tools_missing():
        say(f"missing tools for the headless run: {', '.join(tools_missing())}")
        return 1

    say("making the site: a component list with the six component kinds and their packages")
    site = InstallSite(out / "site", bin_dir)
    entries = [site.component(component_id) for component_id in fp.COMPONENTS]
    site.publish(list_xml(entries))
    ca = servers.TestCA(out / "ca", name="Mirel Demonstration CA")
    cert = ca.issue("localhost")

    say("making a private Wine prefix that trusts the demonstration CA")
    template = out / "prefix-template"
    make_template(template)
    copy_prefix(template, out / "prefix")
    prefix = WinePrefix(out / "prefix", bin_dir)
    servers.trust_ca_in_prefix(prefix, ca)
    prefix.reg_add(USER_KEY, "UserLanguage", args.language)
    prefix.stop()  # Wine's desktop takes the display of the prefix's first window: the program's
    exe = prefix.downloads / "MirelDownloader.exe"
    shutil.copyfile(bin_dir / "MirelDownloader.exe", exe)
    code, err = channel_block.stamp(args.stamp, exe, json.dumps(CHANNEL))
    if code != 0:
        say(f"stamping the channel block failed: {err}")
        return 1

    shots = out / "screenshots"
    shots.mkdir()
    taken = []
    try:
        limit = f"location /packages/ {{ limit_rate {package_rate(site)}; }}"
        with list_servers(out, site, cert, primary_extra=limit), \
                report_server.report_server(cert, max_seconds=RUN_SECONDS + 120) as reports:
            say("site up on https://localhost:28443 and :28444, reports on :28445 (loopback only)")
            if args.display:
                say(f"showing the window on {os.environ['DISPLAY']}: click through it")
                run = Run(prefix, exe, os.environ["DISPLAY"])
                run.wait(RUN_SECONDS + 30)
            else:
                with XDisplay() as display:
                    say(f"no $DISPLAY: running on Xvfb {display.name} and clicking through")
                    run = Run(prefix, exe, display.name)
                    taken = click_through(display, run, shots)
                    run.wait(60)
    finally:
        prefix.stop()

    result = run.result
    print()
    if result is None:
        say("the program was still running after the time allowed and was stopped")
    else:
        say(f"exit code: {result.exit_code}" + (" (stopped: timed out)" if result.timed_out else ""))
    logs = sorted(prefix.log_dir.glob("*.log")) if prefix.log_dir.exists() else []
    say("log: " + (str(logs[-1]) if logs else f"none in {prefix.log_dir}"))
    for path in taken:
        say(f"screenshot: {path}")
    say("registry values written (HKLM, 32-bit view):")
    for component_id, (key, _files) in fp.COMPONENTS.items():
        for name in ("InstallPath", "Version"):
            value = prefix.reg_query("HKLM\\" + key, name)
            print(f"  {key}  {name} = {value if value is not None else '(none)'}")
    if logs:
        lines = mirel_log.parse(logs[-1].read_bytes().decode("utf-8", errors="replace"))
        failures = [m for m in mirel_log.messages(lines, level="Error")]
        for message in failures:
            say(f"error line: {message}")
    names = event_names()
    say(f"usage reports received: {len(reports.reports)}")
    for report in reports.reports:
        print(f"  {describe(report, names)}")
    return 0 if result is not None and result.exit_code == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
