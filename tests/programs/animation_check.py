#!/usr/bin/python3
"""Animated output of a program, read back by an independent decoder (Pillow).

    animation_check.py CASE PROGRAM WORKDIR

Each case runs PROGRAM headless on a stepped clock with --out FILE.webp or
FILE.gif and checks what Pillow decodes: the frame count, every frame's
duration and, against the same run written as PNG frames, the pictures.
Exit status 0 passed, 1 failed, 77 skipped (Pillow is not installed).
"""
import os
import subprocess
import sys

try:
    from PIL import Image, ImageChops
except ImportError:
    print("SKIP: Pillow is not installed (scripts/setup.sh installs python3-pil)")
    sys.exit(77)


def run(program, *args, status=0, env=None):
    result = subprocess.run([program, "--headless", *args], capture_output=True, text=True, env=env)
    if result.returncode != status:
        sys.exit(f"FAIL: {' '.join(args)}: status {result.returncode}, expected {status}\n{result.stderr}")
    return result


def decode(path):
    """The frames as RGB pictures and their durations in ms."""
    frames, durations = [], []
    with Image.open(path) as image:
        for index in range(getattr(image, "n_frames", 1)):
            image.seek(index)
            frames.append(image.convert("RGB"))
            durations.append(image.info.get("duration"))
    return frames, durations


def expect(what, actual, expected):
    if actual != expected:
        sys.exit(f"FAIL: {what}: {actual}, expected {expected}")


def differences(a, b, box):
    """The mean and the largest channel difference after averaging box x box
    blocks (which evens out dithering)."""
    size = (a.width // box, a.height // box)
    diff = ImageChops.difference(a.resize(size, Image.BOX), b.resize(size, Image.BOX))
    histogram = diff.histogram()  # 256 counts per channel
    total = sum(level * count for channel in range(3) for level, count in enumerate(histogram[256 * channel:][:256]))
    return total / (3 * size[0] * size[1]), max(high for _, high in diff.getextrema())


def frames_match_the_png_run(program, work, ext, box, mean_tolerance, largest_tolerance):
    args = ["--frames", "30", "--step", "40"]
    run(program, *args, "--out", os.path.join(work, "frames"))
    path = os.path.join(work, "run." + ext)
    run(program, *args, "--out", path)
    frames, durations = decode(path)
    expect(f"{ext} frame count", len(frames), 30)
    expect(f"{ext} durations", durations, [40] * 30)
    for index in (0, 7, 29):
        with Image.open(os.path.join(work, "frames", f"frame_{index:05d}.png")) as png:
            mean, largest = differences(frames[index], png.convert("RGB"), box)
        if mean > mean_tolerance or largest > largest_tolerance:
            sys.exit(f"FAIL: {ext} frame {index} differs from the PNG frame by {mean:.2f} levels on average, "
                     f"{largest} at most (allowed: {mean_tolerance}, {largest_tolerance})")
        print(f"{ext} frame {index}: {mean:.2f} levels on average, {largest} at most")


def main():
    case, program, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    if case == "webp_frames":
        frames_match_the_png_run(program, work, "webp", 1, 0, 0)  # lossless: exact
    elif case == "gif_frames":
        frames_match_the_png_run(program, work, "gif", 4, 0.5, 12)  # dithered: right over 4 x 4 pixels
    elif case == "gif_hundredths":
        # 25 ms frames: hundredths of a second rounded at both ends, adding up to the 100 ms run.
        path = os.path.join(work, "quarter.gif")
        run(program, "--frames", "4", "--step", "25", "--out", path)
        expect("durations", decode(path)[1], [30, 20, 30, 20])
    elif case == "paused_frames_merge":
        # Paused from the second frame on: the nine frames of 40 ms that follow are one picture.
        for ext in ("webp", "gif"):
            path = os.path.join(work, "paused." + ext)
            run(program, "--frames", "10", "--step", "40", "--keys", "none,space", "--out", path)
            expect(f"{ext} durations", decode(path)[1], [40, 360])
    elif case == "unwritable":
        result = run(program, "--frames", "2", "--out", os.path.join(work, "missing", "x.gif"), status=1)
        lines = result.stderr.strip().splitlines()
        if len(lines) != 1 or "cannot create" not in lines[0]:
            sys.exit(f"FAIL: expected one line saying 'cannot create', got:\n{result.stderr}")
    elif case == "failed_run_leaves_nothing":
        # The file is created at start-up; a start-up that fails then (no font) takes it away again.
        fonts = os.path.join(os.path.dirname(os.path.abspath(__file__)), "no-fonts.conf")
        for ext in ("webp", "gif"):
            path = os.path.join(work, "failed." + ext)
            run(program, "--frames", "2", "--out", path, status=1, env=dict(os.environ, FONTCONFIG_FILE=fonts))
            if os.path.exists(path):
                sys.exit(f"FAIL: a failed run left {path} behind")
    else:
        sys.exit(f"unknown case {case}")
    print(f"PASS: {case}")


if __name__ == "__main__":
    main()
