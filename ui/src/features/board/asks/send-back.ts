/** "Send back to the card": commits made on the take-over branch go back onto the card branch, fast-forward only. */

import { failure_text } from "../../../bridge/transport";
import type { Task } from "../../../store/board-types";
import { git_raw } from "../../../store/git";
import type { Repo } from "../../../store/projects";
import { checked_branch } from "../branch-names";
import { repos_of } from "../card-repos";
import type { BoardAccess } from "../core/board-access";
import type { WithChrome } from "../core/board-chrome";
import { uncommitted_changes, worktree_path } from "../moves/done";
import { error_output, local_branch_exists, repos_without_new_commits, tracked_changes } from "../repo-git";
import { take_over_name, type BranchResult } from "./take-over";

export async function send_back_branch(b: BoardAccess, project_id: string, card: Task, repos: readonly Repo[]): Promise<BranchResult> {
  if (!card.branch) return { refused: "The card has no branch to send back to." };
  const card_branch = checked_branch(card.branch);
  const name = checked_branch(take_over_name(card));
  const holding: Repo[] = [];
  for (const repo of repos) if (await local_branch_exists(repo.path, name)) holding.push(repo);
  if (holding.length === 0) return { refused: `Nothing was taken over: ${name} does not exist in ${repos.map((repo) => repo.name).join(", ")}.` };
  const uncommitted = await uncommitted_changes(b.root, project_id, card);
  if (uncommitted !== "") return { refused: `This card has uncommitted work in its worktree:\n${uncommitted}\nCommit it there first.` };
  const several = holding.length > 1;
  const dirty: string[] = [];
  for (const repo of holding) {
    const changes = await tracked_changes(repo);
    if (changes !== "") dirty.push(several ? `${repo.name}:\n${changes}` : changes);
  }
  if (dirty.length > 0) {
    return {
      refused: `Your checkout has uncommitted changes to tracked files:\n${dirty.join("\n")}\nThey are not on ${name}, so sending it back would leave them behind. Commit or stash them first.`,
    };
  }
  const unchanged = await repos_without_new_commits(holding, () => name, card_branch);
  if (unchanged.length === holding.length) return { refused: `${name} has no commits that ${card_branch} does not. Nothing to send back.` };
  const sent: string[] = [];
  for (const repo of holding) {
    const worktree = await worktree_path(b.root, project_id, card.id, repo.name);
    const out = await git_raw(worktree, ["merge", "--ff-only", "--end-of-options", name]);
    if (out.code !== 0) {
      const failure = several ? `${repo.name}: ${error_output(out)}` : error_output(out);
      const advice = `Rebase ${name} onto ${card_branch}, then send it back.`;
      if (sent.length === 0) return { refused: `${failure}\n${advice}` };
      return { name, blocked: `${failure}\n${advice}\n${name} was sent back in ${sent.join(", ")}.` };
    }
    sent.push(repo.name);
  }
  return { name };
}

/** The "Send back to the card" menu item; the agent is not told. */
export async function send_back_to_card(b: BoardAccess & WithChrome, card: Task): Promise<void> {
  b.chrome.clear_card_errors(card.id);
  const session = b.open_session();
  if (!session) return;
  try {
    const result = await send_back_branch(b, session.id, card, repos_of(session.project, card));
    if ("refused" in result) b.chrome.report_error(result.refused, card.id);
    else if (result.blocked !== undefined) b.chrome.report_error(result.blocked, card.id);
    else b.chrome.add_toast("Send back to the card", `${card.branch} now has ${result.name}'s commits. The agent was not told.`, false);
  } catch (error) {
    b.chrome.report_error(`Could not send back to the card: ${failure_text(error)}`, card.id);
  }
}
