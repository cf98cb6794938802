#!/usr/bin/python3
"""Draws the skin's images and the game icon (original abstract artwork).

Run from anywhere: /usr/bin/python3 skin/tools/draw_skin.py
Needs Debian's python3-pil. Writes skin/img/... and skin/game.ico; the output is
deterministic, so a redraw without changes here leaves git clean.
"""
import math
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFilter

SKIN = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Window and page geometry the backgrounds are drawn for.
WIDTH, HEIGHT = 462, 312
STRIP_TOP = 230              # pages draw white text from here down: keep it plain
STRIP_COLOUR = (12, 22, 52, 255)
SKY_TOP = (9, 16, 42)
SKY_BOTTOM = (16, 34, 82)
SS = 4                       # supersampling factor for smooth edges

WHITE = (255, 255, 255)


def lerp(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def big(w, h):
    return Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))


def shrink(img, w, h):
    return img.resize((w, h), Image.LANCZOS)


def save(img, rel):
    path = os.path.join(SKIN, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, "PNG", optimize=True)
    return path


# --- product logo: a faceted diamond with a light chevron, drawn at any size ---------

def draw_logo(size):
    img = big(size, size)
    d = ImageDraw.Draw(img)
    s = size * SS
    c = s / 2
    r = s * 0.48
    diamond = [(c, c - r), (c + r, c), (c, c + r), (c - r, c)]
    d.polygon(diamond, fill=(36, 140, 255, 255))
    # upper-left facet lighter, lower-right darker: reads as a cut stone
    d.polygon([(c, c - r), (c - r, c), (c, c)], fill=(92, 200, 255, 255))
    d.polygon([(c, c + r), (c + r, c), (c, c)], fill=(22, 88, 210, 255))
    w = s * 0.11
    d.line([(c - r * 0.45, c - r * 0.05), (c, c + r * 0.4), (c + r * 0.45, c - r * 0.05)],
           fill=(255, 255, 255, 255), width=max(1, round(w)), joint="curve")
    return shrink(img, size, size)


# --- backgrounds --------------------------------------------------------------------

def sky():
    img = Image.new("RGBA", (WIDTH * SS, HEIGHT * SS))
    d = ImageDraw.Draw(img)
    for y in range(HEIGHT * SS):
        t = min(1.0, y / (STRIP_TOP * SS))
        d.line([(0, y), (WIDTH * SS, y)], fill=lerp(SKY_TOP, SKY_BOTTOM, t) + (255,))
    return img


def overlay(base, draw_fn, blur=0):
    layer = Image.new("RGBA", base.size, (0, 0, 0, 0))
    draw_fn(ImageDraw.Draw(layer))
    if blur:
        layer = layer.filter(ImageFilter.GaussianBlur(blur * SS))
    return Image.alpha_composite(base, layer)


def stars(d, seed, count):
    # A small linear congruential generator keeps the drawing the same on every run.
    x = seed
    for _ in range(count):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        px = x % WIDTH
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        py = 36 + x % (STRIP_TOP - 60)
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        a = 60 + x % 160
        r = (1 + x % 3) * SS / 3
        d.ellipse([px * SS - r, py * SS - r, px * SS + r, py * SS + r], fill=(210, 230, 255, a))


def art_orbits(img):
    """Rings around a glowing sphere, right of centre."""
    cx, cy = 300 * SS, 120 * SS
    img = overlay(img, lambda d: stars(d, 7, 70))
    img = overlay(img, lambda d: d.ellipse([cx - 90 * SS, cy - 90 * SS, cx + 90 * SS, cy + 90 * SS],
                                           fill=(40, 110, 255, 110)), blur=18)
    def sphere(d):
        for i in range(40, 0, -1):
            r = 46 * SS * i / 40
            col = lerp((255, 255, 255), (40, 120, 240), i / 40)
            d.ellipse([cx - r - (40 - i) * SS / 3, cy - r - (40 - i) * SS / 3,
                       cx + r - (40 - i) * SS / 3, cy + r - (40 - i) * SS / 3], fill=col + (255,))
    img = overlay(img, sphere)
    def rings(d):
        for k, (rx, ry, a) in enumerate([(120, 28, 170), (150, 40, 110), (185, 55, 60)]):
            d.ellipse([cx - rx * SS, cy - ry * SS, cx + rx * SS, cy + ry * SS],
                      outline=(120, 200, 255, a), width=2 * SS - k)
    return overlay(img, rings)


