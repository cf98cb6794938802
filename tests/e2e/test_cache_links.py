"""The download cache under another user's hand: links and folders planted at its levels
and under the package's names, and a cache folder others may write. The elevated run never
follows them, leaves their targets as they were, and completes wherever the system lets it
remove or move what was planted.

Under Wine a planted link is a Unix symbolic link. Wine opens and renames a symbolic link's
target whatever the flags, and nothing in Win32 there removes or renames a link to a folder
itself: such a link at a cache level ends the run with code 1 (on Windows the junction is
moved aside and the run goes on), one under a package's name makes the run move the
package's folder aside and go on."""
import os

import pytest

from install_fixtures import installer, list_server_pair, site  # noqa: F401  (fixtures)
from install_site import list_xml
from servers import test_certs  # noqa: F401  (fixture)

CACHE = "C:\\Temp\\FelwickDownload\\Component"


def victims(prefix):
    folder = prefix.drive_c / "victim"
    (folder / "inner").mkdir(parents=True)
    (folder / "precious.txt").write_text("keep")
    (folder / "inner" / "deeper.txt").write_text("keep")
    file = prefix.drive_c / "victim.txt"
    file.write_text("keep")
    return folder, file


def snapshot(folder, file):
    tree = sorted((str(p.relative_to(folder)), p.read_text() if p.is_file() else None) for p in folder.rglob("*"))
    return tree, file.read_text(), file.stat().st_ino


def assert_installed(run, installer, entry):
    assert not run.timed_out
    assert run.exit_code == 0 and run.ended == (10, 0, "success"), run.messages(level="Error")
    assert installer.install_dir(entry).exists()
    package = installer.download_dir(entry) / entry["name"]
    assert package.is_file() and not package.is_symlink()
    assert package.stat().st_nlink == 1


@pytest.mark.parametrize("level", ["Temp", "Temp/FelwickDownload", "Temp/FelwickDownload/Component",
                                   "Temp/FelwickDownload/Component/Comp7"])
def test_a_link_at_a_cache_level_is_never_followed(installer, site, level):
    entry = site.component(7)
    assert entry["localaddpath"] == "Comp7"
    folder, file = victims(installer.prefix)
    before = snapshot(folder, file)
    link = installer.prefix.drive_c / level
    link.parent.mkdir(parents=True, exist_ok=True)
    os.symlink(folder, link)
    site.publish(list_xml([entry]))
    run = installer.run()
    assert snapshot(folder, file) == before
    assert not run.timed_out
    windows_level = "C:\\" + level.replace("/", "\\")
    if link.is_symlink():
        # Wine: the link cannot be moved without moving its target.
        assert run.exit_code == 1 and run.ended == (11, 1, "error_common")
        assert run.has(f"folder {windows_level} is not trusted (it is a reparse point; the system follows it) "
                       "and cannot be replaced. error code: 1920", "utils", "Error")
        assert run.has(f"download folder {CACHE}\\Comp7\\ cannot be used for component7.exe", "Component", "Error")
    else:
        assert run.has(f"folder {windows_level} is not trusted (it is a reparse point): moved aside to "
                       f"{windows_level}.untrusted-", "utils", "Warn")
        assert_installed(run, installer, entry)


@pytest.mark.parametrize("suffix", ["", ".partial", ".partial.info"])
@pytest.mark.parametrize("kind", ["link to a file", "hard link", "folder", "link to a folder"])
def test_a_name_planted_in_the_cache_is_replaced_never_followed(installer, site, suffix, kind):
    entry = site.component(7)
    folder, file = victims(installer.prefix)
    cache = installer.download_dir(entry)
    cache.mkdir(parents=True)
    planted = cache / (entry["name"] + suffix)
    if kind == "link to a file":
        os.symlink(file, planted)
    elif kind == "hard link":
        os.link(file, planted)
    elif kind == "folder":
        (planted / "inner").mkdir(parents=True)
        (planted / "inner" / "planted.txt").write_text("planted")
    else:
        os.symlink(folder, planted)
    before = snapshot(folder, file)
    site.publish(list_xml([entry]))
    run = installer.run()
    assert snapshot(folder, file) == before
    assert_installed(run, installer, entry)
    if kind == "link to a file":
        assert run.has(f"{CACHE}\\Comp7\\{entry['name']}{suffix} is a link: replaced", "utils", "Warn")
    if kind == "link to a folder":
        assert run.has(f"folder {CACHE}\\Comp7 holds what cannot be removed: moved aside to {CACHE}\\Comp7.untrusted-",
                       "utils", "Warn")
        aside = [p for p in cache.parent.iterdir() if p.name.startswith("Comp7.untrusted-")]
        assert len(aside) == 1 and (aside[0] / planted.name).is_symlink()
    if kind == "folder":
        assert not (cache / (entry["name"] + suffix) / "inner").exists()
    if kind == "hard link":
        assert file.stat().st_nlink == 1  # only the planted second name went


def test_a_cache_folder_others_may_write_is_moved_aside_and_made_anew(installer, site):
    """Wine derives a folder's DACL from its Unix mode: world-writable reads as Everyone
    may change it, as a folder another user made under a drive root would on Windows."""
    entry = site.component(7)
    cache = installer.download_dir(entry).parent
    cache.mkdir(parents=True)
    (cache / "left.txt").write_text("somebody's")
    cache.chmod(0o777)
    site.publish(list_xml([entry]))
    run = installer.run()
    assert run.has(f"folder {CACHE} is not trusted (S-1-1-0 may change it (access 0x", "utils", "Warn")
    assert run.has(f"): moved aside to {CACHE}.untrusted-", "utils", "Warn")
    assert_installed(run, installer, entry)
    aside = [p for p in cache.parent.iterdir() if p.name.startswith("Component.untrusted-")]
    assert len(aside) == 1 and (aside[0] / "left.txt").read_text() == "somebody's"
    assert not (cache / "left.txt").exists()
    assert cache.stat().st_mode & 0o002 == 0  # the folder made anew is not world-writable


def test_a_fresh_cache_is_made_without_warnings(installer, site):
    entry = site.component(7)
    site.publish(list_xml([entry]))
    run = installer.run()
    assert_installed(run, installer, entry)
    assert not run.messages("utils", "Warn")
    for level in ["Temp", "Temp/FelwickDownload", "Temp/FelwickDownload/Component"]:
        assert (installer.prefix.drive_c / level).is_dir() and not (installer.prefix.drive_c / level).is_symlink()
