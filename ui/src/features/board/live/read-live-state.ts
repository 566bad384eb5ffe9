/** The live state of a project's cards as the machine has it when the project opens. */

import { list_sessions, quiet_sessions } from "../../../backend/sessions";
import type { Board } from "../../../store/board-types";
import { read_hook_state } from "../../../store/events/hooks";
import { worktree_paths } from "../../../store/git";
import type { Project } from "../../../store/projects";
import type { StateRoot } from "../../../store/root";
import { worktree_path } from "../moves/done";
import { apply_live_patch, asked_live_state, observed_live_state, type LiveTaskState } from "./live-record";
import { card_session_name } from "./sessions";

export interface ReadLiveState {
  records: Record<string, LiveTaskState>;
  sessions: Set<string>;
}

/**
 * Sessions first (handed at once to `first_pass`, so the board shows them before the slower
 * reads), then the worktrees of every repository and, for cards with a session, the end of
 * their logs; last which sessions stand quiet, which the session host told only the windows
 * open at the time.
 */
export async function read_live_state(
  root: StateRoot,
  project: Project,
  board: Board,
  first_pass?: (records: Record<string, LiveTaskState>) => void,
): Promise<ReadLiveState> {
  const sessions = new Set(await list_sessions(project.id));
  const alive = (id: string) => sessions.has(card_session_name(id));
  first_pass?.(
    Object.fromEntries(board.tasks.map((card) => [card.id, apply_live_patch({}, { session: alive(card.id), ...asked_live_state(card, alive(card.id)) }).record])),
  );
  const worktrees = await worktree_paths(project.repos);
  const entries = await Promise.all(
    board.tasks.map(async (card) => {
      const session = alive(card.id);
      const hook = session ? await read_hook_state(root, { project: project.id, card: card.id }) : null;
      let left = 0;
      for (const repo of card.repos) if (worktrees.has(await worktree_path(root, project.id, card.id, repo))) left++;
      const patch = { ...observed_live_state(card, session, hook), worktree: card.repos.length > 0 && left === card.repos.length, worktreesLeft: left };
      return [card.id, patch] as const;
    }),
  );
  const quiet = await quiet_sessions(project.id);
  const records = entries.map(([id, patch]) => {
    const question = quiet[card_session_name(id)];
    const heard = question === undefined ? {} : { quiet: true, question: question === "" ? undefined : question };
    return [id, apply_live_patch({}, { ...patch, ...heard }).record] as const;
  });
  return { records: Object.fromEntries(records), sessions };
}
