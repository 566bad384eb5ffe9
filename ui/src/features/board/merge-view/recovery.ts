/** What the merge elements of a card tile do when pressed. */

import { reveal_item_in_dir } from "../../../bridge/opener";
import { failure_text } from "../../../bridge/transport";
import type { Task } from "../../../store/board-types";
import { rebase_card } from "../asks/rebase";
import { retry_card } from "../cleanup/retry";
import type { BoardAccess } from "../core/board-access";
import type { WithChrome } from "../core/board-chrome";
import type { BranchMarks } from "../core/board-state";
import { push_card } from "../landing/push";
import { moved_merge_order } from "../merge/merge-values";
import { move_card, type CardMoving } from "../moves/move-card";
import type { RecoveryKind } from "./merge-elements";

export function recover(b: CardMoving & BranchMarks, card: Task, kind: RecoveryKind): Promise<void> {
  switch (kind) {
    case "approve-again":
      return move_card(b, card.id, "approved");
    case "rebase":
      return rebase_card(b, card);
    case "push":
      return push_card(b, card);
    case "retry":
    case "retry-cleanup":
      return retry_card(b, card);
  }
}

/** A merge row dropped on another: the dragged repo merges just before that one from now on. */
export async function store_merge_order(b: BoardAccess & WithChrome, card: Task, dragged: string, onto: string): Promise<void> {
  const session = b.open_session();
  if (!session || dragged === onto) return;
  await b.patch_card_in(session.id, card.id, { mergeOrder: moved_merge_order(card, dragged, onto) }).catch((error) =>
    b.chrome.report_error(`Could not save the merge order: ${failure_text(error)}`, card.id),
  );
}

/** Shows the repo's folder in the file manager. */
export async function reveal_repo(b: BoardAccess & WithChrome, card: Task, repo: string): Promise<void> {
  const path = b.open_session()?.project.repos.find((known) => known.name === repo)?.path;
  if (!path) return;
  await reveal_item_in_dir(path).catch((error) => b.chrome.report_error(`Could not reveal ${repo}: ${failure_text(error)}`, card.id));
}
