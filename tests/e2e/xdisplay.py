"""A private X display for window tests: Xvfb on a free display number (stopped by its PID),
screenshots, xdotool input, and reading text back from a screenshot with tesseract."""
import os
import re
import shutil
import subprocess
import time
from pathlib import Path

import skips

XVFB_SCREEN = "1024x768x24"


def _display_free(n: int) -> bool:
    return not Path(f"/tmp/.X{n}-lock").exists() and not Path(f"/tmp/.X11-unix/X{n}").exists()


def _lock_owner(n: int):
    """The pid an X server wrote into the display's lock file, or None."""
    try:
        return int(Path(f"/tmp/.X{n}-lock").read_text().strip())
    except (OSError, ValueError):
        return None


class XDisplay:
    """Xvfb on the first free display number from `first`; use as a context manager."""

    def __init__(self, first=90, tries=60, start_timeout=15.0):
        self.first, self.tries, self.start_timeout = first, tries, start_timeout
        self.proc = None
        self.number = None

    @property
    def name(self) -> str:
        return f":{self.number}"

    def env(self, base=None) -> dict:
        env = dict(base if base is not None else os.environ)
        env["DISPLAY"] = self.name
        return env

    def start(self):
        for n in range(self.first, self.first + self.tries):
            if not _display_free(n):
                continue
            proc = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", XVFB_SCREEN, "-nolisten", "tcp"],
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + self.start_timeout
            while time.monotonic() < deadline and proc.poll() is None:
                # Ours only when its lock names our Xvfb: another run's may have taken the
                # number first, and ours then ends.
                if Path(f"/tmp/.X11-unix/X{n}").exists() and _lock_owner(n) == proc.pid:
                    self.proc, self.number = proc, n
                    return self
                time.sleep(0.05)
            if proc.poll() is None:  # never came up: ours to stop
                proc.kill()
                proc.wait(timeout=10)
        raise RuntimeError("no free X display number for Xvfb")

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(timeout=10)
        self.proc = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    # ---- tools --------------------------------------------------------------------
    def run(self, *argv, timeout=30) -> str:
        """Runs a tool on this display; any exit code but 0 is an error."""
        proc = self._run(argv, timeout)
        if proc.returncode != 0:
            raise RuntimeError(f"{argv[0]} failed ({proc.returncode}): {proc.stderr.strip()}")
        return proc.stdout

    def _run(self, argv, timeout):
        return subprocess.run([*map(str, argv)], env=self.env(), stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=timeout)

    def find_windows(self, title: str, visible=False, timeout=30) -> list:
        """X ids of the windows named exactly `title`, now: [] when there is none (xdotool
        search exits 1 and prints nothing); any other answer of xdotool is an error."""
        argv = ["xdotool", "search", *(["--onlyvisible"] if visible else []), "--name", f"^{re.escape(title)}$"]
        proc = self._run(argv, timeout)
        if proc.returncode == 1 and not proc.stdout.strip() and not proc.stderr.strip():
            return []
        if proc.returncode != 0:
            raise RuntimeError(f"{' '.join(argv)} failed ({proc.returncode}): {proc.stderr.strip()}")
        return proc.stdout.split()

    def wait_window(self, title: str, timeout=60) -> str:
        """The X id of the first window named exactly `title` (xdotool search --sync)."""
        out = self.run("xdotool", "search", "--sync", "--name", f"^{re.escape(title)}$", timeout=timeout)
        return out.split()[0]

    def wait_no_window(self, title: str, timeout=20):
        """Waits until no window is named exactly `title`."""
        deadline = time.monotonic() + timeout
        while self.find_windows(title):
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out after {timeout} s waiting for the window {title!r} to close")
            time.sleep(0.2)

    def window_origin(self, wid: str):
        out = self.run("xdotool", "getwindowgeometry", wid)
        m = re.search(r"Position:\s*(-?\d+),(-?\d+)", out)
        assert m, out
        return int(m.group(1)), int(m.group(2))

    def window_size(self, wid: str):
        out = self.run("xdotool", "getwindowgeometry", wid)
        m = re.search(r"Geometry:\s*(\d+)x(\d+)", out)
        assert m, out
        return int(m.group(1)), int(m.group(2))

    def click(self, x: int, y: int):
        self.run("xdotool", "mousemove", "--sync", x, y)
        time.sleep(0.1)
        self.run("xdotool", "click", "1")

    def key(self, wid: str, key: str):
        self.run("xdotool", "key", "--window", wid, key)

    def screenshot(self, path: Path, crop=None) -> Path:
        """The whole screen, or crop=(x, y, w, h) of it, as PNG."""
        args = ["import", "-window", "root"]
        if crop:
            x, y, w, h = crop
            args += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        self.run(*args, path)
        return path

    def pixel(self, shot: Path, x: int, y: int) -> tuple:
        out = subprocess.run(["convert", str(shot), "-format", f"%[pixel:p{{{x},{y}}}]", "info:"],
                             capture_output=True, text=True, check=True).stdout
        nums = [int(float(v)) for v in re.findall(r"[\d.]+", out)[:3]]
        if "%" in out:
            nums = [round(v * 255 / 100) for v in nums]
        return tuple(nums)


def read_text(shot: Path, box, lang: str, work: Path, lines=1) -> str:
    """Reads light text on a dark ground: crop, enlarge 4x, grey, negate, tesseract
    (--psm 7 for one line; --psm 6, a block, for more)."""
    x, y, w, h = box
    prepared = work / f"{shot.stem}-{x}-{y}-{lang}.png"
    subprocess.run(["convert", str(shot), "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-resize", "400%",
                    "-colorspace", "Gray", "-negate", str(prepared)], check=True)
    out = subprocess.run(["tesseract", str(prepared), "-", "--psm", "7" if lines == 1 else "6", "-l", lang],
                         capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        raise RuntimeError(f"tesseract -l {lang} failed ({out.returncode}): {out.stderr.strip()}")
    return out.stdout.strip()


def tools_missing():
    return [t for t in ("Xvfb", "xdotool", "import", "convert", "tesseract") if shutil.which(t) is None]


# The languages the tests read back.
OCR_LANGUAGES = ("eng", "chi_sim", "chi_tra", "kor", "tha", "rus", "vie", "por", "tur", "ind")


def require_display_tools():
    """Skips (for a missing tool: fails unless skips are allowed) without the display,
    input, screenshot and OCR tools, or without tesseract's languages."""
    __tracebackhide__ = True  # the skip is reported where the test asked
    missing = []
    if shutil.which("tesseract"):
        proc = subprocess.run(["tesseract", "--list-langs"], stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=60)
        if proc.returncode != 0:
            raise RuntimeError(f"tesseract --list-langs failed ({proc.returncode}): {proc.stderr.strip()}")
        # "List of available languages in ...", then one language a line.
        known = {line.strip() for line in proc.stdout.splitlines() if not line.startswith("List of")}
        missing = [f"tesseract language {lang}" for lang in OCR_LANGUAGES if lang not in known]
    skips.require_tools(missing=tools_missing() + missing)
