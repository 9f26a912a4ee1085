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
    pack are transparent, so that it can turn.

    The reel turns, so everything drawn here is modelled in rings that look the
    same at any angle: the rolled rim, the chamfered window edges that make the
    spokes stand proud, the flange's shade on the pack, the pack's sheen from
    turn to turn, the machined hub. The editor lays the light from the upper
    left over it, fixed while the reel turns."""
    rng = np.random.default_rng(seed)
    sl, xs, ys, (x, y, w, h) = cell(design_rect)
    cx, cy = x + w / 2.0, y + h / 2.0
    rad = min(w, h) / 2.0 - 2.0
    dx, dy = xs - cx, ys - cy
    d = np.hypot(dx, dy)
    ang = np.arctan2(dy, dx)
    disc = R.cover(d - rad, 1.0)
    # Tape pack: wound tape, its turns catching the light unevenly from one
    # radius to the next, brightest in a broad band across the pack.
    pack_r = rad * pack
    core_r = rad * 0.30
    tape = R.cover(d - pack_r, 1.0) * (1 - R.cover(d - core_r, 1.0))
    radial_noise = np.interp(d, np.arange(0, 120, 0.25),
                             R.blur(rng.standard_normal(480).astype(F32)[:, None], 1.5)[:, 0])
    turns = 1.0 + 0.05 * np.sin(d * 2.7) + 0.035 * np.sin(d * 0.9 + 2.0) + 0.05 * radial_noise
    t_pack = np.clip((d - core_r) / max(pack_r - core_r, 1.0), 0, 1)
    sheen = 0.80 + 0.55 * np.exp(-((t_pack - 0.55) / 0.28) ** 2)
    tape_rgb = np.array([0.23, 0.145, 0.09], F32)[None, None, :] * (turns * sheen)[..., None]
    # The pack's cut edge, a thin bright lip, and the shade the flange casts
    # onto the tape through each window.
    tape_rgb = tape_rgb * (1 + 0.45 * R.smoothstep(pack_r - 2.5, pack_r - 0.5, d))[..., None]
    # Flange with three windows between three spokes.
    spoke = np.abs(((ang * 3.0 / (2 * math.pi)) % 1.0) - 0.5) * 2 * math.pi / 3.0 * d
    window_sd = np.maximum(rad * 0.25 - spoke, np.maximum(d - rad * 0.86, rad * 0.40 - d))
    window = np.clip(R.cover(window_sd, 1.5), 0, 1)
    inside_window = np.clip(-window_sd, 0, None)
    tape_rgb = tape_rgb * (0.55 + 0.45 * R.smoothstep(0.0, 5.0, inside_window))[..., None]
    flange = disc * (1 - window)
    spin = 1.0 + 0.025 * np.sin(d * 1.7) + 0.02 * R.blur(rng.standard_normal(d.shape).astype(F32), 1.0)
    base = np.array([0.80, 0.80, 0.75], F32)
    # The rolled rim: a bright crest a little in from the edge, the lip
    # falling away dark outside it.
    crest = np.exp(-((d - (rad - 3.2)) / 1.3) ** 2)
    lip = R.smoothstep(rad - 2.0, rad, d)
    dish = 0.04 * R.smoothstep(rad * 0.45, rad * 0.85, d)
    relief = 1.0 + 0.22 * crest - 0.38 * lip - dish
    # Window edges: a chamfer, dark at the drop and bright on the lip above it.
    outside_window = np.clip(window_sd, 0, None)
    chamfer = np.exp(-(outside_window / 1.0) ** 2) * (1 - window)
    lip_light = np.exp(-((outside_window - 2.2) / 1.0) ** 2)
    relief = relief - 0.45 * chamfer + 0.12 * lip_light
    # Each spoke is pressed into a shallow rib: brightest along its middle.
    across = np.clip(spoke / (rad * 0.25), 0, 1)
    along = R.smoothstep(rad * 0.36, rad * 0.46, d) * (1 - R.smoothstep(rad * 0.80, rad * 0.90, d))
    relief = relief + 0.10 * (1 - across ** 2) * along - 0.06 * across ** 6 * along
    flange_rgb = base * (spin * relief)[..., None]
    # Hub: a dark spindle hole, a machined steel collar standing proud and
    # three drive notches cut through it.
    hub_r = rad * 0.27
    hub = R.cover(d - hub_r, 1.0)
    notch = R.cover(np.abs(((ang * 3.0 / (2 * math.pi) + 0.5) % 1.0) - 0.5) * 2 * math.pi / 3.0 * d - 2.4, 1.0) \
        * R.cover(d - rad * 0.22, 1.0) * (1 - R.cover(d - rad * 0.10, 1.0))
    t_hub = np.clip(d / hub_r, 0, 1)
    collar = np.exp(-((t_hub - 0.72) / 0.16) ** 2)
    machined = 1.0 + 0.06 * np.sin(d * 6.0)
    hub_lum = (0.20 + 0.55 * collar) * machined - 0.10 * R.smoothstep(0.85, 1.0, t_hub)
    hub_lum = hub_lum * (0.55 + 0.45 * R.smoothstep(0.22, 0.34, t_hub))
    hub_rgb = np.array([0.62, 0.61, 0.58], F32)[None, None, :] * hub_lum[..., None]
    rgb = np.zeros(d.shape + (3,), F32)
    alpha = np.zeros(d.shape, F32)
    # The notches show the dark well behind the hub.
    well = np.array([0.05, 0.045, 0.04], F32)[None, None, :] * np.ones_like(d)[..., None]
    rgb, alpha = R.over_rgba(rgb, alpha, tape_rgb, tape * disc)
    rgb, alpha = R.over_rgba(rgb, alpha, flange_rgb, flange)
    rgb, alpha = R.over_rgba(rgb, alpha, well, hub * notch)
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
