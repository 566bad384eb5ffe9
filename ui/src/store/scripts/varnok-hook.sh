# varnok-hook <card-id>: appends the agent's hook payload (standard input) to the
# card's event log as one line. This build hosts the agents itself, so the hook
# only records the event and never ends a session.
. "$(dirname "$0")/shared/event-log.sh"
use_events_dir
payload=$(tr -d '\n')
append_line "$events/$1.jsonl" "{\"at\":$(date +%s),\"hook\":$payload}"
exit 0
