/**
 * The filing fields of one card, new or existing: the state a form keeps and everything derived
 * from it (title, branch, bases and merge targets per repo, the cards it may wait for, whether
 * it can be saved, and the record that is saved). Pure: the views hold the state.
 */

import type { AgentKind, Task } from "../../../store/board-types";
import { branch_suffix, slug, ticket_branch } from "../../../store/names";
import type { Repo } from "../../../store/projects";
import { branch_name_problem, is_safe_branch_name } from "../branch-names";
import type { TaskFields } from "../filing/file-card";
import { base_from_waits, dependents_of, has_run } from "../waits";
import { pasted_message } from "../../composer";

export interface TaskFormInputs {
  /** The card being edited, or none for a card that does not exist yet. */
  task: Task | undefined;
  /** The card's id; for a new card, the id it will get. */
  taskId: string;
  /** The project's repos, in project order. */
  repos: readonly Repo[];
  /** The other cards of the board, which the card may wait for. */
  others: readonly Task[];
  /** Repo name → its local branches; a repo may be missing. */
  branchesByRepo: Readonly<Record<string, readonly string[]>>;
  ticketBranch: string | undefined;
}

export interface TaskFormState {
  body: string;
  title: string;
  ticket: string;
  picked: readonly string[];
  /** Bases typed per repo (an emptied field stays, standing for the default). */
  bases: Readonly<Record<string, string>>;
  targets: Readonly<Record<string, string>>;
  waits: readonly string[];
  agent: AgentKind;
  model: string;
  branch: string;
  branchEdited: boolean;
}

const CARD_PREFIX = "varnok/";

function own<T>(map: Readonly<Record<string, T>> | undefined, key: string): T | undefined {
  return map !== undefined && Object.hasOwn(map, key) ? map[key] : undefined;
}

export function default_branch(repos: readonly Repo[], name: string): string {
  return repos.find((repo) => repo.name === name)?.defaultBranch || "main";
}

export function initial_form_state(inputs: TaskFormInputs, preferred: AgentKind): TaskFormState {
  const { task, taskId, repos } = inputs;
  const names = repos.map((repo) => repo.name);
  const bases = Object.fromEntries(
    Object.entries(task?.baseByRepo ?? {}).filter(([repo, base]) => base !== "" && base !== default_branch(repos, repo)),
  );
  return {
    body: task?.body ?? "",
    title: task?.title ?? "",
    ticket: task?.ticket ?? "",
    picked: task ? task.repos.filter((repo) => names.includes(repo)) : names,
    bases,
    targets: { ...(task?.targetByRepo ?? {}) },
    waits: [...(task?.startsAfter ?? [])],
    agent: task?.agent ?? preferred,
    model: task?.model ?? "",
    branch: task?.branch ? branch_suffix(task.branch, taskId) : "",
    branchEdited: Boolean(task?.branch),
  };
}

const PASTED_LINE = /^Pasted image: \S/;
const HEADING_MARK = /^#{1,6}\s+/;

/**
 * The title a body gives: leading "Pasted image: " lines (and the blank lines among them) are
 * skipped, then the first line, trimmed, without a Markdown heading mark.
 */
export function heading_of(body: string): string {
  const lines = body.split("\n");
  let first = 0;
  if (PASTED_LINE.test(lines[0])) {
    while (first < lines.length && (PASTED_LINE.test(lines[first]) || lines[first].trim() === "")) first++;
  }
  return (lines[first] ?? "").trim().replace(HEADING_MARK, "");
}

/** Everything the owners of a form read, derived from its inputs and state. */
export class TaskFormModel {
  readonly started: boolean;
  readonly hasRun: boolean;
  private readonly ticket_branch: string | undefined;

  constructor(
    readonly inputs: TaskFormInputs,
    readonly state: TaskFormState,
  ) {
    this.started = Boolean(inputs.task?.started);
    this.hasRun = inputs.task !== undefined && has_run(inputs.task);
    this.ticket_branch = ticket_branch(inputs.ticketBranch ?? "", state.ticket);
  }

