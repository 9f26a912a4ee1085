"""The front plate: the backdrop photograph and the sprite sheet that shares
its geometry.

The plate is modelled as a height field with an albedo (colour) map. Light
from the upper left shades every slope of the height field (bevels, recesses,
screw heads), recesses and raised parts cast soft shadows down and to the
right, and the brushed surface, the print and a fine film grain are laid on
top. All shapes are placed from the editor's design rectangles.
"""
import math

import numpy as np

import geometry as G
import raster as R

H, W = G.PLATE_H, G.PLATE_W
F32 = np.float32

PALE = np.array([0.792, 0.800, 0.728], F32)        # Pale Meadow anodised plate
LIMITER_FINISH = np.array([0.770, 0.776, 0.704], F32)
DARK = np.array([0.150, 0.142, 0.130], F32)        # dark inset columns
GLASS = np.array([0.030, 0.027, 0.025], F32)       # display windows
BEZEL = np.array([0.075, 0.068, 0.060], F32)
METER_BROWN = np.array([0.205, 0.135, 0.090], F32)
HOLE = np.array([0.035, 0.030, 0.027], F32)
STEEL = np.array([0.640, 0.640, 0.615], F32)
INK = np.array([0.190, 0.155, 0.110], F32)         # dark print on the pale plate
CREAM = np.array([0.930, 0.870, 0.760], F32)       # light print on the dark inlays

LIGHT = np.array([-0.50, -0.62, 0.60], F32)
LIGHT /= np.linalg.norm(LIGHT)


class Window:
    """A pixel window of the plate around a design rectangle."""

    def __init__(self, x, y, w, h, pad=6):
        x0, y0, pw, ph = G.rect(x, y, w, h)
        self.x0 = max(0, int(math.floor(x0)) - pad)
        self.y0 = max(0, int(math.floor(y0)) - pad)
        self.x1 = min(W, int(math.ceil(x0 + pw)) + pad)
        self.y1 = min(H, int(math.ceil(y0 + ph)) + pad)
        self.sl = (slice(self.y0, self.y1), slice(self.x0, self.x1))
        self.ys, self.xs = R.grid(self.y1 - self.y0, self.x1 - self.x0, self.y0, self.x0)


def d2p(v):
    """Design length to plate pixels (the plate is scaled almost evenly)."""
    return v * (G.SX + G.SY) / 2.0


def seat_radius(i):
    """Design radius of knob i's seat."""
    w = G.KNOBS[i][2]
    return (G.SECTION_KNOB_SEAT if i >= 2 else G.KNOB_SEAT) * w


# Scale legends: numerals in a condensed cut, large enough to read at the
# panel's smaller sizes and narrow enough to fit beside the clip lamp and
# inside the limiter panel.
SCALE_CAP, SCALE_TRACKING, SCALE_CONDENSE = 11.5, 0.03, 0.78

# The limiter's sub-plate stands this far outside its panel rectangle; the
# clip lamp's steel ring has this outer radius (design units).
LIMITER_GROW, CLIP_RING = 2.0, 19.5


def sd_capsule(xs, ys, ax, ay, bx, by, r):
    pax, pay = xs - ax, ys - ay
    bax, bay = bx - ax, by - ay
    h = np.clip((pax * bax + pay * bay) / (bax * bax + bay * bay), 0.0, 1.0)
    return np.hypot(pax - bax * h, pay - bay * h) - r


