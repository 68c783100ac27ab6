#!/usr/bin/env python3
"""Draws the workstation's pictures into resources/images/.

Every picture is described in ImageMagick's vector language (MVG), drawn at a multiple of its
size and reduced with a box filter, which gives clean anti-aliased edges at 16, 32 and 48
pixels. Needs ImageMagick's `convert` (Debian package imagemagick) and the DejaVu fonts.

    tools/make_artwork.py [OUTPUT_DIR [ICON_DIR]]

OUTPUT_DIR (default resources/images) receives the workstation's pictures, ICON_DIR (default
packaging/icons) the desktop icons in the hicolor theme's folders.
"""

import math
import os
import subprocess
import sys

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
FONT = os.path.join(FONT_DIR, "DejaVuSans.ttf")
FONT_BOLD = os.path.join(FONT_DIR, "DejaVuSans-Bold.ttf")
FONT_LIGHT = os.path.join(FONT_DIR, "DejaVuSans-ExtraLight.ttf")

# A restrained clinical palette.
NAVY = "#1b3a5c"
BLUE = "#2f6ea5"
SKY = "#8fb8dc"
PALE = "#e3edf6"
TEAL = "#1f8a8a"
RED = "#c0392b"
DARK_RED = "#8e2418"
GREEN = "#2e8b57"
AMBER = "#e8a317"
YELLOW = "#f4d03f"
SLATE = "#4a5866"
GREY = "#9aa7b3"
LIGHT = "#f5f8fb"
WHITE = "#ffffff"
BLACK = "#1a1a1a"


# ---------------------------------------------------------------------------------------------
# MVG building blocks: each returns a self-contained graphic context.


def _pt(x, y):
    return f"{x:.3f},{y:.3f}"


def group(*items, fill="none", stroke="none", width=1.0, extra=""):
    body = "\n".join(items)
    return (f"push graphic-context\nfill '{fill}'\nstroke '{stroke}'\nstroke-width {width:.3f}\n"
            f"stroke-linecap round\nstroke-linejoin round\n{extra}\n{body}\npop graphic-context")


def rect(x0, y0, x1, y1, fill="none", stroke="none", width=1.0, r=0.0):
    if r > 0:
        shape = f"roundrectangle {_pt(x0, y0)} {_pt(x1, y1)} {_pt(r, r)}"
    else:
        shape = f"rectangle {_pt(x0, y0)} {_pt(x1, y1)}"
    return group(shape, fill=fill, stroke=stroke, width=width)


def circle(cx, cy, r, fill="none", stroke="none", width=1.0):
    return group(f"circle {_pt(cx, cy)} {_pt(cx + r, cy)}", fill=fill, stroke=stroke, width=width)


def ellipse(cx, cy, rx, ry, fill="none", stroke="none", width=1.0):
    return group(f"ellipse {_pt(cx, cy)} {_pt(rx, ry)} 0,360", fill=fill, stroke=stroke,
                 width=width)


def line(x0, y0, x1, y1, stroke=BLACK, width=1.0, dash=None):
    extra = f"stroke-dasharray {dash}" if dash else ""
    return group(f"line {_pt(x0, y0)} {_pt(x1, y1)}", stroke=stroke, width=width, extra=extra)


def polyline(points, stroke=BLACK, width=1.0, dash=None):
    extra = f"stroke-dasharray {dash}" if dash else ""
    return group("polyline " + " ".join(_pt(x, y) for x, y in points), stroke=stroke,
                 width=width, extra=extra)


def polygon(points, fill=BLACK, stroke="none", width=1.0):
    return group("polygon " + " ".join(_pt(x, y) for x, y in points), fill=fill, stroke=stroke,
                 width=width)


def path(d, fill="none", stroke="none", width=1.0, dash=None):
    extra = f"stroke-dasharray {dash}" if dash else ""
    return group(f"path '{d}'", fill=fill, stroke=stroke, width=width, extra=extra)


def text(x, y, s, size, fill=NAVY, font=FONT, anchor="middle"):
    s = s.replace("\\", "\\\\").replace("'", "\\'")
    gravity = {"middle": "text-anchor middle", "start": "text-anchor start",
               "end": "text-anchor end"}[anchor]
    return group(f"font '{font}'\nfont-size {size:.3f}\n{gravity}\ntext {_pt(x, y)} '{s}'",
                 fill=fill)


