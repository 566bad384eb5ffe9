/** A session's transcript: its rows and how agent output folds into them, token counts, the transcript view. */
export { compact_count, cost_hint, new_tokens, usage_breakdown, type UsageRecord } from "./tokens";
export {
  add_tool_call,
  add_tool_result,
  last_reply,
  one_line,
  settle_entries,
  type ToolEntry,
  type TranscriptEntry,
} from "./entries";
export { bare_tool_name, summarize_tool_args, summarize_tool_result } from "./summaries";
export { codex_item_call, codex_item_tool } from "./codex-items";
export { read_claude_transcript, read_codex_rollout } from "./transcript-files";
export { TranscriptView } from "./TranscriptView";
