#!/usr/bin/env python3
"""Writes the committed seed corpora of the fuzz targets: a few good inputs
and the known bad ones (damaged headers, hostile documents, absurd formats).
Run from anywhere; it rewrites tests/fuzz/corpus/<target>/seed-* only."""
import math
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


# --- state blobs: "VC2!", little-endian length, XML text, a zero byte --------
IDS = ["in", "weight", "ignite", "heat", "air", "punch", "out", "body_enabled", "density_enabled",
       "tape_enabled", "sheen_enabled", "attack_enabled", "limiter_enabled", "limiter_threshold",
       "limiter_release"]


def blob(text, length=None):
    body = text.encode()
    n = len(body) + 1 if length is None else length
    return b"VC2!" + struct.pack("<I", n) + body + b"\0"


def doc(params):
    return "<VelvetPress>" + "".join('<PARAM id="%s" value="%s"/>' % p for p in params) + "</VelvetPress>"


good = doc([(i, "0.5" if "enabled" not in i else "1") for i in IDS])
write("state", "good", blob(good))
write("state", "empty", b"")
write("state", "header-only", b"VC2!" + struct.pack("<I", 0))
write("state", "length-larger", blob(good, 100000))
write("state", "length-smaller", blob(good, 12))
write("state", "unknown-ids", blob(doc([("volume", "3"), ("weight", "0.2"), ("", "1")])))
write("state", "duplicate-ids", blob(doc([("weight", "0.2"), ("weight", "0.9"), ("in", "3"), ("in", "-30")])))
for name, value in [("nan", "nan"), ("inf", "inf"), ("minus-inf", "-inf"), ("1e39", "1e39"),
                    ("minus-1e39", "-1e39"), ("empty-value", ""), ("not-a-number", "loud")]:
    write("state", "value-" + name, blob(doc([(i, value) for i in IDS])))
write("state", "huge-id", blob(doc([("w" * 20000, "0.5"), ("weight", "0.3")])))
write("state", "nested", blob("<VelvetPress>" + "<PARAM>" * 3000 + "</PARAM>" * 3000 + "</VelvetPress>"))
write("state", "attributes-only", blob('<VelvetPress weight="1" in="nan"><PARAM/></VelvetPress>'))

# --- audio files; the first byte picks .wav (0), .aiff (1) or .flac (2) -----


def wav(channels=2, rate=44100, bits=16, frames=64, fmt=1, data=None, data_size=None, riff_size=None):
    block = channels * bits // 8
    if data is None:
        samples = []
        for i in range(frames):
            for c in range(channels):
                samples.append(0.5 * math.sin(0.05 * i + c))
        if fmt == 3:
            data = struct.pack("<%df" % len(samples), *samples)
        else:
            data = struct.pack("<%dh" % len(samples), *[int(s * 32767) for s in samples])
    fmt_chunk = struct.pack("<HHIIHH", fmt, channels, rate, rate * block, block, bits)
    size = len(data) if data_size is None else data_size
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt_chunk + b"data" + struct.pack("<I", size) + data
    return b"RIFF" + struct.pack("<I", len(body) if riff_size is None else riff_size) + body


def aiff(channels=2, rate=44100, frames=64, bits=16):
    # 80-bit extended sample rate
    exponent = 16383 + int(math.floor(math.log2(rate))) if rate > 0 else 0
    mantissa = int(rate * 2 ** (63 - (exponent - 16383))) if rate > 0 else 0
    rate80 = struct.pack(">HQ", exponent, mantissa)
    comm = struct.pack(">hIh", channels, frames, bits) + rate80
    samples = [int(16000 * math.sin(0.05 * i)) for i in range(frames * max(channels, 0))]
    ssnd = struct.pack(">II", 0, 0) + struct.pack(">%dh" % len(samples), *samples)
    body = b"AIFF" + b"COMM" + struct.pack(">I", len(comm)) + comm + b"SSND" + struct.pack(">I", len(ssnd)) + ssnd
    return b"FORM" + struct.pack(">I", len(body)) + body


