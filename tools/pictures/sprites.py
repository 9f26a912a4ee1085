"""The sprite sheet: the front plate with alpha, holding the pieces that the
editor cuts out and animates (fader cap, the glowing BODY plate, two tape
reels that turn, the other display windows as they are on the plate)."""
import math

import numpy as np

import geometry as G
import raster as R

F32 = np.float32
LIGHT_DIR = (-0.62, -0.78)     # upper left, as on the plate


def cell(design_rect):
    """Pixel rectangle the editor cuts for a design rectangle, and a grid."""
    x, y, w, h = G.int_rect(*design_rect)
    ys, xs = R.grid(h, w, y, x)
    return (slice(y, y + h), slice(x, x + w)), xs, ys, (x, y, w, h)


def fader_cap(rng):
    sl, xs, ys, (x, y, w, h) = cell(G.FADER_CAP)
    # The editor draws the cap wider than this cell is (FADER_CAP_WIDTH by
    # FADER_CAP_HEIGHT of the fader's width), so the cap is modelled in
    # coordinates squeezed by the same ratio: drawn, its corners are round.
    k = (G.FADER_CAP_HEIGHT / G.FADER_CAP_WIDTH) / (h / w)
    ys = y + (ys - y) * k
    h = h * k
    sd = R.sd_round_rect(xs, ys, x + 0.7, y + 0.7, w - 1.4, h - 1.4, 6.0)
    alpha = R.cover(sd, 1.0)
    v = (ys - y) / h
    u = (xs - x) / w
    # Satin black cap, lit from above left, with finger ridges across it.
    base = 0.10 + 0.10 * (1 - v) + 0.03 * (1 - u)
    ridges = 0.5 + 0.5 * np.cos((v - 0.5) * math.pi * 9.0)
    ridged = np.abs(v - 0.5) > 0.12
    base = base + np.where(ridged, 0.035 * ridges - 0.02, 0.0)
    edge = R.smoothstep(-3.0, 0.0, sd)
    base = base + 0.16 * edge * (1 - v) - 0.05 * edge * v
    rgb = np.dstack([base * 1.02, base, base * 0.95]).astype(F32)
    line = R.cover(np.abs(ys - (y + h / 2.0)) - 1.1, 0.9) * R.cover(np.abs(xs - (x + w / 2.0)) - (w / 2.0 - 4.0), 1.0)
    rgb = R.over(rgb, np.array([0.96, 0.90, 0.78], F32), line * 0.95)
    rgb += rng.standard_normal(rgb.shape[:2]).astype(F32)[..., None] * 0.006
    return sl, np.clip(rgb, 0, 1), alpha


def body_plate(rng):
    """A warm, glowing perforated plate: the BODY display swells it with the beat."""
    sl, xs, ys, (x, y, w, h) = cell(G.PLATES[0])
    cx, cy = x + w / 2.0, y + h / 2.0
    sd = R.sd_round_rect(xs, ys, x + 10, y + 9, w - 20, h - 18, 16.0)
    alpha = R.smoothstep(0.0, 1.0, R.cover(sd, 7.0))
    # Radial heat: bright core, copper toward the edges.
    rr = np.hypot((xs - cx) / (w * 0.5), (ys - cy) / (h * 0.5))
    heat = np.clip(1.0 - rr * 0.85, 0, 1) ** 1.3
    noise = R.fbm(rng, ys.shape[0], xs.shape[1], 24.0, 3)
    heat = np.clip(heat + 0.05 * noise, 0, 1)
    copper = np.array([0.45, 0.17, 0.05], F32)
    amber = np.array([1.00, 0.62, 0.20], F32)
    white = np.array([1.00, 0.93, 0.72], F32)
    t = heat[..., None]
    rgb = copper * (1 - t) + amber * t
    rgb = rgb + (white - rgb) * (np.clip(heat - 0.6, 0, 1) / 0.4)[..., None] ** 2
    # Hexagonal perforation: dark holes in a bright web.
    pitch = 11.0
    row = np.floor((ys - y) / (pitch * 0.866))
    ox = np.where(row % 2 == 0, 0.0, pitch / 2.0)
    hx = ((xs - x + ox) % pitch) - pitch / 2.0
    hy = ((ys - y) % (pitch * 0.866)) - pitch * 0.433
    hole = R.cover(np.hypot(hx, hy) - 3.2, 1.2)
    rgb = rgb * (1 - 0.55 * hole[..., None])
    # Rim: a raised frame that catches the light at the top left.
    rim = R.cover(np.abs(sd + 5.0) - 2.5, 1.0)
    lit = np.clip(0.5 - ((xs - cx) * LIGHT_DIR[0] / w + (ys - cy) * LIGHT_DIR[1] / h), 0, 1)
    rgb = R.over(rgb, (np.array([0.55, 0.30, 0.14], F32) * (0.6 + 0.8 * lit)[..., None]), rim * 0.9)
    return sl, np.clip(rgb, 0, 1), alpha


