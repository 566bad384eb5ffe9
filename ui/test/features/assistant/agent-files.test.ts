import * as fs from "node:fs";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import {
  assistant_codex_config_text,
  assistant_mcp_config_text,
  assistant_settings_text,
  assistant_transcript_path,
  write_claude_assistant_files,
} from "../../../src/features/assistant/agent-files";
import { assistant_instructions_text, custom_columns_paragraph } from "../../../src/features/assistant/instructions";
import type { Project } from "../../../src/store/projects";
import { use_board_world } from "../board/support/board-world";

const base: Project = { id: "p1", name: "Shop", repos: [{ name: "api", path: "/r/api", defaultBranch: "main" }] };

describe("the instruction document", () => {
  it("has neither optional paragraph nor a project section for a plain project", () => {
    const text = assistant_instructions_text({ ...base, assistantInstructions: "   " });
    expect(text.startsWith("## Varnok — project assistant\n")).toBe(true);
    expect(text).toContain("Columns are `Backlog` · `Ready` · `Development` · `Review` · `Approved` · `Done`.");
    expect(text).not.toContain("This project also names");
    expect(text).not.toContain("Review runs `");
    expect(text).not.toContain("## This project");
    for (const heading of ["### What you are for", "### Reviewing a card", "### The project itself", "### Say when the board could carry it", "### What you never do", "### Confirmation"]) {
      expect(text).toContain(heading);
    }
  });

  it("names Review's action and ends with the project's own instructions", () => {
    const text = assistant_instructions_text({ ...base, reviewRuns: "Lint", actions: [{ name: "Lint", command: "lint" }], assistantInstructions: " Be brief. " });
    expect(text).toContain("Review runs `Lint` every time a card arrives");
    expect(text.endsWith("\n## This project\n\nBe brief.\n")).toBe(true);
  });

  const columns: { name: string; project: Partial<Project>; paragraph: string | undefined }[] = [
    { name: "no custom columns", project: {}, paragraph: undefined },
    {
      name: "one column that runs nothing",
      project: { columns: [{ id: "qa", name: "QA", after: "review" }] },
      paragraph: "This project also names `QA`. A named column is a label. It runs nothing of its own, and only the human moves a card out of one.",
    },
    {
      name: "two columns, one running an action",
      project: {
        columns: [
          { id: "qa", name: "QA", after: "review", runs: "Smoke" },
          { id: "ship", name: "Shipped", after: "approved" },
        ],
        actions: [{ name: "Smoke", command: "smoke" }],
      },
      paragraph:
        "This project also names `QA` and `Shipped`. A named column is a label, and only the human moves a card out of one. `Shipped` runs nothing of its own.\n\n`QA` runs `Smoke`.\nThe run fires on every arrival, and moves no card.",
    },
    {
      name: "three columns, two idle",
      project: {
        columns: [
          { id: "a", name: "A", after: "review" },
          { id: "b", name: "B", after: "review" },
          { id: "c", name: "C", after: "approved", runs: "Go" },
        ],
        actions: [{ name: "Go", command: "go" }],
      },
      paragraph:
        "This project also names `A`, `B` and `C`. A named column is a label, and only the human moves a card out of one. `A` and `B` run nothing of their own.\n\n`C` runs `Go`.\nThe run fires on every arrival, and moves no card.",
    },
  ];
  it.each(columns)("custom columns: $name", ({ project, paragraph }) => {
    expect(custom_columns_paragraph({ ...base, ...project })).toBe(paragraph);
  });
});

