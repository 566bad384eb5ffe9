import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { codex_config_text, toml_string, trusted_paths } from "../src/store/agent/codex-config";
import { hook_command } from "../src/store/agent/hook-settings";
import {
  install_agent_files,
  remove_stale_hook_settings,
  write_action_codex_home,
  write_codex_card_files,
  write_codex_hooks,
  write_hook_settings,
} from "../src/store/agent/install";
import { AGENT_PROTOCOL, instructions_text } from "../src/store/agent/instructions";
import { model_migrations } from "../src/store/agent/model-migrations";
import { list, read_text, use_fixture, write_text } from "./fixture";

const f = use_fixture();
const root = () => f.store.root;
const EXE = "/opt/varnok/varnok";

function backend() {
  const links: unknown[] = [];
  f.bridge.commands.mcp_server = () => EXE;
  f.bridge.commands.codex_models = () => null;
  f.bridge.commands.codex_link_auth = (a) => {
    links.push(a);
    return null;
  };
  return links;
}

describe("instructions", () => {
  it("are the protocol alone without task instructions, and add the project's section when given", () => {
    expect(AGENT_PROTOCOL.endsWith("\n")).toBe(true);
    for (const none of [undefined, "", "  \n "]) expect(instructions_text(none)).toBe(AGENT_PROTOCOL);
    expect(instructions_text("  Use pnpm.  ")).toBe(`${AGENT_PROTOCOL}\n## This project\n\nUse pnpm.\n`);
  });

  it("keep the four headings in order", () => {
    const headings = AGENT_PROTOCOL.split("\n").filter((line) => line.startsWith("#"));
    expect(headings).toEqual([
      "## Varnok",
      "### Signalling that the task is complete",
      "### The board",
      "### Replying to review comments",
    ]);
  });
});

describe("install_agent_files", () => {
  it("writes the four scripts, mcp.json and the instructions, and answers their path", async () => {
    backend();
    const answer = await install_agent_files(root(), "Use pnpm.");
    expect(answer).toBe(path.join(f.root, "agent-instructions.md"));
    expect(await list(path.join(f.root, "bin"))).toEqual(["varnok-ask.py", "varnok-confirm.py", "varnok-done", "varnok-reply"]);
    expect(await read_text(path.join(f.root, "mcp.json"))).toBe(
      `{\n  "mcpServers": {\n    "varnok": {\n      "command": "${EXE}",\n      "args": [\n        "--mcp"\n      ]\n    }\n  }\n}`,
    );
    expect(await read_text(answer)).toContain("## This project\n\nUse pnpm.\n");
  });
});

describe("rewriting the shared files", () => {
  it("replace a file whole, so a reader that opened it keeps reading the old text", async () => {
    backend();
    const file = await install_agent_files(root());
    const reading = await fsp.open(file, "r");
    await install_agent_files(root(), "Other instructions.");
    const old_text = await reading.readFile("utf8");
    await reading.close();
    expect(old_text).toBe(AGENT_PROTOCOL);
    expect(await read_text(file)).toBe(instructions_text("Other instructions."));
    expect(await list(path.join(f.root, "bin"))).toHaveLength(4);
  });
});

