# varnok-done: tells Varnok that this card's task is complete.
. "$(dirname "$0")/shared/event-log.sh"
. "$(dirname "$0")/shared/card-session.sh"
require_card_session varnok-done
use_events_dir
append_line "$events/$VARNOK_TASK.jsonl" "{\"at\":$(date +%s),\"varnok\":{\"type\":\"complete\"}}"
