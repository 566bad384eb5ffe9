/** Fields of a card set from outside the form: an agent's "fields" line, the assistant's proposal. */

import type { Actor, Task } from "../../../store/board-types";
import { card_branch_from, ticket_branch } from "../../../store/names";
import type { Project } from "../../../store/projects";
import { actor_stamp, find_card, type CardPatch } from "../board-edits";
import type { BoardAccess } from "../core/board-access";
import type { StartQueue } from "../core/queues";
import { cut_target_branches, retarget_list, targets_after } from "../merge/retarget";
import { checked_branch } from "../branch-names";
import { has_run } from "../waits";
import { choose_bases } from "./choose-bases";

export interface FieldChanges {
  title?: string;
  body?: string;
  repos?: string[];
  branch?: string;
  base?: string;
  ticket?: string;
  startsAfter?: string[];
}

export async function update_card_fields(b: BoardAccess & StartQueue, project: Project, card: Task, changes: FieldChanges, actor: Actor): Promise<void> {
  if (has_run(card)) await update_run_card(b, project, card, changes, actor);
  else await update_unrun_card(b, project, card, changes, actor);
  if (changes.startsAfter !== undefined) await b.run_start_queue();
}

/** A card that has run keeps its filing fields; only its ticket and where it merges to change. */
async function update_run_card(b: BoardAccess & StartQueue, project: Project, card: Task, changes: FieldChanges, actor: Actor): Promise<void> {
  const ticketed = changes.ticket !== undefined ? ticket_branch(project.ticketBranch ?? "", changes.ticket) : undefined;
  // Both names are refused before anything is saved, as for a card that never ran.
  for (const name of [changes.base, ticketed]) if (name !== undefined) checked_branch(name);
  const retargets = retarget_list(card, changes.base ?? ticketed);
  const stamp = actor_stamp(actor);
  if (changes.ticket !== undefined) {
    await b.patch_card_in(project.id, card.id, { ticket: changes.ticket.trim() || undefined, ...stamp });
  }
  if (retargets.length === 0) return;
  await cut_target_branches(project.repos, card, retargets);
  const now = (await b.card_in(project.id, card.id)) ?? card;
  await b.patch_card_in(project.id, card.id, { targetByRepo: targets_after(now, retargets), ...stamp });
}

async function update_unrun_card(b: BoardAccess & StartQueue, project: Project, card: Task, changes: FieldChanges, actor: Actor): Promise<void> {
  const board = await b.board_of(project.id);
  const repos = changes.repos ?? card.repos;
  const ticket = changes.ticket !== undefined ? changes.ticket.trim() || undefined : card.ticket;
  const waits = changes.startsAfter ?? card.startsAfter ?? [];
  const waited = waits.map((id) => find_card(board, id)).filter((found): found is Task => found !== undefined);
  const fields: CardPatch = {};
  if (changes.title?.trim()) fields.title = changes.title;
  if (changes.body?.trim()) fields.body = changes.body;
  if (changes.repos && changes.repos.length > 0) fields.repos = changes.repos;
  if (changes.branch !== undefined) fields.branch = card_branch_from(card.id, changes.branch);
  if (changes.ticket !== undefined) fields.ticket = ticket;
  if (changes.startsAfter !== undefined) fields.startsAfter = changes.startsAfter.length > 0 ? changes.startsAfter : undefined;
  const rebases = changes.base !== undefined || changes.repos !== undefined || changes.ticket !== undefined || changes.startsAfter !== undefined;
  if (rebases) {
    const chosen = await choose_bases(project.repos, repos, project.ticketBranch, ticket, changes.base, waited);
    let targets = chosen.targetByRepo;
    if (changes.ticket === undefined && card.targetByRepo) {
      const kept = Object.fromEntries(repos.filter((repo) => Object.hasOwn(card.targetByRepo!, repo)).map((repo) => [repo, card.targetByRepo![repo]]));
      targets = { ...(targets ?? {}), ...kept };
    }
    fields.baseByRepo = chosen.baseByRepo;
    fields.targetByRepo = targets && Object.keys(targets).length > 0 ? targets : undefined;
  }
  await b.patch_card_in(project.id, card.id, { ...fields, ...actor_stamp(actor) });
}
