"""The hand-over after a successful install, end to end: the user clicks "complete" on the
completion page; the program asks the desktop shell to start the installed launcher (the
fixture Shoplet.exe that the launcher component's installer put in place, which records
its command line), so that it runs as the user and not with the installer's rights, and
puts the shortcut on the desktop of the prefix, read back through the shell's link object.
Wine's desktop process answers as the shell does on Windows."""
import threading
import time

import pytest

from fixture_packages import Behaviour
from install_fixtures import installer, list_server_pair, site  # noqa: F401  (fixtures)
from install_site import list_xml
from servers import test_certs  # noqa: F401  (fixture)
from test_window import (COMPLETE_GREEN, INSTALL_BTN, Session, artefacts, display,  # noqa: F401
                         wait_for, watch_for_fault)

# On the completion page, right of "complete_btn" (166 + 130 + 30 across, 230 + 35 down).
CREATE_ICON_OPT = (326, 265, 13, 13)
ICON_BYTES = 9662


def read_shortcut(installer, lnk_path):
    prefix = installer.prefix
    result = prefix.run(prefix.install_exe(prefix.helpers / "read-shortcut.exe"), prefix.win_path(lnk_path))
    assert result.exit_code == 0, result.stdout
    return dict(line.split("=", 1) for line in result.stdout.splitlines() if "=" in line)


def finish_by_click(display, installer, site, artefacts, channel, clear_option=False):
    """Installs the launcher component, clicks "complete" and returns (run, launcher folder)."""
    entry = site.component(7, Behaviour())
    site.publish(list_xml([entry]))
    s = Session(display, installer, "en", artefacts)
    s.start(channel)
    s.wait_pixel((INSTALL_BTN[0] + 6, INSTALL_BTN[1] + 4), (0x0E, 0x6E, 0xFF), 60, "the start page")
    s.click(INSTALL_BTN)
    s.wait_pixel((INSTALL_BTN[0] + 4, INSTALL_BTN[1] + 4), COMPLETE_GREEN, 120, "the completion page")
    time.sleep(0.5)
    if clear_option:
        s.click(CREATE_ICON_OPT)
        time.sleep(0.5)
    s.click(INSTALL_BTN)  # "complete_btn" takes the install button's place
    run = s.wait_end()
    assert not run.timed_out and run.exit_code == 0
    folder = installer.install_dir(entry)
    wait_launcher_starts(folder, 1)
    return run, folder


def launcher_starts(folder):
    record = folder / "shoplet-run.txt"
    return record.read_text(encoding="utf-8").splitlines() if record.exists() else []


# The launcher is started without waiting for it: its record comes after the run ended.
LAUNCHER_WAIT = 30
# How long a further start of the launcher, or one that should not come, is watched for.
LAUNCHER_WATCH = 3


def wait_launcher_starts(folder, count):
    """The launcher's start lines once there are `count`, and no more came within
    LAUNCHER_WATCH seconds."""
    wait_for(lambda: len(launcher_starts(folder)) >= count, LAUNCHER_WAIT, f"the launcher's start number {count}")
    watch_for_fault(lambda: len(launcher_starts(folder)) > count, LAUNCHER_WATCH,
                    f"the launcher was started more than {count} time(s)")
    return launcher_starts(folder)


def shell_start_line(installer, folder):
    return "start shoplet through the desktop shell: " + installer.prefix.win_path(folder) + "\\Shoplet.exe"


# The shell's window list (a class of the desktop process) made unknown to COM: what a
# session without a desktop shell looks like to the program.
SHELL_WINDOWS_TREAT_AS = r"HKLM\Software\Classes\CLSID\{9BA05972-F6A8-11CF-A442-00A0C90A8F39}\TreatAs"
NO_SUCH_CLASS = "{6E1B5D2A-0C4F-4E7B-9A51-3F0D8C2B7E11}"


def test_game_channel_starts_the_game_and_makes_its_shortcut(display, installer, site, artefacts):
    desktop = installer.prefix.user_dir / "Desktop"
    (desktop / "Legend.lnk").write_bytes(b"an older file of the same name")
    channel = {"pkgName": "com.example.game", "gameName": "Legend", "supplyid": 200205661, "international": 1}
    run, folder = finish_by_click(display, installer, site, artefacts, channel)

    expected = " -pkg com.example.game -apksupplyid 200205661 -displayname Legend "
    starts = launcher_starts(folder)
    assert len(starts) == 1
    assert starts[0].endswith(expected) and "Shoplet.exe" in starts[0]
    assert "start shoplet in command line: " + expected in run.messages("Window", "Info")
    assert shell_start_line(installer, folder) in run.messages("Window", "Info")
    assert run.messages("Window", "Warn") == []

    win_folder = installer.prefix.win_path(folder)
    icon = folder / "Icons" / "com.example.game" / "Game.Ico"
    assert icon.stat().st_size == ICON_BYTES
    assert icon.read_bytes()[:4] == b"\x00\x00\x01\x00"  # an icon file
    link = read_shortcut(installer, desktop / "Legend.lnk")
    assert link["target"].lower() == (win_folder + "\\Shoplet.exe").lower()
    assert link["arguments"] == " -startpkg com.example.game  -from DesktopLink"
    assert link["description"] == "Legend"
    assert link["icon"].lower() == (win_folder + "\\Icons\\com.example.game\\Game.Ico").lower()
    assert link["index"] == "0"
    assert [p.name for p in desktop.iterdir()] == ["Legend.lnk"]


