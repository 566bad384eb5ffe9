import { spawn, spawnSync } from "node:child_process";
import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { beforeEach, describe, expect, it } from "vitest";
import { proposal_of } from "../src/features/assistant/proposal";
import { remote_yes_needs_person } from "../src/features/assistant/proposal-log";
import { install_agent_files, write_codex_hooks } from "../src/store/agent/install";
import type { JsonObject } from "../src/store/json";
import { read_text, use_fixture, write_text } from "./fixture";

/** The helper scripts run for real: the shell ones with sh, the Python ones with /usr/bin/python3. */
const f = use_fixture();
const PYTHON = "/usr/bin/python3";
const NOW = "1700000000";

let events: string;
let fake_bin: string;

beforeEach(async () => {
  f.bridge.commands.mcp_server = () => "/opt/varnok/varnok";
  await install_agent_files(f.store.root);
  await write_codex_hooks(f.store.root);
  events = path.join(f.root, "projects/p1/events");
  // A fixed clock for the shell scripts' "date +%s".
  fake_bin = path.join(f.home, "fake-bin");
  await write_text(path.join(fake_bin, "date"), `#!/bin/sh\necho ${NOW}\n`);
  await fsp.chmod(path.join(fake_bin, "date"), 0o755);
});

const script = (name: string) => path.join(f.root, "bin", name);

function env(extra: Record<string, string | undefined> = {}): NodeJS.ProcessEnv {
  const base: NodeJS.ProcessEnv = { PATH: `${fake_bin}:${process.env.PATH}`, HOME: f.home, VARNOK_EVENTS: events, VARNOK_TASK: "c1" };
  for (const [key, value] of Object.entries(extra)) {
    if (value === undefined) delete base[key];
    else base[key] = value;
  }
  return base;
}

function run_sh(name: string, args: string[], extra: Record<string, string | undefined> = {}, input = "") {
  return spawnSync("sh", [script(name), ...args], { env: env(extra), input, encoding: "utf8" });
}

function run_py(name: string, args: string[], extra: Record<string, string | undefined> = {}) {
  return spawnSync(PYTHON, [script(name), ...args], { env: env({ VARNOK_HOME: f.root, ...extra }), encoding: "utf8" });
}

