import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { AgentModels, ClaudeTrust, claude_trusted_folders, claude_user_model, codex_user_defaults, default_model } from "../src/store/agent/user-config";
import { use_fixture, write_text } from "./fixture";

const f = use_fixture();
const agent_models = (agent: string) => f.store.agent_models.agent_models(agent);
const codex_config = (text: string) => write_text(path.join(f.home, ".codex/config.toml"), text);

describe("the user's agent configuration", () => {
  it.each([
    ["no file", undefined, {}],
    ["top-level lines only", 'model = "gpt-5"\nmodel_reasoning_effort="high"\n[profiles.fast]\nmodel = "x"\n', { model: "gpt-5", effort: "high" }],
    ["a later line winning", '  model = "a"\nmodel = "b" # note\n', { model: "b" }],
    ["single quotes and bare values", "model = 'gpt-5'\nmodel_reasoning_effort = high\n", {}],
    ["an escape", 'model = "a\\tb"\n', { model: "a\tb" }],
    ["the OpenAI provider's address", 'openai_base_url = "http://127.0.0.1:9/v1"\n', { base_url: "http://127.0.0.1:9/v1" }],
    [
      "a provider of its own, with its tables and without the keys that may hold credentials",
      [
        'model_provider = "gate"',
        "[model_providers.other]",
        'base_url = "http://other"',
        "[model_providers.gate] # the company's",
        'name = "Gate"',
        'base_url = "http://gate/v1"',
        'env_key = "GATE_KEY"',
        'experimental_bearer_token = "secret"',
        'http_headers = { "Authorization" = "Bearer secret" }',
        "",
        "[model_providers.gate.query_params]",
        'api-version = "1"',
        "[model_providers.gate.http_headers]",
        'X-Key = "secret"',
        '[model_providers."gate".env_http_headers]',
        'X-Org = "GATE_ORG"',
        "[profiles.fast]",
        'model_provider = "other"',
      ].join("\n"),
      {
        provider: "gate",
        provider_table: [
          "[model_providers.gate] # the company's",
          'name = "Gate"',
          'base_url = "http://gate/v1"',
          'env_key = "GATE_KEY"',
          "",
          "[model_providers.gate.query_params]",
          'api-version = "1"',
          "",
          '[model_providers."gate".env_http_headers]',
          'X-Org = "GATE_ORG"',
        ],
      },
    ],
    ["a built-in provider, which has no table", 'model_provider = "oss"\n', { provider: "oss" }],
  ])("reads Codex defaults from %s", async (_, text, expected) => {
    if (text !== undefined) await codex_config(text);
    expect(await codex_user_defaults()).toEqual(expected);
  });

  it("reads Claude Code's model when it is a text, and fails on a file that is not JSON", async () => {
    expect(await claude_user_model()).toBeUndefined();
    await write_text(path.join(f.home, ".claude/settings.json"), '{"model": 5}');
    expect(await default_model("claude")).toBeUndefined();
    await write_text(path.join(f.home, ".claude/settings.json"), '{"model": "opus"}');
    expect(await default_model("claude")).toBe("opus");
    await write_text(path.join(f.home, ".claude/settings.json"), "{");
    await expect(claude_user_model()).rejects.toThrow();
  });

  it("lists the folders whose trust dialog was accepted", async () => {
    expect(await claude_trusted_folders()).toEqual(new Set());
    await write_text(
      path.join(f.home, ".claude.json"),
      JSON.stringify({ projects: { "/a": { hasTrustDialogAccepted: true }, "/b": { hasTrustDialogAccepted: false }, "/c": {} } }),
    );
    expect(await claude_trusted_folders()).toEqual(new Set(["/a"]));
  });

  it("keeps the trusted folders until Claude Code's file changes, and reads them each time where it cannot be watched", async () => {
    const config = path.join(f.home, ".claude.json");
    const trust_it = (folder: string) => write_text(config, JSON.stringify({ projects: { [folder]: { hasTrustDialogAccepted: true } } }));
    const reads = () => f.bridge.calls.filter((call) => call.cmd === "plugin:fs|read_text_file" && call.args.path === config).length;
    await trust_it("/a");
    let heard!: () => void;
    const trust = new ClaudeTrust(() => heard());
    expect(await trust.folders()).toEqual(new Set(["/a"]));
    expect(await trust.folders()).toEqual(new Set(["/a"]));
    expect(reads()).toBe(1);

    await trust_it("/b");
    const told = new Promise<void>((resolve) => (heard = resolve));
    f.bridge.changed(config);
    await told;
    expect(await trust.folders()).toEqual(new Set(["/b"]));
    expect(reads()).toBe(2);
    trust.stop();

    f.bridge.watch_error = "no watches here";
    const unwatched = new ClaudeTrust(() => undefined);
    await unwatched.folders();
    await unwatched.folders();
    expect(reads()).toBe(4);
  });

  it("offers Codex's listed models by priority, asking Codex once per window", async () => {
    let asked = 0;
    f.bridge.commands.codex_models = () => {
      asked++;
      return JSON.stringify({
        models: [
          { slug: "a", priority: 2, visibility: "list" },
          { slug: "b", priority: 0, visibility: "hide" },
          { slug: "c", priority: 1, visibility: "list" },
        ],
      });
    };
    expect(await agent_models("codex")).toEqual(["c", "a"]);
    expect(await agent_models("codex")).toEqual(["c", "a"]);
    expect(asked).toBe(1);
    expect((await agent_models("claude"))[0]).toBe("sonnet");
    expect(await new AgentModels().agent_models("codex")).toEqual(["c", "a"]);
    expect(asked).toBe(2);
  });

  it("offers no Codex model when Codex could not list them", async () => {
    f.bridge.commands.codex_models = () => null;
    expect(await agent_models("codex")).toEqual([]);
  });
});
