# varnok-confirm <project-id> <proposal-id> [no <reason>]: answers an open proposal.
import os
import sys

from shared.event_log import append, state_root, varnok_events

# What auto mode never covers, so a Yes from outside the app does not apply it: the app asks the
# person again. The same rule as the app's proposals.
ALWAYS_ASKED_TOOLS = ("delete_task", "reset_task", "remove_repo", "set_action", "add_repo")
GUARDED_FIELDS = {
    "update_project": ("assistantAllow", "reviewRuns", "taskInstructions", "assistantInstructions"),
    "update_repo": ("setup", "path"),
}


def open_proposals(log):
    """The proposals proposed and not yet answered, by id, in the order of the log."""
    with open(log, "rb") as f:
        data = f.read()
    proposals = {}
    for event in varnok_events(data):
        if event.get("type") == "propose" and isinstance(event.get("id"), str) and event["id"] not in proposals:
            proposals[event["id"]] = event
        elif event.get("type") == "answer" and event.get("proposal") in proposals:
            del proposals[event["proposal"]]
    return proposals


def asked_in_the_app(proposal):
    tool = proposal.get("tool")
    args = proposal.get("args") if isinstance(proposal.get("args"), dict) else {}
    if tool in ALWAYS_ASKED_TOOLS:
        return True
    if tool == "move_task":
        return args.get("column") == "done"
    fields = args.get("fields") if isinstance(args.get("fields"), dict) else {}
    return any(fields.get(key) is not None for key in GUARDED_FIELDS.get(tool, ()))


def main(args):
    if len(args) < 2:
        sys.exit("usage: varnok-confirm <project-id> <proposal-id> [no <reason>]")
    project, proposal = args[0], args[1]
    log = os.path.join(state_root(), "projects", project, "events", "assistant.jsonl")
    if not os.path.exists(log):
        sys.exit("No assistant log for project " + project + ".")
    refused = len(args) > 2 and args[2] == "no"
    note = " ".join(args[3:]) if refused else ""
    proposals = open_proposals(log)
    if proposal not in proposals:
        sys.exit("Proposal " + proposal + " is not open. Open now: " + (", ".join(sorted(proposals)) or "none"))
    answer = {"type": "answer", "proposal": proposal, "ok": not refused, "by": "remote"}
    if note:
        answer["note"] = note
    append(log, answer)
    if refused:
        print("Refused " + proposal + ".")
    elif asked_in_the_app(proposals[proposal]):
        print("Not applied yet: Varnok asks you in the app before it applies " + proposal + ".")
    else:
        print("Confirmed " + proposal + ".")


main(sys.argv[1:])
