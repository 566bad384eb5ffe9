#!/usr/bin/python3
"""Start-up figures of the desktop app beside a bare WebKitGTK window written in C (bare_window.c), in
one run, the two started in turn: times from exec to pixels on the screen, the memory of the open
board, the fontconfig matches of the start, and `varnok --mcp` from exec to its initialize reply
beside /bin/cat echoing a line. See startup.sh.

- first paint: the page's background is on the screen;
- first content: the app's board strip is drawn on (the bare window's first paint shows its text);
- the app's own marker: the line it logs once its first board is drawn, seen on its standard error;
- 200-card board drawn: the tiles of the left column are on the screen;
- private memory of all the processes, 1.5 s after the board (the bare window's after its paint): USS,
  and its dirty part. USS also counts the library pages only these processes have mapped, which turn
  shared once another program maps the same libraries (any other WebKit window on the machine); the
  dirty part, what the processes wrote themselves, is the same whatever else runs;
- fontconfig matches counted by fontconfig_count.so, at the first paint and once the board is drawn.
The measured starts follow one that ran until its window kept the screen it drew, as a person's do.
Usage: startup.py VARNOK BARE_WINDOW FONT_COUNTER_LIBRARY
"""
import json
import os
import select
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402
from app_machine import descendants, load_average, write_json  # noqa: E402

RUNS = int(os.environ.get("RUNS", 5))
MCP_RUNS = int(os.environ.get("MCP_RUNS", 300))
SETTLE_S = 1.5
PAGE_BACKGROUND = (0x0A, 0x19, 0x29)
# Both windows open at the screen's top left without a window manager, at 1280x820.
BACKGROUND_POINT = (600, 400)
# The app's board strip: drawn on by the first of its content (tab bar, board head, tiles).
BOARD_STRIP = (100, 200, 1, 200)
# The tiles of the app's left column cross this line of pixels, each as an edge of one colour and
# one height, one below the other; nothing else of the window makes three such equal runs.
TILE_EDGE_X = 10
TILE_EDGE_ROWS = (30, 80)
TILES_SEEN = 3
PROJECT = "b0a1d000"
CARDS = 200
CONTENT_MARKER = b"first content drawn"
INITIALIZE = (json.dumps({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {
    "protocolVersion": "2025-06-18", "capabilities": {}, "clientInfo": {"name": "bench", "version": "1"}}}) + "\n").encode()


def region(x, y, width, height):
    shot = Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), x, y, width, height)
    pixels = shot.get_pixels()
    stride, channels = shot.get_rowstride(), shot.get_n_channels()
    return [tuple(pixels[row * stride + col * channels: row * stride + col * channels + 3])
            for row in range(height) for col in range(width)]


def background_painted():
    return region(*BACKGROUND_POINT, 1, 1)[0] == PAGE_BACKGROUND


def strip_drawn():
    return background_painted() and any(pixel != PAGE_BACKGROUND for pixel in region(*BOARD_STRIP))


def cards_painted():
    column = region(TILE_EDGE_X, 0, 1, Gdk.get_default_root_window().get_height())
    runs, start = [], 0
    for row in range(1, len(column) + 1):
        if row == len(column) or column[row] != column[start]:
            runs.append((column[start], row - start))
            start = row
    edges = [run for run in runs if run[0] != PAGE_BACKGROUND and TILE_EDGE_ROWS[0] <= run[1] <= TILE_EDGE_ROWS[1]]
    return any(edges.count(edge) >= TILES_SEEN for edge in edges)


