import { afterEach, describe, expect, it, vi } from "vitest";
import { Ticker } from "../../../../src/features/board/view/ticker";

afterEach(() => vi.useRealTimers());

describe("the shared ticker", () => {
  it("runs one timer from the first listener to the last, telling every listener each second", () => {
    vi.useFakeTimers();
    const ticker = new Ticker(1000, () => Date.now());
    const heard: string[] = [];
    expect(ticker.running).toBe(false);
    const stop_a = ticker.subscribe(() => heard.push("a"));
    const stop_b = ticker.subscribe(() => heard.push("b"));
    expect(vi.getTimerCount()).toBe(1);
    vi.advanceTimersByTime(2000);
    expect(heard).toEqual(["a", "b", "a", "b"]);
    stop_a();
    vi.advanceTimersByTime(1000);
    expect(heard.slice(4)).toEqual(["b"]);
    stop_b();
    expect(ticker.running).toBe(false);
    expect(vi.getTimerCount()).toBe(0);
  });
});
