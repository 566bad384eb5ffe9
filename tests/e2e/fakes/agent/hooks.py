"""Running the hook commands of an agent's hook settings for one event, as the agents do: each
matching command under sh, in the session's directory, with the event's payload on stdin."""
import json
import re
import subprocess

HOOK_TIME_LIMIT = 60

# The payload key a registration's matcher is matched against, for the events that have one.
MATCHED_KEY = {
    "SessionStart": "source",
    "SessionEnd": "reason",
    "Notification": "notification_type",
    "PreToolUse": "tool_name",
    "PostToolUse": "tool_name",
    "PostToolUseFailure": "tool_name",
    "PermissionRequest": "tool_name",
}


def _matches(matcher, event, payload):
    if event not in MATCHED_KEY or matcher in (None, "", "*"):
        return True
    return re.fullmatch(matcher, str(payload.get(MATCHED_KEY[event], ""))) is not None


def commands_for(hooks, payload):
    """The commands the settings run for this payload's event, in their order."""
    event = payload["hook_event_name"]
    commands = []
    for registration in hooks.get(event, []):
        if not _matches(registration.get("matcher"), event, payload):
            continue
        commands += [hook["command"] for hook in registration.get("hooks", []) if hook.get("type") == "command"]
    return commands


def run_hooks(hooks, payload, cwd, env):
    """Runs every matching command; answers (command, exit status) pairs, None for one that hung."""
    text = json.dumps(payload, separators=(",", ":"))
    results = []
    for command in commands_for(hooks, payload):
        try:
            finished = subprocess.run(["/bin/sh", "-c", command], input=text.encode(), cwd=cwd, env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=HOOK_TIME_LIMIT)
            results.append((command, finished.returncode))
        except subprocess.TimeoutExpired:
            results.append((command, None))
    return results
