/** A session's transcript: for now, how its token use is counted and written. */
export { compact_count, cost_hint, new_tokens, usage_breakdown, type UsageRecord } from "./tokens";
