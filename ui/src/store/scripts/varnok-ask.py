# varnok-ask <project-id> <message>: asks the project's assistant and prints its answer.
import os
import sys
import time
import uuid

from shared.event_log import append, state_root, varnok_events


def events_after(log, start):
    """The "varnok" objects of the whole lines written after byte offset start."""
    try:
        with open(log, "rb") as f:
            f.seek(start)
            data = f.read()
    except FileNotFoundError:
        return
    yield from varnok_events(data)


def main(args):
    if len(args) < 2:
        sys.exit("usage: varnok-ask <project-id> <message>    (VARNOK_HOME overrides ~/.varnok)")
    project, message = args[0], " ".join(args[1:])
    root = state_root()
    events = os.path.join(root, "projects", project, "events")
    if not os.path.isdir(events):
        sys.exit("No project " + project + " under " + root + "/projects.")
    log = os.path.join(events, "assistant.jsonl")
    ask = str(uuid.uuid4())[:8]
    start = os.path.getsize(log) if os.path.exists(log) else 0
    append(log, {"type": "ask", "id": ask, "text": message})
    timeout = os.environ.get("VARNOK_ASK_TIMEOUT", "300")
    try:
        deadline = time.time() + float(timeout)
    except ValueError:
        sys.exit("VARNOK_ASK_TIMEOUT is not a number of seconds: " + timeout)
    turn_started = False
    while time.time() < deadline:
        for event in events_after(log, start):
            kind = event.get("type")
            if kind == "said" and event.get("ask") == ask:
                print(event.get("text"))
                return
            if kind in ("propose", "create"):
                turn_started = True
        time.sleep(0.4)
    if turn_started:
        sys.exit("The assistant did not answer in time; the turn may still be running \u2014 look in the dock.")
    sys.exit("Nothing picked the message up. Is Varnok open on this project?")


main(sys.argv[1:])
