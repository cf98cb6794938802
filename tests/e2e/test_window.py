"""The interactive installer end to end: the real program shows its window under Xvfb in a
private prefix, against the loopback list and package servers. The tests click where the
layout puts the buttons, follow the pages to completion or to the error page, answer the
exit question, and keep a screenshot of every page and of the message box, in English and
in Simplified Chinese, under <build>/test-artifacts/window/. The start page, the error page
and the exit question are also read back (OCR) from the running program in each of the ten
languages (every page and box is read back from the window test's pictures in
test_page_readback.py)."""
import difflib
import re
import threading
import xml.etree.ElementTree as ElementTree
import time
from pathlib import Path

import pytest

from fixture_packages import Behaviour
from install_fixtures import installer, list_server_pair, site  # noqa: F401  (fixtures)
from install_harness import INSTALL_PATH
from install_site import list_xml
from servers import test_certs  # noqa: F401  (fixture)
from xdisplay import XDisplay, read_text, require_display_tools

TITLE = "MirelDownloader"
BOX_TITLE = "MessageBox"
WIDTH, HEIGHT = 462, 312
LOCALES = {"en": "en_US.UTF-8", "zh_CN": "zh_CN.UTF-8", "zh_TW": "zh_TW.UTF-8", "ko": "ko_KR.UTF-8",
           "th": "th_TH.UTF-8", "ru": "ru_RU.UTF-8", "vi": "vi_VN.UTF-8", "pt": "pt_BR.UTF-8",
           "tr": "tr_TR.UTF-8", "id": "id_ID.UTF-8"}
# tesseract's language for each of the program's ten, and how close its reading must come
# to the text drawn (it reads some scripts poorly at these sizes; a cut line, boxes or a
# blank fall far below each).
OCR = {"en": ("eng", 0.9), "zh_CN": ("chi_sim", 0.8), "zh_TW": ("chi_tra", 0.8), "ko": ("kor+eng", 0.7),
       "th": ("tha", 0.6), "ru": ("rus+eng", 0.85), "vi": ("vie", 0.8), "pt": ("por", 0.85), "tr": ("tur", 0.85),
       "id": ("ind", 0.9)}
LOCALE_FOLDER = Path(__file__).resolve().parents[2] / "skin" / "locale"
HKCU_KEY = r"HKCU\Software\Corvane\Varnet"

# Client positions from the main layout: the pages sit from y 230 (header 35 + 195).
INSTALL_BTN = (166, 250, 130, 40)          # start page; "complete_btn" takes the same place
CUSTOM_INSTALL_BTN = (306, 220, 156, 60)   # rest of the start row, 10 right of install_btn
CUSTOM_INSTALL_LINK = (306, 250, 156, 40)  # the line of its text, level with install_btn
CUSTOM_PAGE_INSTALL_BTN = (366, 260, 80, 21)
CLOSE_BTN = (442, 11, 9, 9)
STATUS_TEXT = (0, 263, 462, 49)
BAR_END = (455, 231)                       # the progress bar's right end, full at 100            # below the 3-pixel bar, 30 further down
INSTALL_BLUE = (0x0E, 0x6E, 0xFF)
COMPLETE_GREEN = (0x00, 0xC2, 0x49)
BOX_BG = (0x3C, 0x3D, 0x5E)


def centre(box):
    x, y, w, h = box
    return x + w // 2, y + h // 2


def close_to(a, b, tol=12):
    return all(abs(p - q) <= tol for p, q in zip(a, b))


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.2)
    raise AssertionError(f"timed out waiting for {what}")


