"""The machine identifier under Wine, through tests/helpers/machine_id_probe.cpp: what it
is made of, the profile it keeps in the roaming application-data folder, and how copies
running at the same time share it. Under Wine no disk probe answers and the adapter
classification keys do not exist; the unit tables (tests/unit/VXMacID) carry those cases.
"""
import hashlib
import json
import os
import re
import subprocess
import threading
import time
from pathlib import Path

import pytest

import mirel_log
import skips
from pe_image import section_names

PROBE_TIMEOUT = 120
PROFILE_LINE = re.compile(r"^machine id profile (reused|written|not stored): (.*)$")
ID_LINE = re.compile(r"^machine id: ([0-9a-f]{32}) \((computed|shared|computed after waiting)\)$")


def md5(text: str) -> str:
    return hashlib.md5(text.encode("latin-1")).hexdigest()


class Probe:
    def __init__(self, prefix):
        self.prefix = prefix
        self.exe = prefix.install_exe(prefix.helpers / "machine-id-probe.exe")

    def run(self, *args):
        out = self.prefix.temp_dir / f"machine-id-{time.monotonic_ns()}.jsonl"
        result = self.prefix.run(self.exe, self.prefix.win_path(out), *map(str, args), timeout=PROBE_TIMEOUT)
        assert not result.timed_out, f"machine-id-probe {args} timed out"
        assert out.exists(), f"machine-id-probe {args} wrote nothing: {result.stdout}"
        lines = [json.loads(line) for line in out.read_text(encoding="utf-8").splitlines()]
        out.unlink()
        return result.exit_code, {k: v for line in lines for k, v in line.items()}

    def identity(self, *args):
        code, found = self.run(*args)
        assert code == 0 and "guid" in found, found
        return found

    @property
    def roaming(self):
        return self.prefix.user_dir / "AppData" / "Roaming"

    @property
    def profile(self):
        return self.roaming / "Corvane" / "ZuzaRavaze" / "ZariziDar.db"

    def win_profile(self):
        return f"C:\\users\\{self.prefix.user}\\AppData\\Roaming\\Corvane\\ZuzaRavaze\\ZariziDar.db"

    def report_lines(self):
        """Every Report line of every log the probes wrote (copies started in the same
        second append to one file)."""
        lines = []
        for path in mirel_log.log_files(self.prefix.log_dir):
            lines += mirel_log.messages(mirel_log.parse(path.read_bytes().decode("utf-8")), "Report", "Info")
        return lines

    def profile_lines(self):
        return [PROFILE_LINE.match(l).groups() for l in self.report_lines() if PROFILE_LINE.match(l)]

    def id_lines(self):
        return [ID_LINE.match(l).groups() for l in self.report_lines() if ID_LINE.match(l)]

    def clear_logs(self):
        for path in mirel_log.log_files(self.prefix.log_dir):
            path.unlink()


@pytest.fixture
def probe(wine_prefix):
    return Probe(wine_prefix)


def expected_source(found):
    """MAC text, then the disk text when a disk answered (never under Wine)."""
    return found["mac"] + (found["disk"] if found["disk_found"] else "")


def profile_text(guid, found):
    disk = md5(found["disk"]) if found["disk_found"] else ""
    cpu = md5(found["cpu"]) if found["cpu"] else ""
    return (f"[Profile]\r\nconfig1={guid}\r\nconfig2={md5(found['mac'])}\r\nconfig3={disk}\r\n"
            f"config4={cpu}\r\nconfig5=1\r\n").encode("latin-1")


def host_addresses():
    """The non-zero hardware addresses of this network namespace's interfaces, as MAC
    texts (asked through netlink: /sys may show another namespace's interfaces)."""
    out = subprocess.run(["ip", "-o", "link", "show"], capture_output=True, text=True, check=True).stdout
    found = {m.replace(":", "").lower() for m in re.findall(r"link/ether ([0-9a-fA-F:]{17})", out)}
    return found - {"0" * 12}


