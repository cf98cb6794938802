"""The UI toolkit end to end: uikit-probe.exe shows a window from a skin archive made here,
under Xvfb in a private prefix; the test clicks a button where the layout puts it, checks
that the click notification arrived and the window closed with its code, and reads the
English and Chinese labels back from a screenshot (no boxes instead of glyphs)."""
import struct
import subprocess
import threading
import time
import zipfile
import zlib
from pathlib import Path

import pytest

from xdisplay import XDisplay, read_text, require_display_tools

TITLE = "uikit probe"

LAYOUT = """<?xml version="1.0" encoding="utf-8"?>
<Window size="462,312" caption="0,0,0,35">
  <Font id="0" name="Arial" size="12" bold="true"/>
  <Font id="1" name="Arial" size="16" bold="true"/>
  <Style name="resource_text" resourcetext="true" endellipsis="true"/>
  <VerticalLayout name="bkg_layout" bkimage="img/bkg.png">
    <HorizontalLayout height="35">
      <Label name="title_label" padding="39,6,0,0" textcolor="#73FFFFFF" font="0" text="uikit probe"/>
      <Button name="close_btn" width="9" height="9" padding="0,11,11,0" normalimage="img/x.png"/>
    </HorizontalLayout>
    <Label name="english_label" height="40" padding="20,20,20,0" font="1" align="center"
           textcolor="#FFFFFFFF" text="wnd_installing_status" style="resource_text"/>
    <Label name="chinese_label" height="40" padding="20,10,20,0" font="1" align="center"
           textcolor="#FFFFFFFF" text="wnd_cn_status" any="resource_text"/>
    <HorizontalLayout height="40" padding="0,20,0,0">
      <Button name="install_btn" width="130" height="40" padding="166,0,0,0" bkcolor="#FF0E6EFF"
              textcolor="#FFFFFFFF" font="1" text="wnd_install" x="resource_text"/>
    </HorizontalLayout>
    <Progress name="progress" height="3" padding="0,30,0,0" bkcolor="0xFF353A59"
              foreimage="img/bar.png" value="60"/>
    <HorizontalLayout padding="0,10,0,0">
      <Edit name="edit" width="200" height="21" padding="20,5,0,0" textcolor="#FF000000"/>
      <RichEdit name="rich" padding="20,0,20,0" textcolor="#FFFFFFFF" font="0"
                text="A long text that wraps inside its area, as the message box needs."/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>
"""

LOCALE = """<?xml version="1.0" encoding="utf-8"?>
<Locale>
  <Text id="wnd_install" value="Install"/>
  <Text id="wnd_installing_status" value="Installing Zintaro"/>
  <Text id="wnd_cn_status" value="正在安装中"/>
</Locale>
"""


# One label per script the locales use, each in Arial as the layouts ask: the toolkit must
# draw each in a face that has its glyphs.
SCRIPTS = [
    ("latin", "Install Zintaro"),
    ("cyrillic", "Установить Zintaro"),
    ("vietnamese", "Cài đặt Zintaro ngay"),
    ("thai", "ติดตั้ง Zintaro"),
    ("korean", "Zintaro 설치"),
    ("traditional", "立即啟動 Zintaro"),
]
SCRIPTS_LAYOUT = """<?xml version="1.0" encoding="utf-8"?>
<Window size="462,312" caption="0,0,0,35">
  <Font id="1" name="Arial" size="16" bold="true"/>
  <VerticalLayout name="bkg_layout" bkcolor="#FF141E46">
    <Control height="21"/>
""" + "".join(f"""    <Label name="{name}" height="40" padding="20,5,20,0" font="1" textcolor="#FFFFFFFF" text="{text}"/>
""" for name, text in SCRIPTS) + """  </VerticalLayout>
</Window>
"""


