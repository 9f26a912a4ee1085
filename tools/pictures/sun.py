"""The sun films and the sunspot photograph.

The films show a sun disc with limb darkening and a boiling granular
surface. The surface is a mix of noise textures whose weights run round a
circle once every 32 frames, so frame k + 32 equals frame k: frames 0..3
are the moments that follow frame 35 and lead into frame 4, which is what the
editor's player needs to loop without a jump."""
import math

import numpy as np

import raster as R

F32 = np.float32
FRAME = 192
FRAMES = 36
PERIOD = 32


def bilinear(tex, u, v):
    """Sample a texture that wraps horizontally at fractional pixel (u, v)."""
    h, w = tex.shape
    u = np.mod(u, w)
    v = np.clip(v, 0, h - 1.001)
    x0 = np.floor(u).astype(np.int64)
    y0 = np.floor(v).astype(np.int64)
    fx, fy = (u - x0).astype(F32), (v - y0).astype(F32)
    x1 = (x0 + 1) % w
    y1 = y0 + 1
    a = tex[y0, x0] * (1 - fx) + tex[y0, x1] * fx
    b = tex[y1, x0] * (1 - fx) + tex[y1, x1] * fx
    return a * (1 - fy) + b * fy


def band_noise(rng, h, w, fine, coarse):
    """Noise between two feature sizes (a difference of blurs), unit spread,
    wrapping horizontally."""
    n = rng.standard_normal((h, w + 64)).astype(F32)
    b = R.blur(n, fine) - R.blur(n, coarse)
    b = b[:, 32:32 + w]
    return b / (b.std() + 1e-9)


def sun_frames(seed=1618):
    rng = np.random.default_rng(seed)
    th, tw = 320, 640                         # surface texture: latitude x longitude
    gran = [band_noise(rng, th, tw, 2.0, 6.0) for _ in range(4)]
    cells = [band_noise(rng, th, tw, 7.0, 22.0) for _ in range(2)]

    ys, xs = R.grid(FRAME, FRAME)
    c = FRAME / 2.0
    rad = 90.0
    u, v = (xs - c) / rad, (ys - c) / rad
    rr = np.hypot(u, v)
    inside = rr < 1.0
    mu = np.sqrt(np.clip(1.0 - rr * rr, 0, 1))            # cosine of the view angle
    lon = np.arctan2(u, np.maximum(mu, 1e-4))
    lat = np.arcsin(np.clip(v, -1, 1))
    tu0 = (lon / (2 * math.pi) + 0.5) * tw
    tv0 = (lat / math.pi + 0.5) * (th - 1)
    alpha = R.cover((rr - 1.0) * rad, 1.0)

    centre = np.array([1.0, 0.86, 0.52], F32)
    limb = np.array([0.96, 0.40, 0.07], F32)
    cream = np.array([1.0, 0.975, 0.91], F32)

    full, pale = [], []
    for k in range(FRAMES):
        ph = 2 * math.pi * k / PERIOD
        drift = 4.0 * math.sin(ph)                            # a slow sway of the surface
        tu = tu0 + drift
        g = (bilinear(gran[0], tu, tv0) * math.cos(ph) + bilinear(gran[1], tu, tv0) * math.sin(ph)) * 0.8 \
            + (bilinear(gran[2], tu, tv0) * math.cos(2 * ph) + bilinear(gran[3], tu, tv0) * math.sin(2 * ph)) * 0.6
        s = bilinear(cells[0], tu, tv0) * math.cos(ph) + bilinear(cells[1], tu, tv0) * math.sin(ph)
        lanes = np.exp(-(g / 0.45) ** 2)
        surface = 1.0 + 0.035 * g - 0.045 * lanes + 0.04 * s
        # Bright faculae show toward the limb.
        fac = np.clip(s - 0.7, 0, 2) * (1 - mu) * 0.16
        ld = 1.02 - 0.50 * (1.0 - mu) - 0.15 * (1.0 - mu) ** 3
        bright = ld * surface + fac
        k_col = (1.0 - mu)[..., None] ** 1.2
        col = centre * (1 - k_col) + limb * k_col
        rgb = col * bright[..., None]
        rgb = np.clip(rgb, 0, 1)
        lum = rgb @ np.array([0.3, 0.55, 0.15], F32)
        prgb = cream * (0.42 + 0.62 * lum)[..., None] * 0.7 + rgb * 0.3
        full.append((np.where(inside[..., None], rgb, 0), alpha))
        pale.append((np.where(inside[..., None], np.clip(prgb, 0, 1), 0), alpha))
    return _sheet(full), _sheet(pale)


