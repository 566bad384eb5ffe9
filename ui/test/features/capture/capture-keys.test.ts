import { describe, expect, it } from "vitest";
import { filing_key, type FieldKey } from "../../../src/features/capture/capture-keys";

const press = (field: FieldKey["field"], key: string, held: Partial<FieldKey> = {}): FieldKey => ({
  field,
  key,
  shift: false,
  ctrl: false,
  meta: false,
  composing: false,
  ...held,
});

describe("filing_key", () => {
  it.each<[string, FieldKey, "backlog" | "start" | undefined]>([
    ["Enter in the title files to Backlog", press("title", "Enter"), "backlog"],
    ["Shift+Enter in the title starts", press("title", "Enter", { shift: true }), "start"],
    ["Ctrl+Enter in the title files too", press("title", "Enter", { ctrl: true }), "backlog"],
    ["Enter in the details begins a line", press("details", "Enter"), undefined],
    ["Shift+Enter in the details begins a line", press("details", "Enter", { shift: true }), undefined],
    ["Ctrl+Enter in the details files", press("details", "Enter", { ctrl: true }), "backlog"],
    ["Cmd+Enter in the details files", press("details", "Enter", { meta: true }), "backlog"],
    ["Ctrl+Shift+Enter in the details starts", press("details", "Enter", { ctrl: true, shift: true }), "start"],
    ["an Enter that ends a composition picks the word", press("title", "Enter", { composing: true }), undefined],
    ["another key belongs to the field", press("title", "a", { ctrl: true }), undefined],
  ])("%s", (_, key, expected) => {
    expect(filing_key(key)).toBe(expected);
  });
});
