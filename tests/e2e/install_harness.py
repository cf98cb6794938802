"""Driving one silent install run of the real program: the served list and packages, a
channel block with silentMode 1, the run itself and what it left (log, registry, files)."""
import contextlib
import json
import shutil
import time
from dataclasses import dataclass
from pathlib import Path

import channel_block
import mirel_log
import servers
from install_site import FALLBACK_PORT, PRIMARY_PORT, InstallSite

# One install run: a Wine start, the list, the downloads and the fixture installers.
RUN_TIMEOUT = 240

# Folders the configuration settles on in a test prefix (only drive C:).
TEMP_PATH = "C:\\Temp\\FelwickDownload\\Component\\"
INSTALL_PATH = "C:\\Program Files\\FelwickAssistant\\"
HKLM = "HKLM\\"
# The program's last log line, written when it ends by itself.
END_LINE = "MirelDownload End."


@dataclass
class RunOutcome:
    exit_code: int
    timed_out: bool
    lines: list
    raw: bytes

    def messages(self, module=None, level=None):
        return mirel_log.messages(self.lines, module, level)

    def has(self, text, module=None, level=None):
        return any(text in m for m in self.messages(module, level))

    @property
    def finished(self):
        """The program ended by itself: within its time limit, with its end line last."""
        main = self.messages("Main")
        return not self.timed_out and bool(main) and main[-1] == END_LINE

    @property
    def ended(self):
        """(stage, error code, text id) of the run's end line."""
        for m in self.messages("Main"):
            if m.startswith("install run ended."):
                parts = m.split()
                return int(parts[4]), int(parts[7]), parts[10]
        return None


class Installer:
    def __init__(self, prefix, bin_dir: Path, program: Path, site: InstallSite, stamp):
        self.prefix = prefix
        self.bin_dir = bin_dir
        self.program = program
        self.site = site
        self.stamp = stamp  # stamp(source_exe, target_exe, params: dict)
        self.runs = 0
        self.headless = False  # the prefix uses Wine's null display driver
        self.servers = None  # (primary, fallback) nginx, set by the fixture

    # ---- paths inside the prefix ---------------------------------------------------------
    def host(self, win_path: str) -> Path:
        assert win_path[:3].upper() == "C:\\"
        return self.prefix.drive_c / win_path[3:].replace("\\", "/")

    def download_dir(self, entry) -> Path:
        return self.host(TEMP_PATH + entry["localaddpath"] + "\\")

    def install_dir(self, entry) -> Path:
        return self.host(INSTALL_PATH + entry["localaddpath"])

    # ---- running ------------------------------------------------------------------------
    def run(self, channel: dict = None, timeout=RUN_TIMEOUT, expect_log=True, env=None,
            before_start=None) -> RunOutcome:
        params = {"silentMode": 1, "supplyid": 200205661}
        params.update(channel or {})
        exe = self.prefix.downloads / "MirelDownloader.exe"
        self.stamp(self.program, exe, params)
        # One log file per run: earlier ones move aside (kept with a failed test's artefacts).
        old = self.prefix.temp_dir / f"GameDownloadLog.run{self.runs}"
        if self.prefix.log_dir.exists():
            shutil.move(str(self.prefix.log_dir), str(old))
        self.runs += 1
        if before_start:
            before_start()  # after earlier logs moved aside
        if not (env and "DISPLAY" in env) and not self.headless:
            # A silent run still has its (hidden) window: without an X display Wine makes
            # windows with its null display driver.
            self.prefix.reg_add(r"HKCU\Software\Wine\Drivers", "Graphics", "null")
            self.headless = True
        result = self.prefix.run(exe, timeout=timeout, env=env)
        if not expect_log:
            return RunOutcome(result.exit_code, result.timed_out, [], b"")
        lines, raw = mirel_log.read_single_log(self.prefix.log_dir)
        return RunOutcome(result.exit_code, result.timed_out, lines, raw)

    def site_requests(self):
        """[method, uri, status, bytes] of every request the primary server answered."""
        return self.servers[0].requests() if self.servers else []

    def volatile_key(self, subkey: str):
        helper = self.prefix.drive_c / "make-volatile-key.exe"
        shutil.copyfile(self.bin_dir / "make-volatile-key.exe", helper)
        code, out = self.prefix.wine("C:\\make-volatile-key.exe", "HKLM", subkey)
        assert code == 0, out


def stamp_with(tool: Path):
    """A stamp function for Installer: copy the program and stamp one channel block."""
    def stamp(source: Path, target: Path, params: dict):
        shutil.copyfile(source, target)
        code, err = channel_block.stamp(tool, target, json.dumps(params))
        assert code == 0, err
    return stamp


@contextlib.contextmanager
def list_servers(folder: Path, site: InstallSite, cert, primary_extra=""):
    """nginx over HTTPS: the primary root on 28443, the fallback root on 28444. Both ports
    are compiled into the program; another run on this machine holding them is waited for.
    primary_extra goes into the primary's server block (see servers.Nginx)."""
    primary_socket, fallback_socket = servers.listening_sockets([PRIMARY_PORT, FALLBACK_PORT])
    primary = servers.Nginx(folder / "nginx-primary", site.primary, https=[(primary_socket, cert)],
                            extra=primary_extra)
    fallback = servers.Nginx(folder / "nginx-fallback", site.fallback, https=[(fallback_socket, cert)])
    try:
        with primary, fallback:
            yield primary, fallback
    finally:  # handed to nginx and closed by then, unless a start failed first
        primary_socket.close()
        fallback_socket.close()