def linear_gradient(x0, y0, x1, y1, stops, name):
    """Fills the rectangle (x0, y0)-(x1, y1) with a top-to-bottom gradient."""
    stop_text = " ".join(f"stop-color '{c}' {o}" for o, c in stops)
    return (f"push defs\npush gradient '{name}' linear {_pt(x0, y0)} {_pt(x0, y1)}\n"
            f"{stop_text}\npop gradient\npop defs\n"
            + group(f"rectangle {_pt(x0, y0)} {_pt(x1, y1)}", fill=f"url(#{name})"))


def _mix(c0, c1, t):
    a = [int(c0[i:i + 2], 16) for i in (1, 3, 5)]
    b = [int(c1[i:i + 2], 16) for i in (1, 3, 5)]
    return "#" + "".join(f"{round(p + (q - p) * t):02x}" for p, q in zip(a, b))


def radial(cx, cy, r, inner, outer, rings=24):
    """A radial gradient as concentric discs (the renderer's own radial fill is flat)."""
    items = []
    for k in range(rings):
        t = k / (rings - 1)
        items.append(circle(cx, cy, r * (1 - t * 0.999), fill=_mix(outer, inner, t)))
    return "\n".join(items)


def arrow_head(x, y, angle, size, fill):
    """A filled triangle pointing along angle (radians) with its tip at (x, y)."""
    back = angle + math.pi
    pts = [(x, y)]
    for side in (-0.45, 0.45):
        pts.append((x + size * math.cos(back + side), y + size * math.sin(back + side)))
    return polygon(pts, fill=fill)


def nystagmus(x0, x1, y, amplitude, beats, slow=0.86, rng=0.0):
    """A horizontal-nystagmus trace: slow drifts one way, quick returns, left to right."""
    pts = []
    period = (x1 - x0) / beats
    base = y + amplitude / 2
    for k in range(beats):
        a = amplitude * (1.0 - rng * math.sin(k * 1.7) ** 2)
        xs = x0 + k * period
        n = 8
        for i in range(n + 1):
            t = i / n
            # The slow phase bends slightly, as real slow phases decelerate.
            pts.append((xs + t * slow * period, base - a * (t + 0.12 * t * (1 - t))))
        pts.append((xs + period, base))
    return pts


# ---------------------------------------------------------------------------------------------
# Rendering.


def render(out, w, h, items, scale=4, background="none", colours=None, unit=1.0):
    """Draws the MVG items on a w x h canvas; one drawing unit is `unit` final pixels."""
    k = scale * unit
    prefix = f"affine {k},0,0,{k},0,0\n"
    # One -draw per chunk: the whole picture in one argument could pass the kernel's limit.
    draws, chunk = [], ""
    for item in items:
        if chunk and len(chunk) + len(item) > 60000:
            draws.append(prefix + chunk)
            chunk = ""
        chunk += item + "\n"
    if chunk:
        draws.append(prefix + chunk)
    args = ["convert", "-size", f"{w * scale}x{h * scale}", f"xc:{background}"]
    for d in draws:
        args += ["-draw", d]
    args += ["-filter", "box", "-resize", f"{w}x{h}!"]
    if colours:
        args += ["+dither", "-colors", str(colours)]
    args += ["-depth", "8", "-strip", "-define", "png:exclude-chunks=date,time",
             ("PNG32:" if background == "none" else "PNG24:") + out]
    subprocess.run(args, check=True)


def strip(out, parts):
    subprocess.run(["convert", *parts, "+append", "-depth", "8", "-strip", "-define",
                    "png:exclude-chunks=date,time", "PNG32:" + out], check=True)


# ---------------------------------------------------------------------------------------------
# Pictures.


