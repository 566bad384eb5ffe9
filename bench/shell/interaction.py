#!/usr/bin/python3
"""Interaction figures of the desktop app beside a bare WebKitGTK window written in C (bare_window.c),
in one run: real clicks (XTest) and times read from the pixels on the screen. See interaction.sh.

- card tile click to the card pane drawn: the pane's pixels become those it shows for that card;
- project tab click to that project's board drawn, how long the app stays busy after the click, and the CPU
  it uses from 100 ms after the click on;
- CPU of the app's processes over 60 s at rest, five projects of 200 cards open.

The bare window's click changes a block of its page; its figures are the platform's floor.
Usage: interaction.py VARNOK BARE_WINDOW [--shot FILE]
"""
import ctypes
import os
import statistics
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402
from app_machine import descendants, load_average, write_json  # noqa: E402

PROJECTS = ["Alpha", "Beta", "Gamma", "Delta", "Epsilon"]
CARDS = 200
CLICKS = int(os.environ.get("CLICKS", 10))
SWITCHES = 10
IDLE_S = int(os.environ.get("IDLE_S", 60))
# After the click, CPU is sampled this long to see when the app stops working.
BUSY_WATCH_S = 2.0
# A stretch of this length counts as busy when the app's processes used more than half of it in CPU.
BUSY_SLICE_S = 0.05
TICK_S = 1 / os.sysconf("SC_CLK_TCK")
PAGE_BACKGROUND = (0x0A, 0x19, 0x29)
# Where things are drawn, the windows at the screen's top left at 1280x820 (the app's main window
# with its tab bar above the board, the card pane on the right once a card is selected).
# The card pane is drawn once its title and its task's text are; a board once its first tile's
# title and one near the window's foot are.
APP_TABS_Y = 16
APP_TILE_X = 120
APP_PANE = [(835, 44, 300, 24), (845, 616, 300, 20)]
APP_BOARD = [(18, 152, 115, 20), (18, 592, 115, 20)]
TILE_EDGE_X = 10
BARE_TILE = (200, 130)
BARE_TAB = (80, 20)
BARE_PANE = [(800, 100, 200, 20)]
BARE_BOARD = [(100, 200, 200, 20)]


