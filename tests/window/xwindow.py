"""What the Python window tests share: a private virtual X display, a
program's window found by its title, keys and the mouse through xdotool, and
screenshots of the window through xwd and the xwd_to_png converter.

Importing it skips the test (exit status 77) when Pillow is missing; call
require_tools() for the X tools."""
import os
import shutil
import subprocess
import sys
import time

try:
    from PIL import Image, ImageChops  # noqa: F401 (the tests use them through this module)
except ImportError:
    print("SKIP: Pillow is not installed (scripts/setup.sh installs python3-pil)")
    sys.exit(77)


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def require_tools():
    for tool in ("Xvfb", "xdotool", "xwd"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is not installed (scripts/setup.sh installs it)")
            sys.exit(77)


class Display:
    """Xvfb on a display number it chooses itself (-displayfd)."""

    def __init__(self, work):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "xvfb.log"), "w"))
        os.close(write)
        with os.fdopen(read) as numbers:
            number = numbers.readline().strip()
        if not number:
            fail("Xvfb gave no display number")
        os.environ["DISPLAY"] = ":" + number

    def close(self):
        self.server.terminate()
        self.server.wait()


class Window:
    """The first visible window whose title starts with `title`, of the
    running `program` (a Popen) that `what` names in failures."""

    def __init__(self, program, title, what, converter, work):
        self.program, self.what, self.converter, self.work = program, what, converter, work
        for _ in range(100):
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + title],
                                   capture_output=True, text=True).stdout.split()
            if found:
                self.ident = found[0]
                return
            if program.poll() is not None:
                fail(f"{what} ended (status {program.returncode}) before its window appeared")
            time.sleep(0.1)
        fail(f"no window named {title} within 10 s")

    def xdotool(self, *args):
        if subprocess.run(["xdotool", *args]).returncode != 0:
            fail("xdotool " + " ".join(args) + " failed")

    def press(self, key):
        self.xdotool("windowfocus", "--sync", self.ident, "key", key)

    def drag(self, button, dx, dy):
        self.xdotool("mousemove", "--window", self.ident, "320", "240")
        self.xdotool("mousedown", str(button))
        for step in range(1, 6):
            self.xdotool("mousemove", "--window", self.ident, str(320 + dx * step // 5), str(240 + dy * step // 5))
            time.sleep(0.05)
        self.xdotool("mouseup", str(button))

    def shot(self, name):
        """The window's picture, kept as NAME.png in the working directory."""
        dump = os.path.join(self.work, "window.xwd")
        with open(dump, "wb") as out:
            if subprocess.run(["xwd", "-id", self.ident, "-silent"], stdout=out).returncode != 0:
                fail("xwd could not take a screenshot")
        path = os.path.abspath(name + ".png")
        if subprocess.run([self.converter, dump, path]).returncode != 0:
            fail("the screenshot could not be converted")
        with Image.open(path) as image:
            return image.convert("RGB")

    def settled(self, name, wanted, seconds=3.0):
        """Screenshots until one is wanted (a loaded machine may take a while to
        draw the next frame); the last one taken either way."""
        end = time.monotonic() + seconds
        while True:
            image = self.shot(name)
            if wanted(image) or time.monotonic() > end:
                return image
            time.sleep(0.1)

    def end_with_escape(self, seconds):
        self.press("Escape")
        try:
            status = self.program.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            fail(f"{self.what} was still running {seconds} s after Escape")
        if status != 0:
            fail(f"{self.what} exited with status {status} after Escape")

    def kill(self):
        if self.program.poll() is None:
            self.program.kill()
