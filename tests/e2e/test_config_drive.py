"""The default install drive, chosen from the prefix's drive letters."""
import subprocess

import pytest

import skips
from config_run import run_config


def paths(lines):
    temp = next(l.message for l in lines if l.message.startswith("current temp path: "))
    install = next(l.message for l in lines if l.message.startswith("current install path: "))
    return temp, install


def no_test_file(*folders):
    return all(not any(f.glob("test*.tmp")) for f in folders)


def test_highest_writable_fixed_drive_wins(wine_prefix, program, tmp_path):
    d = tmp_path / "d"
    d.mkdir()
    wine_prefix.add_drive("d", d)
    lines = run_config(wine_prefix, program)
    assert paths(lines) == ("current temp path: [D:\\Temp\\FelwickDownload\\Component\\]",
                            "current install path: D:\\Program Files\\FelwickAssistant\\")
    assert (d / "Temp" / "FelwickDownload" / "Component").is_dir()
    assert no_test_file(d, wine_prefix.drive_c)


@pytest.fixture
def read_only_folder(tmp_path):
    """A folder nobody can create files in, root included (immutable attribute)."""
    folder = tmp_path / "ro"
    folder.mkdir()
    if subprocess.run(["chattr", "+i", str(folder)], stdin=subprocess.DEVNULL,
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        skips.skip_for_environment("chattr +i is not available on this file system")
    yield folder
    undo = subprocess.run(["chattr", "-i", str(folder)], stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    assert undo.returncode == 0, f"chattr -i {folder} failed: {undo.stdout.decode(errors='replace')}"


def test_read_only_drive_is_skipped_even_when_highest(wine_prefix, program, tmp_path, read_only_folder):
    d = tmp_path / "d"
    d.mkdir()
    wine_prefix.add_drive("d", d)
    wine_prefix.add_drive("e", read_only_folder)
    lines = run_config(wine_prefix, program)
    assert paths(lines)[1] == "current install path: D:\\Program Files\\FelwickAssistant\\"
    assert no_test_file(d, read_only_folder, wine_prefix.drive_c)


def test_no_qualifying_drive_gives_a(wine_prefix, program):
    # C: reported as a network drive: no fixed drive is left.
    wine_prefix.reg_add(r"HKLM\Software\Wine\Drives", "c:", "network")
    wine_prefix.stop()
    lines = run_config(wine_prefix, program)
    assert paths(lines) == ("current temp path: [A:\\Temp\\FelwickDownload\\Component\\]",
                            "current install path: A:\\Program Files\\FelwickAssistant\\")
    # The folder cannot be made on a drive that does not exist: logged, and the run goes on.
    errors = [l.message for l in lines if l.level == "Error"]
    assert len(errors) == 1
    assert errors[0].startswith("create folder A:\\Temp\\FelwickDownload\\Component\\ failed. error code: ")
    assert no_test_file(wine_prefix.drive_c)


def test_a_users_own_test_file_at_a_drive_root_is_left_alone(wine_prefix, program):
    own = wine_prefix.drive_c / "test.tmp"
    own.write_text("somebody's notes")
    lines = run_config(wine_prefix, program)
    assert paths(lines)[1] == "current install path: C:\\Program Files\\FelwickAssistant\\"
    assert own.read_text() == "somebody's notes"
    assert [p.name for p in wine_prefix.drive_c.glob("test*.tmp")] == ["test.tmp"]
