/** A session's transcript: for now, how its token use is counted and written. */
export { compact_count, cost_hint, new_tokens, usage_breakdown, type UsageRecord } from "./tokens";
export { one_line, strip_mcp_prefix, summarize_tool_args, summarize_tool_result } from "./summaries";
export { exec_tool_row } from "./codex-exec-reader";
