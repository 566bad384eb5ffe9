# require_card_session NAME: ends the script NAME unless it runs in a card's own agent
# session (not in an action's turn, and with the card's id in VARNOK_TASK).
require_card_session() {
  if [ "$VARNOK_ROLE" = "action" ]; then
    echo "$1 runs in a card's own session, not in an action's turn" >&2
    exit 1
  fi
  if [ -z "$VARNOK_TASK" ]; then
    echo "VARNOK_TASK is not set" >&2
    exit 1
  fi
}
