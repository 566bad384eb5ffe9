/** Asking the card's agent to commit its work before the merge or before Done, and carrying on once its turn ends. */

import type { Task } from "../../../store/board-types";
import type { Project } from "../../../store/projects";
import type { BoardAccess } from "../core/board-access";
import type { WithChrome } from "../core/board-chrome";
import type { WithLive } from "../core/stores";
import { send_to_agent } from "../messages/message-queue";
import { move_card, type CardMoving } from "../moves/move-card";
import { uncommitted_changes } from "../moves/done";
import { COMMIT_REQUEST } from "./ask-texts";

export type CommitKind = "merge" | "done";

export async function ask_agent_to_commit(b: BoardAccess & WithChrome & WithLive, project: Project, card: Task, kind: CommitKind): Promise<void> {
  const board = await b.patch_card_in(project.id, card.id, { asked: kind === "merge" ? "commit-merge" : "commit-done" });
  b.live.set_live(project.id, card.id, { committing: kind });
  const asked = board.tasks.find((known) => known.id === card.id) ?? card;
  await send_to_agent(b, project, asked, COMMIT_REQUEST, "app");
}

/** The agent's commit turn ended: Done or the merge goes on when everything is committed. */
export async function settle_commit(b: CardMoving, project: Project, card_id: string, kind: CommitKind): Promise<void> {
  const card = await b.card_in(project.id, card_id);
  if (!card) return;
  await b.patch_card_in(project.id, card_id, { asked: undefined });
  if (kind === "merge" && card.column !== "approved") return;
  const changes = await uncommitted_changes(b.root, project.id, card);
  if (changes !== "") {
    b.chrome.report_error(`Still has uncommitted work after the agent's turn:\n${changes}\nOpen its terminal to see what it said.`, card_id);
    return;
  }
  if (kind === "done") await move_card(b, card_id, "done");
  else await b.run_merge_queue();
}