  // Worked out once per model, which is made anew at each key: several parts of the form read them,
  // and the body they come from may run to pages.
  private heading_text: string | undefined;
  private effective_text: string | undefined;

  get heading(): string {
    this.heading_text ??= this.hasRun ? this.state.title.trim() : heading_of(this.state.body);
    return this.heading_text;
  }

  /** The branch text in effect: as typed once edited, else the title's slug. */
  get effective(): string {
    this.effective_text ??= this.state.branchEdited ? this.state.branch : slug(this.heading);
    return this.effective_text;
  }

  get chosen(): readonly string[] {
    return this.hasRun ? this.inputs.task!.repos : this.state.picked;
  }

  private waited(): Task[] {
    return this.state.waits.map((id) => this.inputs.others.find((card) => card.id === id)).filter((card): card is Task => card !== undefined);
  }

  private default_base(repo: string): string {
    const from_waits = base_from_waits(this.waited(), repo);
    if (from_waits !== undefined) return from_waits;
    if (this.ticket_branch && (own(this.inputs.branchesByRepo, repo) ?? []).includes(this.ticket_branch)) return this.ticket_branch;
    return default_branch(this.inputs.repos, repo);
  }

  baseFor(repo: string): string {
    return own(this.state.bases, repo)?.trim() || this.default_base(repo);
  }

  baseText(repo: string): string {
    return own(this.state.bases, repo) ?? this.baseFor(repo);
  }

  baseNow(repo: string): string {
    return this.hasRun ? (own(this.inputs.task!.baseByRepo, repo) ?? "") : this.baseFor(repo);
  }

  targetText(repo: string): string {
    return own(this.state.targets, repo) ?? (this.hasRun ? "" : (this.ticket_branch ?? ""));
  }

  /** The target a chosen repo merges into when it differs from the base. */
  target(repo: string): string | undefined {
    const text = this.targetText(repo).trim();
    return text !== "" && text !== this.baseNow(repo) ? text : undefined;
  }

  options(repo: string): string[] {
    const own_branch = this.inputs.task?.branch;
    const branches = (own(this.inputs.branchesByRepo, repo) ?? []).filter((name) => name !== own_branch);
    return this.ticket_branch && !branches.includes(this.ticket_branch) ? [this.ticket_branch, ...branches] : branches;
  }

  /** The distinct bases of the chosen repos, in first-seen order. */
  get bases(): string[] {
    return [...new Set(this.chosen.map((repo) => this.baseNow(repo)))];
  }

  /** Cards behind this one: itself and every card that waits for it, directly or through others. */
  private behind(): Set<string> {
    return dependents_of(this.inputs.taskId, this.inputs.others);
  }

  get offered(): Task[] {
    const behind = this.behind();
    return this.inputs.others.filter((card) => card.column !== "done" && !behind.has(card.id) && !this.state.waits.includes(card.id));
  }

  whyNotWait(id: string): string | undefined {
    // The card itself is never among the others, so it is told apart before the board is searched.
    if (id === this.inputs.taskId) return "A card cannot start after itself.";
    const card = this.inputs.others.find((other) => other.id === id);
    if (!card) return "That card is not on this board.";
    if (card.column === "done") return `${card.title} is in Done, so there is nothing to wait for.`;
    if (this.state.waits.includes(id)) return `This card already starts after ${card.title}.`;
    if (this.behind().has(id)) return `${card.title} already starts after this card.`;
    return undefined;
  }

  /** The card's own branch as it would be saved, for a card that has not run and whose branch was typed. */
  private typed_branch(): string | undefined {
    return !this.hasRun && this.state.branchEdited ? `${CARD_PREFIX}${this.inputs.taskId}-${this.state.branch}` : undefined;
  }

