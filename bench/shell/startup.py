#!/usr/bin/python3
"""Measures the desktop app's start-up under an X display; see startup.sh."""
import os
import statistics
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

RUNS = 5
PAGE_BACKGROUND = (0x0A, 0x19, 0x29)
# The main window opens at the screen's top left without a window manager. Its first paint
# shows the page's background (from the page's style sheet); the title, drawn by the page's
# script in a light colour, follows in this box.
TITLE_BOX = (16, 12, 120, 36)


def region(x, y, width, height):
    root = Gdk.get_default_root_window()
    shot = Gdk.pixbuf_get_from_window(root, x, y, width, height)
    pixels = shot.get_pixels()
    stride, channels = shot.get_rowstride(), shot.get_n_channels()
    return [tuple(pixels[row * stride + col * channels : row * stride + col * channels + 3])
            for row in range(height) for col in range(width)]


def page_background_painted():
    return region(600, 400, 1, 1)[0] == PAGE_BACKGROUND


def title_painted():
    return any(sum(pixel) > 400 for pixel in region(*TITLE_BOX))


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            continue
        children.setdefault(parent, []).append(int(entry))
    found, queue = [], [pid]
    while queue:
        current = queue.pop()
        found.append(current)
        queue.extend(children.get(current, []))
    return found


def pss_kib(pid):
    total = 0
    for process in descendants(pid):
        try:
            with open(f"/proc/{process}/smaps_rollup") as rollup:
                for line in rollup:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def wait_until(painted, started, app):
    while not painted():
        if time.monotonic() - started > 30 or app.poll() is not None:
            raise RuntimeError("the main page was not painted")
        time.sleep(0.005)
    return time.monotonic() - started


# One run: (first paint of the page, its title shown, total PSS in MB).
def one_run(binary, environment):
    started = time.monotonic()
    app = subprocess.Popen([binary], env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        first_paint = wait_until(page_background_painted, started, app)
        title_shown = wait_until(title_painted, started, app)
        time.sleep(1.5)  # let the page settle before taking the memory
        return first_paint, title_shown, pss_kib(app.pid) / 1024
    finally:
        app.terminate()
        app.wait(10)


def main():
    binary = os.path.abspath(sys.argv[1])
    # The runs share one home, as a person's starts do: the webview keeps its data between them.
    with tempfile.TemporaryDirectory() as sandbox:
        environment = dict(os.environ, HOME=f"{sandbox}/home", VARNOK_HOME=f"{sandbox}/state")
        runs = [one_run(binary, environment) for _ in range(RUNS)]
    paint, title, memory = (statistics.median(run[i] for run in runs) for i in range(3))
    print(f"exec to first paint of the main page: {paint:.3f} s (median of {RUNS}; target <= 0.9 s)")
    print(f"exec to the page's rendered title: {title:.3f} s (median of {RUNS})")
    print(f"total PSS with the main window open: {memory:.1f} MB (median of {RUNS}; target <= 250 MB)")


if __name__ == "__main__":
    main()
