"""velvet-render.exe under wine masters the demo programme and a second
setting through the Windows bundle; each output must have the input's
length, sit at lag 0 and match the Linux build's render of the same input
within -100 dBFS peak difference."""
import os
import sys

from wine_support import Renderers, best_lag, fresh_folder, peak_dbfs, read_float_wav, renderer_arguments

LIMIT_DBFS = -100.0

args = renderer_arguments(__doc__)
run = Renderers(args)
work = fresh_folder(args.work + "/render")
windows_demo = fresh_folder(work + "/windows-demo")
linux_demo = fresh_folder(work + "/linux-demo")

# Every section at 0.6 and the limiter on, over the demo programme.
busy = ["--set", "weight=0.6", "--set", "ignite=0.6", "--set", "heat=0.6", "--set", "air=0.6",
        "--set", "punch=0.6", "--set", "limiter_enabled=on"]

run.windows("--float", "-o", windows_demo + "/")
run.linux("--float", "-o", linux_demo + "/")
source = linux_demo + "/demo-original.wav"
run.windows("--float", *busy, source, "-o", work + "/windows-busy.wav")
run.linux("--float", *busy, source, "-o", work + "/linux-busy.wav")

cases = [
    ("demo programme (synthesised)", windows_demo + "/demo-original.wav", linux_demo + "/demo-original.wav", source),
    ("demo mastered with its settings", windows_demo + "/demo-mastered.wav", linux_demo + "/demo-mastered.wav", source),
    ("every section at 0.6, limiter on", work + "/windows-busy.wav", work + "/linux-busy.wav", source),
]

failures = []
for name, windows_file, linux_file, input_file in cases:
    windows, linux, original = read_float_wav(windows_file), read_float_wav(linux_file), read_float_wav(input_file)
    difference = peak_dbfs(windows - linux) if windows.shape == linux.shape else None
    lag = best_lag(linux, windows)
    print(f"{name}: {len(windows)} frames (input {len(original)}), lag {lag}, "
          f"peak difference {difference if difference is None else f'{difference:.1f}'} dBFS "
          f"(output peak {peak_dbfs(windows):.2f} dBFS)")
    if windows.shape != original.shape:
        failures.append(f"{name}: {windows.shape} samples, the input has {original.shape}")
    elif difference is None or difference > LIMIT_DBFS:
        failures.append(f"{name}: Windows and Linux differ by {difference} dBFS peak (limit {LIMIT_DBFS})")
    if lag != 0:
        failures.append(f"{name}: Windows output is shifted by {lag} samples against Linux")

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
