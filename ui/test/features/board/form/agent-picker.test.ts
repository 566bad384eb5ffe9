import { describe, expect, it } from "vitest";
import { chip_model, menu_place, section_ticks, typed_row_text } from "../../../../src/features/board/form/agent-picker";

describe("the chip", () => {
  it.each([
    ["a chosen model", "opus", "sonnet", { text: "opus", named: true }],
    ["the configured default", "", "sonnet", { text: "sonnet", named: false }],
    ["no default configured", "", undefined, { text: "default", named: false }],
  ])("%s", (_, model, configured, shown) => {
    expect(chip_model(model, configured)).toEqual(shown);
  });
});

describe("where the menu opens", () => {
  const chip = (left: number, top: number) => ({ left, top, right: left + 120, bottom: top + 24 });
  it.each([
    ["below, at the chip's left, in a roomy window", chip(20, 40), { width: 1200, height: 800 }, { left: 20, top: 68, maxHeight: 300 }],
    ["aligned right near the right edge", chip(300, 40), { width: 480, height: 800 }, { right: 60, top: 68, maxHeight: 300 }],
    ["upward near the bottom, never taller than 300", chip(20, 700), { width: 1200, height: 800 }, { left: 20, bottom: 104, maxHeight: 300 }],
    ["below when the room below is at least the room above", chip(20, 200), { width: 1200, height: 460 }, { left: 20, top: 228, maxHeight: 224 }],
    ["above when there is more room there", chip(20, 250), { width: 1200, height: 420 }, { left: 20, bottom: 174, maxHeight: 238 }],
  ])("%s", (_, box, window, place) => {
    expect(menu_place(box, window)).toEqual(place);
  });
});

describe("the typed row and ticks", () => {
  const listed = ["sonnet", "opus"];
  it.each([
    ["a model not in the list shows in its agent's row", "claude", "my-model", listed, "", "my-model"],
    ["a listed model leaves the typed text", "claude", "opus", listed, "typed", "typed"],
    ["the other agent's row keeps its own text", "codex", "my-model", listed, "gpt", "gpt"],
    ["before the lists are loaded any model shows there", "claude", "opus", [], "", "opus"],
  ])("%s", (_, section, model, list, typed, shown) => {
    expect(typed_row_text(section as "claude", "claude", model, list, typed)).toBe(shown);
  });

  it("after typing a name and then choosing Default, both rows carry a tick", () => {
    const ticks = section_ticks("claude", "claude", "", "my-model");
    expect([ticks.default, ticks.model("opus"), ticks.typed]).toEqual([true, false, true]);
    const other = section_ticks("codex", "claude", "", "x");
    expect([other.default, other.typed]).toEqual([false, false]);
  });
});
