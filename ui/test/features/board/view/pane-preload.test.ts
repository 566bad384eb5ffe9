import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { PanePreload } from "../../../../src/features/board/view/pane-preload";

type Step = "soon" | "now" | "drag_started" | "drag_ended" | "dispose" | number;

describe("the card pane's code loads when a card is about to be opened, never during a drag", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const cases: { name: string; steps: Step[]; loads: number }[] = [
    { name: "a pointer resting over the cards", steps: ["soon", 100], loads: 1 },
    { name: "not before the delay", steps: ["soon", 99], loads: 0 },
    { name: "many pointer events load once", steps: ["soon", 50, "soon", 50, "soon", 100, "soon", 100], loads: 1 },
    { name: "a press that starts a drag drops the load", steps: ["soon", 20, "drag_started", 500], loads: 0 },
    { name: "pointer events during a drag ask nothing", steps: ["drag_started", "soon", 200], loads: 0 },
    { name: "the first move after the drop asks again", steps: ["soon", "drag_started", "drag_ended", "soon", 100], loads: 1 },
    { name: "a closed board loads nothing", steps: ["soon", "dispose", 200], loads: 0 },
    { name: "a click loads at once, and only once", steps: ["soon", "now", "now", 200, "soon", 200], loads: 1 },
  ];

  test.each(cases)("$name", ({ steps, loads }) => {
    const load = vi.fn();
    const preload = new PanePreload(load, 100);
    for (const step of steps) {
      if (typeof step === "number") vi.advanceTimersByTime(step);
      else preload[step]();
    }
    expect(load).toHaveBeenCalledTimes(loads);
  });
});