def _sheet(frames):
    rgb = np.zeros((6 * FRAME, 6 * FRAME, 3), F32)
    alpha = np.zeros((6 * FRAME, 6 * FRAME), F32)
    for k, (c, a) in enumerate(frames):
        x, y = (k % 6) * FRAME, (k // 6) * FRAME
        rgb[y:y + FRAME, x:x + FRAME] = c
        alpha[y:y + FRAME, x:x + FRAME] = a
    return rgb, alpha


# ---------------------------------------------------------------- sunspots

SPOT_SIZE = 768
# The editor cuts its sunspot overlay from this region of the photograph.
SPOT_REGION = (272, 442, 110, 76)


def _spot(xs, ys, cx, cy, r_pen, r_umb, rng, squash=1.0, angle=0.0):
    """Darkness 0..1 of one spot (1 = umbra), with a filamentary penumbra."""
    ca, sa = math.cos(angle), math.sin(angle)
    dx, dy = xs - cx, ys - cy
    u = dx * ca + dy * sa
    v = (-dx * sa + dy * ca) / squash
    d = np.hypot(u, v)
    th = np.arctan2(v, u)
    wob = 1.0 + 0.07 * np.sin(th * 3 + rng.uniform(0, 6)) + 0.04 * np.sin(th * 7 + rng.uniform(0, 6))
    fil = 0.5 + 0.5 * np.sin(th * (18 + rng.integers(0, 10)) + 2.0 * np.sin(th * 5.0))
    pen = R.smoothstep(r_pen * wob, r_pen * wob * 0.75, d)
    umb = R.smoothstep(r_umb * wob, r_umb * wob * 0.6, d)
    return np.clip(0.55 * pen * (0.85 + 0.3 * fil) + 0.45 * umb, 0, 1)


def sunspot_photo(seed=5772):
    """A close view of the solar surface with sunspot groups, 768 x 768."""
    rng = np.random.default_rng(seed)
    n = SPOT_SIZE
    ys, xs = R.grid(n, n)
    gran = band_noise(rng, n, n, 2.6, 8.0)
    lanes = np.exp(-(gran / 0.5) ** 2)
    cloud = R.fbm(rng, n, n, 160.0, 3)
    surface = 1.0 + 0.035 * gran - 0.05 * lanes + 0.03 * cloud
    # A gentle fall-off toward one corner, as near the limb.
    fall = 1.0 - 0.10 * np.clip((xs + ys) / (2 * n), 0, 1) ** 2
    base = np.array([1.0, 0.80, 0.42], F32)
    rgb = base * (surface * fall)[..., None]

    dark = np.zeros((n, n), F32)
    x, y, w, h = SPOT_REGION
    groups = [
        # The group the editor cuts out: a leader, a follower and pores.
        (x + 34, y + 38, 24, 10, 1.0, 0.3),
        (x + 74, y + 34, 15, 6, 0.8, -0.4),
        (x + 58, y + 55, 6, 2.5, 1.0, 0.0),
        (x + 88, y + 52, 5, 2.0, 1.0, 0.0),
        # Elsewhere on the disc.
        (150, 170, 30, 12, 0.85, 0.5), (205, 150, 12, 5, 1.0, 0.0),
        (560, 250, 18, 7, 1.0, 0.2), (600, 610, 26, 11, 0.9, -0.6),
        (640, 580, 9, 4, 1.0, 0.0), (420, 690, 7, 3, 1.0, 0.0),
    ]
    for cx, cy, rp, ru, sq, an in groups:
        dark = np.maximum(dark, _spot(xs, ys, cx, cy, rp, ru, rng, sq, an))
    umbra = np.array([0.30, 0.07, 0.02], F32)
    rgb = rgb * (1 - dark[..., None]) + umbra * dark[..., None]
    rgb += rng.standard_normal((n, n)).astype(F32)[..., None] * 0.01
    return np.clip(rgb, 0, 1)