describe("hook settings", () => {
  it("quote the hook script's path as one shell word", () => {
    expect(hook_command("C:\\Users\\me\\.varnok\\bin\\varnok-hook", "c1")).toBe("sh 'C:/Users/me/.varnok/bin/varnok-hook' c1");
    expect(hook_command("\\\\server\\share\\varnok-hook", "c1")).toBe("sh '\\\\server\\share\\varnok-hook' c1");
    expect(hook_command("/home/o'neil/.varnok/bin/varnok-hook", "c1")).toBe("sh '/home/o'\\''neil/.varnok/bin/varnok-hook' c1");
  });

  it("give a Claude Code card its hooks, allow list and other directories", async () => {
    const file = await write_hook_settings(root(), { project: "p1", card: "c1", other_worktrees: ["/w/web", "/w/docs"], allow: ["mcp__jira__*"] });
    expect(file).toBe(path.join(f.root, "projects/p1/hooks/c1.json"));
    const text = await read_text(file);
    expect(text.endsWith("}")).toBe(true);
    const settings = JSON.parse(text);
    const command = `sh '${path.join(f.root, "bin/varnok-hook")}' c1`;
    const registration = (matcher?: string) => [{ ...(matcher ? { matcher } : {}), hooks: [{ type: "command", command }] }];
    expect(settings.hooks).toEqual({
      SessionStart: registration("startup|resume"),
      UserPromptSubmit: registration(),
      PostToolUse: registration(),
      PostToolUseFailure: registration(),
      PermissionRequest: registration(),
      Notification: registration("permission_prompt"),
      Stop: registration(),
      StopFailure: registration(),
      SessionEnd: registration("logout|prompt_input_exit|other"),
    });
    expect(Object.keys(settings.hooks.SessionStart[0])).toEqual(["matcher", "hooks"]);
    const scratch = path.join(f.root, "projects/p1/work/c1/_scratch");
    expect(settings.permissions).toEqual({ allow: ["mcp__varnok__*", "mcp__jira__*"], additionalDirectories: ["/w/web", "/w/docs", scratch] });
    expect((await fsp.stat(scratch)).isDirectory()).toBe(true);
    expect(await read_text(path.join(f.root, "bin/varnok-hook"))).toContain("hook");
  });

  it("give Codex its hook set, the card taken from its environment", async () => {
    const file = await write_codex_hooks(root());
    const hooks = JSON.parse(await read_text(file)).hooks;
    expect(Object.keys(hooks)).toEqual(["SessionStart", "UserPromptSubmit", "PostToolUse", "Stop", "SessionEnd"]);
    expect(hooks.SessionEnd[0].matcher).toBe("other");
    expect(hooks.Stop[0].hooks[0].command).toBe(`sh '${path.join(f.root, "bin/varnok-hook")}' "$VARNOK_TASK"`);
  });

  it("remove a worktree's local settings only when they mention varnok-hook", async () => {
    const worktree = (card: string) => path.join(f.root, "projects/p1/work", card, "api");
    const local = (card: string) => path.join(worktree(card), ".claude/settings.local.json");
    await write_text(local("a"), '{"hooks":{"Stop":"sh varnok-hook c0"}}');
    await write_text(local("b"), '{"model":"opus"}');
    await remove_stale_hook_settings(worktree("a"));
    await remove_stale_hook_settings(worktree("b"));
    await remove_stale_hook_settings(worktree("c"));
    await expect(fsp.stat(local("a"))).rejects.toThrow();
    expect(await read_text(local("b"))).toBe('{"model":"opus"}');
  });
});

