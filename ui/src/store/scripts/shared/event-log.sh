# append_line LOG TEXT: appends TEXT and a line feed to LOG in a single write.
# A shell's printf may split a long line into several writes, between which another
# process's line could land; one dd write of the whole line keeps every line whole.
append_line() {
  line_file=$(mktemp) || return 1
  printf '%s\n' "$2" > "$line_file"
  dd if="$line_file" of="$1" bs=$(($(wc -c < "$line_file"))) count=1 oflag=append conv=notrunc status=none
  appended=$?
  rm -f "$line_file"
  return $appended
}

# use_events_dir: sets events to the card's events folder (VARNOK_EVENTS, else the old
# layout's folder) and creates it when missing.
use_events_dir() {
  events="$VARNOK_EVENTS"
  [ -n "$events" ] || events="$HOME/.varnok/events"
  mkdir -p "$events"
}
