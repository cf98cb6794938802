#!/usr/bin/env python3
"""Composes the pictures the window test keeps (<language>-<n>-<page>.png) into one
contact sheet: a row per language, a column per page or box, each at half size.
Usage: page_sheet.py PICTURES-FOLDER OUT.png"""
import pathlib
import sys

from PIL import Image, ImageDraw

LANGUAGES = ["en", "zh_CN", "zh_TW", "ko", "th", "vi", "ru", "tr", "id", "pt"]
SCALE = 0.5
LABEL = 56  # width of the language column
GAP = 6


def main(folder: pathlib.Path, out: pathlib.Path) -> int:
    pages = sorted({p.name.split("-", 1)[1] for p in folder.glob("en-*.png")})
    if not pages:
        print(f"page_sheet.py: no pictures in {folder}", file=sys.stderr)
        return 1
    cells = {}
    for language in LANGUAGES:
        for page in pages:
            path = folder / f"{language}-{page}"
            if not path.exists():
                print(f"page_sheet.py: missing {path}", file=sys.stderr)
                return 1
            image = Image.open(path).convert("RGB")
            cells[language, page] = image.resize((int(image.width * SCALE), int(image.height * SCALE)), Image.LANCZOS)
    widths = [max(cells[l, p].width for l in LANGUAGES) for p in pages]
    height = max(c.height for c in cells.values())
    sheet = Image.new("RGB", (LABEL + sum(widths) + GAP * len(pages), (height + GAP) * len(LANGUAGES)), "white")
    draw = ImageDraw.Draw(sheet)
    for row, language in enumerate(LANGUAGES):
        y = row * (height + GAP)
        draw.text((6, y + height // 2 - 6), language, fill="black")
        x = LABEL
        for column, page in enumerate(pages):
            sheet.paste(cells[language, page], (x, y))
            x += widths[column] + GAP
    # A palette keeps the picture small enough to live in the repository.
    sheet.quantize(colors=256).save(out, optimize=True)
    print(f"page_sheet.py: {len(LANGUAGES)} languages x {len(pages)} pages -> {out}")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])))
