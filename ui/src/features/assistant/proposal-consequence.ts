/** What follows from a proposal on this board right now: the second sentence of its card. */

import type { Board, Task } from "../../store/board-types";
import type { JsonObject } from "../../store/json";
import { card_branch, card_branch_from, ticket_branch } from "../../store/names";
import type { Action, Project } from "../../store/projects";
import { column_label, has_run, merge_target as landing_branch, retarget_list } from "../board";
import { is_project_action } from "./proposal-what";
import { arg_number, arg_object, arg_text, arg_texts, has_arg, type Proposal } from "./proposal";
import { review_action } from "./project-facts";

/** The board, the project and the machine's agents as they are when the card is drawn. */
export interface DescribeContext {
  board: Board;
  project: Project;
  /** Agents running on the machine. */
  running: number;
  /** The setting maxConcurrent. */
  cap: number;
  /** The warning shown before a reset of the card. */
  reset_consequence: (card: Task) => string;
}

const plural_s = (n: number, noun: string, plural_form = `${noun}s`) => (n === 1 ? noun : plural_form);

function ready_sentence(n: number, running: number, cap: number): string {
  const starts = Math.min(Math.max(cap - running, 0), n);
  const waits = n - starts;
  const head = `Agents are at ${running} / ${cap}, so `;
  if (starts === n) return head + (n === 1 ? "it starts" : `all ${n} start`) + " now.";
  if (starts > 0) return `${head}${starts} ${plural_s(starts, "starts", "start")} now and ${waits} ${plural_s(waits, "waits", "wait")} in Ready.`;
  return `${head}all ${n} wait in Ready.`;
}

function move_consequence(args: JsonObject, ctx: DescribeContext): string {
  const n = (arg_texts(args, "tasks") ?? []).length;
  switch (arg_text(args, "column")) {
    case "ready":
      return ready_sentence(n, ctx.running, ctx.cap);
    case "development":
      return `${n === 1 ? "It lands" : "They land"} in Ready first. ${ready_sentence(n, ctx.running, ctx.cap)}`;
    case "approved":
      return `Puts ${n} ${plural_s(n, "branch", "branches")} in the merge queue. Each merges into its base in your own checkout, and any agent they have ends.`;
    case "done":
      return "Ends any session they have and removes their worktrees. A dirty tree stops it.";
    case "review": {
      const action = review_action(ctx.project);
      if (!action) return "Nothing runs. The card waits for you to read its diff.";
      return `Runs ${action.name} on ${n === 1 ? "it" : "each of them"}, which moves no card. The card then waits for you to read its diff.`;
    }
    default:
      return "Ends any session they have. Nothing else starts or stops.";
  }
}

function ran_card_consequence(card: Task, fields: JsonObject, project: Project): string {
  const base = arg_text(fields, "base");
  const ticket = arg_text(fields, "ticket");
  const new_target = base ?? (ticket !== undefined ? ticket_branch(project.ticketBranch ?? "", ticket) : undefined);
  const items = retarget_list(card, new_target);
  const target = items[0]?.to ?? base;
  const merged = target === undefined ? [] : card.repos.filter((repo) => card.mergeStateByRepo?.[repo] === "merged" && landing_branch(card, repo) !== target);
  const merged_note = merged.length > 0 ? ` It has already merged in ${merged.join(", ")}, so ${target} does not reach ${merged.length === 1 ? "that one" : "those"}.` : "";
  const ticket_note = base !== undefined && ticket !== undefined ? " Its ticket changes too." : "";
  const lead = card.started
    ? "The card has started, so its opening prompt and its branch stay as they are."
    : "The card has landed, so its opening prompt, its branch and where it merged stay as they are.";
  if (items.length === 0) {
    const tail = merged.length > 0 ? merged_note : target !== undefined ? ` It already merges into ${target}.` : " Only its ticket changes.";
    return `${lead} Where it lands stays as it is.${tail}`;
  }
  const froms = new Set(items.map((item) => item.from));
  const moves =
    froms.size === 1
      ? `${items.map((item) => item.repo).join(", ")} ${items.length === 1 ? "merges" : "merge"} into ${target} instead of ${items[0].from}`
      : items.map((item) => `${item.repo} merges into ${item.to} instead of ${item.from}`).join(", ");
  return `${lead} ${moves}.${merged_note}${ticket_note}`;
}

function update_task_consequence(args: JsonObject, ctx: DescribeContext): string {
  const id = arg_text(args, "id") ?? "";
  const card = ctx.board.tasks.find((known) => known.id === id);
  const fields = arg_object(args, "fields");
  if (card && has_run(card)) return ran_card_consequence(card, fields, ctx.project);
  const lead = "The card has never started, so nothing is running against the body it has now.";
  const title = arg_text(fields, "title");
  const branch = arg_text(fields, "branch");
  if (!card || (title === undefined && branch === undefined)) return lead;
  const starts_on = branch ? card_branch_from(card.id, branch) : (card.branch ?? card_branch(card.id, title ?? card.title));
  return `${lead} It starts on ${starts_on}.`;
}

