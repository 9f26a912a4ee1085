"""The panel's layout in design units of the 2048 x 683 canvas, as the editor
uses it, and the mapping onto the 2172 x 724 plate pictures."""
import math

DESIGN_W, DESIGN_H = 2048, 683
PLATE_W, PLATE_H = 2172, 724
SX = PLATE_W / DESIGN_W
SY = PLATE_H / DESIGN_H


def px(x, y):
    """Design point to plate pixel (floats)."""
    return x * SX, y * SY


def rect(x, y, w, h):
    """Design rectangle to plate pixels (floats): x, y, w, h."""
    return x * SX, y * SY, w * SX, h * SY


def int_rect(x, y, w, h, sheet_w=PLATE_W, sheet_h=PLATE_H):
    """Design rectangle mapped and rounded the way the editor cuts sprites."""
    sx, sy = sheet_w / DESIGN_W, sheet_h / DESIGN_H
    r = lambda v: int(v + 0.5) if v >= 0 else -int(-v + 0.5)
    return r(x * sx), r(y * sy), r(w * sx), r(h * sy)


SECTIONS = ["BODY", "TAPE", "SHEEN", "ATTACK", "DENSITY"]

# Dark inset columns that hold one tone section each.
COLUMNS = [(365, 195, 229, 364), (605, 195, 276, 364), (893, 195, 231, 364),
           (1135, 195, 245, 364), (1390, 195, 245, 364)]

# Display windows (section plates).
PLATES = [(377, 233, 211, 170), (614, 246, 263, 165), (900, 233, 222, 167),
          (1144, 234, 228, 163), (1399, 233, 231, 165)]

# Where the section names are printed (and later redrawn live).
NAME_AREAS = [(385, 198, 188, 39), (631, 198, 224, 39), (913, 198, 191, 39),
              (1155, 198, 205, 39), (1410, 198, 205, 39)]

# Knob rectangles: INPUT, OUTPUT, BODY, TAPE, SHEEN, ATTACK, DENSITY.
# The section knobs sit low enough that their seats clear the window bezels.
KNOBS = [(104, 481, 68, 68), (240, 481, 68, 68), (434, 414, 94, 94),
         (702, 422, 86, 86), (963, 411, 92, 92), (1210, 408, 94, 94),
         (1468, 409, 94, 94)]

# A knob's seat: radius as a fraction of the knob's width (the knob itself
# is about 0.5); the section knobs' seats are a little narrower, beside the
# display windows.
KNOB_SEAT, SECTION_KNOB_SEAT = 0.585, 0.55
# The black bezel frames each display window this far outside it.
WINDOW_BEZEL = 4.0

# Dial bounds (value boxes sit above for INPUT/OUTPUT, below for sections).
DIALS = [(94, 446, 88, 105), (230, 446, 88, 105)] + \
    [(cx - 79, 407, 158, 151) for cx in (482, 746, 1009, 1257, 1514)]

LIMITER_PANEL = (1662, 196, 302, 362)
LIMITER_SWITCH = (1891, 203, 60, 30)
FADERS = [(1674, 285, 89, 253), (1785, 285, 88, 253)]
METER = (1893, 253, 61, 281)
THRESHOLD_LABEL = (1666, 250, 109, 31)
RELEASE_LABEL = (1787, 250, 92, 31)
THRESHOLD_AREA = (1665, 246, 111, 38)

BADGE = (1447, 580, 136, 30)
CLIP_LAMP = (187, 543, 39, 38)
CARD_AREA = (115, 163, 185, 216)
CARD_BOX = (146, 190, 125, 175)
CARD_PAINT_OUT = (132, 185, 154, 186)

# The faders' travel: the cap's centre lies at FADER_TRAVEL_TOP at the top of
# the range and at FADER_TRAVEL_BOTTOM at the bottom, where the scales print
# their first and last legends.
FADER_TRAVEL_TOP, FADER_TRAVEL_BOTTOM = 300.0, 506.0
# Drawn cap size, as fractions of the fader's width.
FADER_CAP_WIDTH, FADER_CAP_HEIGHT = 0.42, 0.33
THRESHOLD_MARKS = (0.0, -10.0, -20.0, -30.0)
RELEASE_MARKS = (1000.0, 100.0, 10.0, 1.0)
RELEASE_RANGE, RELEASE_SKEW = (1.0, 1000.0), 0.35


def fader_mark_y(proportion):
    """Design y of the cap's centre at a proportion 0..1 of the fader's range."""
    return FADER_TRAVEL_BOTTOM - (FADER_TRAVEL_BOTTOM - FADER_TRAVEL_TOP) * proportion


def threshold_proportion(db):
    return (db + 30.0) / 30.0


def release_proportion(ms):
    lo, hi = RELEASE_RANGE
    return ((ms - lo) / (hi - lo)) ** RELEASE_SKEW


# Sprite cut-outs.
FADER_CAP = (1696, 346, 45, 44)
REELS = [(617, 249, 126, 125), (748, 249, 125, 125)]
TAPE_LAMPS = [(634, 377, 36, 36), (823, 377, 36, 36)]

# The seven regions that the editor paints out before drawing live labels.
PAINT_OUT = NAME_AREAS + [THRESHOLD_AREA, CARD_PAINT_OUT]

# Rotary travel of the dials: JUCE's default, 1.2 pi to 2.8 pi clockwise
# from twelve o'clock.
ROTARY_START = 1.2 * math.pi
ROTARY_END = 2.8 * math.pi
