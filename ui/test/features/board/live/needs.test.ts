import { describe, expect, it } from "vitest";
import { action_failed, card_needs, is_untrusted, open_question, shown_sub, type NeedsFacts, type Question } from "../../../../src/features/board/live/needs";
import type { LiveTaskState } from "../../../../src/features/board/live/live-record";
import type { Task } from "../../../../src/store/board-types";
import type { Action } from "../../../../src/store/projects";
import { card } from "../card-fixture";

const lint: Action = { kind: "command", name: "Lint", command: "npm run lint" };
const deploy: Action = { kind: "command", name: "Deploy", command: "make deploy" };
const failed_lint = { ranByAction: { Lint: { api: { startedAt: 1 }, web: { startedAt: 1, error: "exit 1" } } } };
const failed_gone_action = { ranByAction: { Removed: { api: { startedAt: 1, error: "exit 1" } } } };

const quiet: NeedsFacts = { session: false, sub: undefined, acting: false, untrusted: false, actions: [lint, deploy], running: [], ahead: false };

describe("card_needs", () => {
  it.each<[string, Partial<Task>, Partial<NeedsFacts>, string | undefined]>([
    ["a custom column card whose action failed", { column: "qa", ...failed_lint }, {}, "failed"],
    ["... even while another action runs", { column: "qa", ...failed_lint }, { running: ["Deploy"], acting: true }, "failed"],
    ["... but not while the failed action runs again", { column: "qa", ...failed_lint }, { running: ["Lint"] }, undefined],
    ["a failure of an action the project dropped counts not", { column: "qa", ...failed_gone_action }, {}, undefined],
    ["a custom column card with commits ahead", { column: "qa" }, { ahead: true }, "changed"],
    ["a custom column card, untouched, even stuck", { column: "qa", mergeBlocked: "x" }, {}, undefined],
    ["a Review card", { column: "review" }, {}, "review"],
    ["a Review card whose agent works", { column: "review" }, { session: true, sub: "working" }, undefined],
    ["a Review card with something asked", { column: "review", asked: "rebase" }, {}, undefined],
    ["a Review card being acted on", { column: "review" }, { acting: true }, undefined],
    ["a Review card whose agent is idle", { column: "review" }, { session: true, sub: "idle" }, "review"],
    ["a card the merge queue could not land", { column: "approved", mergeBlocked: "conflict" }, {}, "stuck"],
    ["a card Done could not clean", { column: "done", doneBlocked: "dirty" }, {}, "stuck"],
    ["an Approved card", { column: "approved" }, { session: true, sub: "idle" }, undefined],
    ["a Ready card with a died agent", { column: "ready", agentDied: "x" }, {}, undefined],
    ["a Development card waiting on trust", { column: "development" }, { session: true, untrusted: true }, "untrusted"],
    ["a Development card whose agent died", { column: "development", agentDied: "The agent exited 1." }, {}, "died"],
    ["a stopped Development card", { column: "development" }, {}, undefined],
    ["a Development card waiting on a permission", { column: "development" }, { session: true, sub: "waiting" }, "waiting"],
    ["a blocked Development card", { column: "development" }, { session: true, sub: "blocked" }, "blocked"],
    ["an idle Development card", { column: "development" }, { session: true, sub: "idle" }, "idle"],
    ["a Development card whose agent has said nothing yet", { column: "development" }, { session: true }, undefined],
    ["a Development card whose session is gone but still listed", { column: "development" }, { session: true, sub: "gone" }, undefined],
  ])("%s", (_, fields, facts, expected) => {
    expect(card_needs(card("1", fields), { ...quiet, ...facts })).toBe(expected);
  });

  it("ignores empty errors and actions without records", () => {
    const runs = { ranByAction: { Lint: { api: { startedAt: 1, error: "" } } } };
    expect(action_failed(card("1", runs), [lint, deploy], [])).toBe(false);
    expect(action_failed(card("1"), [lint], [])).toBe(false);
  });
});

describe("is_untrusted", () => {
  const trusted = new Set(["/src/api"]);
  const starting = { session: true };
  it.each<[string, Partial<Task>, object | undefined, string | undefined, Set<string> | undefined, boolean]>([
    ["a Claude Code card starting in a folder it does not trust", {}, starting, "/src/web", trusted, true],
    ["... in a folder it trusts", {}, starting, "/src/api", trusted, false],
    ["a Codex card", { agent: "codex" }, starting, "/src/web", trusted, false],
    ["an explicit Claude Code card", { agent: "claude" }, starting, "/src/web", trusted, true],
    ["a session just begun, its agent coming up", {}, { session: true, since: 1 }, "/src/web", trusted, false],
    ["a session begun whose terminal stands still", {}, { session: true, since: 1, quiet: true }, "/src/web", trusted, true],
    ["the session host read the trust question, whatever the folders say", {}, { session: true, since: 1, quiet: true, question: "trust" }, "/src/api", trusted, true],
    ["once a hook has been read", {}, { session: true, sub: "idle" }, "/src/web", trusted, false],
    ["without a session", {}, {}, "/src/web", trusted, false],
    ["without a record", {}, undefined, "/src/web", trusted, false],
    ["before the trusted folders are read", {}, starting, "/src/web", undefined, false],
    ["without a known repository path", {}, starting, undefined, trusted, false],
  ])("%s: %s", (_, fields, record, path, folders, expected) => {
    expect(is_untrusted(card("1", fields), record, path, folders)).toBe(expected);
  });
});

describe("open_question", () => {
  it.each<[string, LiveTaskState | undefined, Question | undefined]>([
    ["a starting agent whose terminal stands still", { session: true, quiet: true }, "question"],
    ["... on the trust question", { session: true, quiet: true, question: "trust" }, "trust"],
    ["... on the sign-in menu", { session: true, quiet: true, question: "sign-in" }, "sign-in"],
    ["... on a question the host does not know by name", { session: true, quiet: true, question: "colour" }, "question"],
    ["a working agent whose terminal stands still: its turn is held", { session: true, sub: "working", quiet: true, question: "auto-mode" }, "auto-mode"],
    ["an idle agent at its prompt", { session: true, sub: "idle", quiet: true }, undefined],
    ["an idle agent with a typed message it has not taken", { session: true, sub: "idle", quiet: true, typed: true }, "question"],
    ["an agent waiting on a permission, which its hooks told", { session: true, sub: "waiting", quiet: true }, undefined],
    ["a starting agent still printing", { session: true }, undefined],
    ["a quiet terminal of a session that ended", { session: false, quiet: true }, undefined],
    ["no record", undefined, undefined],
  ])("%s", (_, record, question) => {
    expect(open_question(record)).toBe(question);
    expect(shown_sub(record)).toBe(question ? "waiting" : record?.sub);
  });
});
