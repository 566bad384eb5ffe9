"""A project's files as the app leaves them in the state root: its board's cards and each card's
event log, read afresh on every call."""
import json

from sandbox import read_json


class ProjectFiles:
    def __init__(self, project_dir):
        self.project_dir = project_dir

    def card(self, card_id):
        tasks = read_json(f"{self.project_dir}/board.json", {"tasks": []})["tasks"]
        return next((task for task in tasks if task["id"] == card_id), {})

    def log(self, card_id):
        try:
            with open(f"{self.project_dir}/events/{card_id}.jsonl") as log:
                return [json.loads(line) for line in log if line.strip()]
        except (OSError, ValueError):
            return []

    def hook_events(self, card_id):
        return [line["hook"].get("hook_event_name") for line in self.log(card_id) if isinstance(line.get("hook"), dict)]
