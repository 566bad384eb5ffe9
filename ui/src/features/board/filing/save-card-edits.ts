/** Saving what a person changed in a card's editor, against the card as the board holds it now. */

import { failure_text } from "../../../bridge/transport";
import type { Task } from "../../../store/board-types";
import { ticket_branch } from "../../../store/names";
import { actor_stamp, find_card, type CardPatch } from "../board-edits";
import type { BoardAccess } from "../core/board-access";
import type { WithChrome } from "../core/board-chrome";
import type { StartQueue } from "../core/queues";
import { cut_target_branches, retarget_list, targets_after, type Retarget } from "../merge/retarget";
import type { TaskFields } from "./file-card";

export const STARTED_WHILE_EDITING = "Started while you were editing, so only the title, the ticket and where it merges to were saved.";

function same_map(a: Readonly<Record<string, string>> | undefined, b: Readonly<Record<string, string>> | undefined): boolean {
  const entries = (map: Readonly<Record<string, string>> | undefined) => JSON.stringify(Object.entries(map ?? {}).sort());
  return entries(a) === entries(b);
}

const same_list = (a: readonly string[] | undefined, b: readonly string[] | undefined) => JSON.stringify(a ?? []) === JSON.stringify(b ?? []);

/** The changes of a card's fields: title, ticket and targets always; the filing fields only before it started. */
export function edit_changes(
  card: Task,
  fields: TaskFields,
  ticket_pattern: string | undefined,
  default_agent: Task["agent"],
): { patch: CardPatch; cuts: Retarget[]; started_meanwhile: boolean } {
  const patch: CardPatch = {};
  if (fields.title !== card.title) patch.title = fields.title;
  const ticket = fields.ticket?.trim() || undefined;
  const ticket_changed = ticket !== card.ticket;
  if (ticket_changed) patch.ticket = ticket;
  const targets = { ...(fields.targetByRepo ?? {}) };
  const changed = [...new Set([...Object.keys(targets), ...Object.keys(card.targetByRepo ?? {})])].filter(
    (repo) => targets[repo] !== card.targetByRepo?.[repo],
  );
  let cuts: Retarget[] = [];
  if (card.started) {
    cuts = retarget_list(card, Object.fromEntries(changed.filter((repo) => Object.hasOwn(targets, repo)).map((repo) => [repo, targets[repo]])));
    const ticketed = ticket_changed && ticket ? ticket_branch(ticket_pattern ?? "", ticket) : undefined;
    if (ticketed) cuts.push(...retarget_list(card, ticketed).filter((cut) => !changed.includes(cut.repo)));
  }
  const saved = { ...targets };
  for (const { repo } of cuts) {
    if (card.targetByRepo && Object.hasOwn(card.targetByRepo, repo)) saved[repo] = card.targetByRepo[repo];
    else delete saved[repo];
  }
  if (!same_map(saved, card.targetByRepo)) patch.targetByRepo = Object.keys(saved).length > 0 ? saved : undefined;
  const started_meanwhile = Boolean(card.started) && (fields.body !== card.body || fields.branch !== card.branch);
  if (!card.started) {
    if (fields.body !== card.body) patch.body = fields.body;
    if (fields.branch !== card.branch) patch.branch = fields.branch;
    if (fields.agent !== (card.agent ?? default_agent)) patch.agent = fields.agent;
    if ((fields.model || undefined) !== card.model) patch.model = fields.model || undefined;
    if (!same_list(fields.repos, card.repos)) patch.repos = fields.repos;
    if (!same_map(fields.baseByRepo, card.baseByRepo)) patch.baseByRepo = fields.baseByRepo;
    const waits = fields.startsAfter ?? [];
    if (!same_list(waits, card.startsAfter)) patch.startsAfter = waits.length > 0 ? waits : undefined;
  }
  return { patch, cuts, started_meanwhile };
}

/**
 * Saves the editor's fields on the open board; a branch a new target needs is cut first and the
 * target saved once it exists. Save failures reach the caller.
 */
export async function save_card_edits(b: BoardAccess & WithChrome & StartQueue, card_id: string, fields: TaskFields): Promise<void> {
  const session = b.open_session();
  const card = session && find_card(session.board, card_id);
  if (!session || !card) return;
  const project = session.project;
  const { patch, cuts, started_meanwhile } = edit_changes(card, fields, project.ticketBranch, b.chrome.preferred_agent());
  if (started_meanwhile) b.chrome.report_error(STARTED_WHILE_EDITING, card_id);
  const stamp = actor_stamp("you");
  if (Object.keys(patch).length > 0) await b.patch_card_in(session.id, card_id, { ...patch, ...stamp });
  if ("startsAfter" in patch) await b.run_start_queue();
  if (cuts.length === 0) return;
  try {
    await cut_target_branches(project.repos, card, cuts);
    const now = find_card(session.board, card_id) ?? card;
    await b.patch_card_in(session.id, card_id, { targetByRepo: targets_after(now, cuts), ...stamp });
  } catch (error) {
    b.chrome.report_error(`Could not cut the branch it merges into: ${failure_text(error)}`, card_id);
  }
}
