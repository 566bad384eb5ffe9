/**
 * A card's action run: which repos it covers, the refusal before it starts, the context it
 * works in, each repo handed to the runner of the action's kind, and the records it leaves
 * on the card.
 */

import type { RunRecord, Task } from "../../store/board-types";
import type { Action, Project } from "../../store/projects";
import { ensure_card_port, type ProjectSession } from "../board";
import { action_kind, command_repo, merge_action_repos, runs_in_project_worktree } from "./action-model";
import type { ActionRuns } from "./action-runs";
import { card_action_refusal, borrows } from "./availability";
import { run_command_action } from "./command-run";
import { commit_pending_work, run_merge_action, serialize_merges } from "./merge-run";
import { params_refusal, type Typed } from "./params";
import { prepare_project_worktrees } from "./project-worktrees";
import { run_prompt_turn } from "./prompt-turn";
import { card_project_context, card_run_context, type RunContext } from "./run-context";
import { repo_log, SILENT, type RunLog } from "./run-log";
import { first_reply, record_card_runs, records_error_text, records_for, type RepoRecords } from "./run-records";
import { collect_turn_lines } from "./turn-lines";

/** The repos a card run covers, kept to those the project still has. */
export function card_run_repos(project: Project, card: Task, action: Action): string[] {
  const known = project.repos.map((repo) => repo.name);
  const named =
    action_kind(action) === "merge"
      ? merge_action_repos(known, action, card.repos)
      : action_kind(action) === "command"
        ? [command_repo(action, card.repos)]
        : [card.repos[0]];
  return named.filter((repo): repo is string => repo !== undefined && known.includes(repo));
}

/** Ends a run before it starts: said, recorded in every repo, shown with the card. */
async function end_early(runs: ActionRuns, project: Project, card: Task, action: Action, repos: readonly string[], record: RunRecord, log?: RunLog): Promise<RepoRecords> {
  log?.say(record.error ?? "");
  const records = records_for(repos, record);
  await record_card_runs(runs.b, project.id, card.id, action.name, records);
  runs.b.chrome.report_error(record.error ?? "", card.id);
  return records;
}

export async function run_card_action(runs: ActionRuns, given: Task, action: Action, log: RunLog = SILENT, typed: Typed = {}): Promise<RepoRecords> {
  const session = runs.b.open_session();
  if (!session) return {};
  const project = session.project;
  const card = await ensure_card_port(runs.b, project.id, given.id);
  const repos = card_run_repos(project, card, action);
  if (repos.length === 0) return {};

  const refusal = (await card_action_refusal(project, card, action)) ?? params_refusal(action, typed);
  if (refusal !== undefined) {
    const now = Date.now();
    return end_early(runs, project, card, action, repos, { startedAt: now, error: refusal, at: now }, log);
  }
  const started = Date.now();
  await record_card_runs(runs.b, project.id, card.id, action.name, records_for(repos, { startedAt: started }));
  const prompt = action_kind(action) === "prompt";
  if (runs_in_project_worktree(action)) {
    const failed = await prepare_project_worktrees(runs.b.root, project, [], log.say);
    if (failed !== undefined) return end_early(runs, project, card, action, repos, { startedAt: started, error: failed, at: Date.now() });
  }
  const context = runs_in_project_worktree(action)
    ? await card_project_context(runs.b.root, project, card, action)
    : await card_run_context(runs.b.root, project, card, action);
  runs.pending_windows.delete(card.id);
  if (prompt) runs.turn_contexts.set(card.id, context);

  let stopped = false;
  const turn_log: RunLog = { say: log.say, hold: (stop) => log.hold?.(() => ((stopped = true), stop())) };
  const records: RepoRecords = {};
  await serialize_merges(runs, action, log, async () => {
    for (const repo of repos) {
      const said = repo_log(prompt ? turn_log : log, repo, repos.length > 1);
      const answer = await run_repo(runs, project, card, action, repo, context, said, typed);
      records[repo] = { startedAt: started, ...answer, at: Date.now() };
    }
  });

  if (prompt) await add_turn_window(runs, session, card.id, records);
  const kept = borrows(card) ? Object.values(records).find((record) => record.kept)?.kept : undefined;
  await record_card_runs(runs.b, project.id, card.id, action.name, records, kept);
  if (kept !== undefined) runs.b.live.set_live(project.id, card.id, { worktree: true, worktreesLeft: 1 });
  report_outcome(runs, action, records, stopped, card.id);
  return records;
}

async function run_repo(runs: ActionRuns, project: Project, card: Task, action: Action, repo: string, context: RunContext, log: RunLog, typed: Typed) {
  const known = project.repos.find((entry) => entry.name === repo)!;
  switch (action_kind(action)) {
    case "merge": {
      const source = await context.merge_source(known);
      const failed = source.landed ? undefined : await commit_pending_work(runs.b.root, project.id, repo, card, log);
      return failed ?? run_merge_action(known, action, context, log);
    }
    case "command":
      return run_command_action(runs.b.root, repo, action, context, log, typed);
    case "prompt":
      return run_prompt_turn(runs, project, known, action, context, log, typed);
  }
}

/** Once the turn's lines are handled, a window it asked for goes into every repo's record. */
async function add_turn_window(runs: ActionRuns, session: ProjectSession, card_id: string, records: RepoRecords): Promise<void> {
  const window = await collect_turn_lines(runs, session, card_id);
  if (!window) return;
  for (const repo of Object.keys(records)) records[repo] = { ...records[repo], ...window };
}

/** The run's errors as one error line (not after a stop), and its first reply as a toast. */
export function report_outcome(runs: ActionRuns, action: Action, records: RepoRecords, stopped: boolean, card_id?: string): void {
  const error = records_error_text(records);
  if (error !== undefined && !stopped) runs.b.chrome.report_error(error, card_id);
  const reply = first_reply(records);
  if (reply !== undefined) runs.b.chrome.add_toast(action.name, reply, false);
}
