"""Private Wine prefixes for end-to-end tests: one template per run, one copy per test."""
import fcntl
import os
import pwd
import re
import shutil
import subprocess
import sys
import time
from dataclasses import dataclass
from pathlib import Path

HERE = Path(__file__).resolve().parent
MAKE_PREFIX = HERE.parent / "wine" / "make-prefix.sh"
# Every Wine start goes through this wrapper: it names the loader and server of the
# architecture in MIREL_WINE_ARCH (the build's, set by conftest).
WINE = HERE.parent / "wine" / "wine.sh"


def user_name():
    return pwd.getpwuid(os.getuid()).pw_name


@dataclass
class RunResult:
    exit_code: int          # full 32-bit code, read back by run-exe.exe
    stdout: str
    timed_out: bool


# What run-exe.exe prints when Wine refuses to start a process with ERROR_INTERNAL_ERROR.
_START_REFUSED = "CreateProcess failed: 1359"


class WinePrefix:
    """One prefix owned by one test. Paths are host paths unless named win_*."""

    def __init__(self, path: Path, helpers: Path):
        self.path = path
        self.helpers = helpers
        self.user = user_name()
        self.env = dict(os.environ)
        self.env.update({
            "WINEPREFIX": str(path),
            "WINEDEBUG": os.environ.get("MIREL_WINEDEBUG", "-all"),
        })
        self.env.pop("DISPLAY", None)

    # ---- folders -------------------------------------------------------
    @property
    def drive_c(self) -> Path:
        return self.path / "drive_c"

    @property
    def user_dir(self) -> Path:
        return self.drive_c / "users" / self.user

    @property
    def temp_dir(self) -> Path:
        return self.user_dir / "Temp"

    @property
    def downloads(self) -> Path:
        return self.user_dir / "Downloads"

    @property
    def log_dir(self) -> Path:
        return self.temp_dir / "GameDownloadLog"

    def win_path(self, host_path: Path) -> str:
        """C:\\... path of a file inside drive_c."""
        rel = Path(host_path).resolve().relative_to(self.drive_c.resolve())
        return "C:\\" + str(rel).replace("/", "\\")

    def add_drive(self, letter: str, folder: Path):
        link = self.path / "dosdevices" / f"{letter.lower()}:"
        if link.is_symlink() or link.exists():
            link.unlink()
        os.symlink(folder, link)

    def remove_drive(self, letter: str):
        link = self.path / "dosdevices" / f"{letter.lower()}:"
        if link.is_symlink() or link.exists():
            link.unlink()

    # ---- running -------------------------------------------------------
    def wine(self, *args, timeout=120, env=None, stdout_path=None):
        """Runs wine with output to a file (never a pipe: wine's services would hold it)."""
        out_path = stdout_path or (self.path / f".out-{time.monotonic_ns()}.txt")
        run_env = dict(self.env)
        if env:
            run_env.update(env)
        with open(out_path, "wb") as out:
            proc = subprocess.run([str(WINE), *map(str, args)], stdin=subprocess.DEVNULL,
                                  stdout=out, stderr=subprocess.STDOUT, env=run_env,
                                  timeout=timeout)
        text = Path(out_path).read_text(errors="replace")
        if stdout_path is None:
            os.unlink(out_path)
        return proc.returncode, text

    def install_exe(self, exe: Path, name: str = None) -> Path:
        """Copies a program into the user's Downloads folder, as a user would run it."""
        target = self.downloads / (name or Path(exe).name)
        shutil.copyfile(exe, target)
        return target

    def run(self, exe: Path, *args, timeout=120, env=None) -> RunResult:
        """Runs a program inside the prefix and reads back its full exit code. Wine now and
        then refuses to start a process with ERROR_INTERNAL_ERROR (1359) under load; the
        program then never ran, so that one failure is retried once, and said so."""
        result = self._run_once(exe, *args, timeout=timeout, env=env)
        if result.exit_code == -1 and not result.timed_out and _START_REFUSED in result.stdout:
            sys.stderr.write(f"wine_prefix: {exe} was not started ({_START_REFUSED}); starting it once more\n")
            result = self._run_once(exe, *args, timeout=timeout, env=env)
        return result

    def _run_once(self, exe: Path, *args, timeout=120, env=None) -> RunResult:
        if not str(exe).startswith("C:\\"):
            exe = self.win_path(exe)
        code_file = self.temp_dir / f"exit-{time.monotonic_ns()}.txt"
        runner = self.helpers / "run-exe.exe"
        runner_copy = self.drive_c / "run-exe.exe"
        if not runner_copy.exists():
            shutil.copyfile(runner, runner_copy)
        out_path = self.path / f".stdout-{time.monotonic_ns()}.txt"
        timed_out = False
        try:
            self.wine("C:\\run-exe.exe", self.win_path(code_file), exe, *args, timeout=timeout,
                      env=env, stdout_path=out_path)
        except subprocess.TimeoutExpired:
            timed_out = True
        stdout = out_path.read_text(errors="replace") if out_path.exists() else ""
        code = -1
        if code_file.exists():
            code = int(code_file.read_text().strip() or "-1")
            code_file.unlink()
        return RunResult(code, stdout, timed_out)

    # ---- registry ------------------------------------------------------
    def reg(self, *args):
        return self.wine("reg", *args)

    def reg_query(self, key: str, name: str = None):
        """Value data as text (REG_DWORD as int), or None when the value or its key does not
        exist. A query that could not run (wine failing, a crashed reg, a broken prefix)
        fails the test with wine's output: an absent value is never taken on trust."""
        args = ["query", key] + (["/v", name] if name is not None else ["/ve"])
        code, out = self.reg(*args)
        if code == 0:
            found = _reg_value(out, name)
            if found is _NO_VALUE_LINE:
                raise RegQueryError(f"wine reg {' '.join(args)} printed no value line:\n{out}")
            return found
        if code == 1 and _reg_not_found(out):
            self._check_hive(key, f"wine reg {' '.join(args)}: {out.strip()}")
            return None
        raise RegQueryError(f"wine reg {' '.join(args)} could not run (exit code {code}):\n{out}")

    def _check_hive(self, key, answer):
        """A hive that lost its file reads as empty: "not found" counts only when a value
        every test prefix has can be read from the same hive."""
        root = key.split("\\", 1)[0].upper()
        if root not in HIVE_WITNESS:
            raise RegQueryError(f"no witness value for {root}; cannot tell absent from broken ({answer})")
        witness_key, witness_name = HIVE_WITNESS[root]
        code, out = self.reg("query", witness_key, "/v", witness_name)
        if code != 0 or _reg_value(out, witness_name) is _NO_VALUE_LINE:
            raise RegQueryError(f"{answer}; but the hive itself is unreadable: wine reg query {witness_key} "
                                f"/v {witness_name} exited {code}:\n{out}")

    def reg_add(self, key: str, name: str, data, kind: str = "REG_SZ"):
        code, out = self.reg("add", key, "/v", name, "/t", kind, "/d", str(data), "/f")
        assert code == 0, out

    def server(self, *args, wait=True):
        """Runs this prefix's wineserver with ARGS; wait=False returns the running process."""
        argv = [str(WINE), "--server", *args]
        quiet = dict(env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)
        if not wait:
            return subprocess.Popen(argv, **quiet)
        return subprocess.run(argv, **quiet).returncode

    def stop(self):
        self.server("-k")
        self.server("-w")


