#!/usr/bin/python3
"""Measures the desktop app's start-up under an X display; see startup.sh."""
import json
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
# The memory is taken once the page has settled after the board, and again once what the
# start-up does after the board (its remaining reads, the capture panel made ahead with its
# page loaded) has surely ended, even on a busy machine.
SETTLE_S = 1.5
SETTLED_S = 5.0
PAGE_BACKGROUND = (0x0A, 0x19, 0x29)
# The main window opens at the screen's top left without a window manager. Its first paint
# shows the page's background (from the page's style sheet); the last project opens with 200
# cards in Backlog, whose tiles then fill the left column: this strip of it is drawn on.
# The strip is also drawn on by what stands above the cards (the notices, an error line, the
# empty board's "New task" button), which arrive before the cards are read: the first change
# of the strip is kept as the old measure, and the cards are seen by their tiles (below).
BOARD_STRIP = (100, 200, 1, 200)
# The tiles of the left column cross this line of pixels, each as an edge of one colour and
# one height, one below the other; nothing else of the window makes three such equal runs.
TILE_EDGE_X = 10
TILE_EDGE_ROWS = (30, 80)
TILES_SEEN = 3
PROJECT = "b0a1d000"
CARDS = 200


def region(x, y, width, height):
    root = Gdk.get_default_root_window()
    shot = Gdk.pixbuf_get_from_window(root, x, y, width, height)
    pixels = shot.get_pixels()
    stride, channels = shot.get_rowstride(), shot.get_n_channels()
    return [tuple(pixels[row * stride + col * channels : row * stride + col * channels + 3])
            for row in range(height) for col in range(width)]


def page_background_painted():
    return region(600, 400, 1, 1)[0] == PAGE_BACKGROUND


def board_painted():
    return any(pixel != PAGE_BACKGROUND for pixel in region(*BOARD_STRIP))


def cards_painted():
    column = region(TILE_EDGE_X, 0, 1, Gdk.get_default_root_window().get_height())
    runs, start = [], 0
    for row in range(1, len(column) + 1):
        if row == len(column) or column[row] != column[start]:
            runs.append((column[start], row - start))
            start = row
    edges = [run for run in runs if run[0] != PAGE_BACKGROUND and TILE_EDGE_ROWS[0] <= run[1] <= TILE_EDGE_ROWS[1]]
    return any(edges.count(edge) >= TILES_SEEN for edge in edges)


def write_json(path, value):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        json.dump(value, out)


def last_project_open(state):
    """A state root whose last open project, the one to open at start, has 200 cards."""
    project = f"{state}/projects/{PROJECT}"
    write_json(f"{project}/project.json", {"name": "Bench", "repos": [{"name": "api", "path": "/tmp", "defaultBranch": "main"}]})
    cards = [{"id": f"{i:08x}", "title": f"Card {i}", "body": "A card of the start-up benchmark.", "column": "backlog",
              "createdAt": "2026-12-01T10:00:00.000Z", "repos": ["api"], "baseByRepo": {"api": "main"}} for i in range(CARDS)]
    write_json(f"{project}/board.json", {"version": 2, "tasks": cards})
    write_json(f"{state}/active.json", {"activeProjectId": PROJECT, "openProjectIds": [PROJECT], "maxConcurrent": 3})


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
    return wait_for_each([painted], started, app)[0]


# The time from the start to each of the drawings, each seen on its own.
def wait_for_each(drawings, started, app):
    seen = [None] * len(drawings)
    while None in seen:
        for index, painted in enumerate(drawings):
            if seen[index] is None and painted():
                seen[index] = time.monotonic() - started
        if time.monotonic() - started > 30 or app.poll() is not None:
            raise RuntimeError("the page was not painted")
        time.sleep(0.005)
    return seen


def load_average():
    one, five, fifteen = os.getloadavg()
    return f"{one:.1f}, {five:.1f}, {fifteen:.1f} on {os.cpu_count()} cores"


# One run: (first paint of the page, the open project's cards drawn, total PSS in MB, the same
# settled, the board's strip first drawn on).
def one_run(binary, environment):
    started = time.monotonic()
    app = subprocess.Popen([binary], env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        first_paint = wait_until(page_background_painted, started, app)
        strip_drawn, cards_drawn = wait_for_each([board_painted, cards_painted], started, app)
        time.sleep(SETTLE_S)
        memory = pss_kib(app.pid) / 1024
        time.sleep(SETTLED_S - SETTLE_S)
        return first_paint, cards_drawn, memory, pss_kib(app.pid) / 1024, strip_drawn
    finally:
        app.terminate()
        app.wait(10)


# The platform's own share: a bare web view's page painted, from the start of its program.
def bare_page_painted(environment):
    started = time.monotonic()
    page = subprocess.Popen(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "bare_page.py")],
                            env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        return wait_until(page_background_painted, started, page)
    finally:
        page.terminate()
        page.wait(10)


def main():
    binary = os.path.abspath(sys.argv[1])
    # The runs share one home, as a person's starts do: the webview keeps its data between them.
    with tempfile.TemporaryDirectory() as sandbox:
        environment = dict(os.environ, HOME=f"{sandbox}/home", VARNOK_HOME=f"{sandbox}/state")
        last_project_open(f"{sandbox}/state")
        load_before = load_average()
        runs = [one_run(binary, environment) for _ in range(RUNS)]
        bare = statistics.median(bare_page_painted(environment) for _ in range(RUNS))
    paint, board, memory, settled, strip = (statistics.median(run[i] for run in runs) for i in range(5))
    print(f"load average before: {load_before}; after: {load_average()}")
    print(f"exec to first paint of the main page: {paint:.3f} s (median of {RUNS}; target <= 0.9 s)")
    print(f"  for comparison, a bare web view whose page is only that background, from the start of its program: {bare:.3f} s (median of {RUNS})")
    print(f"exec to the last project's board drawn ({CARDS} cards): {board:.3f} s (median of {RUNS})")
    print(f"  old measure, the board's strip first drawn on (by the notices or the empty board as often as by cards): {strip:.3f} s (median of {RUNS})")
    print(f"total PSS with the main window open: {memory:.1f} MB (median of {RUNS}; target <= 250 MB)")
    print(f"total PSS {SETTLED_S:.0f} s after the board, the start-up's later work done: {settled:.1f} MB (median of {RUNS})")


if __name__ == "__main__":
    main()
