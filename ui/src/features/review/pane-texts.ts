/** The review pane's own sentences: notes, empty states, file rows, the bar's hints and read-only reasons. */

import type { ReviewComment, Task } from "../../store/board-types";
import { plural } from "../../ui/plural";
import type { LiveTaskState } from "../board";
import { merge_target } from "../board";
import { diff_file_path, file_stats, type DiffFile } from "./diff-records";
import { landed_record, type DiffScope } from "./diff-sources";
import { too_large, type LargeFile } from "./large-files";
import { not_readable } from "./unreadable-files";

export type Filter = "changed" | "all";

export interface PaneFacts {
  card: Task;
  repo: { name: string; defaultBranch: string };
  repo_count: number;
  filter: Filter;
  scope: DiffScope;
}

const landed = (facts: PaneFacts) => !facts.card.started;
const target = (facts: PaneFacts) => merge_target(facts.card, facts.repo.name) ?? "";

export function foot_note({ card, repo, repo_count, filter, scope }: PaneFacts): string {
  const facts = { card, repo, repo_count, filter, scope };
  const record = landed_record(card, repo.name);
  if (filter === "all") {
    if (!landed(facts)) return "Everything git tracks, plus untracked files.";
    return record ? `The tree at ${record.after.slice(0, 7)}, in your own checkout.` : `No merge was recorded for ${repo.name}.`;
  }
  if (landed(facts)) return scope === "trunk" ? `Everything on ${target(facts)} since ${repo.defaultBranch}.` : `What this task changed on ${target(facts)}.`;
  if (repo_count > 1) return `One review across ${repo_count} repos. Comments carry the repo in the path.`;
  if (scope === "commit") return "The last commit, and nothing since it.";
  return "Uncommitted and untracked work is included.";
}

/** What the main column says when no file is open. */
export function nothing_open(facts: PaneFacts): string {
  const { card, repo, repo_count, filter, scope } = facts;
  if (filter === "all") {
    if (landed(facts) && !landed_record(card, repo.name)) {
      return `This task reached Done without a merge Varnok recorded in ${repo.name}, so there is no commit left to read it at.`;
    }
    return "Pick a file.";
  }
  if (scope === "trunk") return `Nothing changed against ${repo.defaultBranch} yet.`;
  if (scope === "commit") return "The last commit changed nothing.";
  if (landed(facts)) return `The merge that landed this task added nothing to ${target(facts)}.`;
  if (repo_count > 1) return `Nothing changed in any of the ${repo_count} repos yet.`;
  return `Nothing changed against ${card.baseByRepo[repo.name] ?? ""} yet.`;
}

export function scope_label(scope: DiffScope, default_branch: string): string {
  if (scope === "fork") return "Since fork";
  return scope === "trunk" ? `Since ${default_branch}` : "Last commit";
}

/** The detail under a file's name in the list: its folder, a rename, a deletion or its counts. */
export function file_row_detail(file: DiffFile): string {
  const path = diff_file_path(file);
  const slash = path.lastIndexOf("/");
  const dir = slash < 0 ? "." : path.slice(0, slash);
  let detail = dir;
  const old = file.oldPath;
  const renamed = old && old !== "/dev/null" && old !== path;
  if (renamed) {
    const old_slash = old.lastIndexOf("/");
    const old_dir = old_slash < 0 ? "." : old.slice(0, old_slash);
    detail += ` · was ${old_dir === dir ? old.slice(old_slash + 1) : old}`;
  }
  const large = too_large(file);
  if (large) return `${detail} · ${large_file_text(large)}`;
  if (not_readable(file)) return `${detail} · ${NOT_READABLE}`;
  if (file.type === "delete") return `${detail} · deleted`;
  if (renamed && file.type === "rename" && file.hunks.length === 0) return detail;
  const { added, removed } = file_stats(file);
  return `${detail} · +${added} −${removed}`;
}

/** A file left out of the diff: its size (its changed lines when its size is not known) and why. */
export function large_file_text(file: LargeFile): string {
  const measure = file.bytes !== undefined ? `${Math.round(file.bytes / 1024).toLocaleString()} KB` : `${file.lines!.toLocaleString()} lines`;
  return `${measure} · too large to show`;
}

/** An untracked file the backend did not read (unreadable-files.ts). */
export const NOT_READABLE = "behind a link · not readable";

export function read_only_reason(card: Task, live: LiveTaskState): string | undefined {
  if (!card.started) return "the worktree is gone and a commit is not editable";
  if (!live.session || live.sub === "idle" || live.sub === "gone") return undefined;
  if (live.sub === "working") return "the agent is working";
  if (live.sub === "waiting") return "the agent is waiting on you";
  if (live.sub === "blocked") return "the agent is waiting on a confirmation";
  return "the session has not said what it is doing yet";
}

/** The state words of a comment's author line. */
export function author_state(comment: ReviewComment, agent_working: boolean): string {
  if (comment.resolved) return "resolved";
  const round = comment.sentRound ? ` · review ${comment.sentRound}` : "";
  if (comment.status === "open") return "draft";
  if (comment.status === "answered") return `answered${round}`;
  return agent_working ? `in progress${round}` : `sent${round}, no reply yet`;
}

export interface BarCounts {
  ready: number;
  unresolved: number;
  others: number;
}

export function bar_counts(comments: ReviewComment[], ready: number): BarCounts {
  return { ready, unresolved: comments.filter((comment) => !comment.resolved).length, others: comments.length - ready };
}

/** Whether the bar offers the jump to the first unresolved comment instead of the ready count. */
export function offers_unresolved(column: string, counts: BarCounts): boolean {
  return column === "review" && counts.unresolved > 0 && counts.ready === 0;
}

export function bar_hint(column: string, { unresolved, ready, others }: BarCounts): string {
  if (column === "review") {
    if (unresolved === 0) return others > 0 ? `${others} already with the agent · Approve is in the header` : "nothing to send · Approve is in the header";
    // Approve stays enabled with comments open, so the hint says what approving does with them.
    if (ready === 0) return unresolved === 1 ? "Approve leaves it unresolved on the card" : "Approve leaves them unresolved on the card";
  }
  return others > 0 ? `${others} already with the agent · sent as one message` : "sent as one message · task returns to Development";
}

export const ready_label = (ready: number) => `${plural(ready, "comment")} ready`;
export const gone_heading = (n: number) => `${n} ${n === 1 ? "comment whose line is gone" : "comments whose line is gone"}`;
export const held_heading = (n: number) => `${plural(n, "comment")} on this file, held while you edit`;
export const in_review = (n: number) => `${plural(n, "comment")} in this review`;
export const reply_count = (n: number) => (n === 1 ? "1 reply" : `${n} replies`);
