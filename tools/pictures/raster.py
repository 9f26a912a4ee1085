"""Small raster toolkit for the panel pictures: float images in numpy,
anti-aliased shapes from signed distances, blurs, noise, text and saving.

Every image is a float32 array in 0..1 (H x W x C). Randomness always comes
from a numpy Generator created with a fixed seed by the caller, so that every
picture is reproduced bit for bit.
"""
import math
import os

import numpy as np
from PIL import Image, ImageChops, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
FONT_PATH = os.path.join(REPO, "assets", "fonts", "LiberationSans-Bold.ttf")


# ---------------------------------------------------------------- coordinates

def grid(h, w, y0=0.0, x0=0.0):
    """Pixel-centre coordinates (ys, xs) of an h x w raster."""
    ys = np.arange(h, dtype=np.float32)[:, None] + 0.5 + y0
    xs = np.arange(w, dtype=np.float32)[None, :] + 0.5 + x0
    return ys, xs


# ---------------------------------------------------------------- shapes

def sd_round_rect(xs, ys, x, y, w, h, r):
    """Signed distance to a rounded rectangle (negative inside)."""
    cx, cy = x + w / 2.0, y + h / 2.0
    qx = np.abs(xs - cx) - (w / 2.0 - r)
    qy = np.abs(ys - cy) - (h / 2.0 - r)
    outside = np.hypot(np.maximum(qx, 0), np.maximum(qy, 0))
    inside = np.minimum(np.maximum(qx, qy), 0)
    return outside + inside - r


def sd_circle(xs, ys, cx, cy, r):
    return np.hypot(xs - cx, ys - cy) - r


def cover(sd, soft=1.0):
    """Coverage 0..1 of a shape from its signed distance, with an edge of
    `soft` pixels."""
    return np.clip(0.5 - sd / soft, 0.0, 1.0).astype(np.float32)


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return (t * t * (3 - 2 * t)).astype(np.float32)


# ---------------------------------------------------------------- filtering

def _box_axis(a, r, axis):
    if r < 1:
        return a
    pad = [(0, 0)] * a.ndim
    pad[axis] = (r + 1, r)
    p = np.pad(a, pad, mode="edge")
    c = np.cumsum(p, axis=axis, dtype=np.float64)
    n = a.shape[axis]
    hi = np.take(c, np.arange(2 * r + 1, 2 * r + 1 + n), axis=axis)
    lo = np.take(c, np.arange(0, n), axis=axis)
    return ((hi - lo) / (2 * r + 1)).astype(np.float32)


def blur(a, radius, axis=None):
    """Approximate Gaussian blur (three box passes) of a 2-D or 3-D array
    along both image axes, or only along `axis` (0 = vertical, 1 = horizontal)."""
    if radius <= 0:
        return a.astype(np.float32)
    r = max(1, int(round(radius * 0.85)))
    out = a.astype(np.float32)
    axes = (0, 1) if axis is None else (axis,)
    for ax in axes:
        for _ in range(3):
            out = _box_axis(out, r, ax)
    return out


def soften(a):
    """A one-pixel binomial blur (1 2 1) on both axes: the softness of a lens."""
    p = np.pad(a, ((1, 1), (1, 1)) + ((0, 0),) * (a.ndim - 2), mode="edge")
    v = (p[:-2] + 2 * p[1:-1] + p[2:]) * 0.25
    return ((v[:, :-2] + 2 * v[:, 1:-1] + v[:, 2:]) * 0.25).astype(np.float32)


def shift(a, dx, dy):
    """Shift an image by whole pixels, repeating the edge."""
    out = np.roll(a, (dy, dx), axis=(0, 1))
    if dy > 0:
        out[:dy] = a[:1]
    elif dy < 0:
        out[dy:] = a[-1:]
    if dx > 0:
        out[:, :dx] = out[:, dx:dx + 1]
    elif dx < 0:
        out[:, dx:] = out[:, dx - 1:dx]
    return out


# ---------------------------------------------------------------- noise

def value_noise(rng, h, w, cell):
    """Smooth noise with features about `cell` pixels across, zero mean,
    unit-ish amplitude."""
    gh, gw = int(np.ceil(h / cell)) + 3, int(np.ceil(w / cell)) + 3
    g = rng.standard_normal((gh, gw)).astype(np.float32)
    img = Image.fromarray(g, "F").resize((int(gw * cell), int(gh * cell)), Image.BICUBIC)
    a = np.asarray(img, dtype=np.float32)
    o = int(cell)
    return a[o:o + h, o:o + w]


def fbm(rng, h, w, cell, octaves=4, gain=0.5):
    total = np.zeros((h, w), np.float32)
    amp, norm = 1.0, 0.0
    for _ in range(octaves):
        total += amp * value_noise(rng, h, w, max(cell, 1.0))
        norm += amp * amp
        amp *= gain
        cell /= 2.0
    return total / np.sqrt(norm)


