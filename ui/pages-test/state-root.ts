import { mkdir, readFile, writeFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import type { Page } from "playwright-core";
import type { Task } from "../src/store/board-types";
import type { Repo } from "../src/store/projects";

/** A project of a page test's state root: its record and its board's cards (absent: no board file). */
export interface ProjectFixture {
  id: string;
  name: string;
  repos?: Repo[];
  cards?: Partial<Task>[];
}

/** The repo every project has unless it names its own: a folder in the page's home with the git directory the board watches. */
async function home_repo(home: string): Promise<Repo> {
  const path = join(home, "repos", "api");
  await mkdir(join(path, ".git", "refs", "heads"), { recursive: true });
  return { name: "api", path, defaultBranch: "main" };
}

/** The state root of a page under test: ".varnok" in its home. */
export const state_path = (home: string, ...parts: string[]) => join(home, ".varnok", ...parts);

async function write_json(file: string, value: unknown): Promise<void> {
  await mkdir(dirname(file), { recursive: true });
  await writeFile(file, JSON.stringify(value, null, 2) + "\n");
}

export async function read_json(file: string): Promise<any> {
  return JSON.parse(await readFile(file, "utf8"));
}

/** Fills a page's home before it loads: the settings file and the projects with their boards. */
export function state_root(settings: Record<string, unknown>, projects: ProjectFixture[]): (home: string) => Promise<void> {
  return async (home) => {
    await write_json(state_path(home, "active.json"), settings);
    for (const project of projects) {
      await write_json(state_path(home, "projects", project.id, "project.json"), { name: project.name, repos: project.repos ?? [await home_repo(home)] });
      if (project.cards) await write_json(state_path(home, "projects", project.id, "board.json"), { version: 2, tasks: project.cards });
    }
  };
}

/** Appends hook lines to a card's event log: [unix seconds, hook event name]. */
export async function write_hooks(home: string, project: string, card_id: string, hooks: [number, string][]): Promise<void> {
  const file = state_path(home, "projects", project, "events", `${card_id}.jsonl`);
  await mkdir(dirname(file), { recursive: true });
  const lines = hooks.map(([at, name]) => JSON.stringify({ at, hook: { hook_event_name: name, session_id: "s1" } }) + "\n");
  await writeFile(file, lines.join(""), { flag: "a" });
}

/** The names of the drawn tabs, first tab first, and the one shown. */
export async function tabs_of(page: Page): Promise<{ names: string[]; shown: string | null }> {
  const names = await page.locator(".project-tab .name").allTextContents();
  const shown = await page.locator(".project-tab.on .name").textContent({ timeout: 1000 }).catch(() => null);
  return { names, shown };
}
