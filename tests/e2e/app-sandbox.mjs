// What the real-app session test and benchmarks share: a sandbox holding a home, a state root with
// one project of one repository and the given cards, the fake agents' records with each card's
// script, and the app started on it under WebDriver.

import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { startDriver, startSession } from "./webdriver.mjs";

/** The sandbox's one project. */
export const PROJECT = "0b0b0c0d";

function write_json(file, value) {
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, JSON.stringify(value, null, 2) + "\n");
}

/** A card in Ready for Claude Code on the project's one repository. */
export const ready_card = (id, title) => ({
  id,
  title,
  body: `${title}.`,
  column: "ready",
  createdAt: "2026-12-01T10:00:00.000Z",
  repos: ["api"],
  baseByRepo: { api: "main" },
  agent: "claude",
});

/** The sandbox's folders; `set_up` fills them: `cards` on the board, `scripts` (card id → the fake agent's script). */
export function app_sandbox(prefix) {
  const root = mkdtempSync(join(tmpdir(), prefix));
  const sandbox = { root, home: join(root, "home"), state: join(root, "state"), records: join(root, "agents") };
  sandbox.set_up = ({ max_concurrent, cards, scripts }) => set_up(sandbox, max_concurrent, cards, scripts);
  sandbox.log_of = (card) => {
    const file = join(sandbox.records, `${card}.log`);
    return existsSync(file) ? readFileSync(file, "utf8") : "";
  };
  return sandbox;
}

function set_up({ home, state, records, root }, max_concurrent, cards, scripts) {
  mkdirSync(records, { recursive: true });
  mkdirSync(home, { recursive: true });
  writeFileSync(join(home, ".gitconfig"), "[user]\n\tname = Sandbox\n\temail = sandbox@example.com\n");
  write_json(join(home, ".claude.json"), { hasCompletedOnboarding: true });
  const repo = join(root, "repos", "api");
  mkdirSync(repo, { recursive: true });
  execFileSync("git", ["-C", repo, "init", "-q", "-b", "main"]);
  execFileSync("git", ["-C", repo, "-c", "user.name=b", "-c", "user.email=b@e", "commit", "-q", "--allow-empty", "-m", "first"]);
  write_json(join(state, "active.json"), { maxConcurrent: max_concurrent, activeProjectId: PROJECT });
  write_json(join(state, "projects", PROJECT, "project.json"), { name: "Sandbox", repos: [{ name: "api", path: repo, defaultBranch: "main" }] });
  write_json(join(state, "projects", PROJECT, "board.json"), { version: 2, tasks: cards });
  for (const [card, script] of Object.entries(scripts)) writeFileSync(join(records, `${card}.script`), script);
}

/** The value `check` answers once it answers one, tried every 100 ms. */
export async function until(what, check, seconds) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/** Starts the app on the sandbox with the fake agents first on PATH, runs `body(app)`, then ends it all and removes the sandbox. */
export async function with_app(sandbox, binary, agent_bin, script_timeout_ms, body) {
  Object.assign(process.env, {
    HOME: sandbox.home,
    VARNOK_HOME: sandbox.state,
    VARNOK_SLOT_DIR: join(sandbox.root, "slots"),
    FAKE_AGENT_DIR: sandbox.records,
    PATH: `${agent_bin}:${process.env.PATH}`,
  });
  const driver = await startDriver();
  let app;
  try {
    app = await startSession(driver, binary, ["--automation"]);
    await app.setTimeouts({ script: script_timeout_ms });
    await body(app);
  } finally {
    await app?.end().catch(() => {});
    await driver.stop();
    // The ended app's agents may still be leaving their last lines.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    rmSync(sandbox.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 300 });
  }
}