def eye(cx, cy, width, outline=NAVY, line_width=3.0, iris=BLUE, crosshair=True):
    """A stylised eye: almond lids, shaded iris, pupil, catch light, tracker cross."""
    hw, hh = width / 2, width * 0.23
    lids = (f"M {_pt(cx - hw, cy)} Q {_pt(cx, cy - 2 * hh)} {_pt(cx + hw, cy)} "
            f"Q {_pt(cx, cy + 2 * hh)} {_pt(cx - hw, cy)} Z")
    ri = width * 0.19
    items = [path(lids, fill=WHITE, stroke=outline, width=line_width)]
    items.append(radial(cx, cy, ri, _mix(iris, WHITE, 0.35), _mix(iris, NAVY, 0.55)))
    items.append(circle(cx, cy, ri * 0.45, fill=BLACK))
    items.append(circle(cx - ri * 0.32, cy - ri * 0.32, ri * 0.14, fill=WHITE))
    if crosshair:
        c = ri * 0.45
        items.append(line(cx - c * 1.6, cy, cx + c * 1.6, cy, stroke=TEAL, width=line_width * 0.5))
        items.append(line(cx, cy - c * 1.6, cx, cy + c * 1.6, stroke=TEAL, width=line_width * 0.5))
    return items


def background(out):
    w, h = 1280, 1024
    items = [linear_gradient(0, 0, w, h, [(0, "#f7fafc"), (0.55, "#e4edf5"), (1, "#cfdeeb")],
                             "bg")]
    # A soft halo behind the eye.
    items.append(radial(640, 400, 330, "#ffffff", "#e4edf5", rings=40))
    # Recording paper: a faint grid with a stronger line every five squares.
    for x in range(0, w + 1, 32):
        items.append(line(x, 0, x, h, stroke="#dfe8f0" if x % 160 else "#d3dfea", width=1))
    for y in range(0, h + 1, 32):
        items.append(line(0, y, w, y, stroke="#dfe8f0" if y % 160 else "#d3dfea", width=1))
    items += eye(640, 400, 560, line_width=5)
    # The tracking box of the video calibration around the pupil.
    items.append(rect(560, 330, 720, 470, stroke=TEAL, width=2.5, r=0))
    items.append(text(640, 620, "Zelmora", 104, fill=NAVY, font=FONT_BOLD))
    items.append(text(640, 672, "Vidéonystagmographie", 30, fill=BLUE, font=FONT))
    # Two channels of an eye recording: horizontal with a left-beating nystagmus, vertical.
    items.append(line(100, 790, 1180, 790, stroke="#b9cadb", width=1.5))
    items.append(polyline(nystagmus(100, 1180, 790, 70, 14, rng=0.3), stroke=NAVY, width=3.5))
    items.append(line(100, 900, 1180, 900, stroke="#b9cadb", width=1.5))
    items.append(polyline([(100 + i * 6, 900 + 9 * math.sin(i * 0.11) + 4 * math.sin(i * 0.53))
                           for i in range(181)], stroke=TEAL, width=3))
    items.append(text(80, 798, "H", 22, fill=SLATE, font=FONT_BOLD, anchor="end"))
    items.append(text(80, 908, "V", 22, fill=SLATE, font=FONT_BOLD, anchor="end"))
    render(out, w, h, items, scale=2, background="#f7fafc")


def about(out):
    w, h = 360, 200
    items = [linear_gradient(0, 0, w, h, [(0, "#ffffff"), (1, "#d9e6f2")], "ab")]
    items += eye(82, 84, 132, line_width=2.5)
    items.append(text(262, 80, "Zelmora", 38, fill=NAVY, font=FONT_BOLD))
    items.append(text(262, 104, "Vidéonystagmographie", 12.5, fill=BLUE))
    items.append(line(20, 160, 340, 160, stroke="#b9cadb", width=1))
    items.append(polyline(nystagmus(20, 340, 160, 26, 9, rng=0.25), stroke=NAVY, width=2))
    items.append(rect(0.5, 0.5, w - 0.5, h - 0.5, stroke=SKY, width=1))
    render(out, w, h, items, background=WHITE)


# Icons, drawn on a 32-unit square; `small` drops details that vanish at 16 pixels.


def sheet(small):
    return [rect(3, 2, 29, 30, fill=WHITE, stroke=SLATE, width=1.6 if not small else 2.2, r=2)]


def icon_trace(small):
    items = sheet(small)
    if not small:
        for y in (9, 16, 23):
            items.append(line(5, y, 27, y, stroke="#d5e0ea", width=0.8))
    items.append(polyline(nystagmus(5, 27, 16, 10, 3 if small else 4), stroke=NAVY,
                          width=2.6 if small else 1.8))
    return items


