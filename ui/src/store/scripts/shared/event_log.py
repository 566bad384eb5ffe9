# The state root, and one line appended to an event log in a single write.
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
