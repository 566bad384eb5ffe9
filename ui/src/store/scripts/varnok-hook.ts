/** Run by every agent hook with the card id; stores the hook payload as one line of the card's log. */
export const VARNOK_HOOK = String.raw`# varnok-hook <card-id>: appends the agent's hook payload (standard input) to the
# card's event log as one line. This build hosts the agents itself, so the hook
# only records the event and never ends a session.
events="$VARNOK_EVENTS"
[ -n "$events" ] || events="$HOME/.varnok/events"
mkdir -p "$events"
payload=$(tr -d '\n')
printf '{"at":%s,"hook":%s}\n' "$(date +%s)" "$payload" >> "$events/$1.jsonl"
exit 0
`;
