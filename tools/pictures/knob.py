"""The knob seen from above: a spun champagne top, a polished chamfer and a
satin skirt on which the editor draws the knurl and the pointer. Transparent
outside its round edge."""
import math

import numpy as np

import raster as R

F32 = np.float32
SIZE = 384
LIGHT = np.array([-0.62, -0.78], F32)       # upper left, image y pointing down


def knob(seed=3141):
    rng = np.random.default_rng(seed)
    ys, xs = R.grid(SIZE, SIZE)
    c = SIZE / 2.0
    dx, dy = xs - c, ys - c
    d = np.hypot(dx, dy)
    th = np.arctan2(dy, dx)
    th_light = math.atan2(LIGHT[1], LIGHT[0])
    facing = np.cos(th - th_light)            # +1 on the side toward the light

    r_edge, r_skirt, r_top = 176.0, 151.0, 143.0
    alpha = R.cover(d - r_edge, 1.0)

    # Spun top: fine concentric turning marks and the bow-tie sheen of
    # spun metal, brighter on the side toward the light.
    radial_noise = np.interp(d, np.arange(0, 200, 0.5),
                             R.blur(rng.standard_normal(400).astype(F32)[:, None], 1.0)[:, 0])
    rings = 0.018 * np.sin(d * 2.4) + 0.025 * radial_noise
    bowtie = 0.10 * np.cos(2.0 * (th - th_light)) * R.smoothstep(10, 90, d)
    top = 0.72 + rings + bowtie + 0.06 * (facing * d / r_top)
    # A shallow dish in the middle, lit the other way round.
    dish = R.smoothstep(46.0, 40.0, d)
    top = top - dish * 0.07 * facing * (d / 46.0) - dish * 0.03
    top_col = np.array([1.0, 0.965, 0.88], F32)

    # Chamfer between top and skirt: a polished ring that catches the light.
    ch_t = np.clip((d - r_top) / (r_skirt - r_top), 0, 1)
    chamfer = 0.62 + 0.36 * facing + 0.1 * np.sin(ch_t * math.pi)
    # Skirt: satin, darker, its side away from the light in shade.
    sk_t = np.clip((d - r_skirt) / (r_edge - r_skirt), 0, 1)
    skirt = 0.42 + 0.20 * facing - 0.12 * sk_t + 0.02 * np.sin(th * 90.0)
    skirt = skirt - 0.22 * R.smoothstep(r_edge - 3.0, r_edge, d)

    lum = np.where(d < r_top, top, np.where(d < r_skirt, chamfer, skirt))
    # Soften the joins.
    lum = R.blur(lum.astype(F32), 0.8) * 0.5 + lum * 0.5
    colour = np.where((d < r_top)[..., None], top_col, np.array([0.98, 0.95, 0.89], F32))
    rgb = lum[..., None] * colour
    rgb += rng.standard_normal((SIZE, SIZE)).astype(F32)[..., None] * 0.006
    return np.clip(rgb, 0, 1), alpha
