#!/usr/bin/python3
"""meshview --thumbnail as a file manager's thumbnailer runs it.

    thumbnail_check.py CASE MESHVIEW MODEL WORKDIR

Cases: `good` (a square picture of SIZE pixels, capped at 1024, and the very
picture `--headless --size SIZExSIZE` draws), `bad` (exit 1, one line on
stderr, no picture left), `no_display` (a display that accepts the
connection and never answers, as a hung X server: the picture is written
all the same, without waiting for it).
Exit status 0 passed, 1 failed, 77 skipped (Pillow is not installed).
"""
import os
import socket
import subprocess
import sys
import zlib

try:
    from PIL import Image
except ImportError:
    print("SKIP: Pillow is not installed (scripts/setup.sh installs python3-pil)")
    sys.exit(77)


def fail(text):
    sys.exit(f"FAIL: {text}")


def thumbnail(meshview, size, model, out, env=None, status=0):
    if os.path.exists(out):
        os.remove(out)
    result = subprocess.run([meshview, "--thumbnail", str(size), model, out], capture_output=True, text=True,
                            env=env, timeout=20)
    if result.returncode != status:
        fail(f"--thumbnail {size} {model}: status {result.returncode}, expected {status}\n{result.stderr}")
    return result


def headless_crc(meshview, model, size):
    result = subprocess.run([meshview, "--headless", model, "--size", f"{size}x{size}", "--crc"],
                            capture_output=True, text=True, timeout=20)
    if result.returncode != 0:
        fail(f"--headless --crc: status {result.returncode}\n{result.stderr}")
    return result.stdout.strip().split("crc=")[1]


def picture_crc(path):
    with Image.open(path) as image:
        return image.size, f"{zlib.crc32(image.convert('RGB').tobytes()):08X}"


def good(meshview, model, work):
    out = os.path.join(work, "thumb.png")
    for size, side in ((64, 64), (256, 256), (5000, 1024)):
        thumbnail(meshview, size, model, out)
        got, crc = picture_crc(out)
        if got != (side, side):
            fail(f"--thumbnail {size}: a {got} picture, expected {side} x {side}")
        if crc != headless_crc(meshview, model, side):
            fail(f"--thumbnail {size}: not the headless picture of {side} x {side}")


def bad(meshview, model, work):
    broken = os.path.join(work, "broken.x")
    with open(broken, "w") as f:
        f.write("xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;;\n1; 3;0,1,7;; }\n")
    out = os.path.join(work, "broken.png")
    for model_file in (broken, os.path.join(work, "missing.x"), work):
        result = thumbnail(meshview, 128, model_file, out, status=1)
        if len(result.stderr.splitlines()) != 1 or not result.stderr.startswith("meshview: "):
            fail(f"{model_file}: expected one line naming the reason, got {result.stderr!r}")
        if os.path.exists(out):
            fail(f"{model_file}: a picture was left behind")
    thumbnail(meshview, 0, model, out, status=2)


def no_display(meshview, model, work):
    # A listening socket that never answers: a client waiting for the display hangs on it.
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    display = server.getsockname()[1] - 6000
    if display < 0:
        print("SKIP: no free port above 6000 for the silent display")
        sys.exit(77)
    env = dict(os.environ, DISPLAY=f"127.0.0.1:{display}", WAYLAND_DISPLAY=os.path.join(work, "no-wayland"))
    out = os.path.join(work, "silent.png")
    thumbnail(meshview, 96, model, out, env=env)
    if picture_crc(out)[1] != headless_crc(meshview, model, 96):
        fail("with a silent display: not the headless picture")
    env.pop("DISPLAY")
    env.pop("WAYLAND_DISPLAY")
    thumbnail(meshview, 96, model, out, env=env)


def main():
    case, meshview, model, work = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    {"good": good, "bad": bad, "no_display": no_display}[case](meshview, model, work)
    print(f"PASS: {case}")


if __name__ == "__main__":
    main()