describe("the agent files", () => {
  const env: [string, string][] = [
    ["VARNOK_ROLE", "assistant"],
    ["VARNOK_PROJECT", "/h/.varnok/projects/p1"],
    ["VARNOK_EVENTS", "/h/.varnok/projects/p1/events"],
  ];

  it("allows the fixed tools and the project's own, and always denies editing", () => {
    expect(JSON.parse(assistant_settings_text([], ["/w", "/s"]))).toEqual({
      permissions: { allow: ["mcp__varnok__*", "Read", "Glob", "Grep", "Bash", "TodoWrite"], deny: ["Edit", "Write", "NotebookEdit"], additionalDirectories: ["/w", "/s"] },
    });
    expect(JSON.parse(assistant_settings_text(["mcp__gh__*"], [])).permissions.allow.at(-1)).toBe("mcp__gh__*");
  });

  it("gives Codex the server with the role's variables, and the user's model only when set", () => {
    expect(assistant_codex_config_text("/opt/varnok", env, {})).toBe(
      [
        "check_for_update_on_startup = false",
        "",
        "[mcp_servers.varnok]",
        'command = "/opt/varnok"',
        'args = ["--mcp"]',
        'default_tools_approval_mode = "approve"',
        "",
        "[mcp_servers.varnok.env]",
        'VARNOK_ROLE = "assistant"',
        'VARNOK_PROJECT = "/h/.varnok/projects/p1"',
        'VARNOK_EVENTS = "/h/.varnok/projects/p1/events"',
        "",
      ].join("\n"),
    );
    expect(assistant_codex_config_text("/x", env, { model: "gpt-5", effort: "high" })).toContain('check_for_update_on_startup = false\nmodel = "gpt-5"\nmodel_reasoning_effort = "high"\n\n');
    const provider = { provider: "gate", base_url: "http://b/v1", provider_table: ["[model_providers.gate]", 'base_url = "http://gate"'] };
    const text = assistant_codex_config_text("/x", env, provider);
    expect(text).toContain('check_for_update_on_startup = false\nopenai_base_url = "http://b/v1"\nmodel_provider = "gate"\n\n');
    expect(text.endsWith('VARNOK_EVENTS = "/h/.varnok/projects/p1/events"\n\n[model_providers.gate]\nbase_url = "http://gate"\n')).toBe(true);
  });

  it("puts the role's variables in Claude Code's MCP configuration, for the server alone", () => {
    expect(JSON.parse(assistant_mcp_config_text("/opt/varnok", env))).toEqual({
      mcpServers: { varnok: { command: "/opt/varnok", args: ["--mcp"], env: Object.fromEntries(env) } },
    });
  });

  const w = use_board_world();

  it("writes Claude Code's files under the project and finds a transcript by the first worktree", async () => {
    const files = await write_claude_assistant_files(w.f.store.root, { ...w.project, assistantAllow: ["mcp__gh__*"] });
    const project_dir = path.join(w.f.root, "projects", w.project.id);
    expect(files).toEqual({
      instructions: path.join(project_dir, "assistant-instructions.md"),
      settings: path.join(project_dir, "assistant-settings.json"),
      mcp: path.join(project_dir, "assistant-mcp.json"),
    });
    const mcp = JSON.parse(fs.readFileSync(files.mcp, "utf8"));
    expect(mcp.mcpServers.varnok.env).toEqual({ VARNOK_ROLE: "assistant", VARNOK_PROJECT: project_dir, VARNOK_EVENTS: path.join(project_dir, "events") });
    expect(fs.readFileSync(files.settings, "utf8").endsWith("}")).toBe(true);
    const cwd = path.join(project_dir, "assistant", "api");
    expect(await assistant_transcript_path(w.f.store.root, w.project, "claude", "s1")).toBe(
      path.join(w.f.home, ".claude", "projects", cwd.replace(/[^A-Za-z0-9]/g, "-"), "s1.jsonl"),
    );
    expect(await assistant_transcript_path(w.f.store.root, { ...w.project, repos: [] }, "claude", "s1")).toBeUndefined();
  });

  it("finds a Codex session in the newest day folder", async () => {
    const sessions = path.join(w.f.root, "projects", w.project.id, "codex", "sessions");
    for (const day of ["2025/12/31", "2026/01/02"]) {
      fs.mkdirSync(path.join(sessions, day), { recursive: true });
      fs.writeFileSync(path.join(sessions, day, `rollout-${day.replaceAll("/", "-")}-abc.jsonl`), "");
    }
    expect(await assistant_transcript_path(w.f.store.root, w.project, "codex", "abc")).toBe(path.join(sessions, "2026/01/02", "rollout-2026-01-02-abc.jsonl"));
    expect(await assistant_transcript_path(w.f.store.root, w.project, "codex", "zzz")).toBeUndefined();
  });
});
