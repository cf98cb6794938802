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
At the end it prints the exit code, the log, the screenshots and the registry values the
run wrote. Everything it starts (nginx, Xvfb, the prefix's wineserver) it stops.

Usage: demo.py --build BUILD --stamp CHANNEL_STAMP --out FOLDER [--display] [--language en]
BUILD is a build configured with the list servers on localhost:28443 and :28444.
"""
import argparse
import json
import os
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

CHANNEL = {
    "silentMode": 0, "supplyid": 200205661, "bkgPngNumber": 3,
    "title": "Zintaro", "gameName": "demo",
    **{switch: True for switch in fp.SWITCHES.values()},
}
RUN_SECONDS = 900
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

    def button_colour():
        probe = display.screenshot(shots / ".probe.png", crop=(ox, oy, w, h))
        colour = display.pixel(probe, *BIG_BUTTON_GROUND)
        probe.unlink()
        return colour

    if not wait_until(lambda: near(button_colour(), INSTALL_BLUE) or near(button_colour(), COMPLETE_GREEN), 30):
        shot("unexpected")
        say("the start page did not appear; see the screenshot")
        return taken
    if near(button_colour(), INSTALL_BLUE):
        shot("1-start")
        display.click(ox + BIG_BUTTON_CENTRE[0], oy + BIG_BUTTON_CENTRE[1])
        time.sleep(1.5)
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
        with list_servers(out, site, cert):
            say("site up on https://localhost:28443 and :28444 (loopback only)")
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
    return 0 if result is not None and result.exit_code == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