class RegQueryError(AssertionError):
    """A registry query through wine reg that did not answer."""


# What wine reg (Wine 8) answers, exit code 1, when the value or its key is missing; any
# other failure (another exit code, a message of its own, a crash) is a query that failed.
REG_NOT_FOUND = ("reg: Unable to find the specified registry key",
                 "reg: Unable to find the specified registry value")
# Wine's own notices on the way, not part of reg's answer.
WINE_NOTICE = re.compile(r"^wine: could not open working directory ")

# One value per hive that every test prefix holds (make-prefix.sh writes the HKCU one).
HIVE_WITNESS = {
    root: witness
    for roots, witness in (
        (("HKCU", "HKEY_CURRENT_USER"), (r"HKCU\Software\Wine\WineDbg", "ShowCrashDialog")),
        (("HKLM", "HKEY_LOCAL_MACHINE"), (r"HKLM\Software\Microsoft\Windows NT\CurrentVersion",
                                          "CurrentVersion")),
    )
    for root in roots
}

_NO_VALUE_LINE = object()


def _reg_not_found(out: str) -> bool:
    lines = [l.strip() for l in out.splitlines() if l.strip() and not WINE_NOTICE.match(l)]
    return len(lines) == 1 and lines[0] in REG_NOT_FOUND


def _reg_value(out: str, name):
    """Data of the value line of `name` ("(Default)" for None) in reg query's answer:
    "    NAME    REG_TYPE    DATA". None for a default value that is not set."""
    wanted = "(Default)" if name is None else name
    for line in out.splitlines():
        parts = line.rstrip("\r").split("    ")
        # ["", NAME, TYPE, DATA...]: the data may itself hold four blanks.
        if len(parts) >= 3 and parts[0] == "" and parts[1].lower() == wanted.lower() \
                and parts[2].startswith("REG_"):
            data = "    ".join(parts[3:])
            if parts[2] == "REG_DWORD":
                return int(data, 16)
            if name is None and data == "(value not set)":
                return None
            return data
    return _NO_VALUE_LINE


def wine_arch(exe: Path) -> str:
    """win32 or win64: the Wine architecture that runs this program."""
    proc = subprocess.run([str(WINE), "--arch-of", str(exe)], stdin=subprocess.DEVNULL,
                          capture_output=True, text=True)
    assert proc.returncode == 0, proc.stderr
    return proc.stdout.strip()


TEMPLATE_LOCK_SECONDS = 900


def make_template(path: Path):
    """Makes (or keeps, when it is current) the template prefix; fails with the script's words.
    Workers of one run share it: the first makes it while the others wait (bounded)."""
    with open(str(path) + ".lock", "w") as lock:
        deadline = time.monotonic() + TEMPLATE_LOCK_SECONDS
        while True:
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                assert time.monotonic() < deadline, \
                    f"waited {TEMPLATE_LOCK_SECONDS} s for another worker to make the template prefix {path}"
                time.sleep(0.5)
        _make_template_locked(path)


def _make_template_locked(path: Path):
    out_path = Path(str(path) + ".make-prefix.txt")
    with open(out_path, "wb") as out:
        code = subprocess.run([str(MAKE_PREFIX), str(path)], stdin=subprocess.DEVNULL,
                              stdout=out, stderr=subprocess.STDOUT).returncode
    assert code == 0, f"make-prefix.sh {path} failed ({code}):\n{out_path.read_text(errors='replace')}"
    out_path.unlink()


def copy_prefix(template: Path, target: Path):
    shutil.copytree(template, target, symlinks=True)
