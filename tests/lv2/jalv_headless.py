"""jalv, the console LV2 host, drives the bundle on a JACK server with the
dummy driver (no sound card): JACK's example client plays two sines into the
plug-in and jack_rec records what goes in and what comes out. A `set` on a
port, and a preset loaded by its name from jalv's list, change the audio as
the same setting changes it in the VST3: velvet-render masters the recorded
input with the setting and the two outputs' levels match.

usage: jalv_headless.py --bundle-parent DIR --uri URI --renderer EXE --vst3 BUNDLE --work DIR"""
import argparse
import math
import os
import shutil
import signal
import struct
import subprocess
import sys
import threading
import time

parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
for option in ("--bundle-parent", "--uri", "--renderer", "--vst3", "--work"):
    parser.add_argument(option, required=True)
args = parser.parse_args()

shutil.rmtree(args.work, ignore_errors=True)
os.makedirs(args.work)
server = f"velvet-lv2-{os.getpid()}"
env = {**os.environ, "JACK_DEFAULT_SERVER": server, "JACK_NO_AUDIO_RESERVATION": "1", "LV2_PATH": args.bundle_parent}
failures = []
children = []


def expect(condition, what):
    print(("ok     " if condition else "FAILED ") + what, flush=True)
    if not condition:
        failures.append(what)


def start(command, **kwargs):
    process = subprocess.Popen(command, env=env, **kwargs)
    children.append(process)
    return process


def stop_all():
    for process in reversed(children):
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=3)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def jack(*command):
    return subprocess.run(list(command), env=env, capture_output=True, text=True, timeout=20)


def wait_for_port(name, seconds=15):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if name in jack("jack_lsp").stdout.split("\n"):
            return True
        time.sleep(0.2)
    return False


def read_wav(path):
    """Channels of a PCM or float WAV file as lists of floats."""
    with open(path, "rb") as f:
        data = f.read()
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            tag, channels, _, _, _, bits = struct.unpack_from("<HHIIHH", body)
            if tag == 0xFFFE:
                tag = struct.unpack_from("<H", body, 24)[0]
            fmt = (tag, channels, bits)
        elif chunk == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    tag, channels, bits = fmt
    width = bits // 8
    count = len(samples) // width
    if tag == 3:
        values = struct.unpack_from(f"<{count}f", samples)
    elif width == 4:
        values = [v / 2147483648.0 for v in struct.unpack_from(f"<{count}i", samples)]
    elif width == 2:
        values = [v / 32768.0 for v in struct.unpack_from(f"<{count}h", samples)]
    else:
        values = [int.from_bytes(samples[i:i + 3], "little", signed=True) / 8388608.0 for i in range(0, count * 3, 3)]
    return [list(values[c::channels]) for c in range(channels)]


def write_wav(path, channels, rate=48000):
    frames = len(channels[0])
    with open(path, "wb") as f:
        body = b"".join(struct.pack("<" + "f" * len(channels), *(ch[i] for ch in channels)) for i in range(frames))
        f.write(b"RIFF" + struct.pack("<I", 36 + len(body)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 3, len(channels), rate, rate * 4 * len(channels), 4 * len(channels), 32))
        f.write(b"data" + struct.pack("<I", len(body)) + body)


def rms_db(samples):
    settled = samples[len(samples) // 4:]  # after any glide, and the renderer's start
    return 10 * math.log10(sum(s * s for s in settled) / len(settled) + 1e-30)


class Jalv:
    def __init__(self):
        # Line-buffered: jalv prints its lists with stdio, which would hold
        # them back in a pipe until it exits.
        self.process = start(["stdbuf", "-oL", "jalv", "-n", "velvet", args.uri], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1)
        self.lines = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line.rstrip("\n"))

    def command(self, text, settle=0.6):
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()
        time.sleep(settle)


def record(name, seconds=1):
    path = os.path.join(args.work, name + "-jack.wav")
    run = jack("jack_rec", "-f", path, "-d", str(seconds), "-b", "32",
               "jack_simple_client:output1", "jack_simple_client:output2", "velvet:audio_out_1", "velvet:audio_out_2")
    channels = read_wav(path)
    return channels[:2], channels[2:]


def vst3_render(name, recorded_input, options):
    source = os.path.join(args.work, name + "-input.wav")
    target = os.path.join(args.work, name + "-vst3.wav")
    write_wav(source, recorded_input)
    run = subprocess.run([args.renderer, "--plugin", args.vst3, source, "--float", "-o", target] + options,
                         capture_output=True, text=True, cwd=args.work)
    if run.returncode != 0:
        print(run.stderr)
    return read_wav(target)


try:
    start(["jackd", "-S", "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "512"],
          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    expect(jack("jack_wait", "-w", "-t", "10").returncode == 0, f"JACK server {server} with the dummy driver")
    start(["jack_simple_client"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    jalv = Jalv()
    ready = wait_for_port("velvet:audio_in_1") and wait_for_port("jack_simple_client:output1")
    expect(ready, "jalv runs the plug-in")
    if not ready:
        raise SystemExit(1)
    jack("jack_connect", "jack_simple_client:output1", "velvet:audio_in_1")
    jack("jack_connect", "jack_simple_client:output2", "velvet:audio_in_2")
    time.sleep(0.5)

    # name, what jalv is told, what velvet-render is told
    phases = [("default", [], [])]
    phases.append(("set", ["set heat 0.8", "set ignite 0.6", "set out -3"],
                   ["--set", "heat=0.8", "--set", "ignite=0.6", "--set", "out=-3"]))

    jalv.command("presets")
    listed = [line for line in jalv.lines if "(Warm Tape)" in line]
    expect(len(listed) == 1, "jalv lists the preset Warm Tape")
    if listed:
        preset_uri = listed[0].lstrip("> ").split(" ")[0]
        # A preset replaces the whole setting: the values set before go.
        phases.append(("preset", [f"preset {preset_uri}"], ["--preset", "Warm Tape"]))

    levels = {}
    for name, commands, render_options in phases:
        for text in commands:
            jalv.command(text, settle=0.1)
        time.sleep(0.6)
        recorded_in, recorded_out = record(name)
        vst3_out = vst3_render(name, recorded_in, render_options)
        for ch in range(2):
            jack_level, vst3_level = rms_db(recorded_out[ch]), rms_db(vst3_out[ch])
            levels[(name, ch)] = jack_level
            expect(abs(jack_level - vst3_level) < 0.05,
                   f"{name}, channel {ch + 1}: jalv's output {jack_level:.2f} dB, the VST3's {vst3_level:.2f} dB")

    for name in ("set", "preset"):
        if (name, 0) in levels:
            expect(abs(levels[(name, 0)] - levels[("default", 0)]) > 0.5,
                   f"{name} changes the level ({levels[(name, 0)] - levels[('default', 0)]:+.2f} dB)")
    expect(not [line for line in jalv.lines if "no control named" in line.lower()],
           "jalv knows every control it was told to set")
finally:
    stop_all()
    if failures:
        print("jalv said:\n  " + "\n  ".join(jalv.lines if "jalv" in dir() else []))

print(f"{len(failures)} failure(s)")
sys.exit(1 if failures else 0)
