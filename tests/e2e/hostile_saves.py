#!/usr/bin/python3
"""Work that must not be lost without a word, in the real app:

- two instances on one state root each file cards, and a card is appended to board.json by hand
  while both run: every card stays in the file, and each window draws the others' cards;
- two projects hold a card of the same id (a project folder copied by hand): opening the second
  leaves the first one's agent running, and a create line naming the other project's card is
  refused on the card;
- the app killed with SIGKILL while it saves, again and again: board.json is always a whole
  board, and once the app runs again no temporary file is left beside it;
- a full disk, and one turned read-only: the capture panel hears that the filing failed, and the
  card is not saved later once the disk takes writes again;
- a state root that cannot be written: the app says why in a window before it ends;
- a capture panel asked for 40000 x 40000 opens no larger than the screen, and a panel resized
  past the screen is remembered no larger than it;
- a board whose cards are an object: a filing is refused with the reason and board.json stays
  byte for byte;
- a card with a key nested 50,000 lists deep: the board draws its cards, a filing lands at once,
  and the value stays in the file.

Run on a 1400x900 display with a session bus, as root (the full and the read-only disks are small
file systems of their own): on_virtual_display.sh hostile_saves.py VARNOK FAKE_AGENT_BIN
"""
import contextlib
import glob
import json
import os
import random
import signal
import subprocess
import time

from capture_window import geometry, xdotool
from desktop import end_process, save_screen, screen_pixels, wait_for, windows_named
from harness.script import script
from sandbox import app_environment, make_repo, read_json, write_json

SHOP = "0a0b0c0d"
BLOG = "0b0b0c0d"
SCREEN = (1400, 900)


def card(card_id, title, **fields):
    return {"id": card_id, "title": title, "body": "", "column": "backlog", "createdAt": "2026-12-01T10:00:00.000Z",
            "repos": ["shop"], "baseByRepo": {"shop": "main"}, **fields}


def file_request(card_id, title, project=SHOP):
    """What the capture panel sends to file a card in Backlog."""
    fields = {"title": title, "body": title, "repos": ["shop"], "baseByRepo": {"shop": "main"}, "agent": "claude",
              "model": "", "ticket": "", "startsAfter": []}
    return {"taskId": card_id, "projectId": project, "fields": fields, "start": False}


class Machine:
    """A state root with the project Shop (and Blog when asked), in a sandbox of its own."""

    def __init__(self, sandbox, agent_bin=None, state=None):
        self.sandbox = sandbox
        self.agent_bin = agent_bin
        self.state = state or f"{sandbox}/state"
        os.makedirs(f"{sandbox}/home", exist_ok=True)
        self.repo = make_repo(f"{sandbox}/repos/shop")

    def add_project(self, project, name, cards):
        write_json(f"{self.state}/projects/{project}/project.json",
                   {"name": name, "repos": [{"name": "shop", "path": self.repo, "defaultBranch": "main"}]})
        write_json(self.board_file(project), {"version": 2, "tasks": cards})

    def settings(self, **settings):
        write_json(f"{self.state}/active.json", {"activeProjectId": SHOP, "openProjectIds": [SHOP], **settings})

    def board_file(self, project=SHOP):
        return f"{self.state}/projects/{project}/board.json"

    def board(self, project=SHOP):
        return read_json(self.board_file(project), None)

    def card_ids(self, project=SHOP):
        board = self.board(project)
        return [one["id"] for one in board["tasks"]] if board else None

    def temporaries(self, project=SHOP):
        return glob.glob(f"{self.board_file(project)}.*.tmp")

    def environment(self, name):
        return app_environment(self.sandbox, self.agent_bin, None, VARNOK_HOME=self.state,
                               VARNOK_TEST_BRIDGE=f"{self.sandbox}/{name}.bridge")


