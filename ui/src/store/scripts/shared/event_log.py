# The state root, and the reading and appending of event log lines.
import json
import os
import time


def state_root():
    # An empty VARNOK_HOME counts as unset, as it does for the application.
    return os.environ.get("VARNOK_HOME") or os.path.join(os.path.expanduser("~"), ".varnok")


def append(log, payload):
    line = json.dumps({"at": int(time.time()), "varnok": payload}) + "\n"
    fd = os.open(log, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
    try:
        os.write(fd, line.encode("utf-8"))
    finally:
        os.close(fd)


def varnok_events(data):
    """The "varnok" objects of the whole lines in data (bytes); lines that are not JSON are passed over."""
    for raw in data.split(b"\n")[:-1]:
        try:
            line = json.loads(raw.decode("utf-8", "replace"))
        except ValueError:
            continue
        event = line.get("varnok") if isinstance(line, dict) else None
        if isinstance(event, dict):
            yield event