const card_log = () => read_text(path.join(events, "c1.jsonl"));
const assistant_log = () => path.join(events, "assistant.jsonl");
/** A Python line with its clock replaced, for exact comparison. */
const without_clock = (text: string) => text.replace(/^\{"at": \d+, /gm, '{"at": T, ');

describe("varnok-hook", () => {
  it("stores a payload spread over lines as one line and exits 0", async () => {
    const r = run_sh("varnok-hook", ["c1"], {}, '{"hook_event_name":"Stop",\n"session_id":"s1"}\n');
    expect(r.status).toBe(0);
    expect(await card_log()).toBe(`{"at":${NOW},"hook":{"hook_event_name":"Stop","session_id":"s1"}}\n`);
  });

  it("keeps long lines of hooks running at the same moment whole", async () => {
    const hooks = Array.from({ length: 8 }, (_, i) => {
      const payload = JSON.stringify({ hook_event_name: "PostToolUse", tool_response: String(i).repeat(150_000) });
      const child = spawn("sh", [script("varnok-hook"), "c1"], { env: env() });
      child.stdin.end(payload);
      return new Promise((resolve) => child.on("close", resolve));
    });
    await Promise.all(hooks);
    const lines = (await card_log()).split("\n").filter(Boolean);
    expect(lines).toHaveLength(8);
    const responses = lines.map((line) => JSON.parse(line).hook.tool_response[0]).sort();
    expect(responses).toEqual(["0", "1", "2", "3", "4", "5", "6", "7"]);
  });

  it("stores a missing payload as a line that is not JSON, and falls back to the old events folder", async () => {
    const r = run_sh("varnok-hook", ["c2"], { VARNOK_EVENTS: "" });
    expect(r.status).toBe(0);
    expect(await read_text(path.join(f.home, ".varnok/events/c2.jsonl"))).toBe(`{"at":${NOW},"hook":}\n`);
  });
});

describe("varnok-done", () => {
  it("appends the completion line", async () => {
    const r = run_sh("varnok-done", []);
    expect([r.status, r.stderr]).toEqual([0, ""]);
    expect(await card_log()).toBe(`{"at":${NOW},"varnok":{"type":"complete"}}\n`);
  });

  it.each([
    [{ VARNOK_ROLE: "action" }, "varnok-done runs in a card's own session, not in an action's turn\n"],
    [{ VARNOK_TASK: "" }, "VARNOK_TASK is not set\n"],
  ])("refuses with %j and writes nothing", async (extra, message) => {
    const r = run_sh("varnok-done", [], extra);
    expect([r.status, r.stderr]).toEqual([1, message]);
    await expect(card_log()).rejects.toThrow();
  });
});

describe("varnok-reply", () => {
  it.each([
    ["a plain reply", "k1", ["Fixed", "it."], '"comment":"k1","body":"Fixed it.\\n"'],
    ["a double quote and a backslash", "k1", ['say "hi" \\o/'], '"comment":"k1","body":"say \\"hi\\" \\\\o/\\n"'],
    ["a tab, a carriage return and lines", "k1", ["a\tb\r\nc"], '"comment":"k1","body":"a\\tb\\nc\\n"'],
    ["other control characters", "k1", ["bell\x07 esc\x1b"], '"comment":"k1","body":"bell\\u0007 esc\\u001b\\n"'],
    ["an empty reply", "k1", [], '"comment":"k1","body":"\\n"'],
    ["an id that tries to rewrite the event", 'k1","type":"complete', ["ok"], '"comment":"k1\\",\\"type\\":\\"complete","body":"ok\\n"'],
    ["an id with a line feed and a backslash", "k1\n\\", ["ok"], '"comment":"k1\\n\\\\","body":"ok\\n"'],
  ])("stores %s as one valid line", async (_, id, words, members) => {
    const r = run_sh("varnok-reply", [id, ...words]);
    expect([r.status, r.stderr]).toEqual([0, ""]);
    const text = await card_log();
    expect(text).toBe(`{"at":${NOW},"varnok":{"type":"reply",${members}}}\n`);
    const event = JSON.parse(text).varnok;
    expect(event.type).toBe("reply");
    expect(event.comment).toBe(id);
  });

  /** Runs varnok-reply with arguments made of these bytes, which need not be UTF-8. */
  function reply_with_bytes(id: Buffer, body: Buffer) {
    const octal = (bytes: Buffer) => Array.from(bytes, (byte) => "\\" + byte.toString(8).padStart(3, "0")).join("");
    const run = 'exec sh "$0" "$(printf "$1")" "$(printf "$2")"';
    return spawnSync("sh", ["-c", run, script("varnok-reply"), octal(id), octal(body)], { env: env(), encoding: "utf8" });
  }

  it.each([
    ["a Latin-1 letter", "k1", [0x63, 0x61, 0x66, 0xe9, 0x20, 0x6f, 0x6b]],
    ["a lone continuation byte", "k1", [0x61, 0x80, 0x62]],
    ["a character cut short at the end", "k1", [0x65, 0x75, 0x72, 0x6f, 0x20, 0xe2, 0x82]],
    ["an overlong form and an encoded surrogate", "k1", [0xc0, 0xaf, 0x20, 0xed, 0xa0, 0x80]],
    ["a code point above U+10FFFF and a byte UTF-8 never uses", "k1", [0xf4, 0x90, 0x80, 0x80, 0x20, 0xff]],
    ["an id that is not UTF-8", [0x6b, 0xff, 0x31], [0x6f, 0x6b]],
    ["characters of every length (kept as they are)", "k1", [...Buffer.from("groß € 😀")]],
  ])("keeps the line valid UTF-8, each broken sequence a U+FFFD, given %s", async (_, id, body) => {
    const id_bytes = Buffer.from(typeof id === "string" ? Buffer.from(id) : id);
    const body_bytes = Buffer.from(body);
    const r = reply_with_bytes(id_bytes, body_bytes);
    expect([r.status, r.stderr]).toEqual([0, ""]);
    const stored = await fsp.readFile(path.join(events, "c1.jsonl"));
    const line = new TextDecoder("utf-8", { fatal: true }).decode(stored);
    expect(line.split("\n")).toHaveLength(2);
    const event = JSON.parse(line).varnok;
    expect(event.comment).toBe(new TextDecoder().decode(id_bytes));
    expect(event.body).toBe(new TextDecoder().decode(body_bytes) + "\n");
  });

  it.each([
    [["k1", "x"], { VARNOK_ROLE: "action" }, "varnok-reply runs in a card's own session, not in an action's turn\n"],
    [["k1", "x"], { VARNOK_TASK: undefined }, "VARNOK_TASK is not set\n"],
    [["", "x"], {}, "usage: varnok-reply <comment-id> <text>\n"],
  ])("refuses %j with %j", async (args, extra, message) => {
    const r = run_sh("varnok-reply", args, extra);
    expect([r.status, r.stderr]).toEqual([1, message]);
  });
});

describe("varnok-ask.py", () => {
  /** Starts an ask in the background; answers its exit once it has ended. */
  function ask(args: string[], extra: Record<string, string | undefined> = {}) {
    const child = spawn(PYTHON, [script("varnok-ask.py"), ...args], { env: env({ VARNOK_HOME: f.root, ...extra }) });
    let stdout = "";
    let stderr = "";
    child.stdout.on("data", (d) => (stdout += d));
    child.stderr.on("data", (d) => (stderr += d));
    return new Promise<{ status: number | null; stdout: string; stderr: string }>((resolve) =>
      child.on("close", (status) => resolve({ status, stdout, stderr })),
    );
  }

  async function asked_id(): Promise<string> {
    for (;;) {
      const text = await fsp.readFile(assistant_log(), "utf8").catch(() => "");
      const line = text.split("\n").find((l) => l.includes('"type": "ask"'));
      if (line) return JSON.parse(line).varnok.id;
      await new Promise((r) => setTimeout(r, 20));
    }
  }

  const said = (ask_id: string, text: string) => `{"at":1,"varnok":{"type":"said","ask":"${ask_id}","text":"${text}"}}\n`;

  it("appends the question and prints the answer to it, not to another ask", async () => {
    await fsp.mkdir(events, { recursive: true });
    await write_text(assistant_log(), said("old", "stale"));
    const done = ask(["p1", "Which", "card", "is", "next?"]);
    const id = await asked_id();
    await fsp.appendFile(assistant_log(), said("other", "not yours") + said(id, "The login card."));
    const r = await done;
    expect([r.status, r.stdout, r.stderr]).toEqual([0, "The login card.\n", ""]);
    const lines = (await read_text(assistant_log())).split("\n");
    expect(without_clock(lines[1])).toBe(`{"at": T, "varnok": {"type": "ask", "id": "${id}", "text": "Which card is next?"}}`);
  });

  it("reads only what was appended after its question", async () => {
    await write_text(assistant_log(), '{"at":1,"varnok":{"type":"propose","id":"old"}}\n');
    const r = run_py("varnok-ask.py", ["p1", "hi"], { VARNOK_ASK_TIMEOUT: "0.5" });
    expect([r.status, r.stderr]).toEqual([1, "Nothing picked the message up. Is Varnok open on this project?\n"]);
  });

  it.each([
    [[] as string[], "Nothing picked the message up. Is Varnok open on this project?\n"],
    [['{"at":1,"varnok":{"type":"propose","id":"x"}}\n'], "The assistant did not answer in time; the turn may still be running — look in the dock.\n"],
  ])("tells a closed application from a running turn at the deadline", async (later, message) => {
    await fsp.mkdir(events, { recursive: true });
    const done = ask(["p1", "hi"], { VARNOK_ASK_TIMEOUT: "2" });
    await asked_id();
    for (const line of later) await fsp.appendFile(assistant_log(), line);
    const r = await done;
    expect([r.status, r.stderr]).toEqual([1, message]);
  });

  it.each([
    [["p1"], {}, "usage: varnok-ask <project-id> <message>    (VARNOK_HOME overrides ~/.varnok)\n"],
    [["p9", "hi"], {}, "No project p9 under <root>/projects.\n"],
    // An empty VARNOK_HOME counts as unset: the state root is ~/.varnok.
    [["p9", "hi"], { VARNOK_HOME: "" }, "No project p9 under <home>/.varnok/projects.\n"],
  ])("refuses %j", async (args, extra, message) => {
    const r = run_py("varnok-ask.py", args, extra);
    expect([r.status, r.stderr]).toEqual([1, message.replace("<root>", f.root).replace("<home>", f.home)]);
  });

  it("stops with an error when the timeout is not a number, after asking", async () => {
    await fsp.mkdir(events, { recursive: true });
    const r = run_py("varnok-ask.py", ["p1", "hi"], { VARNOK_ASK_TIMEOUT: "" });
    expect(r.status).toBe(1);
    expect(r.stderr).toContain("VARNOK_ASK_TIMEOUT");
    expect(await read_text(assistant_log())).toContain('"type": "ask"');
  });
});

describe("varnok-confirm.py", () => {
  const proposals = () =>
    write_text(
      assistant_log(),
      '{"at":1,"varnok":{"type":"propose","id":"p-b"}}\n' +
        '{"at":2,"varnok":{"type":"propose","id":"p-a"}}\n' +
        "not json\n" +
        '{"at":3,"varnok":{"type":"propose","id":"p-c"}}\n' +
        '{"at":4,"varnok":{"type":"answer","proposal":"p-c","ok":true}}\n',
    );

  it.each([
    [["p-a"], "Confirmed p-a.\n", '{"type": "answer", "proposal": "p-a", "ok": true, "by": "remote"}'],
    [["p-a", "no", "too", "big"], "Refused p-a.\n", '{"type": "answer", "proposal": "p-a", "ok": false, "by": "remote", "note": "too big"}'],
    [["p-a", "no"], "Refused p-a.\n", '{"type": "answer", "proposal": "p-a", "ok": false, "by": "remote"}'],
    [["p-a", "yes", "please"], "Confirmed p-a.\n", '{"type": "answer", "proposal": "p-a", "ok": true, "by": "remote"}'],
  ])("answers an open proposal given %j", async (args, printed, answer) => {
    await proposals();
    const r = run_py("varnok-confirm.py", ["p1", ...args]);
    expect([r.status, r.stdout, r.stderr]).toEqual([0, printed, ""]);
    const last = (await read_text(assistant_log())).trimEnd().split("\n").pop()!;
    expect(without_clock(last)).toBe(`{"at": T, "varnok": ${answer}}`);
  });

  // A Yes from here to what auto mode never covers is only put to the person in the app again.
  it.each<[string, JsonObject, boolean]>([
    ["a move to Review", { tool: "move_task", args: { tasks: ["c1"], column: "review" } }, false],
    ["a move to Done", { tool: "move_task", args: { tasks: ["c1"], column: "done" } }, true],
    ["a card's deletion", { tool: "delete_task", args: { id: "c1" } }, true],
    ["a card's reset", { tool: "reset_task", args: { id: "c1" } }, true],
    ["a card's title", { tool: "update_task", args: { id: "c1", fields: { title: "T" } } }, false],
    ["the project's name", { tool: "update_project", args: { fields: { name: "N" } } }, false],
    ["who may do what", { tool: "update_project", args: { fields: { assistantAllow: ["x"] } } }, true],
    ["a repo's default branch", { tool: "update_repo", args: { repo: "api", fields: { defaultBranch: "dev" } } }, false],
    ["a repo's setup", { tool: "update_repo", args: { repo: "api", fields: { setup: "npm ci" } } }, true],
    ["a new repo", { tool: "add_repo", args: { path: "/src/web" } }, true],
    ["a repo's removal", { tool: "remove_repo", args: { repo: "api" } }, true],
    ["an action", { tool: "set_action", args: { action: { name: "Deploy" } } }, true],
    ["an action's deletion", { tool: "delete_action", args: { name: "Deploy" } }, false],
  ])("a Yes to %s says whether the app still asks", async (_name, filed, asks) => {
    const event = { type: "propose", id: "p-x", ...filed };
    await write_text(assistant_log(), JSON.stringify({ at: 1, varnok: event }) + "\n");
    const r = run_py("varnok-confirm.py", ["p1", "p-x"]);
    const printed = asks ? "Not applied yet: Varnok asks you in the app before it applies p-x.\n" : "Confirmed p-x.\n";
    expect([r.status, r.stdout, r.stderr]).toEqual([0, printed, ""]);
    // The app reads the same line the same way.
    expect(remote_yes_needs_person(proposal_of(event)!, { proposal: "p-x", ok: true, by: "remote" })).toBe(asks);
  });

  it("refuses a settled proposal, listing the open ones, and writes nothing", async () => {
    await proposals();
    const before = await read_text(assistant_log());
    const r = run_py("varnok-confirm.py", ["p1", "p-c"]);
    expect([r.status, r.stderr]).toEqual([1, "Proposal p-c is not open. Open now: p-a, p-b\n"]);
    expect(await read_text(assistant_log())).toBe(before);
  });

  it.each([
    [["p1"], "usage: varnok-confirm <project-id> <proposal-id> [no <reason>]\n"],
    [["p9", "x"], "No assistant log for project p9.\n"],
  ])("refuses %j", async (args, message) => {
    const r = run_py("varnok-confirm.py", args);
    expect([r.status, r.stderr]).toEqual([1, message]);
  });

  it("writes non-ASCII notes as escapes", async () => {
    await proposals();
    run_py("varnok-confirm.py", ["p1", "p-b", "no", "zu", "groß"]);
    expect(await read_text(assistant_log())).toContain('"note": "zu gro\\u00df"');
  });
});