# ---------------------------------------------------------------- compositing

def over(dst, colour, alpha):
    """Paint a flat colour (or an image) over dst with coverage alpha (H x W)."""
    a = alpha[..., None]
    return dst * (1 - a) + np.asarray(colour, np.float32) * a


def over_rgba(dst_rgb, dst_a, src_rgb, src_a):
    """Straight-alpha 'over' of two RGBA layers; returns (rgb, a)."""
    sa = src_a[..., None]
    da = dst_a[..., None]
    out_a = sa + da * (1 - sa)
    safe = np.where(out_a > 1e-6, out_a, 1.0)
    rgb = (src_rgb * sa + dst_rgb * da * (1 - sa)) / safe
    return rgb, out_a[..., 0]


# ---------------------------------------------------------------- text

# Liberation Sans: capital letters are 1409 of 2048 units tall.
CAP_HEIGHT = 1409.0 / 2048.0

_font_cache = {}


def font(px):
    key = int(round(px))
    if key not in _font_cache:
        _font_cache[key] = ImageFont.truetype(FONT_PATH, key)
    return _font_cache[key]


def text_mask(h, w, items, scale=3):
    """Coverage mask of printed text. items: (text, x, baseline, cap_height_px,
    tracking_em, anchor[, condense]) with the text centred on x for anchor 'm',
    its left edge at x for 'l' and its right edge for 'r'; condense < 1 narrows
    the letters and their spacing, as a condensed cut of the face would.
    Rendered at `scale` times the size and reduced, for crisp print."""
    big = Image.new("L", (w * scale, h * scale), 0)
    d = ImageDraw.Draw(big)
    for item in items:
        text, cx, cy, size, tracking, anchor = item[:6]
        condense = item[6] if len(item) > 6 else 1.0
        f = font(size * scale / CAP_HEIGHT)
        widths = [d.textlength(ch, font=f) for ch in text]
        track = tracking * size * scale / CAP_HEIGHT
        total = sum(widths) + track * (len(text) - 1)
        x = _left(cx * scale, total * condense, anchor)
        y = cy * scale
        if condense == 1.0:
            for ch, cw in zip(text, widths):
                d.text((x, y), ch, font=f, fill=255, anchor="ls")
                x += cw + track
            continue
        # Set at full width on a strip of its own, then narrowed onto the sheet.
        pad = int(size * scale)
        strip = Image.new("L", (int(math.ceil(total)) + 2 * pad, 3 * pad), 0)
        sd = ImageDraw.Draw(strip)
        sx = float(pad)
        for ch, cw in zip(text, widths):
            sd.text((sx, 2 * pad), ch, font=f, fill=255, anchor="ls")
            sx += cw + track
        narrow = strip.resize((max(1, int(round(strip.width * condense))), strip.height), Image.LANCZOS)
        left = int(round(x - pad * condense))
        top = int(round(y - 2 * pad))
        region = (left, top, left + narrow.width, top + narrow.height)
        big.paste(ImageChops.lighter(big.crop(region), narrow), region)
    m = np.asarray(big.resize((w, h), Image.BOX), dtype=np.float32) / 255.0
    return m


def _left(x, total, anchor):
    return {"m": x - total / 2, "l": x}.get(anchor, x - total)


def text_box(text, cx, cy, size, tracking, anchor, condense=1.0, scale=3):
    """The box (left, top, width, height) in pixels that text_mask prints an
    item into: its advance width and its cap height above the baseline."""
    f = font(size * scale / CAP_HEIGHT)
    widths = [f.getlength(ch) for ch in text]
    track = tracking * size * scale / CAP_HEIGHT
    total = (sum(widths) + track * (len(text) - 1)) / scale * condense
    return _left(cx, total, anchor), cy - size, total, size


def text_layer(h, w, items, scale=3):
    """Like text_mask, but each item's cap height is centred on its cy."""
    fixed = []
    for text, cx, cy, size, tracking, anchor, *rest in items:
        fixed.append((text, cx, cy + size / 2.0, size, tracking, anchor, *rest))
    return text_mask(h, w, fixed, scale)


# ---------------------------------------------------------------- output

def to_u8(a):
    return np.clip(np.floor(a * 255.0 + 0.5), 0, 255).astype(np.uint8)


def save_png(path, rgb, alpha=None):
    arr = to_u8(rgb)
    if alpha is not None:
        a = to_u8(alpha)
        # Fully transparent pixels carry no colour: black keeps the file small.
        arr = np.where(a[..., None] == 0, 0, arr)
        img = Image.fromarray(np.dstack([arr, a]), "RGBA")
    else:
        img = Image.fromarray(arr, "RGB")
    img.save(path, format="PNG", optimize=True)


def save_jpeg_progressive(path, rgb, quality=88):
    Image.fromarray(to_u8(rgb), "RGB").save(
        path, format="JPEG", quality=quality, progressive=True, optimize=True,
        subsampling=0)
