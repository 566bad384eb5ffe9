#!/usr/bin/python3
"""Output an agent may leave in the real app: a long opening prompt, a 100 MB untracked log, and
hook lines of every awkward shape in a card's event log (30 MB long, 100,000 short ones, one written
in two halves 3 s apart, invalid UTF-8, NUL bytes). Each card holds its turn while its case is laid,
then signals complete through the real MCP server: the card must reach Review in board.json and on
the drawn board, while a timer in the page measures how long its main thread was held.

Prints per case: the time from the release to board.json and to the drawn board, and the page's
longest stall. The checks use generous bounds (STALL_BOUND, APPLIED_BOUND), so a busy machine does
not fail them; the printed figures are the measure.

Run on a display with a session bus: on_virtual_display.sh hostile_output.py VARNOK FAKE_AGENT_BIN
"""
import json
import os
import time

from desktop import wait_for
from harness.script import run_road
from sandbox import make_repo, read_json, write_json

PROJECT = "0a0b0c0d"
MEGABYTE = 1024 * 1024
# The longest the page's main thread may be held at once, in seconds, and the longest a complete
# may take to reach board.json and the drawn board: far above what a quiet machine shows (the
# figures printed: 30 MB and 100,000 lines take some seconds there, over 30 s on a machine loaded
# six times over), far below the tens of seconds a megabyte text held the page, or never.
STALL_BOUND = 5.0
APPLIED_BOUND = 120


def hook_line(session, name, **more):
    """An event line as the hook command appends it: the time, and the agent's payload."""
    hook = {"session_id": session, "hook_event_name": name, "tool_name": "Bash", **more}
    return json.dumps({"at": int(time.time()), "hook": hook}).encode() + b"\n"


def with_bytes(session, raw):
    """A hook line whose tool response holds the raw bytes as they came."""
    head, _, tail = hook_line(session, "PostToolUse", tool_response="@").partition(b"@")
    return head + raw + tail


def long_line(log, session):
    log.write(hook_line(session, "PostToolUse", tool_response="x" * (30 * MEGABYTE)))


def many_lines(log, session):
    log.write(b"".join(hook_line(session, "PostToolUse", tool_use_id=f"t{i}") for i in range(100_000)))


def two_halves(log, session):
    line = hook_line(session, "PostToolUse", tool_response="half and half")
    log.write(line[:40])
    log.flush()
    time.sleep(3)
    log.write(line[40:])


def invalid_utf8(log, session):
    log.write(with_bytes(session, b"\xff\xfe\xc3(") + b"\xff\xff\xff\n")


def nul_bytes(log, session):
    log.write(with_bytes(session, b"a\x00b") + b"\x00\x00\x00\n")


def nothing(log, session):
    pass


# Each case: its card, what its event log is given while the card holds, what else it has.
CASES = [
    ("c0000001", "a long opening prompt", nothing),
    ("c0000002", "a 100 MB untracked log", nothing),
    ("c0000003", "a 30 MB hook line", long_line),
    ("c0000004", "100,000 small hook lines", many_lines),
    ("c0000005", "a hook line written in two halves 3 s apart", two_halves),
    ("c0000006", "invalid UTF-8", invalid_utf8),
    ("c0000007", "NUL bytes", nul_bytes),
]
# About 95 KB: an agent's command line carries its opening prompt, and one argument holds at most 128 KiB.
SECTIONS = 200
LONG_PROMPT = "".join(f"## Section {i}\n\nWords of section {i}, {'and more words ' * 30}\n\n" for i in range(SECTIONS))

# Counts how late a 16 ms timer fires: the longest the main thread was held since the last reset.
STALL_WATCH = """
  if (!window.stall_watch) {
    window.stall_watch = { last: performance.now(), longest: 0 };
    setInterval(() => {
      const now = performance.now();
      window.stall_watch.longest = Math.max(window.stall_watch.longest, now - window.stall_watch.last);
      window.stall_watch.last = now;
    }, 16);
  }
  window.stall_watch.longest = 0;
"""


class Hostile:
    def __init__(self, run):
        self.sandbox = run.sandbox
        self.state = run.state
        self.records = run.records
        self.environment = run.environment("Hostile")
        self.project_dir = f"{self.state}/projects/{PROJECT}"
        self.set_up()

    def set_up(self):
        home = f"{self.sandbox}/home"
        os.makedirs(home)
        with open(f"{home}/.gitconfig", "w") as config:
            config.write("[user]\n\tname = Hostile Test\n\temail = hostile@example.com\n")
        write_json(f"{home}/.claude.json", {"hasCompletedOnboarding": True})
        api = make_repo(f"{self.sandbox}/repos/api")
        write_json(f"{self.state}/active.json", {"maxConcurrent": len(CASES), "activeProjectId": PROJECT})
        write_json(f"{self.project_dir}/project.json",
                   {"name": "Hostile", "repos": [{"name": "api", "path": api, "defaultBranch": "main"}]})
        tasks = [{"id": card, "title": what, "body": LONG_PROMPT if card == "c0000001" else f"{what}, please.",
                  "column": "ready", "createdAt": "2026-12-01T10:00:00.000Z", "repos": ["api"],
                  "baseByRepo": {"api": "main"}, "agent": "claude"} for card, what, _ in CASES]
        write_json(f"{self.project_dir}/board.json", {"version": 2, "tasks": tasks})
        for card, _, _ in CASES:
            with open(f"{self.records}/{card}.script", "w") as out:
                out.write("hold:complete")

    def column(self, card):
        tasks = read_json(f"{self.project_dir}/board.json", {"tasks": []})["tasks"]
        return next((task.get("column") for task in tasks if task["id"] == card), None)

    def holding(self, card):
        try:
            with open(f"{self.records}/{card}.log") as log:
                return any(line.rstrip("\n").endswith(" holding") for line in log)
        except OSError:
            return False

    def agent_steps(self, card):
        try:
            with open(f"{self.records}/{card}.log") as log:
                return [line.rstrip("\n").partition(" ")[2] for line in log]
        except OSError:
            return []

    def log_end(self, card):
        with open(self.event_log(card), "rb") as log:
            log.seek(max(0, os.path.getsize(self.event_log(card)) - 300))
            return log.read()

    def session_of(self, card):
        """The agent session its hooks name."""
        with open(self.event_log(card), "rb") as log:
            for line in reversed(log.read().splitlines()):
                hook = json.loads(line).get("hook", {})
                if hook.get("session_id"):
                    return hook["session_id"]
        return None

    def event_log(self, card):
        return f"{self.project_dir}/events/{card}.jsonl"

    def worktree(self, card):
        return f"{self.project_dir}/work/{card}/api"


