/**
 * Landings the app's end cut short. A card keeps the repo the queue was landing until that repo's
 * push was made or refused; a card that still names one when a run begins had its landing stopped
 * between the merge's start and the push's answer. What git did meanwhile decides what is left:
 * when the target has what the card lands, the merge is recorded and the push, which the queue
 * makes after every merge, is made (a refusal is kept on the card like any failed push, with its
 * retry).
 */

import type { Task } from "../../../store/board-types";
import type { Project } from "../../../store/projects";
import type { StateRoot } from "../../../store/root";
import type { CardPatch } from "../board-edits";
import type { BoardAccess } from "../core/board-access";
import type { ProjectSession } from "../core/project-session";
import { find_landed } from "../landing/find-landed";
import { push_target } from "../landing/push-target";
import { merge_target, own_entry } from "../waits";
import { detach_merge_worktree } from "./merge-repo";
import { combine_landed, none_if_empty } from "./merge-values";

/** Finishes the cut-short landing of every card of the project's board that has one. */
export async function finish_cut_short_landings(b: BoardAccess, session: ProjectSession): Promise<void> {
  for (const card of (await b.board_of(session.id)).tasks) {
    if (card.landingRepo === undefined) continue;
    await b.patch_card_in(session.id, card.id, await finished_landing(b.root, session.project, card, card.landingRepo));
  }
}

async function finished_landing(root: StateRoot, project: Project, card: Task, name: string): Promise<CardPatch> {
  const repo = project.repos.find((known) => known.name === name);
  const target = merge_target(card, name);
  if (!repo || !target) return { landingRepo: undefined };
  await detach_merge_worktree(root, project.id, repo);
  // The target lacks what the card lands: the merge never happened, and the card waits for the
  // queue as before. Nothing is pushed then: the target may hold the person's own unpushed work.
  const found = await find_landed(repo, card);
  if (!found) return { landingRepo: undefined };
  const states = { ...(card.mergeStateByRepo ?? {}), [name]: "merged" as const };
  const landed = { ...(card.landedByRepo ?? {}), [name]: combine_landed(own_entry(card.landedByRepo, name), found) };
  const push_failed = { ...(card.pushFailedByRepo ?? {}) };
  const refusal = await push_target(repo, target);
  if (refusal === undefined) delete push_failed[name];
  else push_failed[name] = refusal;
  return { mergeStateByRepo: states, landedByRepo: landed, pushFailedByRepo: none_if_empty(push_failed), landingRepo: undefined };
}
