# varnok-reply <comment-id> <text>: answers a review comment of this card.
. "$(dirname "$0")/shared/append-line.sh"
if [ "$VARNOK_ROLE" = "action" ]; then
  echo "varnok-reply runs in a card's own session, not in an action's turn" >&2
  exit 1
fi
if [ -z "$VARNOK_TASK" ]; then
  echo "VARNOK_TASK is not set" >&2
  exit 1
fi
if [ -z "$1" ]; then
  echo "usage: varnok-reply <comment-id> <text>" >&2
  exit 1
fi

# json_text MODE: standard input as JSON string content, its lines joined by \n.
# MODE "body" also ends the text with \n (an empty body is a single \n). Backslash,
# double quote and every control character are escaped, so the event stays one valid
# line whatever the arguments hold.
json_text() {
  LC_ALL=C awk -v mode="$1" '
    BEGIN {
      for (i = 1; i < 32; i++) esc[sprintf("%c", i)] = sprintf("\\u%04x", i)
      esc["\t"] = "\\t"; esc["\\"] = "\\\\"; esc["\""] = "\\\""
    }
    {
      out = ""
      for (i = 1; i <= length($0); i++) { c = substr($0, i, 1); out = out ((c in esc) ? esc[c] : c) }
      printf "%s%s", (NR > 1 ? "\\n" : ""), out
    }
    END { if (mode == "body") printf "\\n" }'
}

id=$(printf '%s\n' "$1" | json_text id)
shift
body=$(printf '%s\n' "$*" | tr -d '\r' | json_text body)
events="$VARNOK_EVENTS"
[ -n "$events" ] || events="$HOME/.varnok/events"
mkdir -p "$events"
append_line "$events/$VARNOK_TASK.jsonl" "{\"at\":$(date +%s),\"varnok\":{\"type\":\"reply\",\"comment\":\"$id\",\"body\":\"$body\"}}"