class Filer:
    """Files cards through an app's test bridge as the capture panel does."""

    def __init__(self, machine, app):
        self.machine = machine
        self.bridge = app.bridge

    def send(self, request):
        """Sends a file request as the capture panel does, without waiting for its answer."""
        self.bridge.call("plugin:event|emit", {"event": "varnok://panel-file", "payload": request})

    def file(self, card_id, title, project=SHOP, seconds=90):
        """Files a card as the capture panel does; answers the main window's answer to the panel
        once it is in (an error), or once the card is in board.json ({})."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.bridge.events.clear()
            self.send(file_request(card_id, title, project))
            answer = self.bridge.wait_event("varnok://panel-wrote", 10)
            # Until the window has read its projects, it knows of nowhere to file.
            if answer != "none" and answer.get("error") != "That project is gone, so there is nowhere to file this.":
                if answer == {} and not wait_for(lambda: card_id in (self.machine.card_ids(project) or []), 30):
                    return {"error": "answered as filed, but not in board.json"}
                return answer
            time.sleep(0.5)
        return "none"


@contextlib.contextmanager
def small_disk(path, size):
    """A file system of its own at the path (a tmpfs of that size), gone afterwards."""
    os.makedirs(path, exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", path], check=True)
    try:
        yield path
    finally:
        subprocess.run(["umount", "-l", path], check=False)


def check_two_instances(run, sandbox, failures):
    """A and B on one state root, and a person editing board.json by hand meanwhile; B's window is
    looked at through a page driver."""
    machine = Machine(sandbox)
    machine.add_project(SHOP, "Shop", [card("0000aaaa", "Already there")])
    machine.settings()
    with run.start(machine.environment("a"), driver=False) as a, run.start(machine.environment("b")) as b:
        first, second, page = Filer(machine, a), Filer(machine, b), b.page
        if first.file("1a000001", "Filed in A") != {}:
            failures.append("instance A could not file its card")
        page.wait_drawn('[data-card="0000aaaa"]')
        # B holds the board it read at its start, without A's card; its own filing keeps A's.
        if second.file("1b000001", "Filed in B") != {}:
            failures.append("instance B could not file its card")
        on_disk = machine.board()
        on_disk["tasks"].append(card("0000eeee", "Added by hand"))
        with open(machine.board_file(), "w") as out:
            out.write(json.dumps(on_disk, indent=4))
        if first.file("1a000002", "Filed in A again") != {}:
            failures.append("instance A could not file its second card")
        if second.file("1b000002", "Filed in B again") != {}:
            failures.append("instance B could not file its second card")
        expected = ["0000aaaa", "1a000001", "1b000001", "0000eeee", "1a000002", "1b000002"]
        if sorted(machine.card_ids() or []) != sorted(expected):
            failures.append(f"two instances and a hand edit left {machine.card_ids()} in board.json")
        # Each save of B's brought what the others wrote into its window.
        for card_id in expected:
            try:
                page.wait_drawn(f'[data-card="{card_id}"]', seconds=20)
            except AssertionError as error:
                failures.append(f"instance B does not show {card_id}: {error}")
        if machine.temporaries():
            failures.append(f"temporary files left: {machine.temporaries()}")


def check_same_card_in_two_projects(run, sandbox, failures):
    """Shop's started card 0c0c0c0c runs its agent; Blog, a copy made by hand, holds a card of the
    same id in Backlog, and a card 0d0d0d0d of its own."""
    machine = Machine(sandbox, run.agent_bin)
    shared, blogs_own = "0c0c0c0c", "0d0d0d0d"
    write_json(f"{sandbox}/home/.claude.json", {"hasCompletedOnboarding": True})
    machine.add_project(SHOP, "Shop", [card(shared, "Shared id", column="ready", agent="claude")])
    machine.add_project(BLOG, "Blog", [card(shared, "Shared id"), card(blogs_own, "Blog's own")])
    machine.settings(maxConcurrent=2, openProjectIds=[SHOP, BLOG])
    with run.start(machine.environment("app")) as app:
        page = app.page
        sessions = lambda: app.bridge.call("list_sessions")[1]
        if not wait_for(lambda: sessions() == [f"varnok-{shared}"], 60):
            failures.append(f"Shop's card did not start: {sessions()}")
            return
        # The agent writes a create line with the id of Blog's card.
        with open(f"{machine.state}/projects/{SHOP}/events/{shared}.jsonl", "a") as log:
            log.write(json.dumps({"at": int(time.time()), "varnok": {"type": "create", "id": blogs_own, "title": "Taken id",
                                                                      "body": "", "repos": ["shop"]}}) + "\n")
        try:
            page.wait_drawn(".error-line", f"{blogs_own} is a card of the project Blog, so no card was filed.")
        except AssertionError as error:
            failures.append(f"the create line with Blog's id was not refused on the card: {error}")
        if blogs_own in (machine.card_ids(SHOP) or []):
            failures.append("Shop filed a card with Blog's card id")
        # A line in Blog's log that its opening applies once it has swept the sessions: its error line
        # says the sweep is over.
        os.makedirs(f"{machine.state}/projects/{BLOG}/events", exist_ok=True)
        with open(f"{machine.state}/projects/{BLOG}/events/{blogs_own}.jsonl", "a") as log:
            log.write(json.dumps({"at": int(time.time()), "varnok": {"type": "complete"}}) + "\n")
        page.run("""[...document.querySelectorAll('.project-tab .tab-name')]
                      .find((tab) => tab.textContent.includes('Blog')).click();""")
        page.wait_drawn(".error-line", "Signalled complete from Backlog", seconds=60)
        if sessions() != [f"varnok-{shared}"]:
            failures.append(f"opening Blog ended Shop's agent: the sessions are {sessions()}")
        if page.run("return [...document.querySelectorAll('.toast')].map((toast) => toast.textContent)"):
            failures.append("opening Blog said it stopped a session")


def check_killed_while_saving(run, sandbox, failures, rounds=5):
    """Cards filed as fast as the window takes them, and the app killed at a moment of chance."""
    machine = Machine(sandbox)
    machine.add_project(SHOP, "Shop", [card(f"0000{index:04x}", f"Card {index}") for index in range(60)])
    machine.settings()
    for round_number in range(rounds):
        with run.start(machine.environment(f"round{round_number}"), driver=False) as app:
            filer = Filer(machine, app)
            if filer.file(f"3{round_number:03x}0000", "Opened") != {}:
                failures.append(f"round {round_number}: the app did not file its first card")
            for index in range(1, 40):
                filer.send(file_request(f"3{round_number:03x}{index:04x}", f"Filed {index}"))
            # A moment of chance: the kill may land before, during or after any of the saves.
            time.sleep(random.uniform(0, 0.5))
            app.process.send_signal(signal.SIGKILL)
            app.process.wait()
        board = machine.board()
        if not board or f"3{round_number:03x}0000" not in [one["id"] for one in board["tasks"]]:
            failures.append(f"round {round_number}: after SIGKILL board.json is not a whole board with what was saved")
            return
    # The next start reads the board under the folder's lock, and what a killed write left goes.
    with run.start(machine.environment("after"), driver=False) as app:
        if Filer(machine, app).file("4a000001", "After the kills") != {}:
            failures.append("the app did not file a card after the kills")
        if machine.temporaries():
            failures.append(f"temporary files left after the kills: {machine.temporaries()}")


def check_full_disk(run, sandbox, failures):
    """The state root on a small disk that fills up and is freed again, then turns read-only and
    writable again, all while the app runs."""
    with small_disk(f"{sandbox}/disk", "4m") as disk:
        machine = Machine(sandbox, state=f"{disk}/state")
        machine.add_project(SHOP, "Shop", [card("0000aaaa", "Already there")])
        machine.settings()
        with run.start(machine.environment("app"), driver=False) as started:
            app = Filer(machine, started)
            if app.file("5a000001", "Before the disk filled") != {}:
                failures.append("the app could not file a card before the disk filled")
            filler = f"{disk}/filler"
            with open(filler, "wb") as out:
                with contextlib.suppress(OSError):
                    while True:
                        out.write(b"\0" * 65536)
                        out.flush()
            answer = app.file("5a000002", "On a full disk")
            if not str(answer.get("error", "")).startswith("Could not file the task: ") or "No space left" not in answer["error"]:
                failures.append(f"the capture panel heard {answer} for a card filed on a full disk")
            os.remove(filler)
            if app.file("5a000003", "Once there was room") != {}:
                failures.append("the app could not file a card once there was room")
            # The same disk turned read-only under the running app, and writable again.
            subprocess.run(["mount", "-o", "remount,ro", disk], check=True)
            answer = app.file("5a000004", "On a read-only disk")
            if "Read-only file system" not in str(answer.get("error", "")):
                failures.append(f"the capture panel heard {answer} for a card filed on a read-only disk")
            subprocess.run(["mount", "-o", "remount,rw", disk], check=True)
            if app.file("5a000005", "Writable again") != {}:
                failures.append("the app could not file a card once the disk was writable again")
            ids = machine.card_ids() or []
            if {"5a000002", "5a000004"} & set(ids) or not {"0000aaaa", "5a000001", "5a000003", "5a000005"} <= set(ids):
                failures.append(f"after the full and the read-only disk board.json holds {ids}")
            if machine.temporaries():
                failures.append(f"temporary files left on the full disk: {machine.temporaries()}")


def window_drawn(window, title):
    """Why the native window is not drawn where a person sees it, or None: it must be viewable, of a
    usable size, and show more than a plain fill (its text) on the screen."""
    if str(window) not in xdotool("search", "--onlyvisible", "--name", f"^{title}$").split():
        return "it is not viewable"
    at = geometry(window)
    if not at or at[2] < 100 or at[3] < 50:
        return f"its geometry is {at}"
    x, y = max(at[0], 0), max(at[1], 0)
    width, height = min(at[2], SCREEN[0] - x), min(at[3], SCREEN[1] - y)
    pixels = screen_pixels((x, y, width, height))
    colours = {pixels[index:index + 3] for index in range(0, len(pixels) - 3, 3 * 7)}
    return f"it shows {len(colours)} colours" if len(colours) < 3 else None


def check_read_only_root(run, sandbox, failures):
    """The state root's folder exists on a disk mounted read-only."""
    with small_disk(f"{sandbox}/disk", "1m") as disk:
        os.makedirs(f"{disk}/state")
        subprocess.run(["mount", "-o", "remount,ro", disk], check=True)
        environment = app_environment(sandbox, VARNOK_HOME=f"{disk}/state")
        os.makedirs(environment["HOME"], exist_ok=True)
        process = subprocess.Popen([run.binary], env=environment, stderr=subprocess.PIPE, text=True)
        try:
            if not wait_for(lambda: windows_named(b"Varnok could not start"), 60):
                failures.append("a read-only state root showed no window that says why")
                return
            dialog = windows_named(b"Varnok could not start")[0]
            wait_for(lambda: window_drawn(dialog, "Varnok could not start") is None, 20)
            problem = window_drawn(dialog, "Varnok could not start")
            if problem:
                failures.append(f"the window that says why is not drawn: {problem}")
            save_screen(f"{os.environ.get('VARNOK_SHOTS', sandbox)}/read-only-root.png")
            if xdotool("search", "--onlyvisible", "--name", "^([Vv]arnok|File a task)$"):
                failures.append("the main window opened on a state root that cannot be written")
            # Its Close button, along the bottom edge.
            x, y, width, height = geometry(dialog)
            xdotool("mousemove", str(x + width // 2), str(y + height - 15), "click", "1")
            status = process.wait(30)
            errors = process.stderr.read()
            if status != 1 or f"varnok: {disk}/state/running: Read-only file system (os error 30)" not in errors:
                failures.append(f"the app ended with {status} and said {errors!r}")
        finally:
            if process.poll() is None:
                end_process(process)


def check_oversized_panel(run, sandbox, failures):
    """A panel asked for far more than the screen, and one resized past it by hand."""
    machine = Machine(sandbox)
    machine.add_project(SHOP, "Shop", [])
    machine.settings()
    with run.start(machine.environment("app"), driver=False) as app:
        if Filer(machine, app).file("6a000001", "The window is up") != {}:
            failures.append("the app did not come up for the panel's sizes")
        if app.bridge.call("panel_open", {"size": {"width": 40000, "height": 40000}}) != ("ok", None):
            failures.append("panel_open with 40000 x 40000 failed")
            return
        if not wait_for(lambda: windows_named(b"File a task"), 20):
            failures.append("the panel did not open")
            return
        panel = windows_named(b"File a task")[0]
        fits = lambda: (at := geometry(panel)) and at[2] <= SCREEN[0] and at[3] <= SCREEN[1]
        if not wait_for(fits, 20):
            failures.append(f"a panel asked for 40000 x 40000 opened at {geometry(panel)}")
        if app.bridge.call("panel_resize", {"height": 40000}) != ("ok", None) or not wait_for(fits, 20):
            failures.append(f"a panel asked for a height of 40000 is {geometry(panel)}")
        # Dragged past the screen: the size the page reports, and the main window keeps, is the screen's.
        xdotool("windowsize", str(panel), "3000", "2400")
        remembered = lambda: (read_json(f"{machine.state}/active.json", {}) or {}).get("panelSize")
        if not wait_for(remembered, 30):
            failures.append("a panel resized by hand was not remembered")
        elif remembered()["width"] > SCREEN[0] or remembered()["height"] > SCREEN[1]:
            failures.append(f"a panel resized past the screen was remembered as {remembered()}")


def check_cards_an_object(run, sandbox, failures):
    machine = Machine(sandbox)
    machine.add_project(SHOP, "Shop", [])
    text = json.dumps({"version": 2, "tasks": {"c0000001": card("c0000001", "Keep me")}})
    with open(machine.board_file(), "w") as out:
        out.write(text)
    machine.settings()
    with run.start(machine.environment("a"), driver=False) as app:
        answer = Filer(machine, app).file("1a000001", "Filed")
        reason = f'{machine.board_file()}: "tasks" is an object, not a list.'
        if not isinstance(answer, dict) or reason not in answer.get("error", ""):
            failures.append(f"a filing into a board whose cards are an object answered {answer}")
        with open(machine.board_file()) as board:
            if board.read() != text:
                failures.append("a board whose cards are an object was written over")


def check_deep_value(run, sandbox, failures):
    machine = Machine(sandbox)
    machine.add_project(SHOP, "Shop", [])
    deep = "[" * 50_000 + "]" * 50_000
    deep_card = json.dumps(card("d0000001", "Deep"))[:-1] + f', "deep": {deep}}}'
    with open(machine.board_file(), "w") as out:
        out.write(f'{{"version": 2, "tasks": [{deep_card}, {json.dumps(card("0000aaaa", "Plain"))}]}}')
    machine.settings()
    with run.start(machine.environment("a")) as app:
        for card_id in ("d0000001", "0000aaaa"):
            try:
                app.page.wait_drawn(f'[data-card="{card_id}"]', seconds=30)
            except AssertionError as error:
                failures.append(f"the board with a deep value does not show {card_id}: {error}")
        # The board drawn, the window knows where to file; Python's own reader cannot read this board.
        filer = Filer(machine, app)
        filer.bridge.events.clear()
        started = time.monotonic()
        filer.send(file_request("1a000001", "Filed"))
        answer = filer.bridge.wait_event("varnok://panel-wrote", 30)
        print(f"deep value: a filing answered {answer} in {time.monotonic() - started:.2f} s", flush=True)
        with open(machine.board_file()) as board:
            text = board.read()
        if answer != {} or '"id": "1a000001"' not in text:
            failures.append(f"a filing into a board with a deep value answered {answer}")
        if f'"deep": {deep}' not in text:
            failures.append("the deep value went from board.json")


def main():
    """Runs every check, or those named after the two paths (without their "check_"), each in a
    folder of its own."""
    checks = [check_two_instances, check_same_card_in_two_projects, check_killed_while_saving, check_full_disk,
              check_read_only_root, check_oversized_panel, check_cards_an_object, check_deep_value]
    with script(agents=True) as run:
        wanted = set(run.args)
        for check in checks:
            name = check.__name__.removeprefix("check_")
            if wanted and name not in wanted:
                continue
            sandbox = f"{run.sandbox}/{name}"
            os.makedirs(sandbox)
            check(run, sandbox, run.failures)


if __name__ == "__main__":
    main()
