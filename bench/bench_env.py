"""What the Python benchmarks share: the build to measure and a private prefix of its
architecture made from the end-to-end tests' template."""
import os
import subprocess
from pathlib import Path

from wine_prefix import WINE, WinePrefix, copy_prefix, make_template, wine_arch

REPO = Path(__file__).resolve().parents[1]


def bench_build(exe_name: str):
    """(build, bin_dir): MIREL_BUILD_DIR, else the build of the Wine architecture this
    machine runs; MIREL_WINE_ARCH is set from exe_name's PE header."""
    default_arch = subprocess.run([str(WINE), "--arch"], capture_output=True, text=True, check=True).stdout.strip()
    build = Path(os.environ.get("MIREL_BUILD_DIR", REPO / "build" / default_arch)).resolve()
    bin_dir = build / "bin"
    os.environ["MIREL_WINE_ARCH"] = wine_arch(bin_dir / exe_name)
    print(f"wine architecture: {os.environ['MIREL_WINE_ARCH']} ({build})")
    return build, bin_dir


def bench_prefix(build: Path, bin_dir: Path, folder: Path) -> WinePrefix:
    """A fresh prefix in folder/prefix, copied from the build's template."""
    template = build / "wine-e2e-template"
    make_template(template)
    copy_prefix(template, folder / "prefix")
    return WinePrefix(folder / "prefix", bin_dir)
