"""What a failed end-to-end test leaves behind for a reader, before its prefix is deleted:
the program's log folders, Wine's output of each run and any screenshots, copied into
<build>/test-artifacts/<test>/. conftest.py records each test's outcome on its item and
prints the folders kept at the end of the run.
"""
import os
import re
import shutil
from pathlib import Path

FOLDER = "test-artifacts"

# "test id<TAB>folder<TAB>what was kept" of each kept folder, one a line, for the terminal
# summary: a file, since pytest-xdist's workers keep them while the controller reports.
KEPT_LIST = "kept.txt"


def root(build_dir: Path) -> Path:
    return Path(build_dir) / FOLDER


def test_failed(item) -> bool:
    """Whether the test's setup or body failed (outcomes stored by conftest's report hook)."""
    for when in ("setup", "call"):
        report = getattr(item, f"report_{when}", None)
        if report is not None and report.failed:
            return True
    return False


def clear(prefix):
    """Removes the logs and Wine's output files of earlier tests from a prefix that several
    tests share, so that a failed test keeps its own only."""
    for folder in prefix.temp_dir.glob("GameDownloadLog*"):
        shutil.rmtree(folder, ignore_errors=True)
    for out in prefix.path.glob(".stdout-*.txt"):
        out.unlink()


def _folder_name(item) -> str:
    module = Path(item.nodeid.split("::", 1)[0]).stem
    return re.sub(r"[^A-Za-z0-9_.\[\]=-]", "_", f"{module}.{item.name}")


def _pngs(folder: Path):
    # Symbolic links are not followed: a prefix links drives to folders outside it.
    for parent, _dirs, files in os.walk(folder):
        for name in files:
            if name.lower().endswith(".png"):
                yield Path(parent) / name


def keep(item, build_dir: Path, prefix, search=()):
    """Copies the prefix's log folders, Wine's output files and the screenshots found under
    the prefix and `search` folders; returns the folder, also listed in `kept`."""
    dest = root(build_dir) / _folder_name(item)
    shutil.rmtree(dest, ignore_errors=True)
    dest.mkdir(parents=True)
    what = []
    logs = sorted(p for p in prefix.temp_dir.glob("GameDownloadLog*") if p.is_dir())
    for folder in logs:
        shutil.copytree(folder, dest / folder.name, symlinks=True)
    what.append(f"{len(logs)} log folder(s)" if logs else "no log folder")
    outputs = sorted(prefix.path.glob(".stdout-*.txt"))
    if outputs:
        (dest / "wine-output").mkdir()
        for out in outputs:
            shutil.copy2(out, dest / "wine-output" / out.name.lstrip("."))
        what.append(f"Wine's output of {len(outputs)} run(s)")
    shots = {}
    for folder in (prefix.path, *search):
        for png in _pngs(Path(folder)):
            shots.setdefault(png.resolve(), (Path(folder), png))
    if shots:
        (dest / "screenshots").mkdir()
        for base, png in shots.values():
            name = str(png.relative_to(base)).replace(os.sep, "_")
            shutil.copy2(png, dest / "screenshots" / name)
        what.append(f"{len(shots)} screenshot(s)")
    with open(root(build_dir) / KEPT_LIST, "a", encoding="utf-8") as listing:
        listing.write(f"{item.nodeid}\t{dest}\t{', '.join(what)}\n")
    return dest


def kept(build_dir: Path):
    """(test id, folder, what) of every folder this run kept."""
    listing = root(build_dir) / KEPT_LIST
    if not listing.exists():
        return []
    return [tuple(line.split("\t", 2)) for line in listing.read_text(encoding="utf-8").splitlines() if line]