function project_consequence(fields: JsonObject, ctx: DescribeContext): string {
  const sentences: string[] = [];
  if (has_arg(fields, "ticketBranch")) sentences.push("Cards already made keep the base they recorded, so this reaches the ones made after.");
  if (has_arg(fields, "assistantInstructions")) sentences.push("The running conversation keeps the copy it started with. The next one gets this.");
  if (has_arg(fields, "taskInstructions")) sentences.push("Sessions already running keep the copy they started with. The next card to launch gets this.");
  const allow = arg_texts(fields, "assistantAllow");
  if (allow !== undefined) {
    sentences.push(
      allow.length > 0
        ? `Every Claude Code that Varnok starts calls ${allow.join(", ")} without asking, from its next launch on. Varnok denies only Edit, Write and NotebookEdit, so a listed MCP tool can still write to a service.`
        : "The assistant keeps the board tools, Read, Glob, Grep, Bash and TodoWrite. A card's agent asks you about any other tool, and Varnok refuses it to a prompt action.",
    );
  }
  const review = arg_text(fields, "reviewRuns");
  if (review !== undefined) {
    sentences.push(
      review !== ""
        ? `Cards already in Review stay put and run nothing. The next card to reach Review runs ${review}, and every arrival after that does too.`
        : "Review goes back to running nothing. Cards already there are untouched.",
    );
  }
  const cap = arg_number(fields, "maxConcurrent");
  if (cap !== undefined) {
    const ready = ctx.board.tasks.filter((card) => card.column === "ready").length;
    const starts = Math.min(Math.max(cap - ctx.running, 0), ready);
    const what = starts === 0 ? "nothing starts or stops" : `${starts} ${plural_s(starts, "starts", "start")} from Ready now`;
    sentences.push(`Agents are at ${ctx.running} of ${cap} across every project, so ${what}.`);
  }
  return sentences.length > 0 ? sentences.join(" ") : "The tab shows the new name. Nothing on the board moves.";
}

function cards_naming(board: Board, repo: string): number {
  return board.tasks.filter((card) => card.repos.includes(repo)).length;
}

function update_repo_consequence(args: JsonObject, ctx: DescribeContext): string {
  const repo = arg_text(args, "repo") ?? "";
  const fields = arg_object(args, "fields");
  const n = cards_naming(ctx.board, repo);
  const sentences: string[] = [];
  if (has_arg(fields, "path")) sentences.push(`Cards reference repos by name, so all ${n} ${plural_s(n, "card")} on ${repo} stay intact.`);
  if (has_arg(fields, "defaultBranch")) sentences.push("Cards already made keep the base they recorded. Only later ones fork from it.");
  if (has_arg(fields, "setup")) sentences.push("Worktrees that already ran a setup keep it. This reaches the ones made after it.");
  if (has_arg(args, "position")) sentences.push("A card takes the merge order when it is made, so this reaches the ones made after it.");
  return sentences.join(" ");
}

function set_action_consequence(args: JsonObject, ctx: DescribeContext): string {
  const action = arg_object(args, "action") as unknown as Action;
  const show = action.showIn;
  let where: string;
  if (show === undefined) where = "A button on every started card";
  else if (show.length === 0) where = "A button drawn nowhere";
  else if (show.length === 1 && show[0] === "project") where = "A button on the board pane, with no card in it";
  else {
    const labels = show.filter((id) => id !== "project").map((id) => column_label(id, ctx.project.columns ?? []));
    where = `A button on a card in ${labels.join(", ")}${show.includes("project") ? ", and one on the board pane" : ""}`;
  }
  const project = is_project_action(action);
  const repo = action.repo ? `${action.repo} ` : "";
  const by_kind: Record<string, string> = {
    merge: "A conflict aborts and changes nothing, and what it merges into is pushed.",
    command: project
      ? "It runs in the project's own worktree, not a card's, in a tmux window of its own."
      : `It runs in the card's own ${repo}worktree, uncommitted work and all, in a tmux window of its own.`,
    prompt: project
      ? "It starts a turn in the dock, where you read it like any other."
      : "It writes files in the card's own worktree, possibly while the card's own agent is mid-turn in it.",
  };
  return `${where}, run as often as you ask. ${by_kind[action.kind ?? "merge"] ?? ""}`;
}

export function proposal_consequence(proposal: Proposal, ctx: DescribeContext): string {
  const { args } = proposal;
  const card = ctx.board.tasks.find((known) => known.id === arg_text(args, "id"));
  switch (proposal.tool) {
    case "move_task":
      return move_consequence(args, ctx);
    case "update_task":
      return update_task_consequence(args, ctx);
    case "reorder_task":
      return card?.column === "ready"
        ? `Ready is a queue, so position ${arg_number(args, "position") ?? ""} is its place in line for a session.`
        : "Board order is priority order. Nothing starts or stops.";
    case "delete_task":
      return "A Backlog card owns no branch, worktree or session, so nothing else goes with it.";
    case "reset_task":
      return card ? ctx.reset_consequence(card) : "That card is no longer on the board, so this does nothing.";
    case "update_project":
      return project_consequence(arg_object(args, "fields"), ctx);
    case "add_repo":
      return "A card picks its repos when it is made, so nothing on the board touches this one yet. It joins the end of the merge order.";
    case "update_repo":
      return update_repo_consequence(args, ctx);
    case "remove_repo": {
      const repo = arg_text(args, "repo") ?? "";
      const n = cards_naming(ctx.board, repo);
      const lead = n > 0 ? `${n} ${plural_s(n, "card")} name ${repo} and cannot start until it is registered again. ` : "No card on the board names it. ";
      return `${lead}The repo itself, its branches and its worktrees are untouched.`;
    }
    case "set_action":
      return set_action_consequence(args, ctx);
    case "delete_action":
      return "The button goes from every card. What it already ran stays recorded, and every branch it merged into is untouched.";
    default:
      return "";
  }
}
