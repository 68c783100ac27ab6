#!/usr/bin/env python3
"""Writes the six caloric sequence prompts into resources/sounds/.

Each prompt is a short mono PCM WAVE sound, 22 050 samples per second, 8 bits: a few soft tones
whose pitch tells the step (rising when something starts, falling when it ends, a chord at the
end of the sequence). Needs nothing beyond Python's standard library.

    tools/make_prompts.py [OUTPUT_DIR]      (default: resources/sounds beside this script)
"""

import math
import os
import struct
import sys

RATE = 22050

# (frequencies in Hz played together, seconds) one after the other; 0 Hz is a silence.
PROMPTS = {
    "CAL_SND_PAUSE": [((523.25,), 0.25), ((0,), 0.08), ((392.0,), 0.35)],
    "CAL_SND_IRRIG": [((392.0,), 0.2), ((0,), 0.05), ((523.25,), 0.2), ((0,), 0.05),
                      ((659.25,), 0.35)],
    "CAL_SND_END_IRRIG": [((659.25,), 0.2), ((0,), 0.05), ((523.25,), 0.2), ((0,), 0.05),
                          ((392.0,), 0.35)],
    "CAL_SND_FIX": [((880.0,), 0.15), ((0,), 0.1), ((880.0,), 0.3)],
    "CAL_SND_END_FIX": [((880.0,), 0.2), ((0,), 0.05), ((659.25,), 0.3)],
    "CAL_SND_FIN": [((523.25, 659.25, 783.99), 1.2)],
}


def tone(freqs, seconds):
    n = int(RATE * seconds)
    fade = min(n // 4, int(RATE * 0.02))
    out = []
    for i in range(n):
        v = sum(math.sin(2 * math.pi * f * i / RATE) for f in freqs if f) / len(freqs)
        env = min(1.0, i / fade if fade else 1.0, (n - 1 - i) / fade if fade else 1.0)
        out.append(int(round(128 + 90 * v * env)))
    return out


def wave(samples):
    data = bytes(samples)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE, 1, 8)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(data)) + data
    if len(data) % 2:
        body += b"\0"
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources", "sounds")
    os.makedirs(out, exist_ok=True)
    for name, parts in PROMPTS.items():
        samples = []
        for freqs, seconds in parts:
            samples += tone(freqs, seconds)
        with open(os.path.join(out, name + ".wav"), "wb") as f:
            f.write(wave(samples))


if __name__ == "__main__":
    main()
