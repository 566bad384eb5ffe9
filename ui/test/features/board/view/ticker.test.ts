import { afterEach, describe, expect, it, vi } from "vitest";
import { Ticker, tick_element, write_text, type TickedElement } from "../../../../src/features/board/view/ticker";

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

describe("a ticking element", () => {
  /** An element as the ticker sees it: its one text node, its classes, and a count of whole rewrites. */
  function element(text: string) {
    const node = { nodeType: 3, nextSibling: null, data: text };
    const classes = new Set<string>();
    const fake = {
      firstChild: node as unknown as ChildNode,
      rewrites: 0,
      classList: { add: (name: string) => classes.add(name), remove: (name: string) => classes.delete(name) } as unknown as DOMTokenList,
      get textContent() {
        return node.data;
      },
      set textContent(value: string) {
        fake.rewrites++;
        node.data = value;
      },
    };
    return { fake, node, classes };
  }

  it("writes a changed text into the node it has, and a mark only when it changes", () => {
    const ticker = new Ticker(1000, () => 0);
    const { fake, node, classes } = element("You · 1s ago");
    const shown = ["You · 1s ago", "You · 2s ago", "You · 2s ago", "You · 1d ago"];
    let at = 0;
    tick_element(ticker, fake, { text: shown[0] }, () => ({ text: shown[at], ...(at === 3 ? { mark: "aged" } : {}) }));
    for (at = 1; at < shown.length; at++) ticker.tick();
    expect(node.data).toBe("You · 1d ago");
    expect(fake.rewrites).toBe(0);
    expect([...classes]).toEqual(["aged"]);
  });

  it("fills an element that has no text node yet", () => {
    const { fake } = element("");
    fake.firstChild = null as unknown as ChildNode;
    write_text(fake, "3s");
    expect(fake.rewrites).toBe(1);
  });
});

describe("a ticking element far from the screen", () => {
  it("is not written while far, and is written once, with the time then, when it comes near", () => {
    let clock = 1;
    const ticker = new Ticker(1000, () => clock);
    const written: string[] = [];
    const fake = {
      firstChild: null,
      classList: { add: () => undefined, remove: () => undefined } as unknown as DOMTokenList,
      set textContent(value: string) {
        written.push(value);
      },
    } as unknown as TickedElement;
    const ticking = tick_element(ticker, fake, { text: "0s" }, (now) => ({ text: `${now}s` }), () => clock);
    ticker.tick();
    ticking.near(false);
    clock = 2;
    ticker.tick();
    clock = 3;
    ticker.tick();
    expect(written).toEqual(["1s"]);
    clock = 7;
    ticking.near(true);
    ticking.near(true);
    expect(written).toEqual(["1s", "7s"]);
    ticking.stop();
    expect(ticker.running).toBe(false);
  });
});
