#!/usr/bin/python3
"""The page's script heap in the real app: switching between two projects of 200 cards, whose
bridge calls follow one another, leaves the engine's collections to what the page allocates. No
switch brings a full collection of the page's heap. (Each call's answer once counted with the
engine as a tenth of the heap let go, and a full collection came a second after every second or
third switch, keeping the page busy for 20 ms more.)

Run on a display with a session bus: on_virtual_display.sh page_collections.py VARNOK
"""
import os
import time

from desktop import wait_for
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


def logged_since(path, offset):
    with open(path, "rb") as log:
        log.seek(offset)
        return log.read().decode(errors="replace")


def main():
    with script() as run:
        set_up(run)
        with run.start(run.environment(JSC_logGC="1")) as app:
            names = list(PROJECTS.values())
            if not app.page.wait_for(FIRST_TILE_SHOWS, 30, names[0]):
                run.failures.append(f"the board of {names[0]} was not shown")
                return
            # The engine tidies the heap in full once, some seconds after the start, on a timer of its own.
            if not wait_for(lambda: FULL_COLLECTION in logged_since(run.evidence.app_log, 0), FIRST_FULL_S):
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
            full = logged_since(run.evidence.app_log, before).count(FULL_COLLECTION)
            if full:
                run.failures.append(f"{SWITCHES} project switches were followed by {full} full collections of the page's heap")


if __name__ == "__main__":
    main()
