/**
 * "Branch and check out": the card's commits go onto a plain branch of the person's own
 * checkout in every repo of the card, named as the card branch without its card prefix.
 */

import type { Task } from "../../../store/board-types";
import { git_raw } from "../../../store/git";
import { branch_suffix } from "../../../store/names";
import type { Repo } from "../../../store/projects";
import { failure_text } from "../../../bridge/transport";
import { checked_branch, is_safe_branch_name } from "../branch-names";
import { repos_of } from "../card-repos";
import type { BoardAccess } from "../core/board-access";
import type { WithChrome } from "../core/board-chrome";
import type { BranchMarks } from "../core/board-state";
import { uncommitted_changes } from "../moves/done";
import { error_output, is_ancestor, local_branch_exists, tracked_changes } from "../repo-git";
import { own_entry } from "../waits";

/** Nothing changed (`refused`), stopped half way (`blocked`, some repos changed), or done. */
export type BranchResult = { refused: string } | { name: string; blocked?: string };

/** How a repo's take-over branch must move to carry the card's commits. */
export type TakeOverMove = "cut" | "none" | "forward" | "rebase";

/** The plain branch that takes the card's commits over. */
export function take_over_name(card: Task): string {
  return branch_suffix(card.branch ?? "", card.id);
}

/** Repo names as a text: "api, web". */
const names = (repos: readonly string[]) => repos.join(", ");

/** Each repo's uncommitted changes, headed by its name when more than one repo is given. */
function changes_by_repo(changes: readonly { repo: string; changes: string }[], several: boolean): string {
  return changes.map(({ repo, changes: text }) => (several ? `${repo}:\n${text}` : text)).join("\n");
}

export async function take_over_move(repo: Repo, name: string, card_branch: string, base: string | undefined): Promise<TakeOverMove | { refused: string }> {
  if (!(await local_branch_exists(repo.path, name))) return "cut";
  const fork = base === undefined ? undefined : await git_raw(repo.path, ["merge-base", "--end-of-options", checked_branch(base), card_branch]);
  if (!fork || fork.code !== 0 || fork.stdout.trim() === "") {
    return {
      refused: `${name} already exists in ${repo.name}, and ${repo.name} cannot say where the card forked. Without that there is no telling the name apart from one you already had. Rename it or delete it, then press again.`,
    };
  }
  if (!(await is_ancestor(repo.path, fork.stdout.trim(), name))) {
    return {
      refused: `${name} already exists in ${repo.name}, and it does not contain the card's fork point. It is a name you already had, not one this card cut. Rename it or delete it, then press again.`,
    };
  }
  if (await is_ancestor(repo.path, card_branch, name)) return "none";
  return (await is_ancestor(repo.path, name, card_branch)) ? "forward" : "rebase";
}

interface Planned {
  repo: Repo;
  move: TakeOverMove;
  changes: string;
}

export async function take_over_branch(b: BoardAccess, project_id: string, card: Task, repos: readonly Repo[]): Promise<BranchResult> {
  if (!card.branch) return { refused: "The card has no branch to cut from." };
  const card_branch = checked_branch(card.branch);
  const uncommitted = await uncommitted_changes(b.root, project_id, card);
  if (uncommitted !== "") {
    return { refused: `A branch carries commits, and this card has uncommitted work:\n${uncommitted}\nCommit it in the worktree first.` };
  }
  const name = checked_branch(take_over_name(card));
  const planned: Planned[] = [];
  for (const repo of repos) {
    const move = await take_over_move(repo, name, card_branch, own_entry(card.baseByRepo, repo.name));
    if (typeof move !== "string") return move;
    planned.push({ repo, move, changes: await tracked_changes(repo) });
  }
  const several = repos.length > 1;
  const in_the_way = planned.filter((plan) => (plan.move === "forward" || plan.move === "rebase") && plan.changes !== "");
  if (in_the_way.length > 0) {
    const listed = changes_by_repo(in_the_way.map((plan) => ({ repo: plan.repo.name, changes: plan.changes })), several);
    return {
      refused: `${name} has to move onto ${card_branch}, and your checkout has uncommitted changes to tracked files:\n${listed}\nMoving a branch needs a clean tree. Commit or stash them first.`,
    };
  }
  return carry_out(planned, name, card_branch, several);
}

