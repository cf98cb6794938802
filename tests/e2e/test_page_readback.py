"""Every page and box of the window in the ten languages, read back. The window test that
measures each text (mainwnd_window_tests) keeps a picture of each page and box and, beside
it, where each text is laid out; here each text is cropped from its picture, read by OCR
and set against the text drawn there: the whole text, in letters of its script."""
import os
import subprocess
from pathlib import Path

import pytest

from test_window import OCR, similarity
from xdisplay import read_text, require_display_tools

ROOT = Path(__file__).resolve().parents[2]
LANGUAGES = sorted(OCR)
# The pages and boxes the window test keeps (see KeepShot there).
PICTURES = ("1-start", "2-custom", "3-downloading", "4-installing", "5-complete", "6-error", "7-exit", "8-error-box")
TAKE_PICTURES_SECONDS = 900


@pytest.fixture(scope="module")
def pictures(build_dir) -> Path:
    """The window test's pictures of this build: taken again when missing or older than
    the test program (ctest's unit stage takes them first)."""
    require_display_tools()
    folder = build_dir / "artifacts" / "pages"
    program = build_dir / "bin" / "mainwnd_window_tests.exe"
    assert program.exists(), f"{program} is missing: build first"
    wanted = [folder / f"{lang}-{name}.txt" for lang in LANGUAGES for name in PICTURES]
    if all(p.exists() and p.stat().st_mtime >= program.stat().st_mtime for p in wanted):
        return folder
    env = dict(os.environ, MIREL_PAGE_SHOTS=f"Z:{folder}")
    result = subprocess.run([str(ROOT / "tests" / "wine" / "run-with-display.sh"), str(build_dir / "wine-ui-windows"),
                             str(program), "--gtest_filter=*EveryPageAndBox*"],
                            env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                            timeout=TAKE_PICTURES_SECONDS)
    assert result.returncode == 0, f"the window test failed ({result.returncode}):\n{result.stdout[-3000:]}"
    missing = [p.name for p in wanted if not p.exists()]
    assert not missing, f"the window test kept no {missing}"
    return folder


# Letters that OCR cannot tell apart from a look-alike of another script or case: a
# Cyrillic "ОК" read as Latin "OK", "Có" read as "có".
LOOK_ALIKES = str.maketrans("АВЕКМНОРСТХаеорсух", "ABEKMHOPCTXaeopcyx")


def same_letters(read: str, drawn: str) -> float:
    return similarity(read.translate(LOOK_ALIKES).casefold(), drawn.translate(LOOK_ALIKES).casefold())


# A button's border is drawn at its text area's edge; OCR reads it as "|" or gives up.
BUTTON_INSET = 3


def read_trimmed(shot: Path, box, lang: str, work: Path, psm: str) -> str:
    """A second reading for a short text that the plain one missed: the crop trimmed to
    its ink, framed, enlarged (tesseract reads a word or two in a large empty box poorly)."""
    x, y, w, h = box
    prepared = work / f"{shot.stem}-{x}-{y}-{lang}-trimmed.png"
    subprocess.run(["convert", str(shot), "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-colorspace", "Gray", "-negate",
                    "-fuzz", "20%", "-trim", "+repage", "-bordercolor", "white", "-border", "10", "-resize", "400%",
                    str(prepared)], check=True, timeout=60)
    out = subprocess.run(["tesseract", str(prepared), "-", "--psm", psm, "-l", lang],
                         capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        raise RuntimeError(f"tesseract -l {lang} failed ({out.returncode}): {out.stderr.strip()}")
    return out.stdout.strip()


def best_reading(shot: Path, box, wrapped: bool, drawn: str, lang: str, threshold: float, work: Path):
    """The closest of the plain reading and, when it falls short on a one-line text, the
    trimmed one read as a line (7) and as raw text (13)."""
    readings = [read_text(shot, box, lang, work, lines=2 if wrapped else 1)]
    if not wrapped and same_letters(readings[0], drawn) < threshold:
        readings += [read_trimmed(shot, box, lang, work, psm) for psm in ("7", "13")]
    return max(readings, key=lambda r: same_letters(r, drawn))


def texts_of(sidecar: Path):
    """(control, (x, y, w, h), wrapped, text) of each text the picture shows."""
    for line in sidecar.read_text(encoding="utf-8").splitlines():
        name, left, top, right, bottom, wrapped, text = line.split("\t", 6)
        left, top, right, bottom = int(left), int(top), int(right), int(bottom)
        inset = BUTTON_INSET if name.endswith("_btn") else 0
        yield name, (left + inset, top + inset, right - left - 2 * inset, bottom - top - 2 * inset), wrapped == "1", text


@pytest.mark.parametrize("lang", LANGUAGES)
def test_every_text_of_every_page_and_box_reads_back(pictures, tmp_path, lang):
    ocr, threshold = OCR[lang]
    poor = []
    for picture in PICTURES:
        shot = pictures / f"{lang}-{picture}.png"
        texts = list(texts_of(pictures / f"{lang}-{picture}.txt"))
        assert texts, f"{shot.name}: no text measured"
        for name, box, wrapped, drawn in texts:
            read = best_reading(shot, box, wrapped, drawn, ocr, threshold, tmp_path)
            if same_letters(read, drawn) < threshold:
                poor.append(f"{picture} {name or '(unnamed)'}: read {read!r} for {drawn!r}")
    assert not poor, f"{len(poor)} texts not read back:\n" + "\n".join(poor)
