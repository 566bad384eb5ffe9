import { useEffect, useMemo, useRef, useState } from "react";
import { failure_text } from "../../bridge/transport";
import type { Task } from "../../store/board-types";
import { card_worktree_path } from "../../store/paths";
import type { Repo } from "../../store/projects";
import type { StateRoot } from "../../store/root";
import type { DiffResult } from "./diff-records";
import { read_card_diff, type CardDiff } from "./diff-loading";
import { diff_source, type DiffScope, type DiffSource } from "./diff-sources";

export interface DiffLoads {
  /** Each repo's diff over the scope; undefined while the first load runs. */
  diffs: Record<string, DiffResult> | undefined;
  /** The active repo's source; undefined while it is read. */
  source: DiffSource | undefined;
}

/**
 * Reads every repo's diff at once whenever the card, its repos, its start, whether it is in Review,
 * the scope, the settle stamp or the refresh counter changes; only the latest load's answers are kept.
 */
export function useDiffLoads(props: {
  root: StateRoot;
  project: string;
  card: Task;
  repos: Repo[];
  active: Repo | undefined;
  scope: DiffScope;
  stamp: string;
  on_loaded(diffs: Record<string, CardDiff>): void;
  on_error(text: string): void;
}): DiffLoads {
  const { root, project, card, repos, active, scope, stamp } = props;
  const [diffs, set_diffs] = useState<Record<string, DiffResult>>();
  const [source, set_source] = useState<DiffSource>();
  const latest = useRef(0);
  const callbacks = useRef(props);
  callbacks.current = props;
  const repo_names = repos.map((repo) => repo.name).join("\n");

  // Each repo's worktree path, asked once per card and chained on by the reads below rather than
  // kept as state: a diff read then starts as soon as the path is known, not after another draw.
  // Only read here: the path alone (one backend call), with no folder made for it.
  const worktrees = useMemo(
    () => Promise.all(repos.map(async (repo) => [repo.name, await card_worktree_path(root, { project, card: card.id, repo: repo.name })] as const)).then(Object.fromEntries<string>),
    [root, project, card.id, repo_names],
  );
  useEffect(() => {
    const token = ++latest.current;
    callbacks.current.on_error("");
    worktrees
      .then((paths) => Promise.all(repos.map(async (repo) => [repo.name, await read_card_diff(card, repo, paths[repo.name], scope)] as const)))
      .then(
        (pairs) => {
          if (token !== latest.current) return;
          const loaded = Object.fromEntries(pairs);
          set_diffs(loaded);
          callbacks.current.on_loaded(loaded);
        },
        // A failed path read fails the load and is shown as its failure.
        (error) => token === latest.current && callbacks.current.on_error(failure_text(error)),
      );
  }, [worktrees, card.id, repo_names, card.started, card.column === "review", scope, stamp]);

  useEffect(() => {
    let live = true;
    set_source(undefined);
    if (!active) return;
    // A failed path read is shown by the load above.
    worktrees.then(
      (paths) => live && set_source(diff_source(card, active, paths[active.name])),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [worktrees, card.id, card.started, active?.name]);

  return { diffs, source };
}