async function carry_out(planned: readonly Planned[], name: string, card_branch: string, several: boolean): Promise<BranchResult> {
  const moved: string[] = [];
  const checked_out: string[] = [];
  const so_far = () => (moved.length > 0 ? `\n${name} moved in ${names(moved)}.` : "");
  const prefixed = (repo: string, text: string) => (several ? `${repo}: ${text}` : text);
  for (const { repo, move } of planned) {
    if (move === "cut") {
      const out = await git_raw(repo.path, ["branch", "--end-of-options", name, card_branch]);
      if (out.code !== 0) return { refused: prefixed(repo.name, error_output(out)) + so_far() };
      moved.push(repo.name);
    } else if (move === "forward" || move === "rebase") {
      // Checks the branch out in the person's checkout and replays it onto the card branch.
      const out = await git_raw(repo.path, ["rebase", "--end-of-options", card_branch, name]);
      if (out.code !== 0) {
        return {
          name,
          blocked: `${name} onto ${card_branch} conflicts in ${repo.name}, and that checkout is mid-rebase. Finish it there, or run \`git rebase --abort\`.${so_far()}`,
        };
      }
      moved.push(repo.name);
      checked_out.push(repo.name);
    }
  }
  const left = planned.filter((plan) => !checked_out.includes(plan.repo.name));
  const carrying = left.filter((plan) => plan.changes !== "");
  if (carrying.length > 0) {
    const there = checked_out.length > 0 ? `It is checked out in ${names(checked_out)}. ` : "";
    const listed = changes_by_repo(carrying.map((plan) => ({ repo: plan.repo.name, changes: plan.changes })), several);
    return {
      name,
      blocked: `${name} carries the card's commits in every repo. ${there}Git would carry these uncommitted changes across the switch:\n${listed}\nCommit or stash them, then check ${name} out.`,
    };
  }
  for (const { repo } of left) {
    const out = await git_raw(repo.path, ["switch", "--end-of-options", name]);
    if (out.code !== 0) {
      const after =
        checked_out.length > 0
          ? `${name} carries the card's commits everywhere, and is checked out in ${names(checked_out)}.`
          : `${name} carries the card's commits. Check it out yourself.`;
      return { name, blocked: `${prefixed(repo.name, error_output(out))}\n${after}` };
    }
    checked_out.push(repo.name);
  }
  return { name };
}

/** The "Branch and check out" button. */
export async function branch_and_check_out(b: BoardAccess & WithChrome & BranchMarks, card: Task): Promise<void> {
  b.chrome.clear_card_errors(card.id);
  const session = b.open_session();
  if (!session) return;
  try {
    const result = await take_over_branch(b, session.id, card, repos_of(session.project, card));
    if ("refused" in result) {
      b.chrome.report_error(result.refused, card.id);
      return;
    }
    b.set_taken_over(true);
    if (result.blocked !== undefined) {
      b.chrome.report_error(result.blocked, card.id);
      return;
    }
    b.chrome.add_toast("Branch and check out", `${result.name} has the card's commits and is checked out.`, false);
  } catch (error) {
    b.chrome.report_error(`Could not branch and check out: ${failure_text(error)}`, card.id);
  }
}

/** Whether the card is started and its take-over branch exists in one of the given repos. */
export async function is_taken_over(card: Task, repos: readonly Repo[]): Promise<boolean> {
  const name = take_over_name(card);
  if (!card.started || !card.branch || !is_safe_branch_name(name)) return false;
  for (const repo of repos) if (await local_branch_exists(repo.path, name)) return true;
  return false;
}
