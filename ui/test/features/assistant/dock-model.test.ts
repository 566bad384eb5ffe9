import { describe, expect, it } from "vitest";
import { dock_fit, dragged_height } from "../../../src/features/assistant/dock-model";

describe("the open dock in the room it shares with the panes above it", () => {
  it.each([
    ["not measured yet: its own height", 300, undefined, { height: 300, floating: false }],
    ["a tall window: its own height", 300, 1000, { height: 300, floating: false }],
    ["the panes keep their room first", 300, 685, { height: 185, floating: false }],
    ["down to its minimum", 300, 600, { height: 160, floating: false }],
    ["a lower height of its own stays", 200, 800, { height: 200, floating: false }],
    ["at its minimum while the panes keep 300 px", 300, 460, { height: 160, floating: false }],
    ["floats over the panes below that", 300, 459, { height: 160, floating: true }],
    ["floats within the window however low", 300, 120, { height: 120, floating: true }],
  ])("%s", (_, height, room, fit) => {
    expect(dock_fit(height, room)).toEqual(fit);
  });

  // The dock's bottom at 900, the panes' top at 100: 800 px shared.
  it.each([
    ["follows the pointer", 650.4, 250],
    ["stops at its minimum", 850, 160],
    ["stops where the panes keep their room", 120, 300],
  ])("dragging the grip %s", (_, pointer, height) => {
    expect(dragged_height(900, pointer, 100)).toBe(height);
  });
});
