"""The custom-install page's folder end to end: the real program under Xvfb, a path typed
into the edit on a D: drive mapped to a test folder, then the install click. A new path is
created and used as typed; an existing file's path and, on a Chinese code page, a path with
Chinese characters are refused with the one-button error box (kept on screenshots under
<build>/test-artifacts/window/)."""
import subprocess
import re
import time
from pathlib import Path

import pytest

import skips
from install_fixtures import installer, list_server_pair, site  # noqa: F401  (fixtures)
from install_site import list_xml
from servers import test_certs  # noqa: F401  (fixture)
from test_window import (BOX_TITLE, LOCALES, COMPLETE_GREEN, CUSTOM_INSTALL_BTN, CUSTOM_PAGE_INSTALL_BTN, INSTALL_BLUE,
                         INSTALL_BTN, Session, artefacts, close_to, display, watch_for_fault)  # noqa: F401
from xdisplay import read_text

PATH_EDIT = (20, 291, 250, 21)   # "install_path_edit" on the custom page
NO_BTN_BG = (0x3C, 0x3D, 0x5E)


class PathSession(Session):
    """A Session whose program finds glibc locales for its LANG (under `locales`): Wine
    names host files in the locale's character set, which is plain ASCII when glibc lacks
    the locale, so no non-ASCII folder could be created."""

    def __init__(self, *args, locales: Path):
        super().__init__(*args)
        self.locales = locales

    def start(self, channel=None):
        run = self.installer.run

        def with_locales(params, timeout, env):
            return run(params, timeout=timeout, env={**env, "LOCPATH": str(self.locales)})
        self.installer.run = with_locales
        try:
            super().start(channel)
        finally:
            self.installer.run = run


