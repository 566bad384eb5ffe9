# varnok-reply <comment-id> <text>: answers a review comment of this card.
. "$(dirname "$0")/shared/event-log.sh"
. "$(dirname "$0")/shared/card-session.sh"
require_card_session varnok-reply
if [ -z "$1" ]; then
  echo "usage: varnok-reply <comment-id> <text>" >&2
  exit 1
fi

# json_text MODE: standard input as JSON string content, its lines joined by \n.
# MODE "body" also ends the text with \n (an empty body is a single \n). Backslash,
# double quote and every control character are escaped, and bytes that are not UTF-8
# become \ufffd, so the event stays one valid line whatever the arguments hold.
json_text() {
  LC_ALL=C awk -v mode="$1" '
    BEGIN {
      for (i = 1; i < 256; i++) code[sprintf("%c", i)] = i
      for (i = 1; i < 32; i++) esc[sprintf("%c", i)] = sprintf("\\u%04x", i)
      esc["\t"] = "\\t"; esc["\\"] = "\\\\"; esc["\""] = "\\\""
    }
    # The length of the UTF-8 character at byte i of s; when the bytes there are none,
    # minus the number of bytes that make up the broken start (each gets one \ufffd).
    function utf8_length(s, i,    lead, length_, low, high, k, next_) {
      lead = code[substr(s, i, 1)]
      if (lead >= 194 && lead <= 223) length_ = 2
      else if (lead >= 224 && lead <= 239) length_ = 3
      else if (lead >= 240 && lead <= 244) length_ = 4
      else return -1
      low = 128; high = 191
      if (lead == 224) low = 160
      if (lead == 237) high = 159
      if (lead == 240) low = 144
      if (lead == 244) high = 143
      for (k = 1; k < length_; k++) {
        next_ = code[substr(s, i + k, 1)]
        if (next_ < (k == 1 ? low : 128) || next_ > (k == 1 ? high : 191)) return -k
      }
      return length_
    }
    {
      out = ""
      for (i = 1; i <= length($0); ) {
        c = substr($0, i, 1)
        if (code[c] < 128) { out = out ((c in esc) ? esc[c] : c); i++; continue }
        n = utf8_length($0, i)
        if (n > 0) { out = out substr($0, i, n); i += n }
        else { out = out "\\ufffd"; i -= n }
      }
      printf "%s%s", (NR > 1 ? "\\n" : ""), out
    }
    END { if (mode == "body") printf "\\n" }'
}

id=$(printf '%s\n' "$1" | json_text id)
shift
body=$(printf '%s\n' "$*" | tr -d '\r' | json_text body)
use_events_dir
append_line "$events/$VARNOK_TASK.jsonl" "{\"at\":$(date +%s),\"varnok\":{\"type\":\"reply\",\"comment\":\"$id\",\"body\":\"$body\"}}"