def png(w, h, rgba_at):
    """A minimal RGBA PNG; rgba_at(x, y) gives each pixel."""
    rows = b"".join(b"\0" + b"".join(bytes(rgba_at(x, y)) for x in range(w)) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def make_skin(path: Path):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("probe.xml", LAYOUT)
        z.writestr("scripts.xml", SCRIPTS_LAYOUT)
        z.writestr("locale/en.xml", LOCALE)
        z.writestr("img/bkg.png", png(462, 312, lambda x, y: (0x14, 0x1E, 0x46, 0xFF)))
        z.writestr("img/x.png", png(9, 9, lambda x, y: (255, 255, 255, 255 if x == y or x == 8 - y else 0)))
        z.writestr("img/bar.png", png(40, 12, lambda x, y: (0x20, 0xC0, 0xFF, 0xFF)))


def positions(events: str) -> dict:
    out = {}
    for line in events.splitlines():
        parts = line.split()
        if parts and parts[0] == "pos" and len(parts) == 6:
            out[parts[1]] = tuple(int(v) for v in parts[2:])
    return out


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}")


@pytest.fixture
def artefacts(build_dir) -> Path:
    d = build_dir / "test-artifacts" / "uikit"
    d.mkdir(parents=True, exist_ok=True)
    return d


@pytest.fixture
def probe_run(wine_prefix, bin_dir, tmp_path):
    """Starts uikit-probe.exe in the prefix on a display; returns (thread, result, events)."""
    require_display_tools()
    skin = wine_prefix.downloads / "skin.zip"
    make_skin(skin)
    exe = wine_prefix.install_exe(bin_dir / "uikit-probe.exe")
    events = wine_prefix.temp_dir / "events.txt"
    started = []

    def start(display: XDisplay, layout="probe.xml"):
        result = {}
        args = (wine_prefix.win_path(skin), layout, "locale/en.xml", wine_prefix.win_path(events), TITLE)

        def body():
            result["run"] = wine_prefix.run(exe, *args, timeout=180, env={"DISPLAY": display.name})
        thread = threading.Thread(target=body, daemon=True)
        thread.start()
        started.append(thread)
        return thread, result, events
    yield start
    for thread in started:
        thread.join(timeout=200)