def watch_for_fault(predicate, timeout, what):
    """Watches for `timeout` seconds for the event that would show a fault (`what`)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            raise AssertionError(f"{what} (watched for {timeout} s)")
        time.sleep(0.2)


@pytest.fixture
def artefacts(build_dir) -> Path:
    d = build_dir / "test-artifacts" / "window"
    d.mkdir(parents=True, exist_ok=True)
    return d


class Session:
    """One interactive run on a display: the program in a thread, the window's origin, and
    helpers that act at layout positions."""

    def __init__(self, display, installer, lang, artefacts):
        self.display, self.installer, self.lang, self.artefacts = display, installer, lang, artefacts
        self.result = {}
        self.start_shot = None  # the start page, once open_error_page has passed it
        self.thread = None
        self.wid = None
        self.origin = (0, 0)

    def start(self, channel=None):
        params = {"silentMode": 0}
        params.update(channel or {})
        # The language as a user's earlier choice; then the prefix's programs end, so that
        # Wine's desktop takes this run's display.
        self.installer.prefix.reg_add(HKCU_KEY, "UserLanguage", self.lang)
        self.installer.prefix.stop()

        def body():
            self.result["run"] = self.installer.run(
                params, timeout=240, env={"DISPLAY": self.display.name, "LANG": LOCALES[self.lang]})
        self.thread = threading.Thread(target=body, daemon=True)
        self.thread.start()
        self.wid = self.display.wait_window(TITLE, timeout=120)
        # The window may be found between its creation and its sizing from the layout.
        wait_for(lambda: self.display.window_size(self.wid) == (WIDTH, HEIGHT), 15, "the window's layout size")
        self.origin = self.display.window_origin(self.wid)

    def shot(self, name) -> Path:
        ox, oy = self.origin
        return self.display.screenshot(self.artefacts / f"{name}-{self.lang}.png", crop=(ox, oy, WIDTH, HEIGHT))

    def pixel(self, x, y):
        ox, oy = self.origin
        tmp = self.artefacts / f".probe-{self.lang}.png"
        self.display.screenshot(tmp, crop=(ox + x, oy + y, 1, 1))
        return self.display.pixel(tmp, 0, 0)

    def click(self, box):
        x, y = centre(box)
        self.display.click(self.origin[0] + x, self.origin[1] + y)

    def wait_pixel(self, xy, colour, timeout, what):
        def there():
            self.origin = self.display.window_origin(self.wid)  # where the window is now
            return close_to(self.pixel(*xy), colour)
        wait_for(there, timeout, what)

    def box(self):
        """The message box's window id and origin, once it is shown."""
        wid = self.display.wait_window(BOX_TITLE, timeout=30)
        time.sleep(0.5)
        return wid, self.display.window_origin(wid)

    def answer_exit(self, yes: bool, shot_name=None):
        """Clicks the close button and answers the exit question."""
        self.click(CLOSE_BTN)
        wid, (bx, by) = self.box()
        assert self.display.window_size(wid) == (280, 140)
        path = self.artefacts / f"{shot_name or 'messagebox'}-{self.lang}.png"
        self.display.screenshot(path, crop=(bx, by, 280, 140))
        yes_xy, no_xy = button_centres(path)
        x, y = yes_xy if yes else no_xy
        self.display.click(bx + x, by + y)
        return path

    def wait_end(self, timeout=120):
        self.thread.join(timeout=timeout)
        assert not self.thread.is_alive(), "the program did not end"
        return self.result["run"]


