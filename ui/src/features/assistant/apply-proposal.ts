/**
 * Carrying out a confirmed proposal with the board's and the project's own operations. A
 * proposal that finds nothing to act on (the card is gone, the repo unknown) is not a
 * success: it answers why, so the answer line and the person both hear that nothing changed.
 */

import type { Board, Task } from "../../store/board-types";
import type { JsonObject } from "../../store/json";
import type { Action, Project, Repo } from "../../store/projects";
import { has_run } from "../board";
import { arg_number, arg_object, arg_text, arg_texts, has_arg, type Proposal } from "./proposal";
import { proposal_refusal } from "./proposal-checks";

/** A proposal the board refuses to carry out; its text is addressed to the person as it stands. */
export class ProposalRefused extends Error {}

/** What applying needs of the open project and its board. */
export interface ApplyWorld {
  project(): Project | undefined;
  board(): Board;
  move_card(card_id: string, column: string): Promise<void>;
  /** Places the card before that card of its column, or last for null. */
  reorder_card(card_id: string, before: string | null): Promise<void>;
  update_card_fields(project: Project, card: Task, fields: JsonObject): Promise<void>;
  reset_card(card: Task): Promise<void>;
  delete_backlog_card(card_id: string): Promise<void>;
  save_project(project: Project): Promise<void>;
  set_max_concurrent(n: number): Promise<void>;
  check_repo_path(path: string): Promise<{ ok: true; repo: string; base: string } | { ok: false; problem: string }>;
}

/** The change was made, or nothing was there to change and `note` says why. */
export type Applied = { changed: true } | { changed: false; note: string };

const CHANGED: Applied = { changed: true };
const nothing = (note: string): Applied => ({ changed: false, note });

/** Refuses a repo name that would not stay one folder under the project's work and assistant directories. */
export function check_repo_name(name: string): void {
  if (name === "" || name === "." || name === ".." || /[/\\]/.test(name) || name.includes("\0")) {
    throw new ProposalRefused(`not a repository name: ${name}`);
  }
}

function gone(id: string): Applied {
  return nothing(`No card ${id} is on the board any more, so nothing changed.`);
}

function open_project(world: ApplyWorld): Project {
  const project = world.project();
  if (!project) throw new ProposalRefused("No project is open.");
  return project;
}

const card_on = (world: ApplyWorld, id: string) => world.board().tasks.find((card) => card.id === id);

async function move_cards(world: ApplyWorld, args: JsonObject): Promise<Applied> {
  const column = arg_text(args, "column") ?? "";
  const ids = arg_texts(args, "tasks") ?? [];
  const present = ids.filter((id) => card_on(world, id));
  if (present.length === 0) return nothing(`None of ${ids.join(", ")} is on the board any more, so nothing moved.`);
  for (const id of present) await world.move_card(id, column);
  return CHANGED;
}

const SESSION_EDIT_REFUSAL =
  " has already had a session. The body was passed to the agent on the command line at launch, so editing the card now would change what the board says without changing what the agent was told.";

async function update_task(world: ApplyWorld, args: JsonObject): Promise<Applied> {
  const project = world.project();
  const id = arg_text(args, "id") ?? "";
  const card = card_on(world, id);
  if (!project) return nothing("No project is open, so nothing changed.");
  if (!card) return gone(id);
  const fields = arg_object(args, "fields");
  if (has_run(card)) {
    if (has_arg(fields, "startsAfter")) throw new ProposalRefused(`${card.title} has already started. Starts after cannot be changed.`);
    const edits_body = ["title", "body", "branch"].some((key) => (arg_text(fields, key) ?? "") !== "") || has_arg(fields, "repos");
    if (edits_body) {
      const tail = card.started ? " Send it a message instead." : " It has landed, and its body is the record of what it was told.";
      throw new ProposalRefused(card.title + SESSION_EDIT_REFUSAL + tail);
    }
  }
  await world.update_card_fields(project, card, fields);
  return CHANGED;
}

async function reorder_task(world: ApplyWorld, args: JsonObject): Promise<Applied> {
  const id = arg_text(args, "id") ?? "";
  const card = card_on(world, id);
  if (!card) return gone(id);
  const others = world.board().tasks.filter((other) => other.column === card.column && other.id !== card.id);
  const position = arg_number(args, "position") ?? others.length + 1;
  await world.reorder_card(card.id, others[position - 1]?.id ?? null);
  return CHANGED;
}

async function delete_task(world: ApplyWorld, args: JsonObject): Promise<Applied> {
  const id = arg_text(args, "id") ?? "";
  const card = card_on(world, id);
  if (!card) return gone(id);
  if (card.column !== "backlog") return nothing(`${card.title} is no longer in Backlog, so it was not deleted.`);
  await world.delete_backlog_card(card.id);
  return CHANGED;
}

async function reset_task(world: ApplyWorld, args: JsonObject): Promise<Applied> {
  const id = arg_text(args, "id") ?? "";
  const card = card_on(world, id);
  if (!card) return gone(id);
  if (!has_run(card)) return nothing(`${card.title} never ran, so there was nothing to reset.`);
  await world.reset_card(card);
  return CHANGED;
}

function without_empty(record: Project, key: string, value: string | string[] | undefined): Project {
  if (value === undefined) return record;
  const next = { ...record } as Record<string, unknown>;
  if (value.length === 0) delete next[key];
  else next[key] = value;
  return next as Project;
}