def test_probe_window_draws_text_and_reports_a_click(probe_run, artefacts, tmp_path):
    with XDisplay() as display:
        thread, result, events = probe_run(display)
        wid = display.wait_window(TITLE, timeout=90)
        wait_for(lambda: events.exists() and "timer bkg_layout 7" in events.read_text(), 30,
                 "windowinit and the control timer")
        time.sleep(0.5)  # let the first frame reach the screen
        ox, oy = display.window_origin(wid)
        shot = display.screenshot(artefacts / "probe-window.png", crop=(ox, oy, 462, 312))

        text = events.read_text()
        notes = [line for line in text.splitlines() if not line.endswith("_ms") and "_ms " not in line]
        assert notes[0] == "windowinit bkg_layout 0", text
        assert text.count("windowinit") == 1, text
        pos = positions(text)
        assert pos["install_btn"] == (166, 165, 296, 205), pos

        # Text read back: the English label in Arial, the Chinese one in a face that has it.
        ex = pos["english_label"]
        english = read_text(shot, (ex[0], ex[1], ex[2] - ex[0], ex[3] - ex[1]), "eng", tmp_path)
        cx = pos["chinese_label"]
        chinese = read_text(shot, (cx[0], cx[1], cx[2] - cx[0], cx[3] - cx[1]), "chi_sim", tmp_path)
        (artefacts / "probe-ocr.txt").write_text(f"english: {english}\nchinese: {chinese}\n")
        assert english.replace(" ", "") == "InstallingZintaro", english
        assert chinese.replace(" ", "") == "正在安装中", chinese

        # The install button is drawn in its colour where the layout puts it, with text on it.
        bx = pos["install_btn"]
        assert display.pixel(shot, bx[0] + 3, bx[1] + 3) == (0x0E, 0x6E, 0xFF)
        assert display.pixel(shot, 5, 100) == (0x14, 0x1E, 0x46), "background image not drawn"

        # A click at the button's layout position arrives as its "click"; the window stays.
        display.click(ox + (bx[0] + bx[2]) // 2, oy + (bx[1] + bx[3]) // 2)
        wait_for(lambda: "click install_btn 0" in events.read_text(), 20, "the click notification")
        assert thread.is_alive()

        # Typing into the native edit; the program reads the text back.
        ed = pos["edit"]
        display.click(ox + ed[0] + 20, oy + (ed[1] + ed[3]) // 2)
        display.run("xdotool", "type", "--delay", "50", "D:\\Games")
        display.click(ox + (bx[0] + bx[2]) // 2, oy + (bx[1] + bx[3]) // 2)
        wait_for(lambda: "edit D:\\Games" in events.read_text(), 20, "the edit's text")
        display.screenshot(artefacts / "probe-window-typed.png", crop=(ox, oy, 462, 312))

        # Dragging the caption strip moves the window.
        display.run("xdotool", "mousemove", "--sync", ox + 200, oy + 10)
        display.run("xdotool", "mousedown", "1")
        for step in range(1, 6):
            display.run("xdotool", "mousemove", "--sync", ox + 200 + 10 * step, oy + 10 + 8 * step)
            time.sleep(0.05)
        display.run("xdotool", "mouseup", "1")
        wait_for(lambda: display.window_origin(wid) == (ox + 50, oy + 40), 10, "the window to follow the drag")
        ox, oy = display.window_origin(wid)

        # The close button closes with the probe's code 5 through the modal loop.
        cb = pos["close_btn"]
        display.click(ox + (cb[0] + cb[2]) // 2, oy + (cb[1] + cb[3]) // 2)
        thread.join(timeout=60)
        assert not thread.is_alive(), "the probe did not end after its close button"
    (artefacts / "probe-events.txt").write_text(events.read_text())
    assert result["run"].exit_code == 5, events.read_text()
    assert "closed 5" in events.read_text()


def test_missing_layout_shows_the_error_box_and_exits_1(probe_run, artefacts):
    with XDisplay() as display:
        thread, result, events = probe_run(display, layout="absent.xml")
        wid = display.wait_window("Duilib", timeout=90)
        time.sleep(0.5)
        (x, y), (w, h) = display.window_origin(wid), display.window_size(wid)
        display.screenshot(artefacts / "layout-error-box.png", crop=(x, y, w, h))
        display.key(wid, "Return")
        thread.join(timeout=60)
        assert not thread.is_alive()
    assert result["run"].exit_code == 1
    text = events.read_text()
    assert "layout absent.xml is not in the skin" in text and "layout failed" in text, text


def test_every_script_of_the_locales_is_drawn(probe_run, artefacts, tmp_path):
    with XDisplay() as display:
        thread, result, events = probe_run(display, layout="scripts.xml")
        wid = display.wait_window(TITLE, timeout=90)
        wait_for(lambda: events.exists() and "timer bkg_layout 7" in events.read_text(), 30, "windowinit")
        time.sleep(0.5)
        ox, oy = display.window_origin(wid)
        shot = display.screenshot(artefacts / "probe-scripts.png", crop=(ox, oy, 462, 312))
        pos = positions(events.read_text())
        # A face without the glyphs would draw nothing at all (missing face) or hollow boxes;
        # the latin line, read back, proves the path; the rest are looked at on the artefact.
        x0, y0, x1, y1 = pos["latin"]
        assert read_text(shot, (x0, y0, x1 - x0, y1 - y0), "eng", tmp_path) == "Install Zintaro"
        for name, _ in SCRIPTS:
            x0, y0, x1, y1 = pos[name]
            lit = subprocess.run(["convert", str(shot), "-crop", f"{x1 - x0}x{y1 - y0}+{x0}+{y0}", "+repage",
                                  "-colorspace", "Gray", "-threshold", "60%", "-format", "%[fx:mean]", "info:"],
                                 capture_output=True, text=True, check=True).stdout
            assert float(lit) > 0.02, f"{name}: no text drawn"
        display.key(wid, "alt+F4")
        thread.join(timeout=60)