def button_centres(box_shot: Path):
    """Centres of "yes_btn" (the green one) and "no_btn" (100 pixels right of it: both are
    80 wide with 20 between) in a screenshot of the message box."""
    from PIL import Image
    img = Image.open(box_shot).convert("RGB")
    green = [(x, y) for y in range(img.height) for x in range(img.width)
             if close_to(img.getpixel((x, y)), COMPLETE_GREEN, 20)]
    assert green, "no yes button in the message box"
    xs, ys = [p[0] for p in green], [p[1] for p in green]
    cx, cy = (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2
    return (cx, cy), (cx + 100, cy)


def lit_pixels(shot: Path, box, threshold=200) -> int:
    from PIL import Image
    img = Image.open(shot).convert("RGB")
    x, y, w, h = box
    return sum(1 for i in range(x, x + w) for j in range(y, y + h) if min(img.getpixel((i, j))) >= threshold)


def mean_brightness(shot: Path, box) -> float:
    from PIL import Image, ImageStat
    img = Image.open(shot).convert("L").crop((box[0], box[1], box[0] + box[2], box[1] + box[3]))
    return ImageStat.Stat(img).mean[0]


def locale_text(lang: str, text_id: str) -> str:
    for text in ElementTree.parse(LOCALE_FOLDER / f"{lang}.xml").getroot().iter("Text"):
        if text.get("id") == text_id:
            return text.get("value")
    raise AssertionError(f"{lang}.xml has no text {text_id}")


def similarity(read: str, drawn: str) -> float:
    """How close tesseract's reading comes to the drawn text, blanks and line breaks aside."""
    squash = lambda t: "".join(t.split())  # noqa: E731
    return difflib.SequenceMatcher(None, squash(read), squash(drawn)).ratio()


@pytest.fixture
def display():
    require_display_tools()
    with XDisplay() as d:
        yield d


@pytest.mark.parametrize("lang", ["en", "zh_CN"])
def test_install_click_runs_to_the_completion_page(display, installer, site, artefacts, tmp_path, lang):
    entry = site.component(7, Behaviour(sleep_ms=4000))  # the installing page stays a while
    site.publish(list_xml([entry]))
    s = Session(display, installer, lang, artefacts)
    s.start()
    s.wait_pixel((INSTALL_BTN[0] + 6, INSTALL_BTN[1] + 4), INSTALL_BLUE, 60, "the start page")
    time.sleep(0.5)
    start = s.shot("start")
    # The install button's colour where the layout puts it, its text on it, and the drawn
    # background (not a black window).
    assert close_to(s.pixel(INSTALL_BTN[0] + 4, INSTALL_BTN[1] + 4), INSTALL_BLUE)
    assert lit_pixels(start, INSTALL_BTN) > 20
    assert mean_brightness(start, (0, 35, WIDTH, 190)) > 15
    if lang == "en":
        assert "Install" in read_text(start, INSTALL_BTN, "eng", tmp_path)

    s.click(CUSTOM_INSTALL_BTN)
    time.sleep(1.0)
    custom = s.shot("custom_install")
    assert not close_to(s.pixel(INSTALL_BTN[0] + 4, INSTALL_BTN[1] + 4), INSTALL_BLUE)
    assert lit_pixels(custom, (20, 240, 250, 20)) > 10  # the configured path in the edit

    s.click(CUSTOM_PAGE_INSTALL_BTN)
    # The package is downloaded (the bar is full) and its installer runs for 4 seconds.
    wait_for(lambda: s.pixel(*BAR_END)[2] > 200 and s.pixel(*BAR_END)[1] > 120, 60, "the full progress bar")
    time.sleep(1.5)
    installing = s.shot("installing")
    assert lit_pixels(installing, STATUS_TEXT) > 20
    s.wait_pixel((INSTALL_BTN[0] + 4, INSTALL_BTN[1] + 4), COMPLETE_GREEN, 120, "the completion page")
    time.sleep(0.5)
    complete = s.shot("complete")
    assert lit_pixels(complete, INSTALL_BTN) > 20

    # The exit question on the completion page: No keeps the page, Yes closes the window.
    s.answer_exit(False)
    display.wait_no_window(BOX_TITLE)
    watch_for_fault(lambda: not s.thread.is_alive()
                    or not close_to(s.pixel(INSTALL_BTN[0] + 4, INSTALL_BTN[1] + 4), COMPLETE_GREEN), 3,
                    "the completion page went after the answer No")
    s.answer_exit(True)
    run = s.wait_end()
    assert not run.timed_out and run.exit_code == 0
    msgs = run.messages()
    assert "install complete." in run.messages("MainWnd", "Info")
    assert "exit confirmed. stage: 10" in msgs
    assert msgs[-1] == "MirelDownload End."
    folder = installer.install_dir(entry)
    assert (folder / "zedud-run.txt").exists()
    assert installer.prefix.reg_query("HKLM\\" + entry["writePathToRegKey"], "InstallPath") == INSTALL_PATH + "Comp7"

    if lang != "en":
        return
    # Started again with everything installed: no start page, straight to completion.
    again = Session(display, installer, lang, artefacts)
    again.start()
    again.wait_pixel((INSTALL_BTN[0] + 4, INSTALL_BTN[1] + 4), COMPLETE_GREEN, 60, "the completion page")
    again.answer_exit(True, shot_name="messagebox-complete")
    run = again.wait_end()
    assert run.exit_code == 0
    assert "all needed component installed." in run.messages("MainWnd", "Info")
    assert not [m for m in run.messages() if m.startswith("start download component")]


ERROR_TEXT = (0, 230, WIDTH, 82)  # the error page's text row


def open_error_page(display, installer, site, artefacts, lang) -> Session:
    """A window whose install click meets a list that neither server has: the error page."""
    site.publish(list_xml([site.component(7)]), primary=False, fallback=False)
    s = Session(display, installer, lang, artefacts)
    s.start()
    s.wait_pixel((INSTALL_BTN[0] + 6, INSTALL_BTN[1] + 4), INSTALL_BLUE, 60, "the start page")
    s.start_shot = s.shot("start")
    s.click(INSTALL_BTN)
    wait_for(lambda: lit_pixels(s.shot("error"), ERROR_TEXT) > 20
             and not close_to(s.pixel(INSTALL_BTN[0] + 4, INSTALL_BTN[1] + 4), INSTALL_BLUE),
             120, "the error page")
    time.sleep(1.0)
    return s


@pytest.mark.parametrize("lang", ["en", "zh_CN"])
def test_failing_list_shows_the_error_page(display, installer, site, artefacts, tmp_path, lang):
    s = open_error_page(display, installer, site, artefacts, lang)
    shot = s.shot("error")
    if lang == "en":
        # The message is wider than the window: it wraps, and the code stays in sight.
        text = " ".join(read_text(shot, ERROR_TEXT, "eng", tmp_path, lines=2).split())
        assert "check your network connection" in text, text
        assert re.search(r"Error code: ?2$", text), text
    s.answer_exit(True, shot_name="messagebox-error-page")
    run = s.wait_end()
    assert run.exit_code == 0
    expected = {"en": "HTTP download error. Please check your network connection. Error code: 2",
                "zh_CN": "HTTP 下载异常，请检查你的网络 错误码:2"}[lang]
    assert "error page shown: " + expected in run.messages("MainWnd", "Info")
    assert "install failed. error code: 2" in run.messages("MainWnd", "Error")


# The message box's text row: right of the icon, below the title.
BOX_TEXT = (58, 40, 222, 58)


@pytest.mark.parametrize("lang", sorted(LOCALES))
def test_start_page_error_page_and_exit_question_show_their_whole_text_in_every_language(
        display, installer, site, artefacts, tmp_path, lang):
    """The start page, the error page and the exit question, read back from the screen in
    each language: the whole text, in letters of its script (no boxes, no blank, nothing
    cut at the window's edge), and the error code a user reads out to support at its end."""
    s = open_error_page(display, installer, site, artefacts, lang)
    ocr, threshold = OCR[lang]
    # The start page first: the install button and the options link beside it, whose
    # longer texts end at the window's right edge.
    for box, text_id in ((INSTALL_BTN, "wnd_install"), (CUSTOM_INSTALL_LINK, "wnd_custom_install")):
        drawn = locale_text(lang, text_id)
        read = read_text(s.start_shot, box, ocr, tmp_path)
        assert similarity(read, drawn) >= threshold, (text_id, read, drawn)
        assert "".join(read.split()).endswith(drawn[-1]), f"{text_id} is cut: {read!r} for {drawn!r}"
    error_shot = s.shot("error")
    box_shot = s.answer_exit(True, shot_name="messagebox-exit")
    run = s.wait_end()
    assert not run.timed_out and run.exit_code == 0

    shown = [m[len("error page shown: "):] for m in run.messages("MainWnd", "Info") if m.startswith("error page shown: ")]
    assert shown == [locale_text(lang, "error_http_download") + " " + locale_text(lang, "error_code") + "2"], shown
    read = read_text(error_shot, ERROR_TEXT, ocr, tmp_path, lines=2)
    assert similarity(read, shown[0]) >= threshold, (read, shown[0])
    assert "".join(read.split()).endswith("2"), f"the error code is not in sight: {read!r}"

    question = locale_text(lang, "sure_to_exit_install")
    read = read_text(box_shot, BOX_TEXT, ocr, tmp_path, lines=2)
    assert similarity(read, question) >= threshold, (read, question)
