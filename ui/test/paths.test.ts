import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import {
  action_worktree_dir,
  card_file_paths,
  card_scratch_dir,
  card_worktree_dir,
  claude_transcript_file,
  event_log_file,
  hook_settings_file,
  project_action_worktree_dir,
  reviews_dir,
  setup_marker_file,
} from "../src/store/paths";
import { resolveHome } from "../src/store/root";
import { use_fixture } from "./fixture";

const f = use_fixture();
const root = () => f.store.root;

describe("state root", () => {
  it("is .varnok in the home directory unless the backend names an override", async () => {
    expect(await root().home_path()).toBe(f.root);
    const elsewhere = path.join(f.home, "elsewhere/state");
    f.bridge.commands.varnok_home = () => elsewhere;
    expect(await (await resolveHome()).home_path("x")).toBe(path.join(elsewhere, "x"));
  });

  it("fails with the backend's text when the backend cannot name the root", async () => {
    f.bridge.commands.varnok_home = () => {
      throw new Error("not a UTF-8 path: x");
    };
    await expect(resolveHome()).rejects.toThrow("not a UTF-8 path: x");
  });
});

describe("builders", () => {
  it("create the directory of a file, or the directory itself", async () => {
    const log = await event_log_file(root(), { project: "p1", log: "assistant" });
    expect(log).toBe(path.join(f.root, "projects/p1/events/assistant.jsonl"));
    expect((await fsp.stat(path.dirname(log))).isDirectory()).toBe(true);
    const scratch = await card_scratch_dir(root(), { project: "p1", card: "c1" });
    expect((await fsp.stat(scratch)).isDirectory()).toBe(true);
    const worktree = await card_worktree_dir(root(), { project: "p1", card: "c1", repo: "api" });
    expect(worktree).toBe(path.join(f.root, "projects/p1/work/c1/api"));
    await expect(fsp.stat(worktree)).rejects.toThrow();
  });

  it.each([
    ["hooks", () => hook_settings_file(root(), { project: "p2", card: "c1" }), "projects/p2/hooks/c1.json"],
    ["reviews", () => reviews_dir(root(), { project: "p2", card: "c1" }), "projects/p2/reviews/c1"],
    ["a setup marker", () => setup_marker_file(root(), { project: "p2", card: "c1", repo: "web" }), "projects/p2/work/c1/.setup-web"],
    ["an action's folder", () => action_worktree_dir(root(), { project: "p1", action: "Deploy to Staging!", repo: "web" }), "projects/p1/work/_actions/deploy-to-staging/web"],
    ["a project action without a slug", () => project_action_worktree_dir(root(), { project: "p1", action: "???", repo: "web" }), "projects/p1/work/_project/action/web"],
  ])("place %s by the ids of its record", async (_, build, expected) => {
    expect(await build()).toBe(path.join(f.root, expected));
  });

  it.each([
    ["card id", () => card_worktree_dir(root(), { project: "p1", card: "../x", repo: "api" })],
    ["repository name", () => card_worktree_dir(root(), { project: "p1", card: "c1", repo: ".." })],
    ["log name", () => event_log_file(root(), { project: "p1", log: "a\\b" })],
    ["project id", () => event_log_file(root(), { project: "../p", log: "c1" })],
    ["project id", () => reviews_dir(root(), { project: "", card: "c1" })],
    ["card id", () => hook_settings_file(root(), { project: "p1", card: "" })],
    ["session id", () => claude_transcript_file({ cwd: "/w", session: "../../etc/x" })],
  ])("refuse a %s that would leave its directory", async (label, build) => {
    await expect(build()).rejects.toThrow(`not a ${label}: `);
  });

  it("build the four per-card paths without creating anything", async () => {
    const paths = await card_file_paths(root(), { project: "p1", card: "c1" });
    expect(paths).toEqual({
      events: path.join(f.root, "projects/p1/events/c1.jsonl"),
      hooks: path.join(f.root, "projects/p1/hooks/c1.json"),
      reviews: path.join(f.root, "projects/p1/reviews/c1"),
      work: path.join(f.root, "projects/p1/work/c1"),
    });
    await expect(fsp.stat(f.root)).rejects.toThrow();
  });

  it("name a Claude Code transcript after its working directory, one dash per character", async () => {
    expect(await claude_transcript_file({ cwd: "C:\\work\\app", session: "s1" })).toBe(path.join(f.home, ".claude/projects/C--work-app/s1.jsonl"));
    expect(await claude_transcript_file({ cwd: "/home/u/my app", session: "s2" })).toBe(path.join(f.home, ".claude/projects/-home-u-my-app/s2.jsonl"));
  });
});
