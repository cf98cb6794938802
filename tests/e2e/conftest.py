"""Fixtures of the end-to-end tests: the built programs, a private Wine prefix per test,
and the artefacts a failed test leaves in <build>/test-artifacts."""
import os
import shutil
from pathlib import Path

import pytest

import artifacts
import channel_block
import mirel_log
import skips
from wine_prefix import WinePrefix, copy_prefix, make_template, wine_arch

REPO = Path(__file__).resolve().parents[2]


def _build_dir() -> Path:
    d = os.environ.get("MIREL_BUILD_DIR")
    return Path(d).resolve() if d else REPO / "build" / "win32"


def pytest_configure(config):
    # Every prefix of this run is of the build's architecture (wine.sh reads this).
    exe = _build_dir() / "bin" / "MirelDownloader.exe"
    if exe.exists():
        os.environ["MIREL_WINE_ARCH"] = wine_arch(exe)


def pytest_report_header(config):
    return f"wine architecture: {os.environ.get('MIREL_WINE_ARCH', 'unknown (no build)')}"


def pytest_sessionstart(session):
    # The folder holds the failures of the latest run only: emptied once, by the run's
    # controller (not by each pytest-xdist worker, which would drop the others' failures).
    if not hasattr(session.config, "workerinput"):
        shutil.rmtree(artifacts.root(_build_dir()), ignore_errors=True)


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    # Each phase's report on the item: fixtures read it at teardown (artifacts.test_failed).
    outcome = yield
    report = outcome.get_result()
    # A skip for a missing tool fails the test unless skips are allowed (skips.py).
    refused = skips.refused_skip(report)
    if refused:
        report.outcome = "failed"
        report.longrepr = refused
    setattr(item, f"report_{report.when}", report)


def pytest_terminal_summary(terminalreporter):
    kept = artifacts.kept(_build_dir())
    if not kept:
        return
    terminalreporter.section("artefacts of failed tests")
    for nodeid, folder, what in kept:
        terminalreporter.write_line(f"{nodeid}: {folder} ({what})")


@pytest.fixture(scope="session")
def build_dir() -> Path:
    d = _build_dir()
    exe = d / "bin" / "MirelDownloader.exe"
    if not exe.exists():
        pytest.exit(f"{exe} is missing: build first (see README)", 2)
    return d


@pytest.fixture(scope="session")
def bin_dir(build_dir) -> Path:
    return build_dir / "bin"


@pytest.fixture(scope="session")
def program(bin_dir) -> Path:
    return bin_dir / "MirelDownloader.exe"


@pytest.fixture(scope="session")
def prefix_template(build_dir) -> Path:
    template = build_dir / "wine-e2e-template"
    make_template(template)
    return template


@pytest.fixture
def wine_prefix(prefix_template, build_dir, bin_dir, tmp_path, request):
    """A fresh copy of the template prefix, shut down after the test; the artefacts of a
    failed test are kept before the prefix goes."""
    target = tmp_path / "prefix"
    copy_prefix(prefix_template, target)
    prefix = WinePrefix(target, bin_dir)
    yield prefix
    prefix.stop()
    if artifacts.test_failed(request.node):
        artifacts.keep(request.node, build_dir, prefix, search=[tmp_path])
    shutil.rmtree(target, ignore_errors=True)


@pytest.fixture
def run_program(wine_prefix, program):
    """Copies MirelDownloader.exe (or a given file) into Downloads and runs it."""
    def run(exe: Path = None, name: str = None, timeout=120, env=None):
        installed = wine_prefix.install_exe(exe or program, name)
        return wine_prefix.run(installed, timeout=timeout, env=env)
    return run


@pytest.fixture
def read_log(wine_prefix):
    def read():
        return mirel_log.read_single_log(wine_prefix.log_dir)
    return read


def _host_tool(build_dir: Path, name: str) -> Path:
    """A native tool of the host build, beside the Windows build (build/host)."""
    host = os.environ.get("MIREL_HOST_BUILD_DIR")
    tool = (Path(host) if host else build_dir.parent / "host") / "bin" / name
    if not tool.exists():
        pytest.exit(f"{tool} is missing: build the host preset first (see README)", 2)
    return tool


@pytest.fixture(scope="session")
def channel_stamp(build_dir) -> Path:
    return _host_tool(build_dir, "channel-stamp")


@pytest.fixture(scope="session")
def list_sign(build_dir) -> Path:
    return _host_tool(build_dir, "list-sign")


@pytest.fixture(scope="session")
def list_make(build_dir) -> Path:
    return _host_tool(build_dir, "list-make")


@pytest.fixture
def stamped_program(program, channel_stamp, tmp_path):
    """A copy of MirelDownloader.exe with the given JSON texts stamped on, oldest first."""
    def make(*json_texts, name="MirelDownloader.exe"):
        target = tmp_path / "stamped" / name
        target.parent.mkdir(exist_ok=True)
        shutil.copyfile(program, target)
        for text in json_texts:
            code, err = channel_block.stamp(channel_stamp, target, text)
            assert code == 0, err
        return target
    return make