async function update_project(world: ApplyWorld, args: JsonObject): Promise<Applied> {
  const fields = arg_object(args, "fields");
  let project = open_project(world);
  const name = arg_text(fields, "name");
  if (name) project = { ...project, name };
  for (const key of ["ticketBranch", "assistantInstructions", "taskInstructions", "reviewRuns"]) project = without_empty(project, key, arg_text(fields, key));
  project = without_empty(project, "assistantAllow", arg_texts(fields, "assistantAllow"));
  await world.save_project(project);
  const cap = arg_number(fields, "maxConcurrent");
  if (cap !== undefined) await world.set_max_concurrent(cap);
  return CHANGED;
}

/** The repository's top level and default branch; its problem text when it cannot serve. */
async function checked_repo(world: ApplyWorld, path: string): Promise<{ repo: string; base: string }> {
  const check = await world.check_repo_path(path);
  if (!check.ok) throw new ProposalRefused(check.problem);
  return check;
}

/** Refuses a repository that a registered repo (other than `except`) already points at. */
async function refuse_registered(world: ApplyWorld, project: Project, top: string, except?: string): Promise<void> {
  for (const known of project.repos) {
    if (known.name === except) continue;
    const check = await world.check_repo_path(known.path);
    const known_top = check.ok ? check.repo : known.path;
    if (known_top === top) throw new ProposalRefused(`${top} is already registered on this project as “${known.name}”.`);
  }
}

async function add_repo(world: ApplyWorld, args: JsonObject): Promise<Applied> {
  const project = open_project(world);
  const { repo: top, base } = await checked_repo(world, arg_text(args, "path") ?? "");
  const name = arg_text(args, "name") || (top.split("/").filter((part) => part !== "").pop() ?? "");
  check_repo_name(name);
  if (project.repos.some((known) => known.name === name)) throw new ProposalRefused(`Another repo on this project is already called “${name}”.`);
  await refuse_registered(world, project, top);
  await world.save_project({ ...project, repos: [...project.repos, { name, path: top, defaultBranch: base }] });
  return CHANGED;
}

async function update_repo(world: ApplyWorld, args: JsonObject): Promise<Applied> {
  const project = open_project(world);
  const name = arg_text(args, "repo") ?? "";
  const index = project.repos.findIndex((known) => known.name === name);
  if (index < 0) return nothing(`No repo on this project is called “${name}”, so nothing changed.`);
  const fields = arg_object(args, "fields");
  let repo: Repo = { ...project.repos[index] };
  const path = arg_text(fields, "path");
  if (path !== undefined) {
    const { repo: top, base } = await checked_repo(world, path);
    await refuse_registered(world, project, top, name);
    repo = { ...repo, path: top, defaultBranch: base };
  }
  const branch = arg_text(fields, "defaultBranch");
  if (branch !== undefined) repo.defaultBranch = branch;
  const setup = arg_text(fields, "setup");
  if (setup === "") delete repo.setup;
  else if (setup !== undefined) repo.setup = setup;
  const rest = project.repos.filter((_, i) => i !== index);
  const position = arg_number(args, "position");
  const at = position !== undefined ? Math.min(Math.max(position - 1, 0), rest.length) : index;
  rest.splice(at, 0, repo);
  await world.save_project({ ...project, repos: rest });
  return CHANGED;
}

async function remove_repo(world: ApplyWorld, args: JsonObject): Promise<Applied> {
  const project = open_project(world);
  const name = arg_text(args, "repo") ?? "";
  if (world.board().tasks.some((card) => card.started && card.repos.includes(name))) {
    throw new ProposalRefused(`${name} has worktrees on it. Take those cards to Done first.`);
  }
  if (!project.repos.some((known) => known.name === name)) return nothing(`No repo on this project is called “${name}”, so nothing changed.`);
  if (project.repos.length === 1) return nothing(`${name} is the project's only repo, so it stays.`);
  await world.save_project({ ...project, repos: project.repos.filter((known) => known.name !== name) });
  return CHANGED;
}

async function set_action(world: ApplyWorld, args: JsonObject): Promise<Applied> {
  const project = open_project(world);
  const action = arg_object(args, "action") as unknown as Action;
  const actions = [...(project.actions ?? [])];
  const old = actions.findIndex((known) => known.name === action.name);
  if (old >= 0) actions.splice(old, 1);
  const position = arg_number(args, "position");
  const at = position !== undefined ? Math.min(Math.max(position - 1, 0), actions.length) : old >= 0 ? old : actions.length;
  actions.splice(at, 0, action);
  await world.save_project({ ...project, actions });
  return CHANGED;
}

async function delete_action(world: ApplyWorld, args: JsonObject): Promise<Applied> {
  const project = open_project(world);
  const name = arg_text(args, "name") ?? "";
  const actions = (project.actions ?? []).filter((known) => known.name !== name);
  const { actions: _old, ...rest } = project;
  await world.save_project(actions.length > 0 ? { ...rest, actions } : (rest as Project));
  return CHANGED;
}

const APPLIERS: Record<string, (world: ApplyWorld, args: JsonObject) => Promise<Applied>> = {
  move_task: move_cards,
  update_task,
  reorder_task,
  delete_task,
  reset_task,
  update_project,
  add_repo,
  update_repo,
  remove_repo,
  set_action,
  delete_action,
};

/**
 * Carries the proposal out; rejects with the text of a refusal or failure. Arguments its tool
 * would not have filed are refused first, whoever said yes to them.
 */
export async function apply_proposal(world: ApplyWorld, proposal: Proposal): Promise<Applied> {
  const apply = Object.hasOwn(APPLIERS, proposal.tool) ? APPLIERS[proposal.tool] : undefined;
  if (!apply) throw new ProposalRefused(`The assistant proposed ${proposal.tool}, which Varnok cannot apply.`);
  const project = world.project();
  const refusal = project && proposal_refusal(proposal, project);
  if (refusal) throw new ProposalRefused(refusal);
  return apply(world, proposal.args);
}