def art_ridges(img):
    """Layered translucent ridges under a low sun."""
    img = overlay(img, lambda d: stars(d, 11, 50))
    img = overlay(img, lambda d: d.ellipse([110 * SS, 60 * SS, 230 * SS, 180 * SS],
                                           fill=(255, 170, 90, 150)), blur=20)
    img = overlay(img, lambda d: d.ellipse([140 * SS, 90 * SS, 200 * SS, 150 * SS],
                                           fill=(255, 214, 150, 255)))
    layers = [((30, 70, 160), 0.8, 150, 40, 0.020),
              ((22, 52, 130), 0.9, 175, 30, 0.031),
              ((16, 38, 96), 1.0, 200, 24, 0.047)]
    for colour, alpha, base, amp, freq in layers:
        def ridge(d, colour=colour, alpha=alpha, base=base, amp=amp, freq=freq):
            pts = [(0, HEIGHT * SS)]
            for x in range(0, WIDTH + 1, 2):
                y = base - amp * abs(math.sin(x * freq)) - amp * 0.4 * math.sin(x * freq * 2.7)
                pts.append((x * SS, min(y, STRIP_TOP) * SS))
            pts.append((WIDTH * SS, HEIGHT * SS))
            d.polygon(pts, fill=colour + (round(255 * alpha),))
        img = overlay(img, ridge)
    return img


