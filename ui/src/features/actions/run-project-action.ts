/** A project-row action run: over the project's own worktrees, recorded on the board. */

import type { RunRecord } from "../../store/board-types";
import type { Action, Project } from "../../store/projects";
import { next_free_port, type BoardAccess } from "../board";
import { action_kind, command_repo, merge_action_repos } from "./action-model";
import type { ActionRuns } from "./action-runs";
import { run_command_action } from "./command-run";
import { run_merge_action, serialize_merges } from "./merge-run";
import { param_values, params_refusal, substitute_vars, type Typed } from "./params";
import { prepare_project_worktrees } from "./project-worktrees";
import { project_run_context, type RunContext } from "./run-context";
import { repo_log, SILENT, type RunLog } from "./run-log";
import { record_project_runs, records_for, type RepoRecords } from "./run-records";
import { report_outcome } from "./run-card-action";

/** The board's own port: taken from the board, else the lowest free one, saved on the board. */
export async function board_port(b: BoardAccess, project: string): Promise<number> {
  const board = await b.change_board(project, (board) => (board.port !== undefined ? board : { ...board, port: next_free_port(board) }));
  return board.port!;
}

function project_run_repos(project: Project, action: Action): string[] {
  const known = project.repos.map((repo) => repo.name);
  const named =
    action_kind(action) === "merge" ? merge_action_repos(known, action, known) : action_kind(action) === "command" ? [command_repo(action, known)] : [known[0]];
  return named.filter((repo): repo is string => repo !== undefined && known.includes(repo));
}

async function end_early(runs: ActionRuns, project: Project, action: Action, repos: readonly string[], record: RunRecord): Promise<RepoRecords> {
  const records = records_for(repos, record);
  await record_project_runs(runs.b, project.id, action.name, records);
  runs.b.chrome.report_error(record.error ?? "");
  return records;
}

export async function run_project_action(runs: ActionRuns, action: Action, log: RunLog = SILENT, typed: Typed = {}): Promise<RepoRecords> {
  const session = runs.b.open_session();
  if (!session) return {};
  const project = session.project;
  const repos = project_run_repos(project, action);
  if (repos.length === 0) {
    if (action_kind(action) === "command" && typeof action.repo === "string" && action.repo !== "") {
      runs.b.chrome.report_error(`${action.name} runs in ${action.repo}, which this project no longer has.`);
    }
    return {};
  }
  const refusal = params_refusal(action, typed);
  if (refusal !== undefined) {
    const now = Date.now();
    return end_early(runs, project, action, repos, { startedAt: now, error: refusal, at: now });
  }
  const context = await project_run_context(runs.b.root, project, await board_port(runs.b, project.id), action);
  const started = Date.now();
  await record_project_runs(runs.b, project.id, action.name, records_for(repos, { startedAt: started }));
  if (action_kind(action) === "command") {
    const failed = await prepare_project_worktrees(runs.b.root, project, repos, log.say);
    if (failed !== undefined) return end_early(runs, project, action, repos, { startedAt: started, error: failed, at: Date.now() });
  }
  const records: RepoRecords = {};
  await serialize_merges(runs, action, log, async () => {
    for (const repo of repos) {
      const answer = await run_repo(runs, project, action, repo, context, repo_log(log, repo, repos.length > 1), typed);
      records[repo] = { startedAt: started, ...answer, at: Date.now() };
    }
  });
  await record_project_runs(runs.b, project.id, action.name, records);
  report_outcome(runs, action, records, false);
  return records;
}

async function run_repo(runs: ActionRuns, project: Project, action: Action, repo: string, context: RunContext, log: RunLog, typed: Typed) {
  switch (action_kind(action)) {
    case "merge":
      return run_merge_action(project.repos.find((entry) => entry.name === repo)!, action, context, log);
    case "command":
      return run_command_action(runs.b.root, repo, action, context, log, typed);
    case "prompt":
      return runs.b.extensions.ask_assistant(project, action, substitute_vars(action.prompt ?? "", param_values(action, typed)), log.say);
  }
}
