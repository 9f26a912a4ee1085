#!/usr/bin/python3
"""Composes the committed pictures the way the editor lays them out, to check
alignment by eye before (or apart from) the editor:

    /usr/bin/python3 tools/pictures/preview.py [output-dir]

writes panel-1200x400.png and panel-1920x640.png (default output directory:
out/pictures-preview/). The backdrop gets its seven label regions painted
out and the live labels drawn back; the knob goes into the seven knob
rectangles, the sprite pieces (plate pieces, reels, fader caps) and the lamp
frames into their places, the badge and the meter are filled as the editor
fills them.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import numpy as np  # noqa: E402
from PIL import Image, ImageDraw, ImageFilter  # noqa: E402

import geometry as G  # noqa: E402
import raster as R  # noqa: E402

ASSETS = os.path.join(R.REPO, "assets")


def round_to_int(v):
    return int(math.floor(v + 0.5))


def design_rect(r, w, h):
    x, y, rw, rh = r
    sx, sy = w / 2048.0, h / 683.0
    return (round_to_int(x * sx), round_to_int(y * sy), round_to_int(rw * sx), round_to_int(rh * sy))


def paint_out(img):
    """The editor's label removal: a left-to-right ramp of the plate beside
    each region, feathered over five pixels at the region's border."""
    a = np.asarray(img, dtype=np.float32).copy()
    hb, wb = a.shape[:2]
    for (x, y, w, h) in G.PAINT_OUT:
        x0, x1 = round_to_int(x * wb / 2048.0), round_to_int((x + w) * wb / 2048.0)
        y0, y1 = round_to_int(y * hb / 683.0), round_to_int((y + h) * hb / 683.0)
        n = x1 - x0
        k = np.arange(n, dtype=np.float32)
        for r in range(y0, y1):
            left, right = a[r, x0 - 1].copy(), a[r, x1].copy()
            ramp = left[None, :] + (right - left)[None, :] * (k / n)[:, None]
            px = x0 + k
            d = np.minimum(np.minimum(k, x1 - 1 - px), min(r - y0, y1 - 1 - r))
            t = np.minimum(1.0, d / 5.0)[:, None]
            a[r, x0:x1] = a[r, x0:x1] + (ramp - a[r, x0:x1]) * t
    return Image.fromarray(np.clip(a + 0.5, 0, 255).astype(np.uint8), "RGB")


def crop_sprite(sheet, r):
    x, y, w, h = design_rect(r, sheet.width, sheet.height)
    return sheet.crop((x, y, x + w, y + h))


def paste_stretched(canvas, img, box, opacity=1.0):
    x, y, w, h = [int(round(v)) for v in box]
    if w <= 0 or h <= 0:
        return
    piece = img.convert("RGBA").resize((w, h), Image.LANCZOS)
    if opacity < 1.0:
        alpha = piece.getchannel("A").point(lambda v: int(v * opacity + 0.5))
        piece.putalpha(alpha)
    canvas.alpha_composite(piece, (x, y))


def text(canvas, s, box, height, colour, shadow=None):
    d = ImageDraw.Draw(canvas)
    f = R.font(height * 0.82)
    x, y, w, h = box
    cx, cy = x + w / 2.0, y + h / 2.0
    if shadow:
        d.text((cx, cy + 1), s, font=f, fill=shadow, anchor="mm")
    d.text((cx, cy), s, font=f, fill=colour, anchor="mm")


