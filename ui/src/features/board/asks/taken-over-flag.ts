/** Whether the selected card's commits were taken over: read again whenever what it depends on changes. */

import type { BoardState, BranchMarks } from "../core/board-state";
import { repos_of } from "../card-repos";
import { is_taken_over } from "./take-over";

/** Keeps the board's taken-over flag in step with the selected card; answers how to stop. */
export function follow_taken_over(b: BoardState & BranchMarks): () => void {
  let key = "";
  let reads = 0;
  const follow = () => {
    const { project, board, selected } = b.snapshot();
    const card = board.tasks.find((known) => known.id === selected);
    const next = JSON.stringify([selected, card?.branch, card?.started, project?.repos.map((repo) => [repo.name, repo.path])]);
    if (next === key) return;
    key = next;
    const read = ++reads;
    if (!project || !card) {
      b.set_taken_over(false);
      return;
    }
    is_taken_over(card, repos_of(project, card)).then(
      (taken) => read === reads && b.set_taken_over(taken),
      () => read === reads && b.set_taken_over(false),
    );
  };
  follow();
  return b.subscribe(follow);
}
