import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import {
  action_worktree_dir,
  board_file,
  card_file_paths,
  card_scratch_dir,
  card_worktree_dir,
  claude_transcript_file,
  event_log_file,
  hook_settings_file,
  project_action_worktree_dir,
  reviews_dir,
  settings_file,
} from "../src/store/paths";
import { home_path, reset_window_state, resolveHome, set_current_project } from "../src/store/root";
import { use_fixture } from "./fixture";

const f = use_fixture();

describe("state root", () => {
  it("is .varnok in the home directory unless the backend names an override", async () => {
    expect(await home_path()).toBe(f.root);
    f.bridge.commands.varnok_home = () => "/elsewhere/state";
    await resolveHome();
    expect(await home_path("x")).toBe("/elsewhere/state/x");
  });

  it("refuses to build a path before resolveHome and keeps it unset when the backend fails", async () => {
    reset_window_state();
    await expect(settings_file()).rejects.toThrow("A path was built before resolveHome() had run.");
    f.bridge.commands.varnok_home = () => {
      throw new Error("not a UTF-8 path: x");
    };
    await expect(resolveHome()).rejects.toThrow("not a UTF-8 path: x");
    await expect(settings_file()).rejects.toThrow("A path was built before resolveHome() had run.");
  });
});

describe("builders", () => {
  it("create the directory of a file, or the directory itself", async () => {
    const log = await event_log_file("p1", "assistant");
    expect(log).toBe(path.join(f.root, "projects/p1/events/assistant.jsonl"));
    expect((await fsp.stat(path.dirname(log))).isDirectory()).toBe(true);
    const scratch = await card_scratch_dir("p1", "c1");
    expect((await fsp.stat(scratch)).isDirectory()).toBe(true);
    const worktree = await card_worktree_dir("p1", "c1", "api");
    expect(worktree).toBe(path.join(f.root, "projects/p1/work/c1/api"));
    await expect(fsp.stat(worktree)).rejects.toThrow();
  });

  it("use the open project in their short form and fail without one", async () => {
    await expect(board_file()).rejects.toThrow("No project is open.");
    await expect(event_log_file("c1")).rejects.toThrow("No project is open.");
    set_current_project("p2");
    expect(await board_file()).toBe(path.join(f.root, "projects/p2/board.json"));
    expect(await hook_settings_file("c1")).toBe(path.join(f.root, "projects/p2/hooks/c1.json"));
    expect(await reviews_dir("c1")).toBe(path.join(f.root, "projects/p2/reviews/c1"));
  });

  it("name action folders by the action's slug, or action", async () => {
    expect(await action_worktree_dir("p1", "Deploy to Staging!", "web")).toBe(
      path.join(f.root, "projects/p1/work/_actions/deploy-to-staging/web"),
    );
    expect(await project_action_worktree_dir("p1", "???", "web")).toBe(path.join(f.root, "projects/p1/work/_project/action/web"));
  });

  it.each([
    ["card id", () => card_worktree_dir("p1", "../x", "api")],
    ["repository name", () => card_worktree_dir("p1", "c1", "..")],
    ["log name", () => event_log_file("p1", "a\\b")],
    ["project id", () => event_log_file("../p", "c1")],
    ["card id", () => hook_settings_file("p1", "")],
    ["session id", () => claude_transcript_file("/w", "../../etc/x")],
  ])("refuse a %s that would leave its directory", async (label, build) => {
    await expect(build()).rejects.toThrow(`not a ${label}: `);
  });

  it("build the four per-card paths without creating anything", async () => {
    const paths = await card_file_paths("p1", "c1");
    expect(paths).toEqual({
      events: path.join(f.root, "projects/p1/events/c1.jsonl"),
      hooks: path.join(f.root, "projects/p1/hooks/c1.json"),
      reviews: path.join(f.root, "projects/p1/reviews/c1"),
      work: path.join(f.root, "projects/p1/work/c1"),
    });
    await expect(fsp.stat(f.root)).rejects.toThrow();
  });

  it("name a Claude Code transcript after its working directory, one dash per character", async () => {
    expect(await claude_transcript_file("C:\\work\\app", "s1")).toBe(path.join(f.home, ".claude/projects/C--work-app/s1.jsonl"));
    expect(await claude_transcript_file("/home/u/my app", "s2")).toBe(path.join(f.home, ".claude/projects/-home-u-my-app/s2.jsonl"));
  });
});
