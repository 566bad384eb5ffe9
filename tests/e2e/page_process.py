#!/usr/bin/python3
"""The pages' web process in the real app, with two projects of 200 cards:
- switching between them, whose bridge calls follow one another, leaves the engine's collections to
  what the page allocates: no switch brings a full collection of the page's heap (each call's answer
  once counted with the engine as a tenth of the heap let go, and a full collection came a second
  after every second or third switch, keeping the page busy for 20 ms more);
- at rest, it does not read its memory table every 30 s (1.6 MB of text, 20 ms of its main thread).

Run on a display with a session bus: on_virtual_display.sh page_process.py VARNOK
"""
import os
import time

from desktop import wait_for
from harness.app import children
from harness.script import script
from sandbox import make_repo, write_json

PROJECTS = {"c011ec01": "Alpha", "c011ec02": "Beta"}
CARDS = 200
SWITCHES = 8
# A full collection a switch brought on came within about a second of it.
AFTER_SWITCH_S = 1.5
# What the engine's collection log (JSC_logGC) writes as a full collection starts.
FULL_COLLECTION = "=> FullCollection"
FIRST_FULL_S = 60
SWITCH_TO = """
  const tab = Array.from(document.querySelectorAll('.project-tab .tab-name')).find((name) => name.textContent.startsWith(arguments[0]));
  tab?.click();
  return !!tab;"""
# Longer than the platform's 30 s between two readings of a web process's memory table.
AT_REST_S = 35
# What the process may read at rest: its wakeups' counters and the like, far below one table.
READ_AT_REST_LIMIT = 256 * 1024
FIRST_TILE_SHOWS = "return document.querySelector('.card')?.textContent?.startsWith(arguments[0] + ' card 0') ?? false"


def set_up(run):
    os.makedirs(f"{run.sandbox}/home")
    api = make_repo(f"{run.sandbox}/repos/api")
    for project, name in PROJECTS.items():
        folder = f"{run.state}/projects/{project}"
        write_json(f"{folder}/project.json", {"name": name, "repos": [{"name": "api", "path": api, "defaultBranch": "main"}]})
        write_json(f"{folder}/board.json", {"version": 2, "tasks": [
            {"id": f"{project[-2:]}{index:06x}", "title": f"{name} card {index}", "body": f"Card {index} of {name}.",
             "column": "backlog", "createdAt": "2026-12-01T10:00:00.000Z", "repos": ["api"], "baseByRepo": {"api": "main"}}
            for index in range(CARDS)]})
    write_json(f"{run.state}/active.json", {"maxConcurrent": 2, "activeProjectId": next(iter(PROJECTS)),
                                            "openProjectIds": list(PROJECTS)})


def web_processes(app_pid):
    found = []
    for pid in children(app_pid):
        try:
            with open(f"/proc/{pid}/comm") as comm:
                if comm.read().startswith("WebKitWebProc"):
                    found.append(pid)
        except OSError:
            continue
    return found


def bytes_read(pids):
    """What the processes have read through read() and the like (their I/O counters' rchar)."""
    total = 0
    for pid in pids:
        with open(f"/proc/{pid}/io") as io:
            total += next(int(line.split()[1]) for line in io if line.startswith("rchar:"))
    return total


def check_switches(run, app):
    names = list(PROJECTS.values())
    # The engine tidies the heap in full once, some seconds after the start, on a timer of its own.
    if not wait_for(lambda: FULL_COLLECTION in run.evidence.app_log_since(0), FIRST_FULL_S):
        run.failures.append(f"no full collection came in the {FIRST_FULL_S} s after the start: "
                            "the engine's collection log is not in the app's log, or it collects otherwise")
        return
    before = os.path.getsize(run.evidence.app_log)
    for switch in range(SWITCHES):
        name = names[(switch + 1) % 2]
        if not app.page.run(SWITCH_TO, name) or not app.page.wait_for(FIRST_TILE_SHOWS, 10, name):
            run.failures.append(f"switch {switch + 1} did not show the board of {name}")
            return
        time.sleep(AFTER_SWITCH_S)
    full = run.evidence.app_log_since(before).count(FULL_COLLECTION)
    if full:
        run.failures.append(f"{SWITCHES} project switches were followed by {full} full collections of the page's heap")


def check_rest(run, app):
    pages = web_processes(app.pid)
    if not pages:
        run.failures.append("the app runs no web process")
        return
    before = bytes_read(pages)
    time.sleep(AT_REST_S)
    read = bytes_read(pages) - before
    if read > READ_AT_REST_LIMIT:
        run.failures.append(f"at rest for {AT_REST_S} s the pages' web process read {read} bytes")


def main():
    with script() as run:
        set_up(run)
        with run.start(run.environment(JSC_logGC="1")) as app:
            first = next(iter(PROJECTS.values()))
            if not app.page.wait_for(FIRST_TILE_SHOWS, 30, first):
                run.failures.append(f"the board of {first} was not shown")
                return
            check_switches(run, app)
            check_rest(run, app)


if __name__ == "__main__":
    main()