def flac_header(rate=44100, channels=2, bits=16, total=1000):
    # STREAMINFO only, no audio frames
    info = struct.pack(">HH", 4096, 4096) + b"\0\0\0" + b"\0\0\0"
    packed = (rate << 44) | ((channels - 1) << 41) | ((bits - 1) << 36) | total
    info += struct.pack(">Q", packed) + bytes(16)
    return b"fLaC" + bytes([0x80, 0, 0, len(info)]) + info


nan_data = struct.pack("<4f", float("nan"), 0.5, float("inf"), -0.25) * 16
write("audio_input", "wav-good", b"\0" + wav())
write("audio_input", "wav-float", b"\0" + wav(fmt=3, bits=32))
write("audio_input", "wav-mono-24", b"\0" + wav(channels=1, bits=24, data=bytes(3 * 64)))
write("audio_input", "wav-zero-frames", b"\0" + wav(frames=0))
write("audio_input", "wav-truncated-data", b"\0" + wav()[:120])
write("audio_input", "wav-zero-channels", b"\0" + wav(channels=0, data=bytes(64)))
write("audio_input", "wav-nine-channels", b"\0" + wav(channels=9, frames=8))
write("audio_input", "wav-rate-zero", b"\0" + wav(rate=0))
write("audio_input", "wav-rate-10mhz", b"\0" + wav(rate=10000000))
write("audio_input", "wav-nan-floats", b"\0" + wav(fmt=3, bits=32, data=nan_data))
write("audio_input", "wav-chunk-past-end", b"\0" + wav(data_size=0x7ffffff0, riff_size=0x7ffffff8))
write("audio_input", "wav-chunk-ffffffff", b"\0" + wav(data_size=0xffffffff, riff_size=0xffffffff))
write("audio_input", "aiff-good", b"\1" + aiff())
write("audio_input", "aiff-zero-channels", b"\1" + aiff(channels=0))
write("audio_input", "aiff-rate-zero", b"\1" + aiff(rate=0))
write("audio_input", "aiff-frames-past-end", b"\1" + aiff()[:-100])
write("audio_input", "flac-header-only", b"\2" + flac_header())
write("audio_input", "flac-huge-length", b"\2" + flac_header(total=(1 << 36) - 1))

# --- .vstpreset: header, chunk data, chunk list --------------------------------
CLASS_ID = b"0" * 32


def vstpreset(comp, list_offset=None, entries=None, chunk_offset=None, chunk_size=None):
    header_size = 48
    data_offset = header_size
    list_at = data_offset + len(comp)
    entry = b"Comp" + struct.pack("<qq", data_offset if chunk_offset is None else chunk_offset,
                                  len(comp) if chunk_size is None else chunk_size)
    chunk_list = b"List" + struct.pack("<I", 1 if entries is None else entries) + entry
    header = b"VST3" + struct.pack("<i", 1) + CLASS_ID + struct.pack("<q", list_at if list_offset is None else list_offset)
    return header + comp + chunk_list


state = blob(good)
write("preset", "good", vstpreset(state))
write("preset", "empty", b"")
write("preset", "header-only", vstpreset(b"")[:48])
write("preset", "list-offset-huge", vstpreset(state, list_offset=0x7ffffffffffffff8))
write("preset", "list-offset-negative", vstpreset(state, list_offset=-8))
write("preset", "entries-huge", vstpreset(state, entries=0xffffffff))
write("preset", "chunk-past-end", vstpreset(state, chunk_size=0x7fffffffffffffff))
write("preset", "chunk-offset-negative", vstpreset(state, chunk_offset=-1))
write("preset", "state-nan", vstpreset(blob(doc([(i, "nan") for i in IDS]))))
write("preset", "state-length-larger", vstpreset(blob(good, 1 << 30)))
write("preset", "not-our-state", vstpreset(b"\x01\x02\x03"))

# --- limiter: the engine's decisions are drawn from the bytes -----------------
rng = random.Random(11)
for n in range(6):
    write("limiter", "random-%d" % n, bytes(rng.randrange(256) for _ in range(64 + 128 * n)))
write("limiter", "zeros", bytes(512))
write("limiter", "ones", b"\xff" * 512)
