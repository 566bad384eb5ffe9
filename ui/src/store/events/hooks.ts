import { is_object, type JsonObject } from "../json";
import { event_log_file, type ProjectCard } from "../paths";
import type { StateRoot } from "../root";
import { parse_line } from "./lines";
import { lines_backwards } from "./backwards";

/** What the hooks say a card's agent is doing. */
export type SubState = "idle" | "working" | "waiting" | "blocked" | "gone";

const SUB_STATES: Record<string, SubState> = {
  SessionStart: "idle",
  UserPromptSubmit: "working",
  PostToolUse: "working",
  PostToolUseFailure: "working",
  PermissionRequest: "waiting",
  Notification: "waiting",
  Stop: "idle",
  StopFailure: "blocked",
  SessionEnd: "gone",
};

const EDIT_TOOLS = ["Edit", "Write", "MultiEdit", "NotebookEdit"];

function event_name(hook: JsonObject): unknown {
  return hook.hook_event_name;
}

export function hook_sub_state(hook: JsonObject): SubState | null {
  const name = event_name(hook);
  return typeof name === "string" && Object.hasOwn(SUB_STATES, name) ? SUB_STATES[name] : null;
}

export interface BlockedFacts {
  blockedBy?: string;
  blockedDetail?: unknown;
}

export function hook_blocked_by(hook: JsonObject): BlockedFacts {
  if (event_name(hook) !== "StopFailure") return {};
  const error = hook.error;
  return { blockedBy: typeof error === "string" && error !== "" ? error : "unknown", blockedDetail: hook.error_details };
}

export function is_edit_hook(hook: JsonObject): boolean {
  return event_name(hook) === "PostToolUse" && EDIT_TOOLS.includes(hook.tool_name as string);
}

export function is_live_session_hook(hook: JsonObject): boolean {
  return typeof hook.session_id === "string" && hook.session_id !== "" && event_name(hook) !== "SessionEnd";
}

/** The hook payload of a parsed line, when the line is a hook line. */
export function hook_of(line: JsonObject | undefined): JsonObject | undefined {
  return line && is_object(line.hook) ? line.hook : undefined;
}

/** The session id of the last live-session hook among the lines. */
export function last_session_id(lines: JsonObject[]): string | undefined {
  for (let i = lines.length - 1; i >= 0; i--) {
    const hook = hook_of(lines[i]);
    if (hook && is_live_session_hook(hook)) return hook.session_id as string;
  }
  return undefined;
}

/**
 * The session to resume: the stored id unless every hook line of that session is a
 * SessionEnd, in which case the log's last live session id (or none: a fresh session).
 * The log is read from its end, a piece at a time, until a live hook of the stored session.
 */
export async function check_session_id(root: StateRoot, card: ProjectCard, stored: string): Promise<string | undefined> {
  let ended = false;
  let last_live: string | undefined;
  for await (const { hook } of hooks_backwards(root, card)) {
    const live = is_live_session_hook(hook);
    last_live ??= live ? (hook.session_id as string) : undefined;
    if (hook.session_id !== stored) continue;
    if (live) return stored;
    ended = true;
  }
  return ended ? last_live : stored;
}

/** Hook payloads of a card's log from its last line back, skipping lines that are no hook lines. */
async function* hooks_backwards(root: StateRoot, { project, card }: ProjectCard): AsyncGenerator<{ at: number; hook: JsonObject }> {
  for await (const text of lines_backwards(await event_log_file(root, { project, log: card }))) {
    const line = parse_line(text);
    const hook = hook_of(line);
    if (line && hook) yield { at: typeof line.at === "number" ? line.at : 0, hook };
  }
}

/** Whether the agent's last turn ended: the last hook with a sub-state, SessionEnd aside, is a Stop. */
export async function turn_ended(root: StateRoot, card: ProjectCard): Promise<boolean> {
  for await (const { hook } of hooks_backwards(root, card)) {
    const name = event_name(hook);
    if (name === "SessionEnd") continue;
    if (name === "Stop") return true;
    if (hook_sub_state(hook) !== null) return false;
  }
  return false;
}

export interface HookState extends BlockedFacts {
  state: SubState;
  since: number;
  sessionId?: string;
  transcript?: string;
}

/**
 * The card's state from the end of its log: the latest hook with a sub-state, since the
 * earliest line of the unbroken run of hooks with that state and blocked reason.
 */
export async function read_hook_state(root: StateRoot, card: ProjectCard): Promise<HookState | null> {
  let found: HookState | undefined;
  let settled = false;
  let session_id: string | undefined;
  let transcript: string | undefined;
  for await (const { at, hook } of hooks_backwards(root, card)) {
    if (session_id === undefined && is_live_session_hook(hook)) session_id = hook.session_id as string;
    if (transcript === undefined && typeof hook.transcript_path === "string" && hook.transcript_path !== "") {
      transcript = hook.transcript_path;
    }
    const state = settled ? null : hook_sub_state(hook);
    if (state !== null) {
      const blocked = hook_blocked_by(hook);
      if (!found) found = { state, since: at * 1000, ...blocked };
      else if (state === found.state && blocked.blockedBy === found.blockedBy) Object.assign(found, { since: at * 1000, ...blocked });
      else settled = true;
    }
    if (settled && session_id !== undefined && transcript !== undefined) break;
  }
  if (!found) return null;
  return drop_absent({ ...found, sessionId: session_id, transcript });
}

function drop_absent<T extends object>(record: T): T {
  return Object.fromEntries(Object.entries(record).filter(([, value]) => value !== undefined)) as T;
}