def open_card(page, card, tab):
    page.run("document.querySelector(arguments[0]).click()", f'[data-card="{card}"]')
    button = f"[...document.querySelectorAll('.review-pane .pane-tabs button')].find((b) => b.textContent === '{tab}')"
    if page.wait_for(f"return !!{button}", 20):
        page.run(f"{button}.click()")


def longest_answer(page, seconds):
    """The page answers scripts meanwhile: the longest round trip of one, over some seconds."""
    longest = 0.0
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        start = time.monotonic()
        page.run("return 1")
        longest = max(longest, time.monotonic() - start)
        time.sleep(0.05)
    return longest


def lay_case(hostile, page, card, write, failures):
    """Lays the case before the card is let go: its log lines, its big file or its long text drawn."""
    if card == "c0000001":
        open_card(page, card, "Task")
        page.wait_drawn(".opening-prompt h2", "Section 0")
        show_all = ".opening-prompt .markdown-show-all"
        page.wait_for(f"return !!document.querySelector('{show_all}')")
        page.run(f"document.querySelector('{show_all}').scrollIntoView({{block: 'center'}})")
        page.wait_drawn(show_all)
        page.run(f"document.querySelector('{show_all}').click()")
        last = f"[...document.querySelectorAll('.opening-prompt h2')].find((h) => h.textContent === 'Section {SECTIONS - 1}')"
        page.wait_for(f"return !!{last}", APPLIED_BOUND)
        page.run(f"{last}?.scrollIntoView({{block: 'center'}})")
        page.wait_drawn(".opening-prompt h2", f"Section {SECTIONS - 1}")
    elif card == "c0000002":
        with open(f"{hostile.worktree(card)}/agent.log", "wb") as log:
            for _ in range(100):
                log.write(b"a log line of an agent that writes a lot\n" * 25_000)
        open_card(page, card, "Files")
        page.wait_drawn(".file-row", "too large to show", seconds=APPLIED_BOUND)
    else:
        session = hostile.session_of(card)
        with open(hostile.event_log(card), "ab") as log:
            write(log, session)


def run_case(hostile, page, case, failures):
    card, what, write = case
    page.run(STALL_WATCH)
    started = time.monotonic()
    lay_case(hostile, page, card, write, failures)
    laid = time.monotonic() - started
    answer = longest_answer(page, 1)
    open(f"{hostile.records}/{card}.release", "w").close()
    released = time.monotonic()
    if not wait_for(lambda: hostile.column(card) == "review", APPLIED_BOUND):
        failures.append(f"{what}: the card is in {hostile.column(card)} after its complete; "
                        f"its agent's last steps {hostile.agent_steps(card)[-8:]}, its log ends {hostile.log_end(card)!r}")
        return
    in_board = time.monotonic() - released
    tile = f'[data-column="review"] [data-card="{card}"]'
    try:
        # The Review column fills up case by case: its newest card may lie below its fold.
        page.wait_for("return !!document.querySelector(arguments[0])", APPLIED_BOUND, tile)
        page.run("document.querySelector(arguments[0])?.scrollIntoView({block: 'center'})", tile)
        page.wait_drawn(tile)
    except AssertionError as error:
        failures.append(f"{what}: {error}")
        return
    drawn = time.monotonic() - released
    stall = page.run("return window.stall_watch.longest") / 1000
    print(f"{what}: laid in {laid:.2f} s; complete in board.json {in_board:.2f} s, drawn {drawn:.2f} s after the release; "
          f"longest main-thread stall {stall * 1000:.0f} ms; longest script answer {answer * 1000:.0f} ms", flush=True)
    if stall > STALL_BOUND:
        failures.append(f"{what}: the page's main thread was held {stall:.1f} s at once")


def hostile_output(hostile, app, failures):
    if not wait_for(lambda: all(hostile.holding(card) for card, _, _ in CASES), 90):
        failures.append(f"not every card's agent holds its turn: {[c for c, _, _ in CASES if not hostile.holding(c)]}")
        return
    for case in CASES:
        run_case(hostile, app.page, case, failures)


if __name__ == "__main__":
    run_road(hostile_output, set_up=Hostile, agents=True)