def test_identifier_is_made_from_the_hardware_kept_in_the_profile_and_reused(probe):
    first = probe.identity()
    # An adapter of the list (Wine lists the host's interfaces), else the fallback: the
    # test namespace usually has only the loopback interface, whose address is zero.
    addresses = host_addresses()
    assert first["mac"] in addresses if addresses else first["mac"] == "1a2b3c4d5e6f", (first, addresses)
    assert first["disk_found"] is False  # Wine answers no disk identity request
    assert first["guid"] == md5(expected_source(first))
    assert probe.profile.read_bytes() == profile_text(first["guid"], first)
    assert probe.profile_lines() == [("written", probe.win_profile())]
    assert probe.id_lines() == [(first["guid"], "computed")]

    probe.clear_logs()
    stamp = probe.profile.stat().st_mtime_ns
    second = probe.identity()
    assert second["guid"] == first["guid"]
    assert probe.profile.read_bytes() == profile_text(first["guid"], first)
    assert probe.profile.stat().st_mtime_ns == stamp
    assert probe.profile_lines() == [("reused", probe.win_profile())]
    assert probe.id_lines() == [(first["guid"], "computed")]  # computed in this run, from the profile


STORED = "0123456789abcdef0123456789abcdef"


# The case list every layer runs (the unit tests too): a profile as another run left it,
# and what a copy does with it.
CASE_FILE = Path(__file__).resolve().parents[1] / "data" / "machine-id-cases.txt"


def id_cases():
    """(name, stored symbols, config5 present, disk now, brand now, outcome) of each case."""
    cases = []
    for line in CASE_FILE.read_text(encoding="utf-8").splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        f = [field.strip() for field in line.split("|")]
        assert len(f) == 10 and f[8] in ("reused", "new", "upgraded"), f"malformed case line: {line}"
        cases.append((f[0], f[1:5], f[5] == "1", f[6] == "yes", f[7] == "yes", f[8]))
    return cases


def stored_value(symbol: str, values: dict) -> str:
    if symbol == "-":
        return ""
    cut = {"id-30": values["id"][:30], "id-31": values["id"][:31], "id+0": values["id"] + "0"}
    if symbol in cut:
        return cut[symbol]
    value = values[symbol.lower()]
    return value.upper() if symbol != symbol.lower() else value


# Under Wine no disk answers and the processor has a brand string: the cases with the same.
WINE_CASES = [c for c in id_cases() if not c[3] and c[4]]


@pytest.mark.parametrize("case", WINE_CASES, ids=[c[0] for c in WINE_CASES])
def test_prepared_profiles(probe, case):
    name, symbols, marker, _, _, outcome = case
    hw = probe.identity()  # learn this machine's texts (and make the folders)
    assert not hw["disk_found"] and hw["cpu"], "the Wine cases assume no disk and a brand string"
    other = md5("another")
    values = {"id": STORED, "mac": md5(hw["mac"]), "disk": md5("disk"), "cpu": md5(hw["cpu"]),
              "mac2": other, "disk2": other, "cpu2": other}
    stored = [stored_value(s, values) for s in symbols]
    text = "[Profile]\r\n" + "".join(f"config{i + 1}={v}\r\n" for i, v in enumerate(stored))
    text = (text + ("config5=1\r\n" if marker else "")).encode()
    probe.profile.write_bytes(text)
    os.utime(probe.profile, ns=(1_600_000_000_000_000_000, 1_600_000_000_000_000_000))
    probe.clear_logs()

    found = probe.identity()
    if outcome == "reused":
        assert found["guid"] == STORED
        assert probe.profile.read_bytes() == text
        assert probe.profile.stat().st_mtime_ns == 1_600_000_000_000_000_000
        assert probe.profile_lines() == [("reused", probe.win_profile())]
        return
    # Computed from the MAC text (no disk); a first-format profile once with the brand string.
    want = md5(hw["mac"] + hw["cpu"]) if outcome == "upgraded" else md5(hw["mac"])
    assert found["guid"] == want
    assert probe.profile.read_bytes() == profile_text(want, found)
    assert probe.profile_lines() == [("written", probe.win_profile())]
    probe.clear_logs()
    assert probe.identity()["guid"] == want
    assert probe.profile_lines() == [("reused", probe.win_profile())]


