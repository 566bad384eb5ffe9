/** What deleting a project removes, counted over its folder before anything is removed. */

import { exists, read_dir, read_text_file } from "../../../bridge/fs";
import { join } from "../../../bridge/path";
import { project_path } from "../../../store/paths";
import type { StateRoot } from "../../../store/root";

export interface DeleteCounts {
  worktrees: number;
  /** Non-empty lines over the project's event logs. */
  events: number;
  /** Review round files of the project's cards. */
  reviews: number;
}

/** The entries of a folder; a folder that does not exist is empty. */
async function entries(dir: string) {
  return (await exists(dir)) ? read_dir(dir) : [];
}

async function directories(dir: string): Promise<string[]> {
  return (await entries(dir)).filter((entry) => entry.isDirectory).map((entry) => entry.name);
}

/** The directories directly inside a folder whose names do not begin with "_". */
async function sub_folders(dir: string): Promise<string[]> {
  return (await directories(dir)).filter((name) => !name.startsWith("_"));
}

async function sum(counts: Promise<number>[]): Promise<number> {
  return (await Promise.all(counts)).reduce((total, count) => total + count, 0);
}

/** The sub-folders of each directory of a folder that `take` keeps, added up. */
async function nested_folders(dir: string, take: (name: string) => boolean): Promise<number> {
  const names = (await directories(dir)).filter(take);
  return sum(names.map(async (name) => (await sub_folders(await join(dir, name))).length));
}

/** One worktree per folder the application made: cards', actions', the merge queue's, the project row's, the assistant's. */
async function count_worktrees(folder: string): Promise<number> {
  const work = await join(folder, "work");
  return sum([
    nested_folders(work, (name) => !name.startsWith("_")),
    nested_folders(await join(work, "_actions"), () => true),
    sub_folders(await join(work, "_merge")).then((names) => names.length),
    nested_folders(await join(work, "_project"), (name) => name !== "_scratch"),
    sub_folders(await join(folder, "assistant")).then((names) => names.length),
  ]);
}

async function count_events(folder: string): Promise<number> {
  const dir = await join(folder, "events");
  const logs = (await entries(dir)).filter((entry) => entry.isFile && entry.name.endsWith(".jsonl"));
  return sum(
    logs.map(async (log) => {
      const text = await read_text_file(await join(dir, log.name));
      return text.split("\n").filter((line) => line.trim() !== "").length;
    }),
  );
}

const REVIEW_ROUND = /^review-\d+\.md$/;

async function count_reviews(folder: string): Promise<number> {
  const dir = await join(folder, "reviews");
  return sum(
    (await directories(dir)).map(async (card) => (await entries(await join(dir, card))).filter((entry) => entry.isFile && REVIEW_ROUND.test(entry.name)).length),
  );
}

/** The three counts, side by side. */
export async function count_project_files(root: StateRoot, project: string): Promise<DeleteCounts> {
  const folder = await project_path(root, project);
  const [worktrees, events, reviews] = await Promise.all([count_worktrees(folder), count_events(folder), count_reviews(folder)]);
  return { worktrees, events, reviews };
}
