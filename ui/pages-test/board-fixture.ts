import { mkdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import type { Task } from "../src/store/board-types";
import type { Project, Repo } from "../src/store/projects";

/** A project with its board and the settings that open it, written under a home's state root. */
export async function write_board(home: string, project: Omit<Project, "id"> & { id: string }, tasks: Task[], settings: object = {}): Promise<void> {
  const root = join(home, ".varnok");
  const dir = join(root, "projects", project.id);
  await mkdir(dir, { recursive: true });
  // The repos exist in the home, each with the git directory the board watches; a repo the test
  // made itself in the home keeps its place.
  const in_home = (path: string) => path.startsWith(home + "/");
  const repos = (project.repos as Repo[]).map((repo) => (in_home(repo.path) ? repo : { ...repo, path: join(home, "repos", repo.name) }));
  for (const repo of repos) await mkdir(join(repo.path, ".git", "refs", "heads"), { recursive: true });
  const { id: _id, ...record } = { ...project, repos };
  await writeFile(join(dir, "project.json"), JSON.stringify(record));
  await writeFile(join(dir, "board.json"), JSON.stringify({ version: 2, tasks }));
  await writeFile(join(root, "active.json"), JSON.stringify({ activeProjectId: project.id, maxConcurrent: 2, ...settings }));
}

const HOUR = 3_600_000;
export const ago = (hours: number) => new Date(Date.now() - hours * HOUR).toISOString();

/** A card in Backlog on "api", filed an hour ago; `fields` lay over it. */
export function card(id: string, title: string, fields: Partial<Task> = {}): Task {
  return { id, title, body: `${title}.`, column: "backlog", createdAt: ago(1), repos: ["api"], baseByRepo: { api: "main" }, ...fields };
}

export const TWO_REPOS: Project = {
  id: "0a0b0c0d",
  name: "Road",
  repos: [
    { name: "api", path: "/work/api", defaultBranch: "main" },
    { name: "web", path: "/work/web", defaultBranch: "main" },
  ],
};

/** Three filled columns: waits, a queue, a live agent, a review, a stopped card, tickets and figures. */
export const FILLED: Task[] = [
  card("b0000001", "Write the changelog", { ticket: "PROJ-4" }),
  card("b0000002", "Tidy the README", { repos: ["api", "web"], baseByRepo: { api: "main", web: "main" } }),
  card("a0000001", "Fix the login form", { column: "development", started: true, ranAt: ago(2), stats: { added: 120, removed: 8 }, usage: { input: 12000, output: 3400, cacheRead: 90000, cacheWrite: 2100 } }),
  card("a0000002", "Speed up the search", { column: "ready", startsAfter: ["a0000001"] }),
  card("a0000003", "Rename the settings", { column: "ready" }),
  card("a0000004", "Drop the old API", { column: "ready" }),
  card("c0000001", "Document the hooks", { column: "review", started: true, ranAt: ago(30), reachedReviewBy: "agent", reviewSince: ago(30), lastActor: "agent", comments: 2 }),
];
