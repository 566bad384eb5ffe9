#!/usr/bin/python3
"""A message box shows while the app goes on answering, and a box closed without a button
answers its last choice. The folder chooser opens at the home folder: Open at once chooses it.

Run on a display with a session bus: on_virtual_display.sh dialogs.py VARNOK
"""
import json
import subprocess
import threading

from desktop import bridge_call, close_windows_named, wait_for, windows_named
from harness.script import run_road


def check_folder_chooser(run, app, failures):
    answers = []
    pick = json.dumps({"id": 3, "cmd": "plugin:dialog|open",
                       "args": {"options": {"title": "Pick a folder", "directory": True}}})
    asking = threading.Thread(target=lambda: answers.append(bridge_call(app.bridge_path, pick)))
    asking.start()
    if not wait_for(lambda: windows_named(b"Pick a folder"), 10):
        failures.append("the folder chooser did not show")
        return
    chooser = str(windows_named(b"Pick a folder")[0])
    subprocess.run(["xdotool", "windowfocus", "--sync", chooser], check=False, timeout=10)
    # With nothing selected, Open chooses the folder the chooser shows.
    subprocess.run(["xdotool", "key", "--window", chooser, "alt+o"], check=False, timeout=10)
    asking.join(10)
    if [json.loads(a).get("ok") for a in answers] != [run.home]:
        failures.append(f"Open at once in the folder chooser answered {answers!r}, not the home folder {run.home}")
        close_windows_named(b"Pick a folder")


def dialogs(run, app, failures):
    answers = []
    question = ('{"id":1,"cmd":"plugin:dialog|message","args":{"message":"Quit while agents work?",'
                '"title":"Question","kind":"warning","buttons":{"ok":"Quit","cancel":"Stay"}}}')
    asking = threading.Thread(target=lambda: answers.append(bridge_call(app.bridge_path, question)))
    asking.start()
    if not wait_for(lambda: windows_named(b"Question"), 10):
        failures.append("the message box did not show")
    answer = bridge_call(app.bridge_path, '{"id":2,"cmd":"owns_agents","args":{}}')
    if answer.strip() != '{"id":2,"ok":true}':
        failures.append(f"while the box showed, a command answered {answer!r}")
    close_windows_named(b"Question")
    asking.join(10)
    if [a.strip() for a in answers] != ['{"id":1,"ok":"Stay"}']:
        failures.append(f"the closed box answered {answers!r}")
    check_folder_chooser(run, app, failures)


if __name__ == "__main__":
    run_road(dialogs, driver=False)
