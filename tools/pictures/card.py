"""The playing card: one face of our own design, the ace of spades of the
house deck, on cream stock with rounded corners and transparent outside."""
import math

import numpy as np
from PIL import Image, ImageDraw

import raster as R

F32 = np.float32
W, H = 1060, 1484
SS = 2                                      # drawn at twice the size, then reduced
MARGIN = 16.0
CORNER = 62.0

STOCK = np.array([0.962, 0.935, 0.872], F32)
BLACK = np.array([0.105, 0.090, 0.085], F32)
RED = np.array([0.600, 0.150, 0.120], F32)
GOLD = np.array([0.720, 0.560, 0.300], F32)


def spade_sd(xs, ys, cx, cy, size):
    """Inside test for a spade of height about `size` centred at (cx, cy):
    negative inside. An upturned heart and a flared stem."""
    s = size / 2.6
    x = (xs - cx) / s
    y = -(ys - (cy - 0.12 * size)) / s       # image y grows downward: turn the heart over
    f = (x * x + y * y - 1.0) ** 3 + x * x * y ** 3
    heart = np.where(f < 0, -1.0, 1.0)
    # Stem: a flared trapezoid below the lobes.
    t = (-y - 0.55) / 0.95
    half = 0.10 + 0.42 * np.clip(t, 0, 1) ** 2
    stem = np.where((t >= 0) & (t <= 1) & (np.abs(x) < half), -1.0, 1.0)
    return np.minimum(heart, stem)


def card(seed=1234):
    rng = np.random.default_rng(seed)
    w, h = W * SS, H * SS
    ys, xs = R.grid(h, w)
    m, cr = MARGIN * SS, CORNER * SS
    outline = R.sd_round_rect(xs, ys, m, m, w - 2 * m, h - 2 * m, cr)
    alpha = R.cover(outline, 1.5 * SS)

    # Card stock with a faint paper fibre.
    paper = 1.0 + 0.012 * R.fbm(rng, h, w, 40.0, 4)
    rgb = STOCK * paper[..., None]
    rgb = rgb * (1 - 0.05 * R.smoothstep(-30.0 * SS, 0.0, outline))[..., None]

    def stroke(sd, width, colour, opacity=1.0):
        nonlocal rgb
        rgb = R.over(rgb, colour, R.cover(np.abs(sd) - width / 2.0, SS) * opacity)

    # Double frame.
    for inset, wd, col in ((52, 5.0, RED), (66, 2.0, RED)):
        sd = R.sd_round_rect(xs, ys, inset * SS, inset * SS, w - 2 * inset * SS, h - 2 * inset * SS, (CORNER - 10) * SS)
        stroke(sd, wd * SS, col)

    cx, cy = w / 2.0, h / 2.0
    d = np.hypot(xs - cx, ys - cy)
    ang = np.arctan2(ys - cy, xs - cx)
    # Sunburst medallion behind the spade: rings and 32 rays.
    stroke(d - 300 * SS, 4.0 * SS, GOLD)
    stroke(d - 318 * SS, 2.0 * SS, GOLD)
    rays = np.abs(((ang / (2 * math.pi) * 32.0) % 1.0) - 0.5)
    ray = (rays < 0.14 * (1 - (d - 220 * SS) / (80 * SS))) & (d > 220 * SS) & (d < 296 * SS)
    rgb = R.over(rgb, GOLD, ray.astype(F32) * 0.85)
    dots = R.cover(np.hypot(d - 334 * SS, (np.abs(((ang / (2 * math.pi) * 64.0) % 1.0) - 0.5)) * 2 * math.pi / 64 * d) - 4.0 * SS, SS)
    rgb = R.over(rgb, RED, dots)

    # The spade itself, with a thin cream inline.
    sp = spade_sd(xs, ys, cx, cy + 10 * SS, 380 * SS)
    sp_cov = R.blur((sp < 0).astype(F32), 1.0)
    rgb = R.over(rgb, BLACK, sp_cov)
    sp_in = spade_sd(xs, ys, cx, cy + 10 * SS, 330 * SS)
    inner = R.blur((sp_in < 0).astype(F32), 1.0)
    edge = np.clip(1.0 - np.abs(inner - 0.5) * 2.0, 0, 1)
    rgb = R.over(rgb, STOCK, edge * 0.9)

    # Corner indices: "A" and a small spade, turned for the lower corner.
    # They keep a clear band of stock (about three of the frame's widths)
    # inside the frame, so that the frame reads as a line of its own even
    # where the card is drawn only some fifty pixels wide.
    ink = Image.new("L", (w, h), 0)
    dr = ImageDraw.Draw(ink)
    f = R.font(104 * SS)
    dr.text((138 * SS, 184 * SS), "A", font=f, fill=255, anchor="ms")
    idx = np.asarray(ink, dtype=np.float32) / 255.0
    small = R.blur((spade_sd(xs, ys, 138 * SS, 252 * SS, 80 * SS) < 0).astype(F32), 1.0)
    idx = np.maximum(idx, small)
    idx = np.maximum(idx, idx[::-1, ::-1])
    rgb = R.over(rgb, BLACK, idx)

    # Maker's line under the medallion.
    lab = Image.new("L", (w, h), 0)
    dl = ImageDraw.Draw(lab)
    fl = R.font(30 * SS)
    text = "V E L M O R   \u00b7   Z A R E L"
    dl.text((w / 2.0, cy + 400 * SS), text, font=fl, fill=255, anchor="ms")
    rgb = R.over(rgb, RED, np.asarray(lab, dtype=np.float32) / 255.0)

    rgb += rng.standard_normal((h, w)).astype(F32)[..., None] * 0.002
    rgb = np.clip(rgb, 0, 1)
    # Reduce to the final size.
    out_rgb = np.dstack([np.asarray(Image.fromarray(rgb[..., i], "F").resize((W, H), Image.BOX)) for i in range(3)])
    out_a = np.asarray(Image.fromarray(alpha, "F").resize((W, H), Image.BOX))
    return out_rgb.astype(F32), out_a.astype(F32)