describe("Codex configuration", () => {
  it("lists the defaults, the MCP server and each trusted path", () => {
    expect(codex_config_text("C:\\Program Files\\varnok.exe", ["C:\\w\\api"], { model: "gpt-5", effort: "high" })).toBe(
      [
        "check_for_update_on_startup = false",
        'model = "gpt-5"',
        'model_reasoning_effort = "high"',
        "",
        "[mcp_servers.varnok]",
        'command = "C:\\\\Program Files\\\\varnok.exe"',
        'args = ["--mcp"]',
        'default_tools_approval_mode = "approve"',
        "",
        '[projects."C:\\\\w\\\\api"]',
        'trust_level = "trusted"',
        "",
      ].join("\n"),
    );
    expect(codex_config_text(EXE, []).endsWith('default_tools_approval_mode = "approve"\n')).toBe(true);
  });

  it.each([
    ["none", codex_config_text(EXE, []), []],
    ["its own, quoted as written", codex_config_text(EXE, ["/w/api", 'C:\\w\\"odd"']), ["/w/api", 'C:\\w\\"odd"']],
    ["one Codex wrote beside other keys", '[projects."/w/x"]\nmodel = "m"\ntrust_level = "trusted"\n', ["/w/x"]],
    ["none the person declined", '[projects."/w/x"]\ntrust_level = "untrusted"\n[projects."/w/y"]\ntrust_level = "trusted"\n', ["/w/y"]],
    ["no other table's", '[mcp_servers.varnok]\ntrust_level = "trusted"\n', []],
  ])("reads back the trusted paths: %s", (_, config, expected) => {
    expect(trusted_paths(config)).toEqual(expected);
  });

  it("records each offer of a newer model as answered, after the trusted paths", () => {
    const migrations = [
      { from: "gpt-5.5", to: "gpt-6-sol" },
      { from: 'odd "model"', to: "x" },
    ];
    expect(codex_config_text(EXE, ["/w/api"], {}, migrations).split('trust_level = "trusted"\n')[1]).toBe(
      ["", "[notice.model_migrations]", '"gpt-5.5" = "gpt-6-sol"', '"odd \\"model\\"" = "x"', ""].join("\n"),
    );
  });

  it.each([
    ["no list", null, []],
    ["an empty answer", "", []],
    ["text that is not JSON", "WARNING: no catalog", []],
    ["no models key", "{}", []],
    [
      "entries without a usable upgrade",
      { models: [{ slug: "a", upgrade: null }, { slug: "b", upgrade: { model: 5 } }, { upgrade: { model: "c" } }, "d", { slug: "e" }] },
      [],
    ],
    [
      "upgrades, a model listed twice keeping its first",
      {
        models: [
          { slug: "gpt-5.5", upgrade: { model: "gpt-6-sol", migration_markdown: "Meet GPT-6 Sol" } },
          { slug: "gpt-6-sol", upgrade: null },
          { slug: "gpt-5.6-luna", upgrade: { model: "gpt-6-luna" } },
          { slug: "gpt-5.5", upgrade: { model: "other" } },
        ],
      },
      [
        { from: "gpt-5.5", to: "gpt-6-sol" },
        { from: "gpt-5.6-luna", to: "gpt-6-luna" },
      ],
    ],
  ])("reads the offers of newer models from %s", (_, catalog, expected) => {
    const text = catalog === null || typeof catalog === "string" ? catalog : JSON.stringify(catalog);
    expect(model_migrations(text)).toEqual(expected);
  });

  it("escape every control character in its strings", () => {
    expect(toml_string('a"b\\c\n\t\x01\x1f\x7f')).toBe('"a\\"b\\\\c\\n\\t\\u0001\\u001f\\u007f"');
  });

  it("writes the card home trusting the card's worktrees, then links the sign-in and writes the hooks", async () => {
    const links = backend();
    await write_text(path.join(f.home, ".codex/config.toml"), 'model = "gpt-5"\n[profiles.fast]\nmodel = "other"\n');
    await write_codex_card_files(root(), ["/w/api", "/w/web"], "Be brief.");
    const config = await read_text(path.join(f.root, "codex/config.toml"));
    expect(config).toContain('model = "gpt-5"\n\n[mcp_servers.varnok]');
    expect(config).toContain('[projects."/w/api"]\ntrust_level = "trusted"\n\n[projects."/w/web"]');
    expect(await read_text(path.join(f.root, "codex/AGENTS.md"))).toBe(instructions_text("Be brief."));
    expect(links).toEqual([{ home: "card", project: null }]);
    const hook = path.join(f.root, "bin", "varnok-hook");
    expect(JSON.parse(await read_text(path.join(f.root, "codex/hooks.json"))).hooks.Stop[0].hooks[0].command).toBe(
      hook_command(hook, '"$VARNOK_TASK"'),
    );
  });

  it("keeps trusting the worktrees of cards started before while they exist, so their Codex finds them trusted", async () => {
    backend();
    const [earlier, gone] = [path.join(f.root, "projects/p/work/c1/api"), path.join(f.root, "projects/p/work/c0/api")];
    await Promise.all([earlier, gone].map((worktree) => fsp.mkdir(worktree, { recursive: true })));
    await write_codex_card_files(root(), [gone]);
    await write_codex_card_files(root(), [earlier]);
    await fsp.rm(gone, { recursive: true });
    await write_codex_card_files(root(), ["/w/api"]);
    expect(trusted_paths(await read_text(path.join(f.root, "codex/config.toml")))).toEqual([earlier, "/w/api"]);
  });

  it("carry the user's provider into the card's and the actions' homes", async () => {
    backend();
    const provider = ['model_provider = "gate"', 'openai_base_url = "http://127.0.0.1:9/v1"'];
    const table = ["[model_providers.gate]", 'base_url = "http://gate/v1"', 'env_key = "GATE_KEY"'];
    await write_text(path.join(f.home, ".codex/config.toml"), [...provider, ...table, ""].join("\n"));
    await write_codex_card_files(root(), ["/w/api"]);
    await write_action_codex_home(root());
    for (const home of ["codex", "codex-action"]) {
      const config = await read_text(path.join(f.root, home, "config.toml"));
      expect(config.startsWith('check_for_update_on_startup = false\nopenai_base_url = "http://127.0.0.1:9/v1"\nmodel_provider = "gate"\n\n')).toBe(true);
      expect(config.endsWith(["", ...table, ""].join("\n"))).toBe(true);
    }
  });

  it("writes the card home answering the offers of newer models in Codex's own list", async () => {
    backend();
    f.bridge.commands.codex_models = () =>
      JSON.stringify({ models: [{ slug: "gpt-5.5", upgrade: { model: "gpt-6-sol" } }, { slug: "gpt-6-sol", upgrade: null }] });
    await write_codex_card_files(root(), ["/w/api"]);
    const config = await read_text(path.join(f.root, "codex/config.toml"));
    expect(config.endsWith('\n\n[notice.model_migrations]\n"gpt-5.5" = "gpt-6-sol"\n')).toBe(true);
  });

  it("writes the action home trusting nothing, after the agent files", async () => {
    const links = backend();
    await write_action_codex_home(root());
    expect(await read_text(path.join(f.root, "codex-action/config.toml"))).toBe(codex_config_text(EXE, []));
    expect(await read_text(path.join(f.root, "agent-instructions.md"))).toBe(AGENT_PROTOCOL);
    expect(links).toEqual([{ home: "action", project: null }]);
  });
});