def icon_culmination(small):
    items = sheet(small)
    items.append(line(6, 26, 27, 26, stroke=SLATE, width=1.4))
    items.append(line(6, 26, 6, 5, stroke=SLATE, width=1.4))
    pts = [(7 + i * 2.2, 24 - 16 * math.exp(-((i - 5) / 3.0) ** 2)) for i in range(10)]
    if small:
        items.append(polyline(pts, stroke=BLUE, width=2.4))
    else:
        for k, (x, y) in enumerate(pts):
            items.append(circle(x, y + (1.2 if k % 2 else -1.0), 1.1, fill=BLUE))
        items.append(polyline(pts, stroke=SKY, width=1.2))
    items.append(circle(pts[5][0], pts[5][1], 2.6 if small else 2.2, fill=RED))
    return items


def icon_video(small):
    items = [rect(2, 8, 22, 25, fill=SLATE, stroke=NAVY, width=1.4, r=3),
             polygon([(22, 13), (30, 9), (30, 24), (22, 20)], fill=SLATE, stroke=NAVY,
                     width=1.4)]
    items += [circle(12, 16.5, 5.5, fill=_mix(BLUE, WHITE, 0.3)), circle(12, 16.5, 2.4,
                                                                          fill=BLACK)]
    if not small:
        items.append(circle(5.5, 11, 1.2, fill=RED))
    return items


def icon_report(small):
    items = sheet(small)
    items.append(rect(3, 2, 29, 8, fill=BLUE, r=2))
    rows = (12, 18, 24) if small else (12, 16, 20, 24)
    for y in rows:
        items.append(line(6, y, 15, y, stroke=SLATE, width=2.0 if small else 1.4))
        items.append(line(19, y, 26, y, stroke=TEAL if y != 20 else RED,
                          width=2.0 if small else 1.4))
    return items


def icon_patient(small):
    items = [rect(3, 6, 29, 29, fill=_mix(AMBER, WHITE, 0.45), stroke="#9c6d0f", width=1.4,
                  r=2),
             rect(3, 3, 14, 8, fill=_mix(AMBER, WHITE, 0.45), stroke="#9c6d0f", width=1.4, r=1.5)]
    items.append(circle(16, 14, 4.2, fill=NAVY))
    items.append(path("M 8.5 27 Q 9 19.5 16 19.5 Q 23 19.5 23.5 27 Z", fill=NAVY))
    return items


def icon_application(small):
    items = [rect(1, 1, 31, 31, fill=NAVY, r=6)]
    if small:
        items += eye(16, 16, 27, outline=WHITE, line_width=2.2, iris=SKY, crosshair=False)
    else:
        items += eye(16, 13, 25, outline=WHITE, line_width=1.6, iris=SKY, crosshair=False)
        items.append(polyline(nystagmus(5, 27, 24.5, 5, 4), stroke=YELLOW, width=1.6))
    return items


def icon_butterfly(small):
    items = sheet(small)
    items.append(line(16, 4, 16, 28, stroke=SLATE, width=1.2))
    items.append(line(5, 16, 27, 16, stroke=SLATE, width=1.2))
    # Right ear irrigations left of the axis, left ear right of it.
    items.append(polygon([(16, 16), (7, 7), (7, 25)], fill=_mix(RED, WHITE, 0.35), stroke=RED,
                         width=1.2))
    items.append(polygon([(16, 16), (25, 9), (25, 22)], fill=_mix(BLUE, WHITE, 0.35),
                         stroke=BLUE, width=1.2))
    return items


ICONS = {
    135: (icon_trace, "trace windows (nystagmus, spontaneous, pendular, saccade, pursuit traces)"),
    136: (icon_culmination, "caloric culmination plot window"),
    137: (icon_video, "spare (not used by the windows): live video"),
    138: (icon_report, "report and plot windows (numeric reports, velocity, cumulative, cloud)"),
    139: (icon_patient, "spare (not used by the windows): patient file"),
    140: (icon_application, "application icon: main window small icon"),
    141: (icon_butterfly, "caloric butterfly chart window"),
}