def last_project_open(state):
    """A state root whose last open project, the one to open at start, has 200 cards on a repository."""
    repo = f"{state}/../repo"
    os.makedirs(repo)
    git = ["git", "-C", repo, "-c", "user.name=Bench", "-c", "user.email=bench@example.invalid"]
    subprocess.run([*git, "init", "-q", "-b", "main"], check=True)
    subprocess.run([*git, "commit", "-q", "--allow-empty", "-m", "start"], check=True)
    project = f"{state}/projects/{PROJECT}"
    write_json(f"{project}/project.json", {"name": "Bench", "repos": [{"name": "api", "path": os.path.abspath(repo), "defaultBranch": "main"}]})
    cards = [{"id": f"{i:08x}", "title": f"Card {i}", "body": "A card of the start-up benchmark.", "column": "backlog",
              "createdAt": "2026-12-01T10:00:00.000Z", "repos": ["api"], "baseByRepo": {"api": "main"}} for i in range(CARDS)]
    write_json(f"{project}/board.json", {"version": 2, "tasks": cards})
    write_json(f"{state}/active.json", {"activeProjectId": PROJECT, "openProjectIds": [PROJECT], "maxConcurrent": 3})


def private_memory(pid):
    """USS and its dirty part, in MB, of the process and everything below it: both from one reading."""
    clean = dirty = 0
    for process in descendants(pid):
        try:
            with open(f"/proc/{process}/smaps_rollup") as rollup:
                fields = dict(line.split()[:2] for line in rollup if line.startswith("Private_"))
            clean += int(fields.get("Private_Clean:", 0))
            dirty += int(fields.get("Private_Dirty:", 0))
        except OSError:
            pass
    return {"uss": (clean + dirty) / 1024, "dirty": dirty / 1024}


class FontMatches:
    """The counter the preloaded library adds to, shared by every process of one run."""

    def __init__(self, directory):
        self.path = f"{directory}/font-matches"

    def reset(self):
        with open(self.path, "wb") as counter:
            counter.write(bytes(8))

    def read(self):
        with open(self.path, "rb") as counter:
            return int.from_bytes(counter.read(8), sys.byteorder)


def wait_for_each(drawings, started, process, limit_s=30):
    seen = [None] * len(drawings)
    while None in seen:
        for index, painted in enumerate(drawings):
            if seen[index] is None and painted():
                seen[index] = (time.monotonic() - started, FONTS.read())
        if time.monotonic() - started > limit_s or process.poll() is not None:
            raise RuntimeError(f"the window was not painted (exit status {process.poll()})")
        time.sleep(0.003)
    return seen


def marker_seen(app, started, found):
    for line in app.stderr:
        if CONTENT_MARKER in line and "marker" not in found:
            found["marker"] = time.monotonic() - started


