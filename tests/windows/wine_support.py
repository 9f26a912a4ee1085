"""Shared by the Windows build's test scripts: runs the Windows and the Linux
velvet-render side by side and reads what they write."""
import argparse
import os
import struct
import subprocess
import sys

import numpy as np


def renderer_arguments(description):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--wine-run", required=True, help="scripts/wine-run.sh")
    parser.add_argument("--windows-render", required=True, help="velvet-render.exe")
    parser.add_argument("--windows-bundle", required=True, help="the Windows VST3 bundle")
    parser.add_argument("--linux-render", required=True, help="the Linux velvet-render")
    parser.add_argument("--linux-bundle", required=True, help="the Linux VST3 bundle")
    parser.add_argument("--work", required=True, help="a folder for this test's files")
    args = parser.parse_args()
    for path in (args.windows_render, args.linux_render, args.windows_bundle, args.linux_bundle):
        if not os.path.exists(path):
            sys.exit(f"missing {path}: build both platforms first (scripts/build.sh, scripts/build-windows.sh)")
    return args


class Renderers:
    """The two builds of velvet-render, each with its own platform's bundle."""

    def __init__(self, args):
        self.args = args

    def windows(self, *arguments):
        return self._run([self.args.wine_run, self.args.windows_render, "--plugin", self.args.windows_bundle, *arguments])

    def linux(self, *arguments):
        return self._run([self.args.linux_render, "--plugin", self.args.linux_bundle, *arguments])

    @staticmethod
    def _run(command):
        result = subprocess.run(command, capture_output=True, text=True, errors="replace")
        if result.returncode != 0:
            sys.exit(f"{' '.join(command)}\nexited with {result.returncode}\n{result.stdout}{result.stderr}")
        return result.stdout


def fresh_folder(path):
    os.makedirs(path, exist_ok=True)
    for name in os.listdir(path):
        full = os.path.join(path, name)
        if os.path.isfile(full):
            os.remove(full)
    return path


def read_float_wav(path):
    """Samples of a 32-bit float WAV file as an array (frames x channels)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    position, channels, bits, samples = 12, None, None, None
    while position + 8 <= len(data):
        chunk, size = data[position:position + 4], struct.unpack("<I", data[position + 4:position + 8])[0]
        body = data[position + 8:position + 8 + size]
        if chunk == b"fmt ":
            tag, channels = struct.unpack("<HH", body[:4])
            bits = struct.unpack("<H", body[14:16])[0]
            if tag == 0xFFFE:
                tag = struct.unpack("<H", body[24:26])[0]
            if tag != 3 or bits != 32:
                raise ValueError(f"{path}: not 32-bit float (format {tag}, {bits} bits)")
        elif chunk == b"data":
            samples = np.frombuffer(body, dtype="<f4")
        position += 8 + size + (size & 1)
    if channels is None or samples is None:
        raise ValueError(f"{path}: no fmt or data chunk")
    return samples.reshape(-1, channels).astype(np.float64)


def peak_dbfs(x):
    peak = float(np.max(np.abs(x))) if x.size else 0.0
    return -np.inf if peak == 0.0 else 20.0 * np.log10(peak)


def best_lag(a, b, max_lag=64):
    """The shift of b against a (in samples, within +-max_lag) where they
    agree best, by cross-correlation of the first channel."""
    a, b = a[:, 0], b[:, 0]
    n = min(len(a), len(b)) - 2 * max_lag
    reference = a[max_lag:max_lag + n]
    scores = [float(np.dot(reference, b[max_lag + lag:max_lag + lag + n])) for lag in range(-max_lag, max_lag + 1)]
    return int(np.argmax(scores)) - max_lag