@pytest.mark.parametrize("international, name", [(1, "Zintaro"), (0, "Halvenor")])
def test_product_channel_makes_the_product_shortcut(display, installer, site, artefacts, international, name):
    channel = {"pkgName": "", "gameName": "Legend", "international": international,
               "marketExternParams": "-from web"}
    run, folder = finish_by_click(display, installer, site, artefacts, channel)
    starts = launcher_starts(folder)
    assert len(starts) == 1 and starts[0].endswith(" -from web")
    assert "-pkg" not in starts[0]

    desktop = installer.prefix.user_dir / "Desktop"
    assert [p.name for p in desktop.iterdir()] == [name + ".lnk"]
    link = read_shortcut(installer, desktop / (name + ".lnk"))
    assert link["target"].lower() == (installer.prefix.win_path(folder) + "\\Shoplet.exe").lower()
    assert link["arguments"] == "" and link["description"] == name and link["icon"] == ""


def test_cleared_option_starts_the_launcher_without_a_shortcut(display, installer, site, artefacts):
    channel = {"pkgName": "com.example.game", "gameName": "Legend"}
    run, folder = finish_by_click(display, installer, site, artefacts, channel, clear_option=True)
    assert len(launcher_starts(folder)) == 1
    assert list((installer.prefix.user_dir / "Desktop").iterdir()) == []
    assert not (folder / "Icons").exists()


# Unattended: the hidden window hands over by itself after the run, or when everything is
# installed already; a failed run starts nothing and exits with the install error code.
def test_silent_run_starts_the_launcher_and_makes_the_shortcut(installer, site):
    entry = site.component(7, Behaviour())
    site.publish(list_xml([entry]))
    desktop = installer.prefix.user_dir / "Desktop"
    folder = installer.install_dir(entry)
    for attempt in (1, 2):  # the second run finds everything installed
        run = installer.run({"pkgName": "", "international": 1})
        assert run.exit_code == 0
        wait_launcher_starts(folder, attempt)
        assert [p.name for p in desktop.iterdir()] == ["Zintaro.lnk"]
    assert "all needed component installed." in run.messages("MainWnd", "Info")


# A game name that climbs out of the desktop names a shortcut on the desktop and nothing
# else; on the launcher's command line it is one argument, exactly as given.
def test_game_name_with_a_path_stays_on_the_desktop(installer, site):
    entry = site.component(7, Behaviour())
    site.publish(list_xml([entry]))
    startup = installer.prefix.drive_c / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Startup"
    before = set(installer.prefix.drive_c.rglob("*.lnk"))
    game = "..\\..\\..\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\evil"
    run = installer.run({"pkgName": "com.example.game", "gameName": game, "international": 1,
                         "marketExternParams": "-from web"})
    assert run.exit_code == 0
    folder = installer.install_dir(entry)
    expected = (" -pkg com.example.game -apksupplyid 200205661 -displayname \"" + game + "\" -from web")
    assert wait_launcher_starts(folder, 1)[0].endswith(expected)
    assert "start shoplet in command line: " + expected in run.messages("Window", "Info")
    assert shell_start_line(installer, folder) in run.messages("Window", "Info")

    name = "ProgramDataMicrosoftWindowsStart MenuProgramsStartupevil.lnk"
    desktop = installer.prefix.user_dir / "Desktop"
    assert [p.name for p in desktop.iterdir()] == [name]
    assert run.messages("Window", "Warn") == ["game name is no plain file name, shortcut saved as: " + name]
    link = read_shortcut(installer, desktop / name)
    assert link["description"] == game
    assert link["arguments"] == " -startpkg com.example.game -from web -from DesktopLink"
    assert set(installer.prefix.drive_c.rglob("*.lnk")) - before == {desktop / name}
    assert not startup.exists() or list(startup.iterdir()) == []