def app_run(binary, environment):
    FONTS.reset()
    started = time.monotonic()
    app = subprocess.Popen([binary], env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    found = {}
    reader = threading.Thread(target=marker_seen, args=(app, started, found), daemon=True)
    reader.start()
    try:
        (paint, paint_fonts), (content, _), (board, board_fonts) = wait_for_each(
            [background_painted, strip_drawn, cards_painted], started, app)
        time.sleep(SETTLE_S)
        return {"paint": paint, "content": content, "marker": found.get("marker", float("nan")), "board": board,
                **private_memory(app.pid), "paint fonts": paint_fonts, "board fonts": board_fonts}
    finally:
        app.terminate()
        app.wait(10)


def earlier_session(binary, environment, state, limit_s=30):
    """A start before the measured ones, as a person's starts follow a session of use: it runs until
    the window has kept the screen it drew (last-screen.json) and its picture (last-screen.png), which
    the next start shows at once."""
    app = subprocess.Popen([binary], env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    kept = [f"{state}/last-screen.json", f"{state}/last-screen.png"]
    try:
        deadline = time.monotonic() + limit_s
        while not all(os.path.exists(path) for path in kept):
            if time.monotonic() > deadline:
                raise RuntimeError(f"the app kept no last screen and picture in {limit_s} s")
            time.sleep(0.1)
    finally:
        app.terminate()
        app.wait(10)


def bare_run(bare, environment):
    FONTS.reset()
    started = time.monotonic()
    window = subprocess.Popen([bare], env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        ((paint, paint_fonts),) = wait_for_each([background_painted], started, window)
        time.sleep(SETTLE_S)
        return {"paint": paint, **private_memory(window.pid), "paint fonts": paint_fonts}
    finally:
        window.terminate()
        window.wait(10)


def answer_time(argv, environment):
    """From exec to the first line the program writes back to the one it was given."""
    to_child, from_us = os.pipe()
    to_us, from_child = os.pipe()
    started = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, environment, file_actions=[
        (os.POSIX_SPAWN_DUP2, to_child, 0), (os.POSIX_SPAWN_DUP2, from_child, 1),
        (os.POSIX_SPAWN_CLOSE, from_us), (os.POSIX_SPAWN_CLOSE, to_us)])
    os.close(to_child)
    os.close(from_child)
    os.write(from_us, INITIALIZE)
    answer = b""
    while not answer.endswith(b"\n"):
        select.select([to_us], [], [])
        chunk = os.read(to_us, 65536)
        if not chunk:
            raise RuntimeError(f"{argv[0]} ended without answering")
        answer += chunk
    elapsed = time.perf_counter() - started
    os.close(from_us)
    os.close(to_us)
    os.waitpid(pid, 0)
    return elapsed


def median(runs, key):
    return statistics.median(run[key] for run in runs)


def row(name, bare, app, unit="s"):
    ratio = f"{app / bare:.2f}x" if bare else "-"
    figure = "{:.3f} s" if unit == "s" else "{:.2f} ms" if unit == "ms" else "{:.0f}" if unit == "" else "{:.1f} MB"
    scale = 1000 if unit == "ms" else 1
    print(f"{name:<48} {figure.format(bare * scale):>12} {figure.format(app * scale):>12} {ratio:>8}")


def main():
    global FONTS
    binary, bare, counter_library = (os.path.abspath(path) for path in sys.argv[1:4])
    with tempfile.TemporaryDirectory() as sandbox:
        FONTS = FontMatches(sandbox)
        FONTS.reset()
        # The runs share one home, as a person's starts do: the webview keeps its data between them.
        environment = dict(os.environ, HOME=f"{sandbox}/home", VARNOK_HOME=f"{sandbox}/state",
                           FONT_MATCH_COUNTER=FONTS.path, LD_PRELOAD=counter_library)
        last_project_open(f"{sandbox}/state")
        earlier_session(binary, environment, f"{sandbox}/state")
        print(f"load average before: {load_average()}")
        apps, bares = [], []
        for _ in range(RUNS):
            bares.append(bare_run(bare, environment))
            apps.append(app_run(binary, environment))
        mcp_environment = dict(os.environ, HOME=f"{sandbox}/home", VARNOK_HOME=f"{sandbox}/state")
        cat, mcp = [], []
        for _ in range(MCP_RUNS):
            cat.append(answer_time(["/bin/cat"], mcp_environment))
            mcp.append(answer_time([binary, "--mcp"], mcp_environment))
        print(f"load average after: {load_average()}")
    print(f"medians of {RUNS} starts each, taken in turn ({MCP_RUNS} for the MCP server); the app's last project has {CARDS} cards")
    print(f"{'figure':<48} {'bare window':>12} {'Varnok':>12} {'ratio':>8}")
    bare_paint = median(bares, "paint")
    row("exec -> first paint", bare_paint, median(apps, "paint"))
    row("exec -> first content (board strip drawn on)", bare_paint, median(apps, "content"))
    row("exec -> the app's first-content marker logged", bare_paint, median(apps, "marker"))
    row(f"exec -> {CARDS}-card board drawn", bare_paint, median(apps, "board"))
    row("private memory (USS), board open", median(bares, "uss"), median(apps, "uss"), unit="MB")
    row("private dirty memory, board open", median(bares, "dirty"), median(apps, "dirty"), unit="MB")
    row("fontconfig matches to the first paint", median(bares, "paint fonts"), median(apps, "paint fonts"), unit="")
    row("fontconfig matches to the board drawn", median(bares, "paint fonts"), median(apps, "board fonts"), unit="")
    row("`varnok --mcp` exec -> initialize reply (/bin/cat)", statistics.median(cat), statistics.median(mcp), unit="ms")


if __name__ == "__main__":
    main()
