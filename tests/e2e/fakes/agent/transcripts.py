"""The session transcript each agent keeps where the real one keeps it, so that the hooks'
transcript_path names a real file and a resume can find the session it continues."""
import glob
import json
import os
import re
import time
import uuid


def _claude_file(cwd, session_id):
    folder = re.sub(r"[^A-Za-z0-9]", "-", cwd)
    return os.path.join(os.path.expanduser("~"), ".claude", "projects", folder, f"{session_id}.jsonl")


def _codex_new_file(home, session_id):
    now = time.gmtime()
    folder = os.path.join(home, "sessions", time.strftime("%Y/%m/%d", now))
    return os.path.join(folder, f"rollout-{time.strftime('%Y-%m-%dT%H-%M-%S', now)}-{session_id}.jsonl")


def _codex_existing_file(home, session_id):
    found = glob.glob(os.path.join(glob.escape(home), "sessions", "*", "*", "*", f"rollout-*-{glob.escape(session_id)}.jsonl"))
    return found[0] if found else None


def find(start):
    """The transcript of the session being resumed, or None when there is no such session."""
    if not start.resume:
        return None
    if start.program == "claude":
        path = _claude_file(start.cwd, start.resume)
        return path if os.path.isfile(path) else None
    return _codex_existing_file(start.codex_home, start.resume)


def new_path(start, session_id):
    if start.program == "claude":
        return _claude_file(start.cwd, session_id)
    return _codex_new_file(start.codex_home, session_id)


class Transcript:
    def __init__(self, path, session_id, cwd):
        self.path = path
        self._session_id = session_id
        self._cwd = cwd
        os.makedirs(os.path.dirname(path), exist_ok=True)

    def add(self, role, text):
        # A prompt is a plain text; the agent's reply is a message of content blocks with its id and model.
        message = {"role": role, "content": text}
        if role == "assistant":
            message = {"id": f"msg_{uuid.uuid4().hex[:24]}", "type": "message", "role": role, "model": "fake-model",
                       "content": [{"type": "text", "text": text}]}
        entry = {"type": role, "sessionId": self._session_id, "cwd": self._cwd, "uuid": str(uuid.uuid4()),
                 "timestamp": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime()), "message": message}
        with open(self.path, "a", encoding="utf-8") as file:
            file.write(json.dumps(entry) + "\n")
