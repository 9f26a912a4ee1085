"""A Windows host under wine, on an X display with a window manager, opens
the plug-in's editor; the screen is grabbed at the editor's 1200 x 400 into
the Windows build's snapshots folder and compared with the Linux build's
snapshot of the same panel. The host then closes the editor and checks that
the instance still works (tests/windows/EditorWindowTests.cpp)."""
import argparse
import os
import shutil
import subprocess
import sys
import time

import numpy as np
from PIL import Image

# How close the two renderings must be: they share the pictures and the font,
# but text and anti-aliasing go through another font rasteriser on Windows.
MEAN_DIFFERENCE_LIMIT = 4.0       # mean absolute difference per channel, of 255
DIFFERENT_PIXELS_LIMIT = 0.05     # share of pixels differing by more than 32 in a channel

parser = argparse.ArgumentParser(description=__doc__)
parser.add_argument("--wine-run", required=True)
parser.add_argument("--program", required=True)
parser.add_argument("--snapshot", required=True)
parser.add_argument("--linux-snapshot", required=True)
args = parser.parse_args()

if not os.path.exists(args.linux_snapshot):
    sys.exit(f"missing {args.linux_snapshot}: run the Linux tests first (they write it)")

snapshots = os.path.dirname(os.path.abspath(args.snapshot))
handshake = os.path.join(snapshots, "editor-handshake")
shutil.rmtree(handshake, ignore_errors=True)
os.makedirs(handshake)


def wait_for(predicate, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return
        time.sleep(0.1)
    raise TimeoutError(f"timed out waiting for {what}")


def start_display():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x900x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    if not number:
        sys.exit("Xvfb did not start")
    return server, ":" + number


# A wine server started by a headless test has no display driver; this test
# needs one with the display.
subprocess.run([args.wine_run, "--stop-server"], check=False)
server, display = start_display()
environment = dict(os.environ, DISPLAY=display, VELVET_EDITOR_HANDSHAKE=handshake)
window_manager = subprocess.Popen(["openbox"], env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
host = None
try:
    time.sleep(1.0)
    host = subprocess.Popen([args.wine_run, args.program, "--gtest_brief=1"], env=environment,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    bounds_file = os.path.join(handshake, "bounds.txt")
    wait_for(lambda: os.path.exists(bounds_file) or host.poll() is not None, 180, "the editor to show")
    if host.poll() is not None:
        sys.exit(f"the host ended before showing the editor:\n{host.stdout.read()}")
    time.sleep(0.3)
    x, y, width, height = (int(v) for v in open(bounds_file).read().split())
    subprocess.run(["import", "-display", display, "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                    args.snapshot], check=True)
    open(os.path.join(handshake, "grabbed.txt"), "w").close()
    output, _ = host.communicate(timeout=180)
    print(output.strip())
    host_result = host.returncode
finally:
    if host is not None and host.poll() is None:
        host.kill()
    window_manager.terminate()
    subprocess.run([args.wine_run, "--stop-server"], check=False)
    server.terminate()
    server.wait()

windows = np.asarray(Image.open(args.snapshot).convert("RGB"), dtype=np.int16)
linux = np.asarray(Image.open(args.linux_snapshot).convert("RGB"), dtype=np.int16)
failures = []
if host_result != 0:
    failures.append(f"the Windows host failed (exit {host_result})")
print(f"editor at {x},{y}, {width} x {height}; snapshot {args.snapshot}")
if windows.shape != linux.shape:
    failures.append(f"snapshot is {windows.shape[1]} x {windows.shape[0]}, the Linux one {linux.shape[1]} x {linux.shape[0]}")
else:
    difference = np.abs(windows - linux)
    mean = float(difference.mean())
    different = float((difference.max(axis=2) > 32).mean())
    print(f"against the Linux snapshot: mean difference {mean:.2f} of 255 per channel, "
          f"{100 * different:.2f} % of pixels differ by more than 32")
    Image.fromarray(np.clip(difference * 4, 0, 255).astype(np.uint8)).save(
        os.path.splitext(args.snapshot)[0] + "-difference.png")
    if mean > MEAN_DIFFERENCE_LIMIT:
        failures.append(f"mean difference {mean:.2f} above {MEAN_DIFFERENCE_LIMIT}")
    if different > DIFFERENT_PIXELS_LIMIT:
        failures.append(f"{100 * different:.2f} % of pixels differ, above {100 * DIFFERENT_PIXELS_LIMIT} %")

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