def run_together(probe, *arg_lists, delays=None):
    """Starts one probe per argument list, each in a thread (after its delay), and returns
    their results in order."""
    results = [None] * len(arg_lists)

    def one(i, args):
        if delays:
            time.sleep(delays[i])
        results[i] = probe.run(*args)

    threads = [threading.Thread(target=one, args=(i, args)) for i, args in enumerate(arg_lists)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(PROBE_TIMEOUT + 30)
    assert all(r is not None for r in results), results
    return results


def warm_up(probe):
    """Starts the prefix's wineserver and services first, so that two copies started
    together really start together."""
    code, _ = probe.prefix.wine("reg", "query", r"HKCU\Software\Wine\WineDbg")
    assert code == 0


def test_two_copies_started_together_share_one_computation(probe):
    warm_up(probe)
    (code_a, a), (code_b, b) = run_together(probe, ["--linger", 4000], ["--linger", 4000])
    assert code_a == code_b == 0
    assert a["guid"] == b["guid"] == md5(expected_source(a))
    outcomes = sorted(outcome for _, outcome in probe.id_lines())
    assert outcomes == ["computed", "shared"], probe.report_lines()
    assert probe.profile_lines() == [("written", probe.win_profile())]
    assert probe.profile.read_bytes() == profile_text(a["guid"], a)
    assert a["home"] == b["home"] == "region"


def probe_copy(probe, folder):
    target = probe.prefix.downloads / folder / "machine-id-probe.exe"
    target.parent.mkdir(exist_ok=True)
    target.write_bytes(probe.exe.read_bytes())
    return target


def run_probes_together(probe, exes, *args, stagger=1.1):
    """Runs the given probe files side by side, each started `stagger` seconds after the one
    before (they overlap while the earlier ones linger); their results in order. Copies
    started in the same second would share one log file, and Wine's appends from two
    processes can land on the same offset, so that one copy's line overwrites the other's."""
    results = [None] * len(exes)

    def one(i, exe):
        time.sleep(i * stagger)
        out = probe.prefix.temp_dir / f"machine-id-{time.monotonic_ns()}.jsonl"
        result = probe.prefix.run(exe, probe.prefix.win_path(out), *map(str, args), timeout=PROBE_TIMEOUT)
        if result.timed_out or result.exit_code != 0:
            results[i] = f"{exe.name} exited {result.exit_code} (timed out: {result.timed_out}): {result.stdout}"
            return
        results[i] = {k: v for line in out.read_text().splitlines() for k, v in json.loads(line).items()}

    threads = [threading.Thread(target=one, args=(i, exe)) for i, exe in enumerate(exes)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(PROBE_TIMEOUT + 30)
    assert all(isinstance(r, dict) for r in results), results
    return results


@pytest.mark.parametrize("files", ["one program file", "two program files"])
def test_the_block_is_a_named_region_per_program_file(probe, files):
    # Nothing of the block is in the image any more: no section another process could map.
    for exe in (probe.exe, probe.prefix.helpers / "MirelDownloader.exe"):
        assert b".VXGuid" not in section_names(exe.read_bytes()), exe
    first = probe_copy(probe, "here")
    second = first if files == "one program file" else probe_copy(probe, "elsewhere")
    warm_up(probe)
    results = run_probes_together(probe, [first, second], "--linger", 4000)
    assert [r["home"] for r in results] == ["region", "region"]
    assert results[0]["guid"] == results[1]["guid"] == md5(expected_source(results[0]))
    outcomes = sorted(outcome for _, outcome in probe.id_lines())
    assert outcomes == (["computed", "shared"] if files == "one program file" else ["computed", "computed"])


@pytest.mark.parametrize("blocker", ["file in place of the maker folder", "read-only roaming folder"])
def test_without_a_usable_profile_folder_the_same_identifier_every_run(probe, blocker):
    probe.roaming.mkdir(parents=True, exist_ok=True)
    if blocker == "file in place of the maker folder":
        (probe.roaming / "Corvane").write_text("not a folder")
    else:
        os.chmod(probe.roaming, 0o555)
        if os.access(probe.roaming, os.W_OK):  # root ignores the mode bits
            os.chmod(probe.roaming, 0o755)
            skips.skip_for_environment("the folder stays writable for this user (root)")
    try:
        first = probe.identity()
        second = probe.identity()
    finally:
        os.chmod(probe.roaming, 0o755)
    assert first["guid"] == second["guid"] == md5(expected_source(first))
    assert not probe.profile.exists()
    assert probe.profile_lines() == [("not stored", probe.win_profile())] * 2
    assert [outcome for _, outcome in probe.id_lines()] == ["computed", "computed"]


def test_a_copy_whose_computing_copy_died_computes_after_the_bounded_wait(probe):
    warm_up(probe)
    holder_out = probe.prefix.temp_dir / "holder.jsonl"
    holder = threading.Thread(target=probe.prefix.run, args=(probe.exe, probe.prefix.win_path(holder_out),
                                                             "--die-holding", "3000"),
                              kwargs={"timeout": PROBE_TIMEOUT})
    holder.start()
    deadline = time.monotonic() + 60
    while not (holder_out.exists() and holder_out.read_text().strip()):
        assert time.monotonic() < deadline, "the holding copy never started"
        time.sleep(0.05)
    assert json.loads(holder_out.read_text().splitlines()[0])["holding"] is True

    found = probe.identity()
    holder.join(PROBE_TIMEOUT)
    assert found["guid"] == md5(expected_source(found))
    # Waited its full 10 s from its own start, not only until the holder died (3 s).
    assert 9.5e6 <= found["us"] < 60e6, found
    assert probe.id_lines() == [(found["guid"], "computed after waiting")]
    assert probe.profile_lines() == [("written", probe.win_profile())]


class Planter:
    """tests/helpers/plant_object.cpp in the prefix: makes the program's named objects
    first and holds them while a test runs."""

    def __init__(self, prefix):
        self.prefix = prefix
        self.exe = prefix.install_exe(prefix.helpers / "plant-object.exe")
        self.threads = []

    def start(self, kind, target, hold_ms, *options):
        out = self.prefix.temp_dir / f"plant-{time.monotonic_ns()}.jsonl"
        thread = threading.Thread(target=self.prefix.run,
                                  args=(self.exe, self.prefix.win_path(out), kind, target, str(hold_ms), *options),
                                  kwargs={"timeout": hold_ms / 1000 + 120})
        thread.start()
        self.threads.append(thread)
        deadline = time.monotonic() + 60
        while not (out.exists() and out.read_text().strip()):
            assert time.monotonic() < deadline, f"plant-object {kind} {options} never made its object"
            time.sleep(0.05)
        made = json.loads(out.read_text().splitlines()[0])
        assert made["created"], made  # first, before the program
        return made

    def join(self):
        for t in self.threads:
            t.join(300)
        assert not any(t.is_alive() for t in self.threads)


@pytest.fixture
def planter(wine_prefix):
    p = Planter(wine_prefix)
    yield p
    p.join()


FORGED = "f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0"
ANOTHER_ACCOUNT = "S-1-5-21-1111-2222-3333-1001"


def warn_lines(probe):
    lines = []
    for path in mirel_log.log_files(probe.prefix.log_dir):
        lines += mirel_log.messages(mirel_log.parse(path.read_bytes().decode("utf-8")), "Report", "Warn")
    return lines


def test_a_block_kept_busy_for_ever_delays_the_identifier_10_s_at_most(probe, planter):
    # Another process holds the program file's block (made as the program makes it) and
    # changes its state between 200, 201, 255 and 254 for the whole run.
    warm_up(probe)
    planter.start("idblock", probe.prefix.win_path(probe.exe), 25000, "--flip")
    found = probe.identity()
    assert found["guid"] == md5(expected_source(found))
    assert 9.5e6 <= found["us"] < 15e6, found
    assert probe.id_lines() == [(found["guid"], "computed after waiting")]
    (warn,) = warn_lines(probe)
    assert re.fullmatch(r"machine id not shared after waiting 1\d{4} ms \(block state (200|201|254|255|253)\): "
                        r"computed by this copy", warn), warn


@pytest.mark.parametrize("owner", ["another account", "nobody", "administrators"])
def test_a_planted_ready_block_is_used_only_when_a_trusted_owner_made_it(probe, planter, owner):
    sddl = {"another account": f"O:{ANOTHER_ACCOUNT}D:(A;;GA;;;WD)", "nobody": "none",
            "administrators": "O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)"}[owner]
    made = planter.start("idblock", probe.prefix.win_path(probe.exe), 15000, "--sddl", sddl, "--ready", FORGED)
    found = probe.identity()
    if owner == "administrators":
        # What a copy of the program would have left: shared as it stands.
        assert found["guid"] == FORGED
        assert probe.id_lines() == [(FORGED, "shared")]
        assert warn_lines(probe) == []
        return
    # Not ours: never read, not even waited for.
    assert found["guid"] == md5(expected_source(found)) != FORGED
    assert found["home"] == "none"
    assert probe.id_lines() == [(found["guid"], "computed")]
    shown = ANOTHER_ACCOUNT if owner == "another account" else "nobody"
    assert warn_lines(probe) == [f"machine id block {made['name']} is owned by {shown}: not used"]