  /** Branch names that git would refuse, each with its refusal; a form that has any cannot be saved. */
  get branchProblems(): string[] {
    const names: string[] = [];
    const typed = this.typed_branch();
    if (typed !== undefined && this.state.branch !== "") names.push(typed);
    for (const repo of this.chosen) {
      if (!this.hasRun) names.push(this.baseFor(repo));
      const target = this.target(repo);
      if (target !== undefined) names.push(target);
    }
    return [...new Set(names.filter((name) => !is_safe_branch_name(name)))].map(branch_name_problem);
  }

  get ready(): boolean {
    return this.heading !== "" && this.chosen.length > 0 && (this.hasRun || this.effective !== "") && this.branchProblems.length === 0;
  }

  /** Bases that do not exist yet and are cut from the default branch when the card starts. */
  get cutNote(): string[] {
    if (this.hasRun) return [];
    const several = this.inputs.repos.length > 1;
    return this.chosen.flatMap((repo) => {
      const branches = own(this.inputs.branchesByRepo, repo);
      const base = this.baseFor(repo);
      if (branches === undefined || branches.includes(base)) return [];
      const where = several ? ` in ${repo}` : "";
      return [`${base} does not exist${where} yet, and is cut from ${default_branch(this.inputs.repos, repo)} when the task starts.`];
    });
  }

  get ticketNote(): string {
    if (this.ticket_branch) return `Merges into ${this.ticket_branch}.`;
    if (this.inputs.ticketBranch?.trim()) return `Ticketed cards merge into ${this.inputs.ticketBranch}.`;
    return "Shown on the card and used by filters.";
  }

  /** The record saved for the card; `pasted` are the paths of the images pasted into the body. */
  fields(pasted: readonly string[], preferred: AgentKind): TaskFields {
    const { state, inputs } = this;
    const task = inputs.task;
    const targets = Object.fromEntries(this.chosen.flatMap((repo) => (this.target(repo) ? [[repo, this.target(repo)!]] : [])));
    const target_part = Object.keys(targets).length > 0 ? { targetByRepo: targets } : {};
    if (this.hasRun && task) {
      return {
        title: state.title.trim(),
        ticket: state.ticket.trim(),
        agent: task.agent ?? preferred,
        model: task.model ?? "",
        body: task.body,
        ...(task.branch !== undefined ? { branch: task.branch } : {}),
        repos: [...task.repos],
        baseByRepo: { ...task.baseByRepo },
        startsAfter: [...(task.startsAfter ?? [])],
        ...target_part,
      };
    }
    const typed = this.typed_branch();
    return {
      title: this.heading,
      ticket: state.ticket.trim(),
      agent: state.agent,
      model: state.model.trim(),
      body: pasted_message(pasted, state.body.trim()),
      ...(typed !== undefined ? { branch: typed } : {}),
      repos: [...this.chosen],
      baseByRepo: Object.fromEntries(this.chosen.map((repo) => [repo, this.baseFor(repo)])),
      startsAfter: state.waits.filter((id) => inputs.others.some((card) => card.id === id)),
      ...target_part,
    };
  }
}

/** The state with a repo picked or dropped; the picked list keeps the project's order. */
export function toggle_repo(state: TaskFormState, repos: readonly Repo[], repo: string): TaskFormState {
  const picked = state.picked.includes(repo) ? state.picked.filter((name) => name !== repo) : [...state.picked, repo];
  return { ...state, picked: repos.map((known) => known.name).filter((name) => picked.includes(name)) };
}

/** The hint under "Starts after" for that many waits. */
export function waits_hint(count: number): string {
  if (count >= 2) return "Waits in Ready until these cards land.";
  return count === 1 ? "Waits in Ready until that card lands." : "Name a card to wait for.";
}

/** The cards of the wait picker's list: those offered whose title, ticket or id holds the typed text. */
export function matching_cards(offered: readonly Task[], typed: string): Task[] {
  const wanted = typed.trim().toLowerCase();
  if (wanted === "") return [...offered];
  return offered.filter((card) => [card.title, card.ticket ?? "", card.id].some((text) => text.toLowerCase().includes(wanted)));
}

