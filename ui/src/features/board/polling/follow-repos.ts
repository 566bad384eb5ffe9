/**
 * The open project's repo watches: one per repo, on its default branch and the bases and
 * targets of the Approved cards there. They are set up anew whenever the repo paths or those
 * branches change, and a staleness refresh is asked for whenever they or the Approved cards do,
 * and once each opening of a project has read the live state.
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

/** What the watches depend on: the repos' paths and the branches watched there. */
function watch_key(project: Project | undefined, cards: readonly Task[]): string {
  if (!project) return "";
  return JSON.stringify([project.repos.map((repo) => repo.path), watched_branches(project, cards)]);
}

/** What a staleness refresh is asked for: the watches, the project's Approved cards, and the end of its opening, which reads the live state afresh. */
function refresh_key(project: Project | undefined, cards: readonly Task[], opened: boolean): string {
  if (!project) return "";
  return JSON.stringify([
    project.id,
    opened,
    cards.filter((card) => card.column === "approved").map((card) => card.id),
    watch_key(project, cards),
  ]);
}

/**
 * Keeps the watches in step with the open project; answers how to stop them all. Projects on the
 * same repos keep the same watches; a refresh waits for the end of the project's opening.
 */
export function follow_repo_refs(b: BoardState & WithChrome & StalenessRefresh & MergeQueue): () => void {
  let watched = "";
  let asked = "";
  let generation = 0;
  let stops: (() => Promise<void>)[] = [];
  const stop_all = () => {
    for (const stop of stops) void stop().catch(() => undefined);
    stops = [];
  };
  const refresh = () => void request_staleness_refresh(b).catch(() => undefined);
  const follow = () => {
    const { project, board, opened } = b.snapshot();
    const next_asked = refresh_key(project, board.tasks, opened);
    const refreshing = next_asked !== asked && opened;
    asked = next_asked;
    const next_watched = watch_key(project, board.tasks);
    if (next_watched !== watched) {
      watched = next_watched;
      generation++;
      stop_all();
      // The refresh comes once the watches stand, so no move falls between the two.
      if (project) void set_up(b, project, board.tasks, generation, () => generation, (stop) => stops.push(stop), refreshing ? refresh : undefined);
      return;
    }
    if (refreshing) refresh();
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
  then: (() => void) | undefined,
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
  if (mine === current()) then?.();
}
