#!/usr/bin/python3
"""Draws docs/animation.md's plots from the programs' own numbers.

    scripts/animation_plots.py [BUILD_DIR]      (default build/)

BUILD_DIR/bin/animation_values prints, frame by frame on a stepped clock,
the tween value of cube_tween and blend_tween (40 ms a frame, as --step 40)
and keyframe_mesh's four pose weights (50 ms a frame, as the docs' stills);
this writes them as docs/animation_tween.png and docs/animation_keyframes.png.
Needs Pillow (python3-pil) and the DejaVu font (fonts-dejavu-core).
"""
import os
import subprocess
import sys

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WIDTH, HEIGHT = 760, 320
LEFT, RIGHT, TOP, BOTTOM = 56, 20, 58, 44
COLOURS = [(220, 60, 50), (40, 120, 220), (40, 160, 70), (210, 150, 20)]
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def values(build, kind, step, frames):
    tool = os.path.join(build, "bin", "animation_values")
    out = subprocess.run([tool, kind, str(step), str(frames)], check=True, capture_output=True, text=True).stdout
    return [[float(x) for x in line.split()] for line in out.splitlines()]


def plot(path, title, rows, names, tick_ms, marks=()):
    image = Image.new("RGB", (WIDTH, HEIGHT), "white")
    draw = ImageDraw.Draw(image)
    font = ImageFont.truetype(FONT, 13)
    end_ms = rows[-1][0]
    x = lambda ms: LEFT + (WIDTH - LEFT - RIGHT) * ms / end_ms
    y = lambda v: HEIGHT - BOTTOM - (HEIGHT - TOP - BOTTOM) * v
    draw.text((LEFT, 10), title, fill="black", font=font)
    for v in (0, 0.25, 0.5, 0.75, 1):
        draw.line([(LEFT, y(v)), (WIDTH - RIGHT, y(v))], fill=(225, 225, 225))
        draw.text((LEFT - 8, y(v)), f"{v:g}", fill="black", font=font, anchor="rm")
    for ms in range(0, int(end_ms) + 1, tick_ms):
        draw.line([(x(ms), TOP), (x(ms), HEIGHT - BOTTOM)], fill=(225, 225, 225))
        draw.text((x(ms), HEIGHT - BOTTOM + 6), str(ms), fill="black", font=font, anchor="mt")
    draw.text(((LEFT + WIDTH - RIGHT) / 2, HEIGHT - 14), "ms on the programs' clock", fill="black", font=font,
              anchor="mm")
    for ms, label in marks:
        draw.line([(x(ms), TOP), (x(ms), HEIGHT - BOTTOM)], fill=(150, 150, 150), width=1)
        draw.text((x(ms) - 3, TOP - 4), label, fill=(90, 90, 90), font=font, anchor="rb")
    draw.rectangle([LEFT, TOP, WIDTH - RIGHT, HEIGHT - BOTTOM], outline="black")
    for i, name in enumerate(names):
        points = [(x(r[0]), y(r[1 + i])) for r in rows]
        draw.line(points, fill=COLOURS[i], width=2)
        for p in points:  # one dot a frame: what the program drew
            draw.ellipse([p[0] - 2, p[1] - 2, p[0] + 2, p[1] + 2], fill=COLOURS[i])
        legend_x = LEFT + 90 * i
        draw.rectangle([legend_x, 32, legend_x + 14, 42], fill=COLOURS[i])
        draw.text((legend_x + 19, 37), name, fill="black", font=font, anchor="lm")
    image.save(path, optimize=True)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    docs = os.path.join(ROOT, "docs")
    tween = values(build, "tween", 40, 101)
    plot(os.path.join(docs, "animation_tween.png"), "cube_tween, blend_tween: the tween value t, 40 ms a frame",
         tween, ["t"], 500)
    keys = values(build, "keyframes", 50, 102)
    restart = [r[0] for r in keys[1:] if r[1] == 1.0 and r[0] > 0]
    plot(os.path.join(docs, "animation_keyframes.png"),
         "keyframe_mesh: the weights of its four poses, 50 ms a frame", keys, ["pose 0", "pose 1", "pose 2", "pose 3"],
         500, [(ms, f"restart ({ms:g} ms)") for ms in restart])


if __name__ == "__main__":
    main()