def icon_replay(small):
    """A recorded eye video (.zvr replay file): a sheet with film perforations and a play mark."""
    items = sheet(small)
    items.append(rect(3, 2, 10, 30, fill=SLATE, r=2))
    for y in ((7, 16, 25) if small else (5.5, 10.5, 15.5, 20.5, 25.5)):
        items.append(rect(5, y - 1.3, 8, y + 1.3, fill=WHITE, r=0.6))
    items.append(polygon([(14, 9), (26, 16), (14, 23)], fill=BLUE, stroke=NAVY,
                         width=1.2 if not small else 1.6))
    return items


# Desktop icons: (hicolor context, icon name) -> drawing, in every size the theme lists; the
# simpler drawing below 32 pixels.
HICOLOR_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
DESKTOP_ICONS = {
    ("apps", "zelmora"): icon_application,
    ("mimetypes", "application-x-zelmora-replay"): icon_replay,
}


def desktop_icons(out):
    for (context, name), draw in DESKTOP_ICONS.items():
        for size in HICOLOR_SIZES:
            folder = os.path.join(out, "hicolor", f"{size}x{size}", context)
            os.makedirs(folder, exist_ok=True)
            render(os.path.join(folder, name + ".png"), size, size, draw(size < 32),
                   scale=max(2, 256 // size), unit=size / 32)


# Tool-bar buttons on a 48-unit square, transparent.


def b_record():
    return [circle(24, 24, 15, fill=RED, stroke=DARK_RED, width=2),
            circle(19, 19, 4.5, fill=_mix(RED, WHITE, 0.45))]


def b_stop():
    return [rect(10, 10, 38, 38, fill=SLATE, stroke="#26313b", width=2, r=4)]


def b_reject_up():
    items = [line(7, 10, 41, 10, stroke=RED, width=3.5)]
    # The trace above the level is cut flat.
    pts = []
    for i in range(35):
        x = 7 + i
        y = 32 - 20 * math.sin(i / 34 * math.pi * 2.2) ** 2
        pts.append((x, max(y, 10)))
    items.append(polyline(pts, stroke=NAVY, width=2.5))
    items.append(line(24, 42, 24, 20, stroke=TEAL, width=3))
    items.append(arrow_head(24, 15, -math.pi / 2, 9, TEAL))
    return items


def b_note_mark():
    items = [line(6, 38, 42, 38, stroke=GREY, width=2)]
    items.append(line(16, 40, 16, 7, stroke=SLATE, width=3))
    items.append(polygon([(17, 8), (39, 14), (17, 21)], fill=AMBER, stroke="#9c6d0f",
                         width=1.5))
    return items


def b_fixation():
    items = []
    for k in range(8):
        a = k * math.pi / 4
        items.append(line(24 + 12 * math.cos(a), 24 + 12 * math.sin(a), 24 + 19 * math.cos(a),
                          24 + 19 * math.sin(a), stroke=AMBER, width=3))
    items.append(circle(24, 24, 9, fill=YELLOW, stroke="#b7950b", width=2))
    items.append(circle(24, 24, 2.5, fill=RED))
    return items


def b_accept():
    return [polyline([(9, 25), (19, 35), (39, 12)], stroke=GREEN, width=7)]


def b_discard():
    return [line(12, 12, 36, 36, stroke=RED, width=7), line(36, 12, 12, 36, stroke=RED, width=7)]


def disk(fill):
    return [path("M 6 6 L 36 6 L 42 12 L 42 42 L 6 42 Z", fill=fill, stroke=NAVY, width=2),
            rect(13, 6, 33, 18, fill=WHITE, stroke=NAVY, width=1.5),
            rect(27, 8, 31, 16, fill=NAVY),
            rect(12, 27, 36, 42, fill=LIGHT, stroke=NAVY, width=1.5)]


def badge(colour, mark):
    items = [circle(36, 36, 10, fill=colour, stroke=WHITE, width=2)]
    if mark == "check":
        items.append(polyline([(31, 36), (35, 40), (41, 32)], stroke=WHITE, width=3))
    else:
        items += [line(32, 32, 40, 40, stroke=WHITE, width=3),
                  line(40, 32, 32, 40, stroke=WHITE, width=3)]
    return items


def b_save_close():
    return disk(BLUE) + badge(GREEN, "check")


def b_close_nosave():
    return disk(GREY) + badge(RED, "cross")


def b_gain():
    return [circle(24, 24, 16, fill=WHITE, stroke=NAVY, width=2.5),
            path("M 24 8 A 16 16 0 0 1 24 40 Z", fill=NAVY)]


def b_offset():
    items = []
    for k in range(8):
        a = k * math.pi / 4
        items.append(line(24 + 12 * math.cos(a), 24 + 12 * math.sin(a), 24 + 18 * math.cos(a),
                          24 + 18 * math.sin(a), stroke=SLATE, width=3))
    items.append(circle(24, 24, 8, fill=_mix(YELLOW, WHITE, 0.3), stroke=SLATE, width=2.5))
    return items


def b_defaults():
    return [path("M 36.5 17 A 14 14 0 1 0 38 28", stroke=NAVY, width=4),
            arrow_head(38, 9, -math.pi / 2 + 0.35, 11, NAVY),
            circle(24, 24, 3.5, fill=TEAL)]


def histogram(valley=False):
    if valley:
        heights = [6, 12, 20, 24, 16, 7, 4, 8, 17, 25, 19, 9]
    else:
        heights = [5, 9, 15, 22, 27, 24, 18, 13, 9, 6, 4, 3]
    items = [line(5, 40, 43, 40, stroke=SLATE, width=2)]
    for i, hgt in enumerate(heights):
        x = 6 + i * 3.1
        items.append(rect(x, 40 - hgt, x + 2.6, 40, fill=GREY))
    return items


def b_threshold():
    return histogram() + [line(27, 6, 27, 43, stroke=RED, width=3)]


def star(cx, cy, r, fill):
    pts = []
    for k in range(10):
        rr = r if k % 2 == 0 else r * 0.45
        a = -math.pi / 2 + k * math.pi / 5
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return polygon(pts, fill=fill, stroke="#9c6d0f", width=1)


def b_auto_threshold():
    return histogram() + [line(20, 6, 20, 43, stroke=RED, width=3), star(36, 12, 9, YELLOW)]


def b_diameter():
    return [circle(24, 24, 14, fill=BLACK, stroke=SLATE, width=2),
            line(13, 24, 35, 24, stroke=WHITE, width=2.5),
            arrow_head(11, 24, math.pi, 7, WHITE), arrow_head(37, 24, 0, 7, WHITE)]


def b_auto_box():
    return [rect(5, 5, 33, 33, stroke=TEAL, width=2.5, r=0),
            circle(19, 19, 5, fill=BLACK),
            circle(31, 31, 8, fill=_mix(SKY, WHITE, 0.5), stroke=NAVY, width=3),
            line(37, 37, 44, 44, stroke=NAVY, width=5)]


def b_binary():
    return [rect(6, 6, 42, 42, fill=WHITE, stroke=SLATE, width=2),
            polygon([(6, 6), (42, 6), (6, 42)], fill=BLACK),
            circle(24, 24, 9, fill=BLACK),
            path("M 30.4 17.6 A 9 9 0 0 1 17.6 30.4 Z", fill=WHITE),
            path("M 30.4 17.6 A 9 9 0 0 0 17.6 30.4 Z", fill=BLACK),
            rect(6, 6, 42, 42, stroke=SLATE, width=2)]


def b_three_band():
    return [rect(6, 6, 42, 18, fill="#2b2b2b"), rect(6, 18, 42, 30, fill="#8a8a8a"),
            rect(6, 30, 42, 42, fill="#e6e6e6"), rect(6, 6, 42, 42, stroke=SLATE, width=2)]


def b_valley():
    return histogram(valley=True) + [line(25, 6, 25, 43, stroke=RED, width=3),
                                     arrow_head(25, 30, math.pi / 2, 8, RED)]


# Button order of each tool-bar picture: image index = position in the list.
STRIPS = {
    103: [("save_close", b_save_close, "save and close (40018)"),
          ("close", b_close_nosave, "close without saving (40022)"),
          ("gain", b_gain, "gain (40012)"),
          ("offset", b_offset, "offset (40019)"),
          ("defaults", b_defaults, "defaults (40015)"),
          ("threshold", b_threshold, "threshold (40013)"),
          ("auto_threshold", b_auto_threshold, "automatic threshold and diameter (40014)"),
          ("diameter", b_diameter, "diameter (40268)"),
          ("auto_box", b_auto_box, "automatic box search (40137)"),
          ("binary", b_binary, "binary view (40032)"),
          ("three_band", b_three_band, "three-band view (40033)"),
          ("valley", b_valley, "valley threshold (40344)")],
    120: [("record", b_record, "record"), ("stop", b_stop, "stop"),
          ("reject_up", b_reject_up, "upper rejection"), ("note_mark", b_note_mark, "note mark")],
    121: [("accept", b_accept, "accept (40198)"), ("discard", b_discard, "discard (40199)")],
    122: [("record", b_record, "record (40227)"), ("stop", b_stop, "stop (40228)"),
          ("reject_up", b_reject_up, "upper rejection (40224)"),
          ("note_mark", b_note_mark, "note mark (40225)"),
          ("fixation", b_fixation, "fixation (40245)")],
    124: [("record", b_record, "record (40290)"), ("stop", b_stop, "stop (40291)"),
          ("reject_up", b_reject_up, "upper rejection (40292)")],
}


def chair(out, direction):
    """The rotating chair seen from above, turned by 30 degrees, with a red arrow: direction
    -1 anticlockwise (turned left), +1 clockwise (turned right)."""
    c = 32
    seat = [rect(-13, -11, 13, 13, fill=SKY, stroke=NAVY, width=1.5, r=4),
            path("M -15 8 Q 0 20 15 8 L 15 13 Q 0 24 -15 13 Z", fill=NAVY),
            rect(-17, -9, -13, 9, fill=SLATE, r=1.5), rect(13, -9, 17, 9, fill=SLATE, r=1.5),
            ellipse(0, 2, 7.5, 8.5, fill="#e9c4a0", stroke="#8b5a2b", width=1.2),
            polygon([(-2.2, -6), (2.2, -6), (0, -10)], fill="#e9c4a0", stroke="#8b5a2b",
                    width=1)]
    angle = 30 * direction
    items = [circle(c, c, 29, fill=LIGHT, stroke=GREY, width=1),
             line(c, 5, c, 59, stroke="#c9d4de", width=1, dash="3,2"),
             "push graphic-context\n"
             f"translate {c},{c}\nrotate {angle}\n" + "\n".join(seat) +
             "\npop graphic-context"]
    # Arc from straight ahead to the turned direction, outside the seat.
    r = 25
    a0 = -90
    a1 = -90 + angle * 1.6
    x0, y0 = c + r * math.cos(math.radians(a0)), c + r * math.sin(math.radians(a0))
    x1, y1 = c + r * math.cos(math.radians(a1)), c + r * math.sin(math.radians(a1))
    sweep = 1 if direction > 0 else 0
    items.append(path(f"M {_pt(x0, y0)} A {r} {r} 0 0 {sweep} {_pt(x1, y1)}", stroke=RED,
                      width=3))
    tangent = math.radians(a1) + direction * math.pi / 2
    items.append(arrow_head(x1 + 3 * math.cos(tangent), y1 + 3 * math.sin(tangent), tangent, 9,
                            RED))
    render(out, 64, 64, items, colours=None)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "images")
    icons = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "packaging", "icons")
    os.makedirs(out, exist_ok=True)
    desktop_icons(icons)
    background(os.path.join(out, "bitmap123.png"))
    about(os.path.join(out, "bitmap114.png"))
    for number, (draw, _) in ICONS.items():
        render(os.path.join(out, f"icon{number}.png"), 32, 32, draw(False), scale=8)
        render(os.path.join(out, f"icon{number}_16.png"), 16, 16, draw(True), scale=8, unit=0.5)
    for number, buttons in STRIPS.items():
        parts = []
        for index, (name, draw, _) in enumerate(buttons):
            part = os.path.join(out, f"bitmap{number}_{index:02d}_{name}.png")
            render(part, 48, 48, draw())
            parts.append(part)
        strip(os.path.join(out, f"bitmap{number}.png"), parts)
    chair(os.path.join(out, "bitmap154.png"), -1)
    chair(os.path.join(out, "bitmap155.png"), +1)


if __name__ == "__main__":
    main()
