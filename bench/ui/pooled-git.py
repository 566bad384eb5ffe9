#!/usr/bin/python3
"""Runs git for a benchmark the way the app's git_run does: each command started with
posix_spawn (vfork, so the caller's size does not matter) from a worker of a thread pool, in a
session of its own, with the editors set to "true" and no prompts. Reads one JSON request a
line ({"id", "dir", "args"}) and answers each with one JSON line ({"id", "code", "stdout",
"stderr"}) as soon as its git ends."""

import json
import os
import subprocess
import sys
import threading
from concurrent.futures import ThreadPoolExecutor

ENVIRONMENT = {**os.environ, "GIT_EDITOR": "true", "GIT_SEQUENCE_EDITOR": "true", "GIT_TERMINAL_PROMPT": "0"}
answers = threading.Lock()


def run(request):
    done = subprocess.run(
        ["git", "-C", request["dir"], *request["args"]],
        stdin=subprocess.DEVNULL,
        capture_output=True,
        env=ENVIRONMENT,
        start_new_session=True,
    )
    answer = {
        "id": request["id"],
        "code": done.returncode,
        "stdout": done.stdout.decode("utf-8", "replace"),
        "stderr": done.stderr.decode("utf-8", "replace"),
    }
    with answers:
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()


with ThreadPoolExecutor(max_workers=2 * (os.cpu_count() or 4)) as pool:
    for line in sys.stdin:
        pool.submit(run, json.loads(line))
