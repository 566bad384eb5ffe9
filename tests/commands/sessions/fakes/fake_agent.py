#!/usr/bin/python3
# A stand-in for an agent program, installed as "claude" and "codex". It
# records its arguments, environment and directory, then does what
# FAKE_AGENT_MODE says: "read" (default) puts its terminal in raw mode and
# logs every read, one line of hex each; "exit:N" prints a line and exits with N;
# "signal:NAME" ends itself with that signal. FAKE_AGENT_SCREEN is printed after its
# first line, as an agent's question would be.
import json
import os
import signal
import sys
import time
import tty

record_dir = os.environ["FAKE_AGENT_DIR"]
name = os.environ.get("VARNOK_TASK") or os.path.basename(sys.argv[0])
with open(os.path.join(record_dir, name + ".json"), "w") as record:
    json.dump({"pid": os.getpid(), "program": os.path.basename(sys.argv[0]), "argv": sys.argv[1:], "env": dict(os.environ),
               "cwd": os.getcwd()}, record)

mode = os.environ.get("FAKE_AGENT_MODE", "read")
if mode.startswith("exit:"):
    print("fake agent done")
    sys.exit(int(mode[5:]))
if mode.startswith("signal:"):
    number = getattr(signal, "SIG" + mode[7:])
    signal.signal(number, signal.SIG_DFL)
    os.kill(os.getpid(), number)
    time.sleep(5)

tty.setraw(0)
sys.stdout.write("fake agent ready\r\n" + os.environ.get("FAKE_AGENT_SCREEN", ""))
sys.stdout.flush()
open(os.path.join(record_dir, name + ".ready"), "w").close()
with open(os.path.join(record_dir, name + ".input"), "a") as log:
    while True:
        data = os.read(0, 4096)
        if not data:
            break
        log.write(data.hex() + "\n")
        log.flush()