def compose(w, h):
    backdrop = paint_out(Image.open(os.path.join(ASSETS, "PaleMeadowBackdrop.png")).convert("RGB"))
    sheet = Image.open(os.path.join(ASSETS, "PaleMeadowSprites.png")).convert("RGBA")
    knob = Image.open(os.path.join(ASSETS, "ZarelKnob.png")).convert("RGBA")
    leds = Image.open(os.path.join(ASSETS, "ZarelLed.png")).convert("RGBA")
    lamp_unlit, lamp_lit = leds.crop((0, 0, 192, 192)), leds.crop((192, 0, 384, 192))
    led_unlit, led_lit = leds.crop((0, 192, 192, 384)), leds.crop((192, 192, 384, 384))

    canvas = backdrop.resize((w, h), Image.LANCZOS).convert("RGBA")
    dr = lambda r: design_rect(r, w, h)

    # Badge and clip lamp.
    bx, by, bw, bh = dr(G.BADGE)
    ImageDraw.Draw(canvas).rounded_rectangle((bx, by, bx + bw, by + bh), radius=0.43 * bh, fill=(0x12, 0x13, 0x15, 255))
    paste_stretched(canvas, lamp_unlit, dr((1561, 587, 16, 16)), 0.72)
    paste_stretched(canvas, lamp_lit, dr(G.CLIP_LAMP))

    # Section displays: the BODY plate piece, the TAPE reels and lamps.
    paste_stretched(canvas, crop_sprite(sheet, G.PLATES[0]), dr(G.PLATES[0]), 0.7)
    for r in G.REELS:
        paste_stretched(canvas, crop_sprite(sheet, r), dr((r[0], r[1], 125, 125)))
    for r in G.TAPE_LAMPS:
        paste_stretched(canvas, lamp_unlit, dr(r))
    paste_stretched(canvas, lamp_lit, dr(G.TAPE_LAMPS[0]), 0.6)

    # Knobs with their drop shadows.
    for (x, y, kw, kh) in G.KNOBS:
        lx, ly, kc, kh2 = dr((x, y, kw, kh))
        m = 0.075 * kc
        sh = Image.new("RGBA", canvas.size, (0, 0, 0, 0))
        ImageDraw.Draw(sh).ellipse((lx - m, ly - m + 0.075 * kc, lx + kc + m, ly + kh2 + m + 0.075 * kc), fill=(0, 0, 0, 110))
        canvas.alpha_composite(sh.filter(ImageFilter.GaussianBlur(kc * 0.06)))
        g = 0.049 * kc
        paste_stretched(canvas, knob, (lx - g, ly - g, kc + 2 * g, kh2 + 2 * g))

    # Faders: slots and caps at a middle position.
    cap = crop_sprite(sheet, G.FADER_CAP)
    for fr in G.FADERS:
        fx, fy, fw, fh = dr(fr)
        mx = fx + 0.46 * fw
        ImageDraw.Draw(canvas).rounded_rectangle((mx - 0.1 * fw - 0.5, fy + 2.5, mx + 0.1 * fw + 0.5, fy + fh - 19), radius=3, fill=(0x20, 0x16, 0x10, 255))
        ty = fy + fh * 0.35
        paste_stretched(canvas, cap, (mx - 0.25 * fw, ty - 0.195 * fw, 0.5 * fw, 0.39 * fw))

    # Meter: the editor's fill and fourteen LEDs, the lower four lit.
    mx_, my_, mw, mh = dr(G.METER)
    ImageDraw.Draw(canvas).rounded_rectangle((mx_, my_, mx_ + mw, my_ + mh), radius=7, fill=(0x38, 0x25, 0x19, 255))
    lw, lh = max(1, round_to_int(0.58 * mw * 1.2)), max(1, round_to_int(0.86 * mh / 14 * 1.9))
    pitch = 0.86 * mh / 14
    for i in range(14):
        top = my_ + 0.93 * mh - (i + 0.5) * pitch - lh / 2
        box = (round_to_int(mx_ + 0.5 * mw - lw / 2), round_to_int(top), lw, lh)
        paste_stretched(canvas, led_unlit, box)
        if i < 4:
            paste_stretched(canvas, led_lit, box)

    # Live labels where the editor draws them.
    for name, r in zip(G.SECTIONS, G.NAME_AREAS):
        text(canvas, name, dr(r), 0.045 * h, (0xf9, 0xe6, 0xc6, 255), (0x18, 0x0f, 0x09, 200))
    text(canvas, "THRESHOLD", dr(G.THRESHOLD_LABEL), 0.025 * h, (0x34, 0x30, 0x2b, 255))
    text(canvas, "RELEASE", dr(G.RELEASE_LABEL), 0.025 * h, (0x34, 0x30, 0x2b, 255))
    return canvas.convert("RGB")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(R.REPO, "out", "pictures-preview")
    os.makedirs(out, exist_ok=True)
    for w, h in ((1200, 400), (1920, 640)):
        path = os.path.join(out, f"panel-{w}x{h}.png")
        compose(w, h).save(path)
        print(path)


if __name__ == "__main__":
    main()