@pytest.fixture(scope="module")
def locales(tmp_path_factory):
    """The two UTF-8 locales compiled into a private folder (LOCPATH), not the machine's."""
    folder = tmp_path_factory.mktemp("locales")
    for lang, name in LOCALES.items():
        source = name.split(".")[0]
        sources = Path(f"/usr/share/i18n/locales/{source}")
        skips.require_tools("localedef", missing=[] if sources.exists() else [f"the locale source {sources}"])
        subprocess.run(["localedef", "-i", source, "-f", "UTF-8", str(folder / name)], check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    return folder


def type_path(s: Session, text: str):
    """Replaces the edit's text: Wine's edit selects with Home, Shift+End (not Ctrl+A)."""
    x, y, w, h = PATH_EDIT
    s.display.click(s.origin[0] + x + 20, s.origin[1] + y + h // 2)
    time.sleep(0.3)
    s.display.run("xdotool", "key", "Home", "shift+End", "BackSpace")
    # xdotool types a character the keymap lacks by remapping a spare key for it; a second
    # such character right behind can reach Wine after the next remap and come out wrong
    # or not at all on a loaded machine, so each goes in a call of its own.
    for run in re.findall(r"[\x00-\x7f]+|[^\x00-\x7f]", text):
        s.display.run("xdotool", "type", "--delay", "60", run)
        time.sleep(0.3 if run.isascii() else 0.5)


def open_custom_page(s: Session):
    s.start()
    s.wait_pixel((INSTALL_BTN[0] + 6, INSTALL_BTN[1] + 4), INSTALL_BLUE, 60, "the start page")
    s.click(CUSTOM_INSTALL_BTN)
    time.sleep(1.0)


def refused_box(s: Session, shot_name: str, tmp_path):
    """The error box after the install click: one green "OK" button and no other, closed
    with it. Returns the screenshot and, in English, its text."""
    wid, (bx, by) = s.box()
    assert s.display.window_size(wid) == (280, 140)
    shot = s.display.screenshot(s.artefacts / f"{shot_name}-{s.lang}.png", crop=(bx, by, 280, 140))
    from PIL import Image
    img = Image.open(shot).convert("RGB")
    green = [(x, y) for y in range(img.height) for x in range(img.width)
             if close_to(img.getpixel((x, y)), COMPLETE_GREEN, 20)]
    assert green, "no OK button"
    xs, ys = [p[0] for p in green], [p[1] for p in green]
    assert max(xs) - min(xs) < 90, "more than one green button"
    cx, cy = (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2
    # No second button: the bordered "no_btn" would sit 100 pixels to the right.
    border = [img.getpixel((cx + 100 + dx, cy)) for dx in (-40, 39) if 0 <= cx + 100 + dx < img.width]
    assert not any(min(p) > 200 for p in border), "a second button is shown"
    # The first line of the wrapped content, right of the icon.
    text = read_text(shot, (58, 40, 222, 20), "eng", tmp_path) if s.lang == "en" else ""
    s.display.click(bx + cx, by + cy)
    s.display.wait_no_window(BOX_TITLE)
    return shot, text


@pytest.fixture
def d_drive(installer, tmp_path):
    folder = tmp_path / "d-drive"
    folder.mkdir()
    installer.prefix.add_drive("d", folder)
    yield folder
    installer.prefix.remove_drive("d")


def test_typed_path_is_created_and_used_without_the_product_folder(display, installer, site, artefacts, d_drive):
    entry = site.component(7)
    site.publish(list_xml([entry]))
    s = Session(display, installer, "en", artefacts)
    open_custom_page(s)
    type_path(s, "D:\\NewFolder\\Sub")
    s.shot("custom_install-typed")
    s.click(CUSTOM_PAGE_INSTALL_BTN)
    s.wait_pixel((INSTALL_BTN[0] + 4, INSTALL_BTN[1] + 4), COMPLETE_GREEN, 120, "the completion page")
    s.answer_exit(True, shot_name="messagebox-typed-path")
    run = s.wait_end()
    assert run.exit_code == 0
    typed = d_drive / "NewFolder" / "Sub"
    assert typed.is_dir()
    assert not (typed / "FelwickAssistant").exists()
    assert (typed / "Comp7" / "zedud-run.txt").exists()
    assert installer.prefix.reg_query("HKLM\\" + entry["writePathToRegKey"], "InstallPath") == \
        "D:\\NewFolder\\Sub\\Comp7"
    assert not [m for m in run.messages("MainWnd", "Warn") if "install path refused" in m]


@pytest.mark.parametrize("case", ["existing file", "relative"])
def test_unusable_typed_path_is_refused_with_the_invalid_path_box(display, installer, site, artefacts, d_drive,
                                                                 tmp_path, case):
    site.publish(list_xml([site.component(7)]))
    (d_drive / "setup.log").write_text("not a folder")
    typed = {"existing file": "D:\\setup.log", "relative": "NewFolder\\Sub"}[case]
    s = Session(display, installer, "en", artefacts)
    open_custom_page(s)
    type_path(s, typed)
    s.click(CUSTOM_PAGE_INSTALL_BTN)
    _, text = refused_box(s, "messagebox-invalid-path-" + case.replace(" ", "-"), tmp_path)
    assert "Invalid path" in text, text
    # The page stays, nothing was installed; the window then closes normally.
    watch_for_fault(lambda: close_to(s.pixel(INSTALL_BTN[0] + 4, INSTALL_BTN[1] + 4), COMPLETE_GREEN), 3,
                    "the completion page came after the refused path")
    s.answer_exit(True)
    run = s.wait_end()
    assert run.exit_code == 0
    assert [m for m in run.messages("MainWnd", "Warn") if m.startswith("install path refused")]
    assert not [m for m in run.messages() if m.startswith("start download component")]
    assert (d_drive / "setup.log").is_file()
    assert not (d_drive / "NewFolder").exists()


@pytest.mark.parametrize("lang", ["zh_CN", "en"])
def test_chinese_path_refused_only_on_a_chinese_code_page(display, installer, site, artefacts, d_drive, locales,
                                                          lang):
    entry = site.component(7)
    site.publish(list_xml([entry]))
    s = PathSession(display, installer, lang, artefacts, locales=locales)
    open_custom_page(s)
    type_path(s, "D:\\游戏")
    s.click(CUSTOM_PAGE_INSTALL_BTN)
    if lang == "zh_CN":
        refused_box(s, "messagebox-invalid-character", None)
        time.sleep(0.5)
        s.answer_exit(True)
    else:
        s.wait_pixel((INSTALL_BTN[0] + 4, INSTALL_BTN[1] + 4), COMPLETE_GREEN, 120, "the completion page")
        s.answer_exit(True)
    run = s.wait_end()
    assert run.exit_code == 0
    # Validation creates the folder before the check, so it exists either way.
    assert (d_drive / "游戏").is_dir()
    refused = [m for m in run.messages("MainWnd", "Warn") if m.startswith("install path refused, double-byte")]
    if lang == "zh_CN":
        assert refused == ["install path refused, double-byte characters: D:\\游戏"]
        assert not (d_drive / "游戏" / "Comp7").exists()
    else:
        assert not refused
        assert (d_drive / "游戏" / "Comp7" / "zedud-run.txt").exists()


BROWSE_BTN = (286, 260, 70, 21)


def test_browse_shows_the_folder_dialog_and_cancel_keeps_the_path(display, installer, site, artefacts, d_drive):
    """The dialog itself, once, on a screenshot; what a chosen folder becomes is tested on
    the window with the dialog replaced."""
    site.publish(list_xml([site.component(7)]))
    s = Session(display, installer, "en", artefacts)
    open_custom_page(s)
    s.click(BROWSE_BTN)
    wid = display.wait_window("Browse for Folder", timeout=30)
    time.sleep(1.5)
    display.screenshot(artefacts / "folder-dialog-en.png")
    display.key(wid, "Escape")
    display.wait_no_window("Browse for Folder")
    time.sleep(0.5)
    s.shot("custom_install-after-browse")
    s.answer_exit(True)
    run = s.wait_end()
    assert run.exit_code == 0
    assert not [m for m in run.messages("MainWnd") if m.startswith("install path browsed")]
