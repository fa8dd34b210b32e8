#!/usr/bin/python3
"""meshview in its real window, on a private virtual X display.

    meshview_window_test.py MESHVIEW CONVERTER STILL.x ANIMATED.x

Keys and the mouse go in through xdotool, screenshots come out through xwd
and CONVERTER (xwd_to_png). Checked as a user would see it, on STILL.x (no
animation, so every picture is steady):
  - W, L and H (the keys listed) change the picture, and pressing them again
    restores it;
  - a left drag (orbit), a right drag (pan) and the wheel (zoom) each change
    it, and F brings back the starting view exactly;
  - a resized window is filled by the picture at its new size;
and on ANIMATED.x:
  - the set plays (two screenshots differ), Space freezes it (two agree);
  - B shows the bind pose: the same pixels, below the overlay, as
    `meshview --headless ANIMATED.x --out PICTURE.png`;
  - Escape ends the viewer with status 0.
Screenshots stay in the working directory.
Exit status 0 passed, 1 failed, 77 skipped (no Xvfb, xdotool, xwd or Pillow).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from xwindow import Display, Image, ImageChops, Window, fail, require_tools

OVERLAY_ROWS = 70  # the file name, counts and set lines


class Viewer(Window):
    """meshview on MODEL in its window; screenshots named after the run."""

    def __init__(self, meshview, model, converter, work, name):
        self.name = name
        program = subprocess.Popen([meshview, model], stdout=subprocess.DEVNULL,
                                   stderr=open(os.path.join(work, name + ".log"), "w"))
        super().__init__(program, "Meshcraft meshview", "meshview", converter, work)
        time.sleep(0.5)

    def shot(self, label):
        return super().shot(f"meshview_{self.name}_{label}")

    def end(self):
        self.end_with_escape(3)


def same(a, b):
    return a.size == b.size and ImageChops.difference(a, b).getbbox() is None


def below_overlay(image):
    return image.crop((0, OVERLAY_ROWS, image.width, image.height))


def centred(image):
    """The model (what is not background, below the overlay) is drawn about the
    middle of the picture and clear of its edges: the picture fills the window."""
    body = below_overlay(image)
    box = ImageChops.difference(body, Image.new("RGB", body.size, (0x20, 0x20, 0x20))).getbbox()
    if not box:
        return False
    middle = (box[0] + box[2]) / 2
    return abs(middle - image.width / 2) < image.width / 8 and box[0] > 0 and box[2] < image.width and \
        box[3] < body.height


def check_still(v):
    start = v.shot("start")
    if len(start.getcolors(1 << 20) or []) < 50:
        fail("the still model's window shows no lit, textured model")
    for key, label in (("w", "wireframe"), ("l", "unlit"), ("h", "keys")):
        v.press(key)
        if same(start, v.settled(label, lambda image: not same(start, image))):
            fail(f"{key.upper()} did not change the picture")
        v.press(key)
        if not same(start, v.settled(label + "_off", lambda image: same(start, image))):
            fail(f"{key.upper()} twice did not restore the picture")
    for label, move in (("orbit", lambda: v.drag(1, 80, 30)), ("pan", lambda: v.drag(3, 40, -20)),
                        ("zoom", lambda: v.xdotool("click", "--window", v.ident, "4"))):
        move()
        if same(start, v.settled(label, lambda image: not same(start, image))):
            fail(f"the {label} did not change the picture")
    v.press("f")
    if not same(start, v.settled("framed", lambda image: same(start, image))):
        fail("F did not bring back the starting view")
    v.xdotool("windowsize", "--sync", v.ident, "800", "360")
    resized = v.settled("resized", lambda image: image.size == (800, 360) and centred(image))
    if resized.size != (800, 360):
        fail(f"the window is {resized.size} after resizing to 800 x 360")
    if not centred(resized):
        fail("the resized window does not show the model framed in the middle of its new size")
    v.end()


def check_animated(v, meshview, model, work):
    first = v.shot("playing")
    if same(first, v.settled("playing_later", lambda image: not same(first, image))):
        fail("the animation does not play")
    v.press("space")
    time.sleep(0.5)
    paused = v.shot("paused")
    time.sleep(0.4)
    if not same(paused, v.shot("paused_later")):
        fail("the picture moved while paused")
    reference = os.path.join(work, "bind.png")
    subprocess.run([meshview, "--headless", model, "--out", reference], check=True, stderr=subprocess.DEVNULL)
    with Image.open(reference) as image:
        bind = below_overlay(image.convert("RGB"))
    v.press("b")
    shown = v.settled("bind", lambda image: same(bind, below_overlay(image)))
    if not same(bind, below_overlay(shown)):
        fail("B does not show the bind pose the headless picture shows")
    v.end()


def main():
    meshview, converter, still, animated = sys.argv[1:5]
    require_tools()
    if not os.path.exists(animated):
        print(f"SKIP: no {animated}")
        sys.exit(77)
    work = tempfile.mkdtemp()
    display = viewer = None
    try:
        display = Display(work)
        viewer = Viewer(meshview, still, converter, work, "still")
        check_still(viewer)
        viewer = Viewer(meshview, animated, converter, work, "animated")
        check_animated(viewer, meshview, animated, work)
        print("PASS: meshview in the window")
    finally:
        if viewer:
            viewer.kill()
        if display:
            display.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
