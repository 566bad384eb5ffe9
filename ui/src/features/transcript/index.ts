/** The session read from the agent's own files: the model, the readers and followers, the view, token counts and cost. */
export {
  EMPTY_TRANSCRIPT,
  add_tool_call,
  finish_tool_call,
  add_finished_tool_call,
  last_reply,
  settle_entries,
  type TranscriptEntry,
  type TranscriptState,
  type TokenUsage,
} from "./transcript-model";
export { one_line, strip_mcp_prefix, summarize_tool_args, summarize_tool_result } from "./summaries";
export { read_claude_line, read_claude_lines } from "./claude-reader";
export { read_codex_rollout_line } from "./codex-rollout-reader";
export { read_codex_exec_line, exec_tool_row, type ExecStreamStep } from "./codex-exec-reader";
export type { LineReader } from "./line-reader";
export { follow_transcript, type StopFollowing } from "./follow-transcript";
export { RolloutSessions, follow_codex_rollout, find_rollout_by_session } from "./codex-rollouts";
export { total_tokens, new_tokens, compact_count, usage_breakdown, group_digits, type UsageRecord } from "./tokens";
export { estimate_cost, cost_hint } from "./cost";
export { TranscriptView, type TranscriptViewProps } from "./TranscriptView";