def art_shards(img):
    """Floating hexagons and shards of light."""
    img = overlay(img, lambda d: stars(d, 23, 60))
    img = overlay(img, lambda d: d.ellipse([220 * SS, 20 * SS, 440 * SS, 220 * SS],
                                           fill=(120, 60, 255, 90)), blur=24)
    def hexes(d):
        for (x, y, r, col, a) in [(330, 110, 58, (90, 160, 255), 200), (250, 160, 30, (140, 110, 255), 170),
                                  (410, 60, 24, (80, 220, 255), 160), (180, 90, 18, (110, 150, 255), 120),
                                  (400, 170, 16, (160, 120, 255), 140)]:
            pts = [((x + r * math.cos(math.pi / 3 * k + math.pi / 6)) * SS,
                    (y + r * math.sin(math.pi / 3 * k + math.pi / 6)) * SS) for k in range(6)]
            d.polygon(pts, fill=col + (a // 3,), outline=col + (a,), width=2 * SS)
    img = overlay(img, hexes)
    def shards(d):
        for (x1, y1, x2, y2, a) in [(60, 200, 200, 50, 90), (120, 215, 260, 70, 60), (20, 180, 120, 80, 50)]:
            d.line([(x1 * SS, y1 * SS), (x2 * SS, y2 * SS)], fill=(170, 210, 255, a), width=3 * SS)
    return overlay(img, shards, blur=1)


def background(art):
    img = art(sky())
    img = shrink(img, WIDTH, HEIGHT)
    # fade the artwork into the strip above it, then keep the strip itself one colour
    fade = Image.new("RGBA", (WIDTH, HEIGHT), (0, 0, 0, 0))
    fd = ImageDraw.Draw(fade)
    for y in range(STRIP_TOP - 30, STRIP_TOP):
        t = (y - (STRIP_TOP - 30)) / 30
        fd.line([(0, y), (WIDTH, y)], fill=STRIP_COLOUR[:3] + (round(255 * t * t),))
    img = Image.alpha_composite(img, fade)
    ImageDraw.Draw(img).rectangle([0, STRIP_TOP, WIDTH, HEIGHT], fill=STRIP_COLOUR)
    # the caption strip: darker so the title reads, logo at its left end
    cap = Image.new("RGBA", (WIDTH, HEIGHT), (0, 0, 0, 0))
    cd = ImageDraw.Draw(cap)
    for y in range(35):
        cd.line([(0, y), (WIDTH, y)], fill=(4, 8, 24, round(150 * (1 - y / 35))))
    img = Image.alpha_composite(img, cap)
    img.alpha_composite(draw_logo(20), (12, 8))
    img = to_palette(img, weight_box=(12, 8, 32, 28))
    seen = img.convert("RGB")
    for y in range(STRIP_TOP, HEIGHT):
        for x in range(WIDTH):
            assert seen.getpixel((x, y)) == STRIP_COLOUR[:3], (x, y, seen.getpixel((x, y)))
    return img


def to_palette(img, weight_box):
    """256 dithered colours: a third of the size of a true-colour PNG, which matters in a
    download-and-run program. The region in weight_box (the logo) is repeated in the
    sample the palette is chosen from, so its few pixels keep their own colours."""
    rgb = img.convert("RGB")
    small = rgb.crop(weight_box)
    sample = Image.new("RGB", (rgb.width, rgb.height + 60))
    sample.paste(rgb, (0, 0))
    for x in range(0, rgb.width, small.width):
        for y in range(rgb.height, rgb.height + 60, small.height):
            sample.paste(small, (x, y))
    palette = sample.quantize(256, method=Image.Quantize.MEDIANCUT)
    # The strip's colour goes in exactly, in place of its nearest entry, and the strip is
    # set to it after dithering, which would otherwise carry error into its first rows.
    entries = palette.getpalette()[:256 * 3]
    strip = STRIP_COLOUR[:3]
    nearest = min(range(256), key=lambda i: sum((entries[3 * i + k] - strip[k]) ** 2 for k in range(3)))
    entries[3 * nearest:3 * nearest + 3] = strip
    palette.putpalette(entries)
    out = rgb.quantize(palette=palette, dither=Image.Dither.FLOYDSTEINBERG)
    ImageDraw.Draw(out).rectangle([0, STRIP_TOP, WIDTH, HEIGHT], fill=nearest)
    return out


# --- small controls -----------------------------------------------------------------

STATES = {"normal": (255, 255, 255, 150), "hover": (255, 255, 255, 255), "down": (150, 170, 210, 255)}


def minimise_bar(colour):
    img = Image.new("RGBA", (11, 1), colour)
    return img


def close_cross(colour):
    img = big(9, 9)
    d = ImageDraw.Draw(img)
    s = 9 * SS
    w = round(1.4 * SS)
    d.line([(w / 2, w / 2), (s - w / 2, s - w / 2)], fill=colour, width=w)
    d.line([(w / 2, s - w / 2), (s - w / 2, w / 2)], fill=colour, width=w)
    return shrink(img, 9, 9)


def option_box(selected, hover):
    img = big(13, 13)
    d = ImageDraw.Draw(img)
    s = 13 * SS
    box = [SS / 2, SS / 2, s - SS / 2, s - SS / 2]
    if selected:
        fill = (40, 220, 120, 255) if hover else (0, 194, 73, 255)
        d.rounded_rectangle(box, radius=2.5 * SS, fill=fill)
        d.line([(3 * SS, 6.6 * SS), (5.5 * SS, 9.2 * SS), (10 * SS, 3.8 * SS)],
               fill=(255, 255, 255, 255), width=round(1.6 * SS), joint="curve")
    else:
        d.rounded_rectangle(box, radius=2.5 * SS, fill=(255, 255, 255, 60 if hover else 0),
                            outline=(255, 255, 255, 255 if hover else 190), width=SS)
    return shrink(img, 13, 13)


def progress_light():
    img = Image.new("RGBA", (40, 12))
    for x in range(40):
        for y in range(12):
            v = 1 - abs(y - 5.5) / 6.5            # brightest along the middle line
            col = lerp((0, 140, 255), (80, 230, 255), x / 39)
            col = lerp(col, (255, 255, 255), 0.35 * v * v)
            img.putpixel((x, y), col + (255,))
    return img


def info_icon():
    img = big(16, 16)
    d = ImageDraw.Draw(img)
    s = 16 * SS
    d.ellipse([SS / 2, SS / 2, s - SS / 2, s - SS / 2], fill=(36, 140, 255, 255))
    d.ellipse([7 * SS, 3 * SS, 9 * SS, 5 * SS], fill=(255, 255, 255, 255))
    d.rounded_rectangle([7 * SS, 6.5 * SS, 9 * SS, 12.5 * SS], radius=SS / 2, fill=(255, 255, 255, 255))
    return shrink(img, 16, 16)


# --- game icon: a 48 x 48, 32-bit Windows icon file ------------------------------------

def game_art():
    img = big(48, 48)
    d = ImageDraw.Draw(img)
    s = 48 * SS
    for y in range(s):
        col = lerp((120, 70, 255), (20, 150, 255), y / s)
        d.line([(0, y), (s, y)], fill=col + (255,))
    mask = Image.new("L", (s, s), 0)
    ImageDraw.Draw(mask).rounded_rectangle([2 * SS, 2 * SS, s - 2 * SS, s - 2 * SS], radius=10 * SS, fill=255)
    img.putalpha(mask)
    d = ImageDraw.Draw(img)
    # a forward arrow built from two chevrons, and a spark
    for off, a in [(0, 255), (9, 150)]:
        d.polygon([((14 + off) * SS, 13 * SS), ((27 + off) * SS, 24 * SS), ((14 + off) * SS, 35 * SS),
                   ((19 + off) * SS, 24 * SS)], fill=(255, 255, 255, a))
    d.ellipse([33 * SS, 9 * SS, 38 * SS, 14 * SS], fill=(255, 230, 120, 255))
    return shrink(img, 48, 48)


def ico_bytes(img):
    """One 48x48 32-bit image: ICONDIR (6) + entry (16) + BITMAPINFOHEADER (40) + BGRA rows
    bottom-up (9216) + AND mask, 1 bit per pixel, rows padded to 32 bits (384) = 9662."""
    w, h = img.size
    xor = bytearray()
    mask = bytearray()
    stride = ((w + 31) // 32) * 4
    for y in range(h - 1, -1, -1):
        row_mask = bytearray(stride)
        for x in range(w):
            r, g, b, a = img.getpixel((x, y))
            xor += bytes((b, g, r, a))
            if a < 128:                        # transparent for renderers that ignore alpha
                row_mask[x // 8] |= 0x80 >> (x % 8)
        mask += row_mask
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = info + xor + mask
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(image), 6 + 16)
    return header + entry + image


def main():
    for n, art in enumerate([art_orbits, art_ridges, art_shards], start=1):
        save(background(art), f"img/bkg/default/bkg{n}.png")
    for state, colour in STATES.items():
        save(minimise_bar(colour), f"img/-{state}.png")
        save(close_cross(colour), f"img/x-{state}.png")
    save(option_box(False, False), "img/opt-normal.png")
    save(option_box(False, True), "img/opt-hover.png")
    save(option_box(True, False), "img/opt-selected-normal.png")
    save(option_box(True, True), "img/opt-selected-hover.png")
    save(progress_light(), "img/process_light.png")
    save(info_icon(), "img/msgbox_info.png")
    save(draw_logo(16), "img/logo.png")

    ico = ico_bytes(game_art())
    assert len(ico) == 9662, len(ico)
    with open(os.path.join(SKIN, "game.ico"), "wb") as f:
        f.write(ico)
    return 0


if __name__ == "__main__":
    sys.exit(main())
