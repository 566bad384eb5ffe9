import { expect, it } from "vitest";
import { display_path, empty_transcript_text, prompt_hint, session_card, usage_record, window_gone_text, type HintFacts } from "../../../src/features/card/session-texts";

it.each([
  { path: "/home/ann/src/app", home: "/home/ann", shown: "~/src/app" },
  { path: "/home/ann", home: "/home/ann", shown: "~" },
  { path: "/home/anna/src", home: "/home/ann", shown: "/home/anna/src" },
  { path: "/srv/app", home: "/home/ann", shown: "/srv/app" },
  { path: "/home/ann/x", home: undefined, shown: "/home/ann/x" },
])("$path shows as $shown", ({ path, home, shown }) => {
  expect(display_path(path, home)).toBe(shown);
});

const facts = (fields: Partial<HintFacts>): HintFacts => ({
  sub: undefined,
  agent: "claude",
  repo: "/home/ann/src/app",
  transcript: undefined,
  trusted: new Set(),
  home: "/home/ann",
  ...fields,
});

it.each([
  { what: "a waiting agent, over an untrusted repo", facts: facts({ sub: "waiting" }), hint: "The agent is waiting on a prompt. It exists only in the terminal." },
  { what: "the sign-in menu", facts: facts({ sub: "waiting", agent: "codex", question: "sign-in" }), hint: "Codex is waiting for you to sign in. It asks in the terminal." },
  { what: "the auto-mode offer", facts: facts({ sub: "waiting", question: "auto-mode" }), hint: "Claude Code asks whether auto mode should be its default. It asks in the terminal." },
  {
    what: "the trust question the host read, over a repo trusted by the folders read earlier",
    facts: facts({ sub: "waiting", question: "trust", trusted: new Set(["/home/ann/src/app"]) }),
    hint: "The session is waiting for you to trust ~/src/app. Claude Code asks in the terminal.",
  },
  { what: "a question no one named", facts: facts({ sub: "waiting", question: "question" }), hint: "The agent is waiting on a prompt. It exists only in the terminal." },
  { what: "an untrusted repo", facts: facts({}), hint: "The session is waiting for you to trust ~/src/app. Claude Code asks in the terminal." },
  { what: "a trusted repo", facts: facts({ trusted: new Set(["/home/ann/src/app"]) }), hint: undefined },
  { what: "trusted folders not read yet", facts: facts({ trusted: undefined }), hint: undefined },
  { what: "a transcript already reported", facts: facts({ transcript: "/t.jsonl" }), hint: undefined },
  { what: "a Codex card", facts: facts({ agent: "codex" }), hint: undefined },
])("the hint for $what", ({ facts: given, hint }) => {
  expect(prompt_hint(given)?.text).toBe(hint);
});

it.each([
  { transcript: undefined, agent: "claude" as const, text: "Waiting for the session's first hook." },
  { transcript: "/t.jsonl", agent: "claude" as const, text: "Nothing said yet in this session." },
  { transcript: undefined, agent: "codex" as const, text: "Nothing said yet in this session." },
])("an empty transcript of $agent says $text", ({ transcript, agent, text }) => {
  expect(empty_transcript_text(transcript, agent)).toBe(text);
});

it("reports usage only once known, with the model when named", () => {
  expect(usage_record({ entries: [] })).toBeUndefined();
  const usage = { input: 1, output: 2, cacheRead: 3, cacheWrite: 4 };
  expect(usage_record({ entries: [], usage })).toEqual(usage);
  expect(usage_record({ entries: [], usage, model: "m" })).toEqual({ ...usage, model: "m" });
});

it.each([
  { why: "Tests exited 1 after 3s\nFAIL one\nFAIL two", sentence: "Tests exited 1 after 3s", rest: "FAIL one\nFAIL two" },
  { why: "", sentence: "The tests-c1 window has ended.", rest: undefined },
  { why: undefined, sentence: "The tests-c1 window has ended.", rest: undefined },
])("an ended window says $sentence", ({ why, sentence, rest }) => {
  expect(window_gone_text(why, "tests-c1")).toEqual({ sentence, rest });
});

it.each([
  ["varnok-c0ffee01", "c0ffee01"],
  ["varnok-actions", null],
])("the card of session %s is %s", (session, card) => {
  expect(session_card(session)).toBe(card);
});
