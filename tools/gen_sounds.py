#!/usr/bin/env python3
"""Synthesises the game's sound effects as WAV files (16-bit mono, 22050 Hz).

Standard library only and deterministic (fixed random seeds), so running it again gives the
same bytes. The generated files are committed; run this only to change a sound:

    tools/gen_sounds.py [OUTPUT_DIR]     # default: assets/MainGame/Audio

The two engine loops ("idle.wav", "moving.wav") repeat seamlessly: every partial has a whole
number of cycles in the loop and their noise is filtered circularly.
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def mix(*tracks):
    n = max(len(t) for t in tracks)
    out = [0.0] * n
    for t in tracks:
        for i, v in enumerate(t):
            out[i] += v
    return out


def place(track, at_seconds, total_seconds):
    """The track delayed by at_seconds inside a buffer of total_seconds."""
    out = silence(total_seconds)
    start = int(at_seconds * RATE)
    for i, v in enumerate(track):
        if start + i < len(out):
            out[start + i] += v
    return out


def tone(freq, seconds, decay=8.0, partials=((1, 1.0),), attack=0.004, bend=0.0):
    """A struck tone: partials (multiple, gain) with an exponential decay per second.
    bend: relative pitch change over the tone (negative falls)."""
    n = int(seconds * RATE)
    out = []
    phase = [0.0] * len(partials)
    for i in range(n):
        t = i / RATE
        f = freq * (1.0 + bend * t / seconds)
        env = math.exp(-decay * t) * min(1.0, t / attack if attack > 0 else 1.0)
        v = 0.0
        for k, (mult, gain) in enumerate(partials):
            phase[k] += 2 * math.pi * f * mult / RATE
            v += gain * math.sin(phase[k])
        out.append(v * env)
    return out


def noise(seconds, seed, decay=10.0, cutoff=2000.0, attack=0.002):
    """Low-passed white noise with an exponential decay."""
    rng = random.Random(seed)
    n = int(seconds * RATE)
    a = 1.0 - math.exp(-2 * math.pi * cutoff / RATE)
    y = 0.0
    out = []
    for i in range(n):
        t = i / RATE
        y += a * (rng.uniform(-1, 1) - y)
        env = math.exp(-decay * t) * min(1.0, t / attack)
        out.append(y * env)
    return out


def finish(samples, peak=0.7, fade=0.004):
    """Normalises to `peak` and fades both ends a few milliseconds against clicks."""
    top = max(abs(v) for v in samples) or 1.0
    out = [v * peak / top for v in samples]
    k = int(fade * RATE)
    for i in range(min(k, len(out))):
        g = i / k
        out[i] *= g
        out[-1 - i] *= g
    return out


def normalise_loop(samples, peak=0.6):
    top = max(abs(v) for v in samples) or 1.0
    return [v * peak / top for v in samples]


BELL = ((1, 1.0), (2, 0.35), (3, 0.12), (4.2, 0.08))
SOFT = ((1, 1.0), (2, 0.2), (3, 0.05))


def ui_click():
    body = tone(1700, 0.05, decay=90, partials=((1, 1.0), (2.5, 0.3)), attack=0.0008)
    tick = noise(0.02, seed=1, decay=250, cutoff=6000, attack=0.0005)
    return finish(mix(body, [v * 0.5 for v in tick]), peak=0.55)


def add_money():
    # Three quick coin tings, rising.
    total = 0.55
    notes = [(1319, 0.0), (1568, 0.08), (2093, 0.16)]
    tracks = [place(tone(f, 0.38, decay=11, partials=BELL), at, total) for f, at in notes]
    return finish(mix(*tracks), peak=0.6)


def star():
    total = 0.5
    tracks = [place(tone(1568, 0.45, decay=9, partials=BELL), 0.0, total),
              place(tone(2349, 0.4, decay=10, partials=BELL), 0.05, total),
              place([v * 0.15 for v in noise(0.3, seed=2, decay=14, cutoff=7000)], 0.0, total)]
    return finish(mix(*tracks), peak=0.6)


def car_goal():
    # A bright major arpeggio: the car is parked.
    total = 0.75
    notes = [(523.25, 0.0), (659.25, 0.09), (783.99, 0.18), (1046.5, 0.27)]
    tracks = [place(tone(f, 0.5, decay=7, partials=BELL), at, total) for f, at in notes]
    return finish(mix(*tracks), peak=0.65)


def level_complete():
    # A short fanfare: arpeggio up, then a held major chord.
    total = 1.6
    run = [(523.25, 0.0), (659.25, 0.11), (783.99, 0.22), (1046.5, 0.33)]
    tracks = [place(tone(f, 0.35, decay=9, partials=SOFT), at, total) for f, at in run]
    for f in (523.25, 659.25, 783.99, 1046.5):
        tracks.append(place(tone(f, 1.1, decay=2.8, partials=BELL, attack=0.01), 0.48, total))
    return finish(mix(*tracks), peak=0.65)


def collide():
    thump = tone(95, 0.3, decay=16, partials=((1, 1.0), (2, 0.3)), bend=-0.45)
    hit = noise(0.25, seed=3, decay=22, cutoff=1500)
    return finish(mix(thump, [v * 0.6 for v in hit]), peak=0.7)


def car_crash():
    total = 1.0
    boom = tone(70, 0.6, decay=7, partials=((1, 1.0), (2, 0.4), (3, 0.15)), bend=-0.4)
    crunch = noise(0.9, seed=4, decay=5, cutoff=3500)
    clanks = [place(tone(f, 0.3, decay=18, partials=((1, 1.0), (2.7, 0.5), (5.1, 0.25))), at, total)
              for f, at in ((620, 0.05), (910, 0.2), (480, 0.38))]
    return finish(mix(boom, [v * 0.8 for v in crunch], *[[v * 0.35 for v in c] for c in clanks]),
                  peak=0.75)


def engine_tone(seconds, fire_hz, harmonics, seed, noise_gain, wobble_hz=0, start_hz=None):
    """An engine rumble: a pulse train at the firing rate (many harmonics), some filtered
    noise, optionally a slow wobble. With start_hz the firing rate glides to fire_hz."""
    n = int(seconds * RATE)
    rng = random.Random(seed)
    # Circularly filtered noise: run the filter twice and keep the second pass.
    raw = [rng.uniform(-1, 1) for _ in range(n)]
    a = 1.0 - math.exp(-2 * math.pi * 400 / RATE)
    y = 0.0
    filt = [0.0] * n
    for _ in range(2):
        for i in range(n):
            y += a * (raw[i] - y)
            filt[i] = y
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = fire_hz if start_hz is None else start_hz + (fire_hz - start_hz) * min(1.0, t / seconds)
        phase += 2 * math.pi * f / RATE
        v = sum(math.sin(k * phase) / k ** 1.2 for k in range(1, harmonics + 1))
        if wobble_hz:
            v *= 0.85 + 0.15 * math.sin(2 * math.pi * wobble_hz * t)
        out.append(v + noise_gain * filt[i] * 3)
    return out


def idle():
    # 1 s loop: 28 Hz firing, slow 2 Hz wobble; whole cycles only, so it repeats seamlessly.
    return normalise_loop(engine_tone(1.0, 28, 10, seed=5, noise_gain=0.25, wobble_hz=2), 0.5)


def moving():
    return normalise_loop(engine_tone(1.0, 52, 12, seed=6, noise_gain=0.35, wobble_hz=3), 0.55)


def start_engine():
    total = 1.3
    cranks = []
    for k in range(4):  # the starter motor turning over
        crank = engine_tone(0.14, 14, 6, seed=10 + k, noise_gain=0.6)
        env = [math.sin(math.pi * i / len(crank)) for i in range(len(crank))]
        cranks.append(place([v * e * 0.6 for v, e in zip(crank, env)], 0.04 + k * 0.15, total))
    caught = engine_tone(0.7, 30, 10, seed=20, noise_gain=0.3, start_hz=60)
    env = [min(1.0, i / (0.05 * RATE)) * (1 - 0.4 * i / len(caught)) for i in range(len(caught))]
    tracks = cranks + [place([v * e for v, e in zip(caught, env)], 0.62, total)]
    return finish(mix(*tracks), peak=0.65, fade=0.02)


SOUNDS = {
    "ui_click.wav": ui_click,
    "add_money.wav": add_money,
    "star.wav": star,
    "car_goal.wav": car_goal,
    "level_complete.wav": level_complete,
    "collide.wav": collide,
    "car_crash.wav": car_crash,
    "start_engine.wav": start_engine,
    "idle.wav": idle,
    "moving.wav": moving,
}


def write_wav(path, samples):
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767)))))
                      for v in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets", "MainGame", "Audio")
    os.makedirs(out_dir, exist_ok=True)
    for name, make in SOUNDS.items():
        samples = make()
        write_wav(os.path.join(out_dir, name), samples)
        print(f"{name}: {len(samples) / RATE:.2f} s")


if __name__ == "__main__":
    main()