class Plate:
    def __init__(self, seed=20240611):
        self.rng = np.random.default_rng(seed)
        self.ys, self.xs = R.grid(H, W)
        self.height = np.zeros((H, W), F32)
        self.albedo = np.empty((H, W, 3), F32)
        self.albedo[:] = PALE
        self.gloss = np.full((H, W), 0.55, F32)    # strength of the bevel glints
        self.brush = np.ones((H, W), F32)          # how much brushing shows
        self.ink = []                              # (items, colour, opacity)
        self.marks = []                            # (mask, colour) extra print

    # ------------------------------------------------------------ helpers

    def set_material(self, sl, cov, colour, gloss=None, brush=None):
        a = cov[..., None]
        self.albedo[sl] = self.albedo[sl] * (1 - a) + colour * a
        if gloss is not None:
            self.gloss[sl] = self.gloss[sl] * (1 - cov) + gloss * cov
        if brush is not None:
            self.brush[sl] = self.brush[sl] * (1 - cov) + brush * cov

    def recess(self, design_rect, radius, depth, wall, colour=None, grow=0.0,
               gloss=None, brush=None):
        """Sink (or, with a negative depth, raise) a rounded rectangle."""
        x, y, w, h = design_rect
        x, y, w, h = x - grow, y - grow, w + 2 * grow, h + 2 * grow
        win = Window(x, y, w, h, pad=int(wall) + 4)
        px, py, pw, ph = G.rect(x, y, w, h)
        sd = R.sd_round_rect(win.xs, win.ys, px, py, pw, ph, d2p(radius))
        prof = R.smoothstep(0.0, wall, -sd) if wall > 0 else R.cover(sd)
        self.height[win.sl] -= depth * prof
        if colour is not None:
            self.set_material(win.sl, R.cover(sd, 1.0), colour, gloss, brush)
        return win, sd

    # ------------------------------------------------------------ parts

    def outline(self):
        sd = R.sd_round_rect(self.xs, self.ys, 0.5, 0.5, W - 1.0, H - 1.0, 9.0)
        # A gentle roll-off: a steep one faces the light and burns out white.
        self.height += 1.8 * R.smoothstep(0.0, 7.0, -sd)
        outside = 1.0 - R.cover(sd)
        self.set_material((slice(None), slice(None)), outside, np.array([0.05, 0.045, 0.04], F32), 0.0, 0.0)
        # Rack ears: a shallow groove where each ear meets the front.
        for gx in (74.0, 2048.0 - 74.0):
            cx = gx * G.SX
            g = np.exp(-((self.xs - cx) / 1.4) ** 2)
            self.height -= 2.2 * g * np.ones_like(self.ys)

    def columns(self):
        for (x, y, w, h) in G.COLUMNS:
            win, sd = self.recess((x, y, w, h), 7, 6.0, 2.6, DARK, gloss=0.35, brush=0.45)
            # The anodised inlay is a touch lighter at the top, as under a lamp.
            cov = R.cover(sd)
            t = np.clip((win.ys - y * G.SY) / (h * G.SY), 0, 1)
            self.albedo[win.sl] *= (1.0 + 0.10 * (1 - t) * cov)[..., None]

    def windows(self):
        for (x, y, w, h) in G.PLATES:
            # Black bezel frame a little proud of the inlay, the glass below it.
            self.recess((x, y, w, h), 9, -1.2, 1.5, BEZEL, grow=G.WINDOW_BEZEL, gloss=0.6, brush=0.2)
            self.recess((x, y, w, h), 6, 3.5, 1.8, GLASS, gloss=0.3, brush=0.0)

    def knob_seat(self, i, dark):
        x, y, w, h = G.KNOBS[i]
        cx, cy = G.px(x + w / 2.0, y + h / 2.0)
        r = d2p(seat_radius(i))
        win = Window(x - 0.4 * w, y - 0.4 * h, 1.8 * w, 1.8 * h)
        d = np.hypot(win.xs - cx, win.ys - cy)
        cov = R.cover(d - r, 1.0)
        self.height[win.sl] -= 2.2 * R.smoothstep(0.0, 2.0, r - d)
        rings = 1.0 + 0.018 * np.sin(d * 2.1) + 0.012 * np.sin(d * 0.73 + 1.0)
        tone = (0.90 if not dark else 1.25) * rings
        self.albedo[win.sl] *= (1 + (tone - 1) * cov)[..., None]
        self.brush[win.sl] *= 1 - 0.8 * cov
        # Printed scale: eleven ticks over the dial's travel, longer at the ends
        # and the middle.
        marks = np.zeros(d.shape, F32)
        window_bottom = max([py + ph for (px_, py, pw, ph) in G.PLATES
                             if px_ < x + w / 2.0 < px_ + pw] + [0.0]) + 6.0
        for k in range(11):
            th = G.ROTARY_START + (G.ROTARY_END - G.ROTARY_START) * k / 10.0
            major = k in (0, 5, 10)
            sx, sy = math.sin(th), -math.cos(th)
            if dark and y + h / 2.0 + sy * (0.72 * w) < window_bottom:
                continue    # the display window's bezel is there
            r0 = d2p(0.635 * w)
            r1 = d2p((0.72 if major else 0.685) * w)
            sd = sd_capsule(win.xs, win.ys, cx + sx * r0, cy + sy * r0,
                            cx + sx * r1, cy + sy * r1, d2p(1.05 if major else 0.75))
            marks = np.maximum(marks, R.cover(sd, 1.0))
        full = np.zeros((H, W), F32)
        full[win.sl] = marks
        self.marks.append((full, CREAM if dark else INK, 0.85 if dark else 0.88))
        # End labels. A section's sit out along the end ticks, close enough
        # to the knob that the value readout below stays clear; INPUT's and
        # OUTPUT's sit right under the ends of their ticks, clear of the clip
        # lamp between them.
        col = "cream" if dark else "ink"
        texts = ("0", "10") if dark else ("\u221224", "+24")
        for th, t in ((G.ROTARY_START, texts[0]), (G.ROTARY_END, texts[1])):
            if dark:
                lab_r = 0.82 * w
                lx = x + w / 2.0 + math.sin(th) * lab_r
                baseline = y + h / 2.0 - math.cos(th) * lab_r + SCALE_CAP / 2.0
            else:
                lx = x + w / 2.0 + math.sin(th) * 0.72 * w
                baseline = y + h / 2.0 - math.cos(th) * 0.72 * w + 2.5 + SCALE_CAP
            self.print_text(t, lx, baseline, SCALE_CAP, SCALE_TRACKING, "m", col, SCALE_CONDENSE)

    def screw(self, dx, dy, radius, rng_angle, slot_hole=False):
        cx, cy = G.px(dx, dy)
        r = d2p(radius)
        win = Window(dx - radius * 2.2, dy - radius * 2.2, radius * 4.4, radius * 4.4)
        xs, ys = win.xs - cx, win.ys - cy
        d = np.hypot(xs, ys)
        if slot_hole:
            # Oval rack hole behind the screw.
            hx0, hy0, hw, hh = G.rect(dx - radius * 2.0, dy - radius * 1.25, radius * 4.0, radius * 2.5)
            sdh = R.sd_round_rect(win.xs, win.ys, hx0, hy0, hw, hh, hh / 2.0)
            self.height[win.sl] -= 4.0 * R.smoothstep(0, 1.5, -sdh)
            self.set_material(win.sl, R.cover(sdh), HOLE, 0.1, 0.0)
        # Counterbore around the head.
        self.height[win.sl] -= 1.0 * R.smoothstep(0.0, 1.2, r * 1.12 - d)
        head = np.sqrt(np.clip(1 - (d / r) ** 2, 0, 1))
        cov = R.cover(d - r, 1.0)
        self.height[win.sl] += 3.2 * r / 9.0 * head * cov
        self.set_material(win.sl, cov, STEEL, 1.0, 0.0)
        # Cross recess.
        ca, sa = math.cos(rng_angle), math.sin(rng_angle)
        u, v = xs * ca + ys * sa, -xs * sa + ys * ca
        arm = r * 0.55
        wid = r * 0.12
        cross = np.minimum(np.maximum(np.abs(u) - arm, np.abs(v) - wid),
                           np.maximum(np.abs(v) - arm, np.abs(u) - wid))
        ccov = R.cover(cross, 1.0) * cov
        self.height[win.sl] -= 2.0 * ccov
        self.set_material(win.sl, ccov, STEEL * 0.35)
        # Concentric machining on the head.
        self.albedo[win.sl] *= (1 + 0.05 * np.sin(d * 3.3) * cov)[..., None]

    def limiter(self):
        x, y, w, h = G.LIMITER_PANEL
        # A separate sub-plate, proud of the front, with its own finish.
        win, sd = self.recess((x, y, w, h), 0.059 * w + 2, -3.0, 1.6, None, grow=LIMITER_GROW)
        cov = R.cover(sd)
        self.set_material(win.sl, cov, LIMITER_FINISH)
        # Fader slots.
        for (fx, fy, fw, fh) in G.FADERS:
            mx = fx + 0.46 * fw
            self.recess((mx - 12.5, fy + 4, 25, 232), 6, 5.0, 1.4, HOLE, gloss=0.1, brush=0.0)
        # Switch seat, meter window and its bezel.
        self.recess(G.LIMITER_SWITCH, 7, 3.0, 1.2, np.array([0.06, 0.05, 0.04], F32), grow=3.0, gloss=0.3, brush=0.0)
        self.recess(G.METER, 11, -1.5, 1.3, BEZEL, grow=5.0, gloss=0.8, brush=0.1)
        self.recess(G.METER, 7, 3.0, 1.4, METER_BROWN, gloss=0.2, brush=0.0)
        for sx, sy in ((x + 14, y + 14), (x + 14, y + h - 14), (x + w - 14, y + h - 14)):
            self.screw(sx, sy, 6.0, self.rng.uniform(0, math.pi))

    def clip_lamp(self):
        x, y, w, h = G.CLIP_LAMP
        cx, cy = G.px(x + w / 2.0, y + h / 2.0)
        win = Window(x - 6, y - 6, w + 12, h + 12)
        d = np.hypot(win.xs - cx, win.ys - cy)
        ro, ri = d2p(CLIP_RING), d2p(12.4)
        ring = R.cover(d - ro, 1.0) * (1 - R.cover(d - ri, 1.0))
        t = np.clip((d - ri) / (ro - ri), 0, 1)
        self.height[win.sl] += 3.5 * np.clip(np.sin(t * math.pi), 0, 1) ** 0.6 * ring
        self.set_material(win.sl, ring, STEEL * 1.05, 1.0, 0.0)
        hole = R.cover(d - ri, 1.0)
        self.height[win.sl] -= 2.0 * hole
        self.set_material(win.sl, hole, HOLE, 0.1, 0.0)

    def badge_seat(self):
        x, y, w, h = G.BADGE
        self.recess(G.BADGE, 0.43 * h + 3, 2.0, 1.2, np.array([0.055, 0.055, 0.06], F32), grow=3.0, gloss=0.3, brush=0.0)
        for sx in (x - 16, x + w + 16):
            self.screw(sx, y + h / 2.0, 5.0, self.rng.uniform(0, math.pi))

    def vents(self):
        for k in range(20):
            vx = 1222 + k * 21.0
            win, sd = self.recess((vx, 92, 8, 62), 4, 6.0, 1.3, HOLE, gloss=0.1, brush=0.0)
            # Seen into the slot: the upper wall in shadow, the lower wall
            # catching the light from above, a dim floor between.
            cov = R.cover(sd + 1.0, 1.0)
            v = np.clip((win.ys - 92 * G.SY) / (62 * G.SY), 0, 1)
            wall = R.smoothstep(0.55, 1.0, v) * 0.85
            self.set_material(win.sl, cov * wall, DARK * 1.6)
            floor = np.exp(-((v - 0.45) / 0.25) ** 2) * 0.35
            self.set_material(win.sl, cov * floor, DARK * 0.7)

    def ears(self):
        for ex in (37.0, 2048 - 37.0):
            for ey in (72.0, 611.0):
                self.screw(ex, ey, 9.5, self.rng.uniform(0, math.pi), slot_hole=True)

    # ------------------------------------------------------------ print

    def print_text(self, text, x, baseline, cap, tracking, anchor, colour="ink", condense=1.0):
        px, py = G.px(x, baseline)
        self.ink.append(((text, px, py, d2p(cap), tracking, anchor, condense), colour))

    def legends(self):
        p = self.print_text
        p("VELMOR", 112, 120, 25, 0.23, "l")
        p("ASTRANE", 113, 145, 9.5, 0.62, "l")
        p("ZAREL MASTER", 368, 166, 19, 0.14, "l")
        p("STEREO MASTERING PROCESSOR", 640, 166, 10, 0.42, "l")
        p("STEREO  \u00b7  FOUR TIMES OVERSAMPLED  \u00b7  PEAK LIMITED", 368, 604, 11.5, 0.26, "l")
        # Behind the playing card: the card seat, printed.
        p("TONE CARD", 208.5, 282, 10, 0.25, "m")
        p("HOUSE DECK", 208.5, 300, 6, 0.3, "m")
        cx, cy, cw, ch = G.rect(*G.CARD_BOX)
        sd = R.sd_round_rect(self.xs, self.ys, cx + 6, cy + 6, cw - 12, ch - 12, 12)
        frame = R.cover(np.abs(sd) - 0.8, 1.0)
        self.marks.append((frame, INK, 0.75))
        # INPUT / OUTPUT and the clip lamp.
        p("INPUT", 138, 599, 11, 0.16, "m")
        p("OUTPUT", 274, 599, 11, 0.16, "m")
        p("CLIP", 206.5, 599, 9, 0.16, "m")
        # Section names on the dark inlays.
        for name, (x, y, w, h) in zip(G.SECTIONS, G.NAME_AREAS):
            p(name, x + w / 2.0, y + h / 2.0 + 8.5, 17, 0.12, "m", "cream")
        # Limiter panel.
        p("LIMITER", 1684, 226, 12, 0.22, "l")
        x, y, w, h = G.THRESHOLD_LABEL
        p("THRESHOLD", x + w / 2.0, y + h / 2.0 + 5, 10, 0.08, "m")
        p("GR", 1923.5, 552, 10, 0.2, "m")
        # Fader scales: each legend left of the cap's path, with a tick
        # reaching toward the slot at exactly the height the cap's centre
        # takes for that value.
        scales = ((0, G.THRESHOLD_MARKS, G.threshold_proportion),
                  (1, G.RELEASE_MARKS, G.release_proportion))
        for fader, marks, proportion in scales:
            fx, fy, fw, fh = G.FADERS[fader]
            cap_left = fx + 0.46 * fw - 0.5 * G.FADER_CAP_WIDTH * fw
            for value in marks:
                yy = G.fader_mark_y(proportion(value))
                text = ("%d" % value).replace("-", "\u2212")
                p(text, cap_left - 6.0, yy + SCALE_CAP / 2.0, SCALE_CAP, SCALE_TRACKING, "r", "ink", SCALE_CONDENSE)
                self.scale_tick(cap_left - 4.5, cap_left - 0.5, yy)

    def scale_tick(self, x0, x1, y):
        """A printed horizontal tick from design x0 to x1 at design y."""
        ax, ay = G.px(x0, y)
        bx, by = G.px(x1, y)
        win = Window(x0 - 2, y - 2, x1 - x0 + 4, 4)
        sd = sd_capsule(win.xs, win.ys, ax, ay, bx, by, d2p(0.7))
        full = np.zeros((H, W), F32)
        full[win.sl] = R.cover(sd, 1.0)
        self.marks.append((full, INK, 0.88))

    def legend_boxes_only(self):
        self.legends()
        for i in range(2, 7):
            self.knob_seat(i, True)
        self.knob_seat(0, False)
        self.knob_seat(1, False)
        return self.legend_boxes()

    def legend_boxes(self):
        """Every printed legend as (text, x, y, w, h) in design units."""
        boxes = []
        for (text, px, py, size, tracking, anchor, condense), _ in self.ink:
            l, t, w, h = R.text_box(text, px, py, size, tracking, anchor, condense)
            boxes.append((text, l / G.SX, t / G.SY, w / G.SX, h / G.SY))
        return boxes

    def apply_print(self):
        for colour_name, colour, opacity in (("ink", INK, 0.9), ("cream", CREAM, 0.92)):
            items = [it for it, c in self.ink if c == colour_name]
            if items:
                m = R.text_mask(H, W, items)
                self.set_material((slice(None), slice(None)), m * opacity, colour, 0.2, 0.2)
        for mask, colour, opacity in self.marks:
            self.set_material((slice(None), slice(None)), mask * opacity, colour, 0.2, 0.2)

    # ------------------------------------------------------------ lighting

    def shade(self):
        hgt = self.height
        gy, gx = np.gradient(hgt)
        n = np.dstack([-gx, -gy, np.ones_like(hgt)])
        n /= np.linalg.norm(n, axis=2, keepdims=True)
        ndl = (n @ LIGHT) / LIGHT[2]
        diffuse = np.clip(ndl, 0.15, 2.2)
        half = LIGHT + np.array([0, 0, 1], F32)
        half /= np.linalg.norm(half)
        nh = np.clip(n @ half, 0, 1)
        flat = float(half[2])
        glint = np.clip(nh ** 40 - flat ** 40, 0, 1) * self.gloss
        # Soft shadows cast down and to the right by anything raised.
        occ = np.zeros_like(hgt)
        for k, wgt in ((2, 0.6), (4, 0.3), (7, 0.15)):
            lifted = R.shift(hgt, k, k) - hgt - 0.35 * k
            occ += wgt * np.clip(lifted, 0, 8)
        occ = R.blur(occ, 2.0)
        shadow = 1.0 - np.clip(occ * 0.11, 0, 0.6)
        return diffuse, glint, shadow

    def surface(self):
        rng = self.rng
        # Brushed grain: long horizontal streaks and a little row-to-row jitter.
        fine = R.blur(rng.standard_normal((H, W)).astype(F32), 45, axis=1)
        fine /= fine.std() + 1e-9
        coarse = R.blur(R.blur(rng.standard_normal((H, W)).astype(F32), 0.7, axis=0), 120, axis=1)
        coarse /= coarse.std() + 1e-9
        streak = 0.75 * fine + 0.45 * coarse
        rows = R.blur(rng.standard_normal((H, 1)).astype(F32), 1.0, axis=0)
        rows = np.repeat(rows / (rows.std() + 1e-9), W, axis=1)
        cloud = R.fbm(rng, H, W, 180.0, 3)
        tex = 1.0 + self.brush * (0.011 * streak + 0.004 * rows) + 0.010 * cloud
        # Broad light fall-off: brighter toward the upper left.
        u = self.xs / W
        v = self.ys / H
        fall = 1.045 - 0.05 * u - 0.06 * v
        band = 0.035 * np.exp(-((u * 0.9 + v * 0.35 - 0.42) ** 2) / 0.02) \
            + 0.02 * np.exp(-((u * 0.9 + v * 0.35 - 0.95) ** 2) / 0.01)
        vignette = 1.0 - 0.10 * (np.abs(u - 0.45) * 1.6) ** 3 - 0.07 * np.abs(v - 0.4) ** 2.5
        return tex * (fall + band) * vignette

    def render(self):
        self.apply_print()
        diffuse, glint, shadow = self.shade()
        light = self.surface() * diffuse * shadow
        rgb = self.albedo * light[..., None] + (glint * 0.55)[..., None] * np.array([1.0, 0.98, 0.92], F32)
        rgb = self.glass_reflections(rgb)
        # A lens never renders a bevel pixel-sharp.
        rgb = 0.4 * rgb + 0.6 * R.soften(rgb)
        rng = np.random.default_rng(7)
        grain = rng.standard_normal((H, W)).astype(F32) * 0.0045
        chroma = rng.standard_normal((H, W, 3)).astype(F32) * 0.0015
        rgb = rgb + grain[..., None] + chroma
        return np.clip(highlight_shoulder(rgb), 0, 1)

    def glass_reflections(self, rgb):
        for (x, y, w, h) in G.PLATES:
            win = Window(x, y, w, h, pad=0)
            px, py, pw, ph = G.rect(x, y, w, h)
            sd = R.sd_round_rect(win.xs, win.ys, px, py, pw, ph, d2p(6))
            cov = R.cover(sd + 2.0, 1.5)
            u = (win.xs - px) / pw
            v = (win.ys - py) / ph
            sheen = 0.06 * np.clip(1.0 - (u * 0.7 + v * 1.3), 0, 1) ** 2
            band = 0.018 * np.exp(-((v - 0.18 - 0.25 * u) / 0.045) ** 2)
            inner = R.smoothstep(0, 10, -sd)
            glow = 0.02 * (1 - inner)
            rgb[win.sl] += ((sheen + band) * cov - glow * cov)[..., None] * np.array([0.95, 0.97, 1.0], F32)
        return rgb

    def build(self):
        self.outline()
        self.ears()
        self.vents()
        self.columns()
        self.windows()
        self.knob_seat(0, False)
        self.knob_seat(1, False)
        for i in range(2, 7):
            self.knob_seat(i, True)
        self.limiter()
        self.clip_lamp()
        self.badge_seat()
        self.legends()
        return self


