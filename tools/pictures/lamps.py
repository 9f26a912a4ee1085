"""The lamp sheet: four 192 x 192 frames. (0, 0) unlit lamp, (192, 0) lit
amber lamp, (0, 192) unlit meter LED, (192, 192) lit amber meter LED.

Lit frames are amber with a strong red component, so that the editor's red
recolour (red kept, green and blue from green cubed) turns them red. The
frames hold only the lens or the LED with its glow: the bezels are on the
plate."""
import math

import numpy as np

import raster as R

F32 = np.float32
FRAME = 192


def _grid():
    ys, xs = R.grid(FRAME, FRAME)
    c = FRAME / 2.0
    return xs - c, ys - c


def lamp(lit, rng):
    dx, dy = _grid()
    d = np.hypot(dx, dy)
    th = np.arctan2(dy, dx)
    rl = 63.0
    lens = R.cover(d - rl, 1.0)
    t = np.clip(d / rl, 0, 1)
    facets = 0.5 + 0.5 * np.cos(th * 12.0)
    facets = facets * R.smoothstep(0.25, 0.9, t)
    if lit:
        core = np.array([1.0, 0.95, 0.70], F32)
        body = np.array([1.0, 0.58, 0.13], F32)
        k = (t ** 1.6)[..., None]
        rgb = core * (1 - k) + body * k
        rgb = rgb * (1 - 0.10 * facets)[..., None]
        rgb = rgb * (1 - 0.25 * R.smoothstep(0.85, 1.0, t))[..., None]
        glow = np.exp(-((np.maximum(d - rl, 0)) / 12.0) ** 1.2) * (1 - lens) * 0.75
        rgb = rgb * lens[..., None] + np.array([1.0, 0.55, 0.12], F32) * (1 - lens)[..., None]
        alpha = lens + glow
    else:
        base = np.array([0.36, 0.19, 0.07], F32)
        rgb = base * (1.0 - 0.45 * t ** 2 + 0.12 * facets)[..., None]
        alpha = lens.copy()
    # Dome highlight toward the upper left, and a small reflection opposite.
    hl = np.exp(-(((dx + 22) / 20.0) ** 2 + ((dy + 26) / 13.0) ** 2))
    rgb = rgb + (hl * (0.55 if not lit else 0.35))[..., None] * lens[..., None]
    refl = np.exp(-(((dx - 24) / 18.0) ** 2 + ((dy - 30) / 8.0) ** 2)) * 0.12
    rgb = rgb + refl[..., None] * lens[..., None]
    rgb += rng.standard_normal(d.shape).astype(F32)[..., None] * 0.004
    return np.clip(rgb, 0, 1), np.clip(alpha, 0, 1)


def meter_led(lit, rng):
    dx, dy = _grid()
    bw, bh = 132.0, 70.0
    sd = R.sd_round_rect(dx, dy, -bw / 2, -bh / 2, bw, bh, 12.0)
    bar = R.cover(sd, 1.2)
    v = np.clip((dy + bh / 2) / bh, 0, 1)
    if lit:
        core = np.array([1.0, 0.93, 0.66], F32)
        body = np.array([1.0, 0.60, 0.15], F32)
        inner = R.smoothstep(-2.0, -26.0, sd)
        rgb = body + (core - body) * inner[..., None]
        glow = np.exp(-(np.maximum(sd, 0) / 14.0) ** 1.1) * (1 - bar) * 0.7
        rgb = rgb * bar[..., None] + np.array([1.0, 0.52, 0.10], F32) * (1 - bar)[..., None]
        alpha = bar + glow
    else:
        base = np.array([0.30, 0.15, 0.07], F32)
        rgb = base * (0.8 + 0.3 * (1 - v))[..., None]
        alpha = bar * 0.92
    # A glassy line along the top edge.
    hl = R.cover(np.abs(dy + bh / 2 - 9) - 3.0, 2.0) * R.cover(np.abs(dx) - (bw / 2 - 16), 2.0)
    rgb = rgb + (hl * 0.18)[..., None]
    rgb += rng.standard_normal(dx.shape).astype(F32)[..., None] * 0.004
    return np.clip(rgb, 0, 1), np.clip(alpha, 0, 1)


def lamp_sheet(seed=2718):
    rng = np.random.default_rng(seed)
    rgb = np.zeros((2 * FRAME, 2 * FRAME, 3), F32)
    alpha = np.zeros((2 * FRAME, 2 * FRAME), F32)
    frames = [((0, 0), lamp(False, rng)), ((FRAME, 0), lamp(True, rng)),
              ((0, FRAME), meter_led(False, rng)), ((FRAME, FRAME), meter_led(True, rng))]
    for (x, y), (c, a) in frames:
        rgb[y:y + FRAME, x:x + FRAME] = c
        alpha[y:y + FRAME, x:x + FRAME] = a
    return rgb, alpha
