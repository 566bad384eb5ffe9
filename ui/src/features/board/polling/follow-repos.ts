/**
 * The open project's repo watches: one per repo, on its default branch and the bases and
 * targets of the Approved cards there. They are set up anew, and a staleness refresh is
 * asked for, whenever the repo paths, the Approved cards or those branches change.
 */

import { failure_text } from "../../../bridge/transport";
import type { Task } from "../../../store/board-types";
import type { Project } from "../../../store/projects";
import { is_safe_branch_name } from "../branch-names";
import type { WithChrome } from "../core/board-chrome";
import type { BoardState } from "../core/board-state";
import type { MergeQueue, StalenessRefresh } from "../core/queues";
import { own_entry } from "../waits";
import { watch_repo_refs } from "./repo-watch";
import { request_staleness_refresh } from "../landing/staleness";

/** Per repo: its default branch, then the Approved cards' bases and targets there, without repeats. */
export function watched_branches(project: Project, cards: readonly Task[]): Record<string, string[]> {
  const approved = cards.filter((card) => card.column === "approved");
  return Object.fromEntries(
    project.repos.map((repo) => {
      const names = [repo.defaultBranch];
      for (const card of approved) {
        if (!card.repos.includes(repo.name)) continue;
        names.push(own_entry(card.baseByRepo, repo.name) ?? "", own_entry(card.targetByRepo, repo.name) ?? "");
      }
      return [repo.name, [...new Set(names)].filter(is_safe_branch_name)];
    }),
  );
}

/** What the watches depend on; the end of the project's opening counts too, as it reads the live state afresh. */
function watch_key(project: Project | undefined, cards: readonly Task[], opened: boolean): string {
  if (!project) return "";
  return JSON.stringify([
    project.id,
    opened,
    project.repos.map((repo) => repo.path),
    cards.filter((card) => card.column === "approved").map((card) => card.id),
    watched_branches(project, cards),
  ]);
}

/** Keeps the watches in step with the open project; answers how to stop them all. */
export function follow_repo_refs(b: BoardState & WithChrome & StalenessRefresh & MergeQueue): () => void {
  let key = "";
  let generation = 0;
  let stops: (() => Promise<void>)[] = [];
  const stop_all = () => {
    for (const stop of stops) void stop().catch(() => undefined);
    stops = [];
  };
  const follow = () => {
    const { project, board, opened } = b.snapshot();
    const next = watch_key(project, board.tasks, opened);
    if (next === key) return;
    key = next;
    generation++;
    stop_all();
    if (project) void set_up(b, project, board.tasks, generation, () => generation, (stop) => stops.push(stop));
  };
  follow();
  const unsubscribe = b.subscribe(follow);
  return () => {
    unsubscribe();
    generation++;
    stop_all();
  };
}

async function set_up(
  b: WithChrome & StalenessRefresh & MergeQueue,
  project: Project,
  cards: readonly Task[],
  mine: number,
  current: () => number,
  keep: (stop: () => Promise<void>) => void,
): Promise<void> {
  const refresh = () => void request_staleness_refresh(b).catch(() => undefined);
  const branches = watched_branches(project, cards);
  for (const repo of project.repos) {
    try {
      const stop = await watch_repo_refs(repo.path, branches[repo.name], refresh);
      if (mine === current()) keep(stop);
      else void stop().catch(() => undefined);
    } catch (error) {
      if (mine === current()) {
        b.chrome.report_error(`Could not watch ${repo.name} for base branch moves, so staleness will not update on its own there: ${failure_text(error)}`);
      }
    }
  }
  if (mine === current()) refresh();
}
