#!/usr/bin/python3
"""Renders the panel's eight pictures into assets/.

    /usr/bin/python3 tools/pictures/make_pictures.py [output-dir]

Everything is drawn from fixed seeds, so the same command writes the same
files bit for bit (with Debian 12's python3-numpy and python3-pil). The build
never runs this: the pictures are committed.
"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import numpy as np  # noqa: E402

import card  # noqa: E402
import knob  # noqa: E402
import lamps  # noqa: E402
import plate  # noqa: E402
import raster as R  # noqa: E402
import sprites  # noqa: E402
import sun  # noqa: E402


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(R.REPO, "assets")
    os.makedirs(out, exist_ok=True)
    start = time.time()

    def done(name):
        path = os.path.join(out, name)
        print(f"{name:26s} {os.path.getsize(path):9d} bytes  ({time.time() - start:5.1f} s)")

    header = os.path.join(R.REPO, "editor", "PrintedLegends.h")
    with open(header, "w", encoding="ascii") as f:
        f.write(plate.legend_header())
    print(f"{'editor/PrintedLegends.h':26s} {os.path.getsize(header):9d} bytes")

    backdrop = plate.backdrop()
    R.save_png(os.path.join(out, "PaleMeadowBackdrop.png"), backdrop)
    done("PaleMeadowBackdrop.png")

    rgb, a = sprites.sprite_sheet(backdrop)
    R.save_png(os.path.join(out, "PaleMeadowSprites.png"), rgb, a)
    done("PaleMeadowSprites.png")

    rgb, a = lamps.lamp_sheet()
    R.save_png(os.path.join(out, "ZarelLed.png"), rgb, a)
    done("ZarelLed.png")

    rgb, a = knob.knob()
    R.save_png(os.path.join(out, "ZarelKnob.png"), rgb, a)
    done("ZarelKnob.png")

    (frgb, fa), (prgb, pa) = sun.sun_frames()
    R.save_png(os.path.join(out, "ZarelSolarFootage.png"), frgb, fa)
    done("ZarelSolarFootage.png")
    R.save_png(os.path.join(out, "ZarelSolarPale.png"), prgb, pa)
    done("ZarelSolarPale.png")

    R.save_jpeg_progressive(os.path.join(out, "ZarelSunspots.jpg"), sun.sunspot_photo())
    done("ZarelSunspots.jpg")

    rgb, a = card.card()
    R.save_png(os.path.join(out, "ZarelPokerCard.png"), rgb, a)
    done("ZarelPokerCard.png")


if __name__ == "__main__":
    np.seterr(all="ignore")
    main()
