/** Taking a card from no agent to one that runs in the card's own session. */

import { list_sessions } from "../../../backend/sessions";
import { failure_text } from "../../../bridge/transport";
import { exists } from "../../../bridge/fs";
import type { Actor, Task } from "../../../store/board-types";
import { card_branch } from "../../../store/names";
import { card_worktree_dir } from "../../../store/paths";
import type { Project, Repo } from "../../../store/projects";
import { actor_stamp, find_card, now_iso, patch_card, resumed_mark, session_key } from "../board-edits";
import type { BoardAccess } from "../core/board-access";
import type { WithChrome } from "../core/board-chrome";
import type { WithCardStarts } from "../core/card-starts";
import type { WithLive } from "../core/stores";
import { check_card_session_id, ensure_card_port } from "../card-primitives";
import { card_session_name } from "../live/sessions";
import { start_card_agent } from "./card-agent";
import { run_card_setup } from "./setup";
import { checked_branch } from "../branch-names";
import { clear_setup_marker, create_worktree, remove_worktree, restore_worktree } from "./worktrees";

/** What starting a card uses of the board. */
export type CardStarting = BoardAccess & WithChrome & WithLive & WithCardStarts;

/**
 * Starts the card's agent unless it runs already: checks what the agent needs, gives the
 * card its branch and worktrees, runs the setup lines, gives it a port and starts (or
 * resumes) its conversation. A failure ends the start where it happened; what earlier
 * steps made stays, and the next start goes on from there, except after a first start whose
 * agent did not start (`undo_first_start`). The actor is undefined when agents
 * are brought back at project open, so the card's stamp stays as it was (it has no default:
 * an undefined argument would take it).
 */
export async function start_card(b: CardStarting, project: Project, card: Task, actor: Actor | undefined): Promise<void> {
  if (b.live.record(project.id, card.id).session || !b.cards_starting.begin(card.id)) return;
  try {
    await start_steps(b, project, card, actor);
  } finally {
    b.cards_starting.end(card.id);
  }
}

/** "Resume session" on a card of the open project. */
export async function resume_card(b: CardStarting, project: Project, card: Task): Promise<void> {
  b.chrome.clear_card_errors(card.id);
  try {
    await start_card(b, project, card, "you");
  } catch (error) {
    b.chrome.report_error(`Could not start the agent: ${failure_text(error)}`, card.id);
  }
}

async function latest(b: BoardAccess, project: Project, card_id: string): Promise<Task> {
  const card = await b.card_in(project.id, card_id);
  if (!card) throw new Error("The card is no longer on its board.");
  return card;
}

async function start_steps(b: BoardAccess & WithChrome & WithLive, project: Project, first: Task, actor: Actor | undefined): Promise<void> {
  if (await adopt_running_agent(b, project, first, actor)) return;
  const refusal = await b.chrome.start_refusal(first.agent);
  if (refusal !== undefined) throw new Error(refusal);
  const before = await latest(b, project, first.id);
  const made = await make_worktrees(b, project, before);
  await run_card_setup(b.root, b.live, project, await latest(b, project, first.id));
  try {
    await ensure_card_port(b, project.id, first.id);
    const card = await check_card_session_id(b, project.id, await latest(b, project, first.id));
    await start_conversation(b, project, card);
  } catch (error) {
    if (!before.started) await undo_first_start(b, project, before, made);
    throw error;
  }
  const now = await latest(b, project, first.id);
  await b.patch_card_in(project.id, now.id, {
    ...(actor ? actor_stamp(actor) : {}),
    stopped: undefined,
    agentDied: undefined,
    ...resumed_mark(now, actor),
  });
  b.live.began_session(project.id, now.id, { worktree: true, worktreesLeft: now.repos.length });
}

