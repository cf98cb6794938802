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


class FileBench:
    """A download benchmark's ground: the build, a private prefix in a fresh work folder
    with `exe_name` installed (exe), a sparse file of size_mib MiB under work/www for nginx
    to serve from the page cache, the download target in the prefix and the client's
    report file. The prefix's wine server is kept running for the measurements."""

    def __init__(self, exe_name: str, size_mib: int, prefix_name="mirel-bench-"):
        import tempfile
        self.build, self.bin_dir = bench_build(exe_name)
        self.work = Path(tempfile.mkdtemp(prefix=prefix_name))
        self.prefix = bench_prefix(self.build, self.bin_dir, self.work)
        self.exe = self.prefix.install_exe(self.bin_dir / exe_name)
        self.www = self.work / "www"
        self.www.mkdir()
        self.size = size_mib * 1024 * 1024
        with open(self.www / "big.bin", "wb") as f:  # sparse: the server reads it from the page cache
            f.truncate(self.size)
        self.target = self.prefix.downloads / "big.bin"
        self.report = self.prefix.temp_dir / "bench.jsonl"
        self.prefix.server("-p")