# Highlights roll off above the knee toward the ceiling instead of clipping:
# an edge or screw head facing the light reads as bright metal of the plate's
# own tint, never as burnt-out white. The roll-off acts on brightness and
# keeps each pixel's hue; the plate itself lies below the knee.
HIGHLIGHT_KNEE, HIGHLIGHT_CEILING = 0.84, 0.95
LUMA = np.array([0.2126, 0.7152, 0.0722], F32)


def highlight_shoulder(rgb):
    k, span = HIGHLIGHT_KNEE, HIGHLIGHT_CEILING - HIGHLIGHT_KNEE
    lum = np.maximum(rgb @ LUMA, 1e-6)
    rolled = np.where(lum > k, k + span * (1.0 - np.exp(-np.maximum(lum - k, 0.0) / span)), lum)
    return (rgb * (rolled / lum)[..., None]).astype(F32)


def backdrop(seed=20240611):
    """The front plate, 2172 x 724, RGB 0..1."""
    return Plate(seed).build().render()


def legend_header():
    """C++ source of the printed legends' boxes and the fader scales, for the
    editor and its tests (editor/PrintedLegends.h)."""
    boxes = Plate().legend_boxes_only()

    def cstr(text):
        # Octal escapes: always three digits, so a digit after one (as in
        # "\u221210") cannot run into it the way it would after a hex escape.
        return '"' + "".join(c if ord(c) < 128 else "".join("\\%03o" % b for b in c.encode()) for c in text) + '"'

    lines = [
        "#pragma once",
        "",
        "#include <array>",
        "",
        "/** Where the plate pictures print their legends, in design units of the",
        "    2048 x 683 canvas. tools/pictures/make_pictures.py writes this file with",
        "    the pictures, so the panel places its readouts and fader travel by the",
        "    print, and the tests check them against it. */",
        "namespace velvet::printed",
        "{",
        "struct Legend",
        "{",
        "    const char* text;   // UTF-8",
        "    float x, y, w, h;   // advance width by cap height",
        "};",
        "",
        "inline constexpr std::array<Legend, %d> legends {{" % len(boxes),
    ]
    for text, x, y, w, h in boxes:
        lines.append("    { %s, %.3ff, %.3ff, %.3ff, %.3ff }," % (cstr(text), x, y, w, h))
    lines += [
        "}};",
        "",
        "/** A printed fader value and the design y of its tick. */",
        "struct ScaleMark",
        "{",
        "    float value, y;",
        "};",
        "",
        "/** A printed circle or rectangle, in design units. */",
        "struct Circle",
        "{",
        "    float x, y, r;",
        "};",
        "",
        "struct Box",
        "{",
        "    float x, y, w, h;",
        "};",
        "",
        "/** Each knob's seat, in dial order (INPUT, OUTPUT, then the sections). */",
        "inline constexpr std::array<Circle, %d> knobSeats {{" % len(G.KNOBS),
    ]
    for i, (x, y, w, h) in enumerate(G.KNOBS):
        lines.append("    { %.3ff, %.3ff, %.3ff }," % (x + w / 2.0, y + h / 2.0, seat_radius(i)))
    lines += [
        "}};",
        "",
        "/** The black bezels round the section display windows (outer edges). */",
        "inline constexpr std::array<Box, %d> windowBezels {{" % len(G.PLATES),
    ]
    b = G.WINDOW_BEZEL
    for (x, y, w, h) in G.PLATES:
        lines.append("    { %.3ff, %.3ff, %.3ff, %.3ff }," % (x - b, y - b, w + 2 * b, h + 2 * b))
    lx, ly, lw, lh = G.LIMITER_PANEL
    lamp_x, lamp_y, lamp_w, lamp_h = G.CLIP_LAMP
    lines += [
        "}};",
        "",
        "/** The raised limiter plate's outer edge and the clip lamp's steel ring. */",
        "inline constexpr Box limiterPlate { %.3ff, %.3ff, %.3ff, %.3ff };" % (lx - LIMITER_GROW, ly - LIMITER_GROW, lw + 2 * LIMITER_GROW, lh + 2 * LIMITER_GROW),
        "inline constexpr Circle clipLampRing { %.3ff, %.3ff, %.3ff };" % (lamp_x + lamp_w / 2.0, lamp_y + lamp_h / 2.0, CLIP_RING),
        "",
        "/** The cap's centre at the top and at the bottom of a fader's range. */",
        "inline constexpr float faderTravelTop = %.3ff, faderTravelBottom = %.3ff;" % (G.FADER_TRAVEL_TOP, G.FADER_TRAVEL_BOTTOM),
        "/** The drawn cap's width and height, as fractions of the fader's width. */",
        "inline constexpr float faderCapWidth = %.3ff, faderCapHeight = %.3ff;" % (G.FADER_CAP_WIDTH, G.FADER_CAP_HEIGHT),
        "",
    ]
    for name, marks, proportion in (("thresholdMarks", G.THRESHOLD_MARKS, G.threshold_proportion),
                                    ("releaseMarks", G.RELEASE_MARKS, G.release_proportion)):
        lines.append("inline constexpr std::array<ScaleMark, %d> %s {{" % (len(marks), name))
        for v in marks:
            lines.append("    { %.1ff, %.3ff }," % (v, G.fader_mark_y(proportion(v))))
        lines.append("}};")
    lines += ["} // namespace velvet::printed", ""]
    return "\n".join(lines)
