#!/usr/bin/python3
"""The learning controls in the real window, on a private virtual X display.

    controls_window_test.py PROGRAM CONVERTER

PROGRAM (cube_tween) runs windowed at 1/16 speed; keys go in through
xdotool, screenshots of the window come out through xwd and CONVERTER
(xwd_to_png). Checked as a user would see it:
  - Space freezes the picture: two screenshots 300 ms apart are the same;
  - Right then Left comes back to the same picture (Right shows another);
  - Up doubles the speed: the tween value, read off the overlay, advances
    twice as fast over two seconds as before it;
  - Escape still ends the program, with status 0.
The frames-per-second line (wall time, not the animation) is left out of
every comparison. Screenshots stay in the working directory.
Exit status 0 passed, 1 failed, 77 skipped (no Xvfb, xdotool, xwd or Pillow).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from xwindow import Display, Image, ImageChops, Window, fail, require_tools

FPS_LINE = 21                  # rows of the frames-per-second line
TWEEN_LINE = (0, 21, 200, 41)  # the "Tween Value: 0.00" line


def below_fps_line(image):
    return image.crop((0, FPS_LINE, image.width, image.height))


def same(a, b):
    return ImageChops.difference(below_fps_line(a), below_fps_line(b)).getbbox() is None


def tween_readings(program, work):
    """The tween line's pixels for every value the overlay shows, from a
    headless run climbing by 0.005 a frame: pixels -> the values drawn so."""
    frames = os.path.join(work, "readings")
    subprocess.run([program, "--headless", "--frames", "201", "--step", "5", "--out", frames], check=True,
                   stdout=subprocess.DEVNULL)
    readings = {}
    for index in range(201):
        with Image.open(os.path.join(frames, f"frame_{index:05d}.png")) as image:
            readings.setdefault(image.convert("RGB").crop(TWEEN_LINE).tobytes(), []).append(index * 0.005)
    return {pixels: sum(values) / len(values) for pixels, values in readings.items()}


def read_tween(readings, image, name):
    value = readings.get(image.crop(TWEEN_LINE).tobytes())
    if value is None:
        fail(f"the tween line of {name}.png matches no value the overlay draws")
    return value


def run_for(window, seconds):
    """Resumes, waits, pauses; the time between the two key presses."""
    begin = time.monotonic()
    window.press("space")
    time.sleep(seconds)
    window.press("space")
    end = time.monotonic()
    time.sleep(0.3)
    return end - begin


def check(window, readings):
    window.press("space")
    time.sleep(0.5)
    paused = window.shot("controls_paused")
    time.sleep(0.3)
    if not same(paused, window.shot("controls_paused_later")):
        fail("the picture moved while paused")

    window.press("Right")
    if same(paused, window.settled("controls_right", lambda image: not same(paused, image))):
        fail("Right showed no new picture")
    window.press("Left")
    back = window.settled("controls_right_left", lambda image: same(paused, image))
    if not same(paused, back):
        fail("Right then Left did not come back to the same picture")

    before = read_tween(readings, back, "controls_right_left")
    slow = run_for(window, 2.0)
    middle = read_tween(readings, window.shot("controls_slow"), "controls_slow")
    window.press("Up")
    fast = run_for(window, 2.0)
    after = read_tween(readings, window.shot("controls_fast"), "controls_fast")
    ratio = ((after - middle) / fast) / ((middle - before) / slow)
    print(f"tween {before:.3f} -> {middle:.3f} in {slow:.2f} s, after Up -> {after:.3f} in {fast:.2f} s: x{ratio:.2f}")
    if not 1.6 <= ratio <= 2.4:
        fail(f"Up changed the speed by x{ratio:.2f}, not x2")

    window.end_with_escape(2)


def main():
    program_path, converter = sys.argv[1:3]
    require_tools()
    work = tempfile.mkdtemp()
    display = None
    program = None
    try:
        readings = tween_readings(program_path, work)
        display = Display(work)
        program = subprocess.Popen([program_path, "--windowed", "--speed", "0.0625"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = Window(program, "Meshcraft", "the program", converter, work)
        time.sleep(1)
        check(window, readings)
        print("PASS: controls in the window")
    finally:
        if program and program.poll() is None:
            program.kill()
        if display:
            display.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
