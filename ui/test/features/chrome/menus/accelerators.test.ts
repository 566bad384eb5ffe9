import { describe, expect, it } from "vitest";
import { accelerator_symbols } from "../../../../src/features/chrome/menus/accelerators";

describe("accelerator_symbols", () => {
  it.each([
    ["CommandOrControl+Alt+Shift+N", "⌥⇧⌘N"],
    ["shift+ctrl+k", "⌃⇧K"],
    ["Super + Option + space", "⌥⌘space"],
    ["Cmd+AltGr+Meta+F5", "⌥⌘⌘F5"],
    ["Control++Shift+", "⌃⇧"],
    ["N", "N"],
    ["", ""],
  ])("%j reads %j", (accelerator, shown) => {
    expect(accelerator_symbols(accelerator)).toBe(shown);
  });
});