# Where no desktop shell answers, the program starts the launcher itself, as before, and
# says so. Values with blanks and quotes still reach it as one argument each.
def test_without_a_desktop_shell_the_installer_starts_the_launcher(installer, site):
    entry = site.component(7, Behaviour())
    site.publish(list_xml([entry]))
    code, out = installer.prefix.reg("add", SHELL_WINDOWS_TREAT_AS, "/ve", "/d", NO_SUCH_CLASS, "/f")
    assert code == 0, out
    run = installer.run({"pkgName": "com.example.game", "gameName": 'Legend "Two" Words\\', "international": 0})
    assert run.exit_code == 0
    folder = installer.install_dir(entry)
    expected = ' -pkg com.example.game -apksupplyid 200205661 -displayname "Legend \\"Two\\" Words\\\\" '
    starts = wait_launcher_starts(folder, 1)
    assert starts[0].endswith(expected)
    shoplet = installer.prefix.win_path(folder) + "\\Shoplet.exe"
    assert run.messages("Window", "Warn") == [
        "open shell windows failed. error code: 2147746132",  # REGDB_E_CLASSNOTREG
        "no desktop shell to start shoplet as the user, starting it from the installer: " + shoplet,
        "game name is no plain file name, shortcut saved as: Legend Two Words.lnk"]
    assert "start shoplet in command line: " + expected in run.messages("Window", "Info")
    assert not any(m.startswith("start shoplet through the desktop shell") for m in run.messages("Window"))
    desktop = installer.prefix.user_dir / "Desktop"
    assert [p.name for p in desktop.iterdir()] == ["Legend Two Words.lnk"]


def test_failed_silent_run_exits_with_the_install_error_code(installer, site):
    entry = site.component(7, Behaviour(zedud_exit=3))
    site.publish(list_xml([entry]))
    run = installer.run({"pkgName": ""})
    assert run.exit_code == 16  # the installer exited nonzero
    folder = installer.install_dir(entry)
    watch_for_fault(lambda: (folder / "shoplet-run.txt").exists(), LAUNCHER_WATCH, "the launcher was started")
    assert list((installer.prefix.user_dir / "Desktop").iterdir()) == []


# On a real display nothing stays on screen: from the install phase (the slow package) to the
# run's end no window of the program is mapped, and the screenshot taken then shows the bare
# desktop. (Before the install phase a 462x312 window of the program's name is mapped under
# Wine, yet the screen shows nothing of it.)
def test_silent_run_on_a_display_shows_no_window(display, installer, site, artefacts):
    entry = site.component(7, Behaviour(sleep_ms=4000))
    site.publish(list_xml([entry]))
    installer.prefix.stop()  # Wine's desktop takes the display of the prefix's next program
    result = {}
    thread = threading.Thread(target=lambda: result.setdefault(
        "run", installer.run({"pkgName": ""}, env={"DISPLAY": display.name})), daemon=True)
    thread.start()
    wait_for(lambda: "run copy of component file " in
             "".join(p.read_text(errors="replace") for p in installer.prefix.log_dir.glob("*.log")),
             120, "the install phase")
    shot = display.screenshot(artefacts / "silent-run-desktop.png")
    # A mapped window of the program at any time until the run ends is the fault.
    visible = []
    wait_for(lambda: visible.extend(display.find_windows("MirelDownloader", visible=True)) or not thread.is_alive(),
             240, "the silent run to end")
    assert result["run"].exit_code == 0
    assert not visible, "a window of the silent run was mapped (watched from the install phase to the run's end)"
    from PIL import Image
    colours = Image.open(shot).convert("RGB").getcolors(maxcolors=16)
    assert colours is not None, "the desktop shows more than a plain background"
    wait_for(lambda: (installer.install_dir(entry) / "shoplet-run.txt").exists(), 30, "the launcher's start")


@pytest.mark.parametrize("planted", ["link", "hard link"])
def test_a_link_at_the_icons_name_is_replaced_not_written_through(display, installer, site, artefacts, planted):
    """The icon is written elevated into the launcher's folder: a link planted under its name
    is replaced by a new file, and the file it names is left as it was."""
    victim = installer.prefix.drive_c / "victim.txt"
    victim.write_text("keep")
    icons = installer.install_dir(site.component(7)) / "Icons" / "com.example.game"
    icons.mkdir(parents=True)
    if planted == "link":
        (icons / "Game.Ico").symlink_to(victim)
    else:
        (icons / "Game.Ico").hardlink_to(victim)
    channel = {"pkgName": "com.example.game", "gameName": "Legend", "supplyid": 200205661, "international": 1}
    run, folder = finish_by_click(display, installer, site, artefacts, channel)
    assert victim.read_text() == "keep"
    icon = folder / "Icons" / "com.example.game" / "Game.Ico"
    assert not icon.is_symlink() and icon.stat().st_nlink == 1
    assert icon.stat().st_size == ICON_BYTES
