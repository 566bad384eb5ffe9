/** Settling what the board asked of a card's agent, when its turn ends or when the project opens again. */

import type { Task } from "../../../store/board-types";
import { turn_ended } from "../../../store/events/hooks";
import type { Project } from "../../../store/projects";
import type { StateRoot } from "../../../store/root";
import type { BranchMarks } from "../core/board-state";
import type { StalenessRefresh } from "../core/queues";
import type { CardMoving } from "../moves/move-card";
import { settle_commit } from "./commit-ask";
import { settle_rebase } from "./rebase";

/** What settling an ask uses of the board. */
export type AskSettling = CardMoving & BranchMarks & StalenessRefresh;

export type AskOutcome = "settle" | "wait" | "lost";

/** The agent's Stop hook arrived while an ask was under way; a failure of the settle is shown nowhere. */
export async function settle_ask(b: AskSettling, project: Project, card: Task): Promise<void> {
  await settle_now(b, project, card).catch(() => undefined);
}

function settle_now(b: AskSettling, project: Project, card: Task): Promise<void> {
  if (card.asked === "rebase") return settle_rebase(b, project, card.id);
  return settle_commit(b, project, card.id, card.asked === "commit-done" ? "done" : "merge");
}

/** Whether the ask's turn ended (its log's last hook is a Stop), is still running, or was lost with its session. */
export async function ask_outcome(root: StateRoot, card: Task, project: string, session_alive: boolean): Promise<AskOutcome> {
  if (await turn_ended(root, { project, card: card.id })) return "settle";
  return session_alive ? "wait" : "lost";
}

/** At project open, for a card that still carries an ask. */
export async function settle_pending_ask(b: AskSettling, project: Project, card_id: string): Promise<void> {
  const card = b.session_of(project.id) && (await b.card_in(project.id, card_id));
  if (!card || !card.asked) return;
  const outcome = await ask_outcome(b.root, card, project.id, Boolean(b.live.record(project.id, card_id).session));
  if (outcome === "wait") return;
  if (outcome === "settle") {
    await settle_now(b, project, card);
    return;
  }
  const lost = `The ${card.asked === "rebase" ? "rebase" : "commit"} the agent was asked for was interrupted, and its session is gone.`;
  if (card.column === "approved") {
    await b.patch_card_in(project.id, card_id, { asked: undefined, mergeBlocked: `${lost} Retry asks again.` });
  } else {
    await b.patch_card_in(project.id, card_id, { asked: undefined });
    b.chrome.report_error(`${lost} Ask again to finish it.`, card_id);
  }
}
