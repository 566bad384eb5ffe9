# varnok-done: tells Varnok that this card's task is complete.
. "$(dirname "$0")/shared/append-line.sh"
if [ "$VARNOK_ROLE" = "action" ]; then
  echo "varnok-done runs in a card's own session, not in an action's turn" >&2
  exit 1
fi
if [ -z "$VARNOK_TASK" ]; then
  echo "VARNOK_TASK is not set" >&2
  exit 1
fi
events="$VARNOK_EVENTS"
[ -n "$events" ] || events="$HOME/.varnok/events"
mkdir -p "$events"
append_line "$events/$VARNOK_TASK.jsonl" "{\"at\":$(date +%s),\"varnok\":{\"type\":\"complete\"}}"