class Pointer:
    """Clicks sent straight to the X server (XTest)."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtest = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.display = ctypes.c_void_p(self.x11.XOpenDisplay(None))

    def move(self, x, y):
        self.xtest.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XFlush(self.display)

    def click(self, x, y):
        self.move(x, y)
        time.sleep(0.05)
        self.xtest.XTestFakeButtonEvent(self.display, 1, True, 0)
        self.xtest.XTestFakeButtonEvent(self.display, 1, False, 0)
        self.x11.XFlush(self.display)
        return time.monotonic()


def pixels(box):
    x, y, width, height = box
    shot = Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), x, y, width, height)
    return bytes(shot.get_pixels())


def column(x, height):
    """The colours of a column of pixels from the top, one per row."""
    shot = Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), x, 0, 1, height)
    data, stride = shot.get_pixels(), shot.get_rowstride()
    return [bytes(data[row * stride:row * stride + 3]) for row in range(height)]


def row_of(y, width):
    """The colours of a row of pixels from the left, one per column."""
    shot = Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), 0, y, width, 1)
    data, channels = shot.get_pixels(), shot.get_n_channels()
    return [bytes(data[x * channels:x * channels + 3]) for x in range(width)]


def shown(boxes):
    return [pixels(box) for box in boxes]


def wait_for(look, started, limit=10.0, meanwhile=lambda: None):
    while not look():
        meanwhile()
        if time.monotonic() - started > limit:
            raise RuntimeError("the screen never showed what was waited for")
        time.sleep(0.002)
    return time.monotonic()


def cpu_s(pid):
    """User and system CPU of the process and everything below it, in seconds."""
    total = 0
    for process in descendants(pid):
        try:
            with open(f"/proc/{process}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total * TICK_S


def busy_after(pid, clicked, samples):
    """Seconds from the click to the end of the last busy stretch within BUSY_WATCH_S, and the CPU
    seconds used from 100 ms after the click to the end of that watch. `samples` holds the (time, CPU)
    samples taken since the click, while the screen was watched."""
    while time.monotonic() - clicked < BUSY_WATCH_S:
        samples.append((time.monotonic(), cpu_s(pid)))
        time.sleep(0.005)
    samples.append((time.monotonic(), cpu_s(pid)))
    last = 0.0
    start = 0
    for end in range(len(samples)):
        while samples[end][0] - samples[start][0] > BUSY_SLICE_S:
            start += 1
        if samples[end][1] - samples[start][1] > BUSY_SLICE_S / 2:
            last = samples[end][0] - clicked
    after = next(cpu for at, cpu in samples if at - clicked >= 0.1)
    return last, samples[-1][1] - after


def idle_cpu(pid):
    before = cpu_s(pid)
    time.sleep(IDLE_S)
    return cpu_s(pid) - before


# The app's state: five projects of 200 cards each on one repository, the first one shown.
def project_id(index):
    return f"b0a1d00{index}"


def fill_state(sandbox):
    repo = f"{sandbox}/repo"
    os.makedirs(repo)
    git = ["git", "-C", repo, "-c", "user.name=Bench", "-c", "user.email=bench@example.invalid"]
    subprocess.run([*git, "init", "-q", "-b", "main"], check=True)
    subprocess.run([*git, "commit", "-q", "--allow-empty", "-m", "start"], check=True)
    state = f"{sandbox}/state"
    for index, name in enumerate(PROJECTS):
        project = f"{state}/projects/{project_id(index)}"
        write_json(f"{project}/project.json", {"name": name, "repos": [{"name": "api", "path": repo, "defaultBranch": "main"}]})
        cards = [{"id": f"{index:02x}{i:06x}", "title": f"{name} card {i}", "body": f"Card {i} of the {name} project.",
                  "column": "backlog", "createdAt": "2026-12-01T10:00:00.000Z", "repos": ["api"], "baseByRepo": {"api": "main"}}
                 for i in range(CARDS)]
        write_json(f"{project}/board.json", {"version": 2, "tasks": cards})
    write_json(f"{state}/active.json", {"activeProjectId": project_id(0), "openProjectIds": [project_id(i) for i in range(len(PROJECTS))],
                                         "maxConcurrent": 3})
    # A git identity and an agent on PATH, so no notice stands above the tabs.
    home = f"{sandbox}/home"
    os.makedirs(f"{home}/bin")
    with open(f"{home}/.gitconfig", "w") as config:
        config.write("[user]\n\tname = Bench\n\temail = bench@example.invalid\n")
    with open(f"{home}/bin/claude", "w") as agent:
        agent.write("#!/bin/sh\necho '2.1.300 (Claude Code)'\n")
    os.chmod(f"{home}/bin/claude", 0o755)
    write_json(f"{home}/.claude.json", {"hasCompletedOnboarding": True})
    return dict(os.environ, HOME=home, VARNOK_HOME=state, PATH=f"{home}/bin:{os.environ['PATH']}")


def tile_centres():
    """The middle rows of the tiles the left column shows, read from the edge of their boxes."""
    height = 820
    rows = column(TILE_EDGE_X, height)
    runs, start = [], 0
    for row in range(1, height + 1):
        if row == height or rows[row] != rows[start]:
            runs.append((rows[start], start, row - start))
            start = row
    tiles = [run for run in runs if run[0] != bytes(PAGE_BACKGROUND) and 30 <= run[2] <= 80]
    colour = max((run[0] for run in tiles), key=lambda edge: sum(1 for run in tiles if run[0] == edge))
    return [top + size // 2 for edge, top, size in tiles if edge == colour]


def tab_centres():
    """The middles of the project tabs' names, read from the tab bar: the light runs of its text row
    at least a short name wide (the menu's mark, a tab's close cross and the new-tab plus are narrower)."""
    row = row_of(APP_TABS_Y, 1280)
    light = [x for x in range(1280) if sum(row[x]) > 330]
    runs = []
    for x in light:
        if runs and x - runs[-1][1] <= 12:
            runs[-1][1] = x
        else:
            runs.append([x, x])
    return [(start + end) // 2 for start, end in runs if end - start >= 15]


def app_figures(binary, environment, pointer, shot):
    app = subprocess.Popen([binary], env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for(lambda: len(tile_centres_or_none()) >= 3, time.monotonic(), 60)
        time.sleep(3)
        tiles = tile_centres()
        pointer.click(APP_TILE_X, tiles[0])
        time.sleep(2)
        tiles = tile_centres()
        panes = []
        for index in (1, 0):
            pointer.click(APP_TILE_X, tiles[index])
            time.sleep(1.5)
            panes.append(shown(APP_PANE))
        if shot:
            Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), 0, 0, 1280, 820).savev(shot, "png", [], [])
        clicks = []
        for i in range(CLICKS):
            target = i % 2
            clicked = pointer.click(APP_TILE_X, tiles[1 - target])
            clicks.append(wait_for(lambda: shown(APP_PANE) == panes[target], clicked) - clicked)
            time.sleep(0.6)
        tabs = tab_centres()
        boards = []
        for index in (1, 0):
            pointer.click(tabs[index], APP_TABS_Y)
            time.sleep(3)
            boards.append(shown(APP_BOARD))
            if shot:
                Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), 0, 0, 1280, 820).savev(f"{shot}.tab{index}.png", "png", [], [])
        if boards[0] == boards[1]:
            raise RuntimeError("the two projects' boards look alike where the bench compares them")
        switches, busy = [], []
        for i in range(SWITCHES):
            target = i % 2
            samples = [(time.monotonic(), cpu_s(app.pid))]
            clicked = pointer.click(tabs[1 - target], APP_TABS_Y)
            sample = lambda: samples.append((time.monotonic(), cpu_s(app.pid)))  # noqa: E731
            switches.append(wait_for(lambda: shown(APP_BOARD) == boards[target], clicked, meanwhile=sample) - clicked)
            busy.append(busy_after(app.pid, clicked, samples))
            time.sleep(1)
        pointer.move(1279, 819)
        time.sleep(5)
        return clicks, switches, busy, idle_cpu(app.pid)
    except RuntimeError:
        if shot:
            Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), 0, 0, 1280, 820).savev(shot, "png", [], [])
        raise
    finally:
        app.terminate()
        app.wait(10)


def tile_centres_or_none():
    try:
        return tile_centres()
    except ValueError:
        return []


def bare_figures(bare, environment, pointer):
    window = subprocess.Popen([bare], env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for(lambda: pixels((BARE_BOARD[0][0], BARE_BOARD[0][1], 1, 1))[0:3] not in (b"", bytes(PAGE_BACKGROUND)), time.monotonic(), 30)
        time.sleep(2)

        def timed(target, boxes, samples=None):
            before = shown(boxes)
            clicked = pointer.click(*target)
            sample = (lambda: samples.append((time.monotonic(), cpu_s(window.pid)))) if samples is not None else (lambda: None)
            return wait_for(lambda: shown(boxes) != before, clicked, meanwhile=sample) - clicked, clicked

        clicks, switches, busy = [], [], []
        for _ in range(CLICKS):
            clicks.append(timed(BARE_TILE, BARE_PANE)[0])
            time.sleep(0.6)
        for _ in range(SWITCHES):
            samples = [(time.monotonic(), cpu_s(window.pid))]
            switched, clicked = timed(BARE_TAB, BARE_BOARD, samples)
            switches.append(switched)
            busy.append(busy_after(window.pid, clicked, samples))
            time.sleep(1)
        pointer.move(1279, 819)
        time.sleep(5)
        return clicks, switches, busy, idle_cpu(window.pid)
    finally:
        window.terminate()
        window.wait(10)


def ms(values):
    return f"{statistics.median(values) * 1000:6.1f} ms (worst {max(values) * 1000:.1f})"


def main():
    binary, bare = (os.path.abspath(path) for path in sys.argv[1:3])
    shot = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--shot" else None
    pointer = Pointer()
    with tempfile.TemporaryDirectory() as sandbox:
        environment = fill_state(sandbox)
        load_before = load_average()
        base = bare_figures(bare, environment, pointer)
        app = app_figures(binary, environment, pointer, shot)
    print(f"load average before: {load_before}; after: {load_average()}")
    print(f"{'':40}{'bare window':>30}{'Varnok':>30}{'ratio':>8}")
    rows = [
        ("card tile click -> card pane drawn", base[0], app[0], 3),
        ("project tab click -> board drawn", base[1], app[1], 3),
    ]
    for name, a, b, goal in rows:
        print(f"{name:40}{ms(a):>30}{ms(b):>30}{statistics.median(b) / statistics.median(a):7.1f}x  (goal <= {goal}x)")
    print(f"{'tab click -> busy until':40}{ms([b[0] for b in base[2]]):>30}{ms([b[0] for b in app[2]]):>30}{'':8}  (goal: nothing busy after 100 ms)")
    print(f"{'tab click -> CPU from 100 ms to 2 s':40}{ms([b[1] for b in base[2]]):>30}{ms([b[1] for b in app[2]]):>30}")
    print(f"{f'{IDLE_S} s at rest, CPU':40}{base[3]:>28.2f} s{app[3]:>28.2f} s{app[3] / max(base[3], TICK_S):7.1f}x  (goal <= 2x; "
          f"{len(PROJECTS)} projects x {CARDS} cards)")


if __name__ == "__main__":
    main()
