/** Asking the machine which agents run, and keeping the live records and counts in step with it. */

import { turns_running } from "../../../backend/agent-processes";
import { has_session, list_sessions, machine_agents } from "../../../backend/sessions";
import { exists } from "../../../bridge/fs";
import { read_hook_state } from "../../../store/events/hooks";
import { board_file } from "../../../store/paths";
import { list_projects } from "../../../store/projects";
import type { BoardAccess } from "../core/board-access";
import type { StartQueue } from "../core/queues";
import type { WithSettleTimers } from "../core/settle-timers";
import type { WithLive, WithStore } from "../core/stores";
import { foreign_session_rows, project_agent_rows, unseen_agent_rows, type AgentRow } from "../live/agent-rows";
import { apply_live_patch, gone_patch, observed_live_state, type LiveTaskState } from "../live/live-record";
import { card_session_name } from "../live/sessions";
import type { WithOtherBoards } from "../core/other-boards";

/** How long to wait before each look that confirms a session's end. */
const CONFIRM_DELAYS_MS = [500, 1000, 1500];

/** What looking at the sessions uses of the board. */
export type SessionPolling = BoardAccess & WithLive & WithStore & WithOtherBoards & WithSettleTimers & StartQueue;

/**
 * Lists the sessions; an open card whose session is no longer listed (and which the host says
 * it does not hold) is marked gone. Recounts, and serves the start queue when a slot came free.
 */
export async function poll_sessions(b: SessionPolling): Promise<void> {
  const listed = new Set(await list_sessions());
  const session = b.open_session();
  const running_before = b.live.snapshot().running;
  let found_gone = false;
  for (const card of session?.board.tasks ?? []) {
    const name = card_session_name(card.id);
    if (!b.live.record(session!.id, card.id).session || listed.has(name)) continue;
    if (await has_session(card.id, session!.id)) {
      listed.add(name);
      continue;
    }
    b.settle_timers.cancel(card.id);
    b.live.resume_pending.delete(card.id);
    b.live.set_live(session!.id, card.id, gone_patch(Date.now()));
    found_gone = true;
  }
  await refresh_counts(b, listed);
  if (found_gone || b.live.snapshot().running < running_before) await b.run_start_queue();
}

/** Reads the running turns and the machine's agent count and recounts what runs. */
export async function refresh_counts(b: BoardAccess & WithLive & WithStore & WithOtherBoards, listed: ReadonlySet<string>): Promise<void> {
  const [turns, machine] = await Promise.all([turns_running(), machine_agents()]);
  b.live.set_counts(listed, turns, machine ?? null);
  if (b.open_session()) await refresh_other_projects(b);
}

/** Looks again, up to three times, until the card's session is confirmed gone. */
export async function confirm_session_end(b: SessionPolling, project: string, card: string): Promise<void> {
  for (const delay of CONFIRM_DELAYS_MS) {
    await new Promise((resolve) => setTimeout(resolve, delay));
    await poll_sessions(b);
    if (!b.live.record(project, card).session) return;
  }
}

/**
 * The records and agents-list rows of every project but the open one, from the sessions,
 * turns and agent count of the last listing; only files are read, and of the boards only those
 * not kept since they were last read (see `OtherBoards`).
 */
export async function refresh_other_projects(b: BoardAccess & WithLive & WithStore & WithOtherBoards): Promise<void> {
  const open = b.open_session();
  const { sessions, turns, machine } = b.live.snapshot();
  const known = new Set(open?.board.tasks.map((card) => card.id) ?? []);
  const rows: AgentRow[] = [];
  for (const project of await list_projects(b.root)) {
    if (project.id === open?.id || !(await exists(await board_file(b.root, project.id)))) continue;
    const board = await b.other_boards.board(project.id, () => b.store.boards.load_board(project.id));
    const records: Record<string, LiveTaskState> = {};
    for (const card of board.tasks) {
      known.add(card.id);
      const session = sessions.has(card_session_name(card.id));
      const reads_log = session && (card.column === "development" || card.column === "review");
      const hook = reads_log ? await read_hook_state(b.root, { project: project.id, card: card.id }) : null;
      records[card.id] = apply_live_patch({}, observed_live_state(card, session, hook)).record;
    }
    b.live.replace_live(project.id, records);
    rows.push(...project_agent_rows(board, project, records, turns, "other"));
  }
  rows.push(...foreign_session_rows(sessions, known), ...unseen_agent_rows(sessions, machine));
  b.live.set_other_rows(rows);
}
