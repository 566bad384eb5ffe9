/** The live state of a project's cards as the machine has it when the project opens. */

import { list_sessions, quiet_sessions } from "../../../backend/sessions";
import type { Board, Task } from "../../../store/board-types";
import { read_hook_state } from "../../../store/events/hooks";
import { project_path } from "../../../store/paths";
import type { Project } from "../../../store/projects";
import type { StateRoot } from "../../../store/root";
import { worktree_path } from "../moves/done";
import { apply_live_patch, observed_live_state, type LiveTaskState } from "./live-record";
import { card_session_name } from "./sessions";
import type { WorktreeLists } from "./worktree-lists";

export interface ReadLiveState {
  records: Record<string, LiveTaskState>;
  sessions: Set<string>;
}

/**
 * Sessions, then the worktrees of every repository and, for cards with a session, the end of
 * their logs; last which sessions stand quiet, which the session host told only the windows
 * open at the time. Until they are stored, the board shows the records the other projects'
 * refresh last gave its cards.
 */
export async function read_live_state(root: StateRoot, project: Project, board: Board, worktree_lists: WorktreeLists): Promise<ReadLiveState> {
  const sessions = new Set(await list_sessions(project.id));
  const alive = (id: string) => sessions.has(card_session_name(id));
  const worktrees = await worktree_lists.paths(project.repos);
  // Every card's worktree lies in the project's work folder: with none there, no card's path need be built.
  const work = await project_path(root, project.id, "work");
  const cards_have_worktrees = [...worktrees].some((path) => path.startsWith(`${work}/`));
  const read_card = async (card: Task) => {
    const session = alive(card.id);
    const hook = session ? await read_hook_state(root, { project: project.id, card: card.id }) : null;
    let left = 0;
    if (cards_have_worktrees) for (const repo of card.repos) if (worktrees.has(await worktree_path(root, project.id, card.id, repo))) left++;
    // A card without worktrees reads as the other projects' records read it, so its tile need not draw again.
    const worktree_facts = left === 0 ? {} : { worktree: left === card.repos.length, worktreesLeft: left };
    const patch = { ...observed_live_state(card, session, hook), ...worktree_facts };
    return [card.id, patch] as const;
  };
  // Most cards have neither a session nor a worktree: nothing of theirs is read, so none waits on its own.
  const entries = await Promise.all(
    board.tasks.map((card) => (alive(card.id) || cards_have_worktrees ? read_card(card) : ([card.id, observed_live_state(card, false, null)] as const))),
  );
  const quiet = await quiet_sessions(project.id);
  const records = entries.map(([id, patch]) => {
    const question = quiet[card_session_name(id)];
    const heard = question === undefined ? {} : { quiet: true, question: question === "" ? undefined : question };
    return [id, apply_live_patch({}, { ...patch, ...heard }).record] as const;
  });
  return { records: Object.fromEntries(records), sessions };
}
