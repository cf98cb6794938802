"""Links planted by another user where the elevated run removes or writes: the run
unlinks them, or fails the step when it cannot, and never reaches the folder they point
to."""
import os
import time

import pytest

from install_fixtures import installer, list_server_pair, site  # noqa: F401  (fixtures)
from install_site import list_xml
from servers import test_certs  # noqa: F401  (fixture)


def victim_folder(prefix):
    victim = prefix.drive_c / "victim"
    (victim / "inner").mkdir(parents=True)
    (victim / "precious.txt").write_text("keep")
    (victim / "inner" / "deeper.txt").write_text("keep")
    return victim


@pytest.mark.parametrize("where", ["Setup", "Setup/old"])
def test_a_link_in_the_setup_folder_is_unlinked_not_emptied(installer, site, where):
    entry = site.component(7)
    victim = victim_folder(installer.prefix)
    link = installer.download_dir(entry) / where
    link.parent.mkdir(parents=True, exist_ok=True)
    os.symlink(victim, link)
    site.publish(list_xml([entry]))
    run = installer.run()
    assert sorted(p.name for p in victim.rglob("*")) == ["deeper.txt", "inner", "precious.txt"]
    assert (victim / "precious.txt").read_text() == "keep"
    if link.is_symlink():
        # Wine cannot remove a symbolic link to a folder through Win32 (Windows removes a
        # junction with RemoveDirectoryW): the step must then fail, not unpack through it.
        assert run.ended == (11, 19, "error_file_readwrite") and run.exit_code == 19
        assert run.has("Setup\\ failed. error code: ", "Component", "Warn")
    else:
        assert run.ended == (10, 0, "success")


def test_a_symbolic_link_at_the_log_path_is_not_written_through(installer, site):
    """The log's name holds the start time to the second: a link is planted under every name
    the run may pick. Wine opens a Unix link's target even when told not to follow it, so
    only the check of the name itself keeps the run from writing the victim."""
    victim = installer.prefix.drive_c / "victim.txt"
    victim.write_text("keep")
    entry = site.component(7)
    site.publish(list_xml([entry]))
    log_dir = installer.prefix.log_dir

    def plant():
        log_dir.mkdir(parents=True, exist_ok=True)
        now = time.time()
        for second in range(-2, 180):
            stamp = time.strftime("%Y%m%d_%H%M%S", time.localtime(now + second))
            os.symlink(victim, log_dir / f"MirelDownloader_{stamp}.log")

    run = installer.run(expect_log=False, before_start=plant)
    assert not run.timed_out and run.exit_code == 0
    assert victim.read_text() == "keep"
    assert [p for p in log_dir.iterdir() if not p.is_symlink()] == []
    assert installer.install_dir(entry).exists()  # the run itself went on


def test_a_link_in_place_of_the_log_folder_is_not_written_through(installer, site):
    """Planted where the log folder goes, a link would carry the elevated log writer into
    the folder it names: no log is written there, and the run itself goes on."""
    victim = installer.prefix.drive_c / "victim-folder"
    victim.mkdir()
    entry = site.component(7)
    site.publish(list_xml([entry]))

    def plant():
        os.symlink(victim, installer.prefix.log_dir)

    run = installer.run(expect_log=False, before_start=plant)
    assert not run.timed_out and run.exit_code == 0
    assert list(victim.iterdir()) == []
    assert installer.prefix.log_dir.is_symlink()
    assert installer.install_dir(entry).exists()


@pytest.mark.parametrize("level", ["Program Files", "Program Files/FelwickAssistant"])
def test_an_install_root_level_others_may_change_ends_the_run_with_1(installer, site, level):
    """An existing level of the install root that others may write (Wine derives a folder's
    DACL from its Unix mode) would let them change what is installed: nothing is installed
    there, and the silent run ends with code 1 naming the level."""
    entry = site.component(7)
    folder = installer.prefix.drive_c / level
    folder.mkdir(parents=True, exist_ok=True)
    folder.chmod(0o777)
    site.publish(list_xml([entry]))
    run = installer.run()
    assert not run.timed_out and run.exit_code == 1 and run.ended == (11, 1, "error_common")
    windows_level = "C:\\" + level.replace("/", "\\")
    assert run.has(f"folder not trusted: {windows_level}: S-1-1-0 may change it (access 0x", "utils", "Error")
    assert not installer.install_dir(entry).exists()