def reel(design_rect, pack, seed):
    """A tape reel seen from the front: a pale flange with three windows onto
    the tape pack, and a hub. Its surroundings and the window gaps beyond the
    pack are transparent, so that it can turn."""
    rng = np.random.default_rng(seed)
    sl, xs, ys, (x, y, w, h) = cell(design_rect)
    cx, cy = x + w / 2.0, y + h / 2.0
    rad = min(w, h) / 2.0 - 2.0
    dx, dy = xs - cx, ys - cy
    d = np.hypot(dx, dy)
    ang = np.arctan2(dy, dx)
    disc = R.cover(d - rad, 1.0)
    # Tape pack: wound brown tape with fine turns.
    pack_r = rad * pack
    tape = R.cover(d - pack_r, 1.0) * (1 - R.cover(d - rad * 0.30, 1.0))
    turns = 1.0 + 0.06 * np.sin(d * 2.7) + 0.04 * np.sin(d * 0.9 + 2.0)
    tape_rgb = np.array([0.22, 0.14, 0.09], F32)[None, None, :] * turns[..., None]
    tape_rgb = tape_rgb * (1 + 0.25 * R.smoothstep(pack_r - 3, pack_r, d))[..., None]
    # Flange with three windows between three spokes.
    spoke = np.abs(((ang * 3.0 / (2 * math.pi)) % 1.0) - 0.5) * 2 * math.pi / 3.0 * d
    window = (1 - R.cover(spoke - rad * 0.25, 1.5)) * R.cover(d - rad * 0.86, 1.0) * (1 - R.cover(d - rad * 0.40, 1.0))
    window = np.clip(window, 0, 1)
    flange = disc * (1 - window)
    spin = 1.0 + 0.035 * np.sin(d * 1.7) + 0.02 * R.blur(rng.standard_normal(d.shape).astype(F32), 1.0)
    base = np.array([0.80, 0.80, 0.74], F32)
    # Rotation-neutral relief: the rim and window edges are bevelled evenly.
    rim = R.smoothstep(rad - 4.0, rad, d)
    bevel = 1.0 - 0.22 * rim
    flange_rgb = base * (spin * bevel)[..., None]
    edge = np.clip(1.0 - np.abs(R.blur(window, 1.0) - 0.5) * 2.0, 0, 1)
    flange_rgb = flange_rgb * (1 - 0.35 * edge)[..., None]
    # Hub: a dark centre with a bright machined ring and three drive notches.
    hub = R.cover(d - rad * 0.27, 1.0)
    notch = R.cover(np.abs(((ang * 3.0 / (2 * math.pi) + 0.5) % 1.0) - 0.5) * 2 * math.pi / 3.0 * d - 2.4, 1.0) \
        * R.cover(d - rad * 0.22, 1.0) * (1 - R.cover(d - rad * 0.10, 1.0))
    hub_rgb = np.array([0.16, 0.15, 0.14], F32)[None, None, :] * (1 + 0.3 * R.cover(np.abs(d - rad * 0.19) - 1.2, 1.0))[..., None]
    rgb = np.zeros(d.shape + (3,), F32)
    alpha = np.zeros(d.shape, F32)
    rgb, alpha = R.over_rgba(rgb, alpha, tape_rgb, tape * disc)
    rgb, alpha = R.over_rgba(rgb, alpha, flange_rgb, flange)
    rgb, alpha = R.over_rgba(rgb, alpha, hub_rgb, hub * (1 - notch))
    # A small printed label on one spoke, so that the turning shows.
    lab = R.cover(np.hypot(dx - rad * 0.62 * math.cos(math.pi / 3), dy - rad * 0.62 * math.sin(math.pi / 3)) - rad * 0.07, 1.0)
    rgb = R.over(rgb, np.array([0.42, 0.20, 0.10], F32), lab * flange)
    return sl, np.clip(rgb, 0, 1), alpha


def sprite_sheet(plate_rgb, seed=424242):
    """The plate with an alpha channel and the animated pieces in place."""
    rng = np.random.default_rng(seed)
    rgb = plate_rgb.copy()
    alpha = np.ones(rgb.shape[:2], F32)
    for sl, piece, a in (fader_cap(rng), body_plate(rng)):
        rgb[sl] = piece
        alpha[sl] = a
    for (rect_, pack, s) in ((G.REELS[0], 0.80, 11), (G.REELS[1], 0.56, 12)):
        sl, piece, a = reel(rect_, pack, s)
        rgb[sl] = piece
        alpha[sl] = a
    return rgb, alpha
