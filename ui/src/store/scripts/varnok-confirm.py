# varnok-confirm <project-id> <proposal-id> [no <reason>]: answers an open proposal.
import os
import sys

from shared.event_log import append, state_root, varnok_events


def open_proposals(log):
    """Ids proposed and not yet answered, in the order of the log."""
    with open(log, "rb") as f:
        data = f.read()
    open_ids = []
    for event in varnok_events(data):
        if event.get("type") == "propose" and isinstance(event.get("id"), str) and event["id"] not in open_ids:
            open_ids.append(event["id"])
        elif event.get("type") == "answer" and event.get("proposal") in open_ids:
            open_ids.remove(event["proposal"])
    return open_ids


def main(args):
    if len(args) < 2:
        sys.exit("usage: varnok-confirm <project-id> <proposal-id> [no <reason>]")
    project, proposal = args[0], args[1]
    log = os.path.join(state_root(), "projects", project, "events", "assistant.jsonl")
    if not os.path.exists(log):
        sys.exit("No assistant log for project " + project + ".")
    refused = len(args) > 2 and args[2] == "no"
    note = " ".join(args[3:]) if refused else ""
    open_ids = open_proposals(log)
    if proposal not in open_ids:
        sys.exit("Proposal " + proposal + " is not open. Open now: " + (", ".join(sorted(open_ids)) or "none"))
    answer = {"type": "answer", "proposal": proposal, "ok": not refused, "by": "remote"}
    if note:
        answer["note"] = note
    append(log, answer)
    print(("Refused " if refused else "Confirmed ") + proposal + ".")


main(sys.argv[1:])
