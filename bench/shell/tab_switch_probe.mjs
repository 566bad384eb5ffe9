// What the page does after a project tab click in the real app (printed): the bridge calls it makes,
// each with its time from the click, the stretches its script thread was held (a timer asked every
// millisecond that came more than BUSY_GAP_MS late) and the changes of the page with the time their
// style and layout took, over the two seconds after the click. Three projects of 200 cards each;
// the tabs are switched back and forth; every switch is counted, the last one printed in full.
// Run under a display and a session bus, from the repository:
//   xvfb-run -a dbus-run-session -- node bench/shell/tab_switch_probe.mjs build/bin/varnok build/tests/e2e/fakes/bin

import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import { dirname, join, resolve } from "node:path";
import { app_sandbox, until, with_app } from "../../tests/e2e/app-sandbox.mjs";

const [binary, agent_bin] = process.argv.slice(2).map((path) => resolve(path));
const PROJECTS = ["Alpha", "Beta", "Gamma"];
const CARDS = 200;
const SWITCHES = Number(process.env.SWITCHES ?? 8);
const WATCH_MS = 2000;
const BUSY_GAP_MS = 8;

const project_id = (index) => `b0a1d00${index}`;

function write_json(file, value) {
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, JSON.stringify(value));
}

function fill(sandbox) {
  const repo = join(sandbox.root, "repo");
  mkdirSync(repo, { recursive: true });
  execFileSync("git", ["-C", repo, "init", "-q", "-b", "main"]);
  execFileSync("git", ["-C", repo, "-c", "user.name=b", "-c", "user.email=b@e", "commit", "-q", "--allow-empty", "-m", "first"]);
  PROJECTS.forEach((name, index) => {
    const folder = join(sandbox.state, "projects", project_id(index));
    write_json(join(folder, "project.json"), { name, repos: [{ name: "api", path: repo, defaultBranch: "main" }] });
    const cards = Array.from({ length: CARDS }, (_, i) => ({
      id: `${index.toString(16).padStart(2, "0")}${i.toString(16).padStart(6, "0")}`,
      title: `${name} card ${i}`,
      body: `Card ${i} of the ${name} project.`,
      column: "backlog",
      createdAt: "2026-12-01T10:00:00.000Z",
      repos: ["api"],
      baseByRepo: { api: "main" },
    }));
    write_json(join(folder, "board.json"), { version: 2, tasks: cards });
  });
  write_json(join(sandbox.state, "active.json"), { activeProjectId: project_id(0), openProjectIds: PROJECTS.map((_, i) => project_id(i)), maxConcurrent: 3 });
  mkdirSync(sandbox.home, { recursive: true });
  writeFileSync(join(sandbox.home, ".gitconfig"), "[user]\n\tname = Bench\n\temail = bench@example.invalid\n");
  write_json(join(sandbox.home, ".claude.json"), { hasCompletedOnboarding: true });
}

// In the page: clicks the named tab and answers, after WATCH_MS, the calls made and the held stretches.
const SWITCH = `
  const [name, watch_ms, gap_ms, done] = arguments;
  const calls = [], held = [], commits = [];
  const start = performance.now();
  const on_post = (event) => {
    const message = JSON.parse(event.detail);
    if (message.kind !== "invoke") return;
    const path = message.args.path ?? message.args.paths?.[0] ?? message.args.dir ?? "";
    calls.push([Math.round(performance.now() - start), message.cmd, String(path).split("/").slice(-2).join("/"), message.args.args?.slice(0, 3).join(" ") ?? ""]);
  };
  document.addEventListener("varnok:post", on_post);
  // Changes of the page, by the time they were made: a held stretch with none was layout, paint or work that drew nothing.
  // Each batch of changes, its style and layout forced at once and timed: what is left of a held stretch after them is paint and script.
  const changes = new MutationObserver((records) => {
    const at = performance.now();
    document.body.getBoundingClientRect();
    const classes = new Set(records.map((record) => (record.target.className?.baseVal ?? record.target.className ?? record.target.parentElement?.className ?? "").toString().split(" ")[0]));
    commits.push([Math.round(at - start), records.length, "layout " + (performance.now() - at).toFixed(1), [...classes].slice(0, 4).join(",")]);
  });
  changes.observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
  let last = performance.now();
  const tick = () => {
    const now = performance.now();
    if (now - last > gap_ms) held.push([Math.round(last - start), Math.round(now - last)]);
    last = now;
    if (now - start < watch_ms) setTimeout(tick, 1);
    else {
      document.removeEventListener("varnok:post", on_post);
      changes.disconnect();
      done({ calls, held, commits });
    }
  };
  setTimeout(tick, 1);
  const tab = [...document.querySelectorAll(".project-tab .tab-name")].find((button) => button.textContent.includes(name));
  tab.click();`;

const load = () => loadavg().map((value) => value.toFixed(1)).join(", ");

const sandbox = app_sandbox("varnok-tab-probe-");
fill(sandbox);
await with_app(sandbox, binary, agent_bin, WATCH_MS + 30000, async (app) => {
  await until("the first board", () => app.execute(`return document.querySelectorAll(".card").length > 3`), 60);
  await new Promise((done) => setTimeout(done, 3000));
  const runs = [];
  for (let i = 0; i < SWITCHES; i++) {
    const name = PROJECTS[(i + 1) % 2];
    runs.push({ name, ...(await app.executeAsync(SWITCH, [name, WATCH_MS, BUSY_GAP_MS])) });
    await new Promise((done) => setTimeout(done, 500));
  }
  for (const [index, run] of runs.entries()) {
    const busy = run.held.reduce((sum, [, length]) => sum + length, 0);
    const last = run.held.at(-1);
    console.log(`switch ${index + 1} to ${run.name}: ${run.calls.length} calls, held ${busy} ms in ${run.held.length} stretches, the last ending at ${last ? last[0] + last[1] : 0} ms`);
  }
  const last = runs.at(-1);
  console.log("calls of the last switch (ms from the click, command, path or dir, git arguments):");
  for (const call of last.calls) console.log(`  ${call.join("  ")}`);
  console.log("held stretches of the last switch (from ms, for ms):", last.held.map(([at, length]) => `${at}+${length}`).join(" "));
  console.log("changes of the page in the last switch (ms from the click, records, first classes):");
  for (const commit of last.commits) console.log(`  ${commit.join("  ")}`);
  console.log(`load average ${load()}`);
});