/** A session of the card that still runs is taken as it is: nothing is tested or made. */
async function adopt_running_agent(b: BoardAccess & WithLive, project: Project, card: Task, actor: Actor | undefined): Promise<boolean> {
  const sessions = await list_sessions(project.id);
  if (!sessions.includes(card_session_name(card.id))) return false;
  b.live.began_session(project.id, card.id);
  const resumed = resumed_mark(card, actor);
  if (card.stopped || resumed.resumed) await b.patch_card_in(project.id, card.id, { stopped: undefined, ...resumed });
  return true;
}

/** Gives the card its worktrees; answers the repositories whose worktree this call made. */
async function make_worktrees(b: BoardAccess & WithLive, project: Project, card: Task): Promise<Repo[]> {
  const made: Repo[] = [];
  if (card.started) {
    if (b.live.record(project.id, card.id).worktree) return made;
    for (const name of card.repos) {
      const repo = project.repos.find((known) => known.name === name);
      if (!repo) continue;
      const at = { project: project.id, card: card.id, repo: name };
      const path = await card_worktree_dir(b.root, at);
      if (!(await exists(path))) {
        await restore_worktree(repo, path, card.branch ?? card_branch(card.id, card.title));
        await clear_setup_marker(b.root, at);
      }
    }
    return made;
  }
  const branch = checked_branch(card.branch ?? card_branch(card.id, card.title));
  for (const name of card.repos) {
    const repo = project.repos.find((known) => known.name === name);
    if (!repo) throw new Error(`${name} is not a repo in this project.`);
    const at = { project: project.id, card: card.id, repo: name };
    const there = await exists(await card_worktree_dir(b.root, at));
    await create_worktree(b.root, at, repo, branch, card.baseByRepo[name] ?? repo.defaultBranch);
    if (!there) made.push(repo);
    await clear_setup_marker(b.root, at);
  }
  await b.patch_card_in(project.id, card.id, { branch, started: true, ranAt: card.ranAt ?? now_iso() });
  return made;
}

/**
 * A first start whose agent did not start puts the card back as it found it: the worktrees it made
 * go and the card is no longer started, so nothing offers to resume a session that never ran. The
 * branch stays in git for the next start to take. A worktree that cannot be removed keeps the card
 * started, as the worktree on disk says; the start's own failure is what is reported.
 */
async function undo_first_start(b: BoardAccess, project: Project, before: Task, made: Repo[]): Promise<void> {
  try {
    for (const repo of made) await remove_worktree(b.root, project.id, repo, before, true);
  } catch {
    return;
  }
  await b.patch_card_in(project.id, before.id, { started: undefined, ranAt: before.ranAt, branch: before.branch });
}

/** Resumes the card's conversation (with its queued messages as the prompt), or begins one with its body. */
async function start_conversation(b: BoardAccess & WithChrome & WithLive, project: Project, card: Task): Promise<void> {
  const agent_start = {
    project: project.id,
    card,
    fallback_agent: b.chrome.preferred_agent(),
    allow: project.assistantAllow ?? [],
    task_instructions: project.taskInstructions,
  };
  const resume = card[session_key(card)];
  if (typeof resume !== "string" || resume === "") {
    await start_card_agent(b.root, { ...agent_start, prompt: card.body });
    return;
  }
  const taken = card.queued ?? [];
  if (taken.length === 0) {
    b.live.resume_pending.add(card.id);
    await start_card_agent(b.root, { ...agent_start, resume });
    return;
  }
  await b.patch_card_in(project.id, card.id, { queued: undefined });
  b.live.resume_pending.delete(card.id);
  try {
    await start_card_agent(b.root, { ...agent_start, resume, prompt: taken.join("\n\n") });
  } catch (error) {
    await put_back_queued(b, project, card.id, taken);
    throw error;
  }
}

/** The messages a failed resume took go back in front of those queued meanwhile. */
async function put_back_queued(b: BoardAccess, project: Project, card_id: string, taken: string[]): Promise<void> {
  await b.change_board(project.id, (board) => {
    const card = find_card(board, card_id);
    if (!card) return board;
    return patch_card(board, card_id, { queued: [...taken, ...(card.queued ?? [])] });
  });
}
