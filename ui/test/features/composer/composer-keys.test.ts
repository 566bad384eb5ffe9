import { expect, it } from "vitest";
import { composer_form, composer_hint, composer_key, composer_placeholder } from "../../../src/features/composer/composer-form";
import { history_walk, NOT_WALKING, type WalkKey, type WalkState } from "../../../src/features/composer/history-walk";

const key = (name: string, mods: Partial<WalkKey> = {}): WalkKey => ({ key: name, metaKey: false, altKey: false, ctrlKey: false, shiftKey: false, ...mods });
const area = (text: string, start = text.length, end = start) => ({ text, selection_start: start, selection_end: end });
const SAID = ["first", "second"];

it.each([
  { running: false, sub: undefined, placeholder: "Send a message…", hint: "Enter send" },
  { running: true, sub: "idle" as const, placeholder: "Send a message…", hint: "Enter send · Ctrl+C interrupt" },
  { running: true, sub: "working" as const, placeholder: "Queue a message for the next turn…", hint: "Enter queue · Ctrl+C interrupt" },
  { running: true, sub: undefined, placeholder: "Queue a message for the next turn…", hint: "Enter queue · Ctrl+C interrupt" },
])("a composer running $running with the agent $sub", ({ running, sub, placeholder, hint }) => {
  const form = composer_form(running, sub);
  expect([composer_placeholder(form), composer_hint(form, running)]).toEqual([placeholder, hint]);
});

it.each([
  { what: "Enter", key: key("Enter"), running: false, selection: false, action: "submit" },
  { what: "Shift+Enter", key: key("Enter", { shiftKey: true }), running: true, selection: false, action: "other" },
  { what: "Ctrl+C", key: key("c", { ctrlKey: true }), running: true, selection: false, action: "interrupt" },
  { what: "Ctrl+C on a selection", key: key("c", { ctrlKey: true }), running: true, selection: true, action: "copy" },
  { what: "Ctrl+C with no session", key: key("c", { ctrlKey: true }), running: false, selection: false, action: "other" },
  { what: "Ctrl+Alt+C", key: key("c", { ctrlKey: true, altKey: true }), running: true, selection: false, action: "other" },
  { what: "Escape", key: key("Escape"), running: true, selection: false, action: "interrupt" },
  { what: "Escape with no session", key: key("Escape"), running: false, selection: false, action: "other" },
])("$what is $action", ({ key: pressed, running, selection, action }) => {
  expect(composer_key(pressed, running, selection)).toBe(action);
});

it.each<{ what: string; state: WalkState; key: WalkKey; area: ReturnType<typeof area>; text?: string; index?: number; saved?: string }>([
  { what: "ArrowUp shows the latest message and keeps what was typed", state: NOT_WALKING, key: key("ArrowUp"), area: area("draft"), text: "second", index: 1 },
  { what: "ArrowUp again steps back", state: { index: 1, saved: "draft" }, key: key("ArrowUp"), area: area("second"), text: "first", index: 0 },
  { what: "ArrowUp at the oldest does nothing", state: { index: 0, saved: "draft" }, key: key("ArrowUp"), area: area("first") },
  { what: "ArrowDown past the newest puts the typed text back", state: { index: 1, saved: "draft" }, key: key("ArrowDown"), area: area("second"), text: "draft", index: undefined },
  { what: "ArrowDown when not walking does nothing", state: NOT_WALKING, key: key("ArrowDown"), area: area("draft") },
  { what: "ArrowUp on a second line moves the caret", state: NOT_WALKING, key: key("ArrowUp"), area: area("one\ntwo") },
  { what: "ArrowUp with the caret on the first line walks", state: NOT_WALKING, key: key("ArrowUp"), area: area("one\ntwo", 2), text: "second", index: 1, saved: "one\ntwo" },
  { what: "ArrowDown with a selection ending above the last line moves the caret", state: { index: 0, saved: "" }, key: key("ArrowDown"), area: area("a\nb", 0, 1) },
  { what: "Shift+ArrowUp selects", state: NOT_WALKING, key: key("ArrowUp", { shiftKey: true }), area: area("draft") },
])("$what", ({ state, key: pressed, area: facts, text, index, saved = "draft" }) => {
  const step = history_walk(state, SAID, pressed, facts);
  if (text === undefined) expect(step.handled).toBe(false);
  else expect(step).toEqual({ handled: true, text, state: { index, saved } });
});

it("walks nothing when there are no earlier messages", () => {
  expect(history_walk(NOT_WALKING, [], key("ArrowUp"), area(""))).toEqual({ handled: false });
});
