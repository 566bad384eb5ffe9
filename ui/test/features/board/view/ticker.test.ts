import { afterEach, describe, expect, it, vi } from "vitest";
import { Ticker, tick_element, write_text, type TickedElement } from "../../../../src/features/board/view/ticker";
import { who_line } from "../../../../src/features/board/view/tile-lines";
import { card } from "../card-fixture";

afterEach(() => vi.useRealTimers());

describe("the shared ticker", () => {
  it("runs one timer from the first listener to the last, telling every listener each second", () => {
    vi.useFakeTimers();
    const ticker = new Ticker(1000, () => Date.now());
    const heard: string[] = [];
    expect(ticker.running).toBe(false);
    const stop_a = ticker.subscribe(() => void heard.push("a"));
    const stop_b = ticker.subscribe(() => void heard.push("b"));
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

describe("a ticker at rest", () => {
  const DAY = 86_400_000;
  const quiet_element = () =>
    ({ firstChild: null, classList: { add: () => undefined, remove: () => undefined }, textContent: "" }) as unknown as TickedElement;

  it.each([
    { case: "a who line two weeks old", age: 14 * DAY, wakes: 0 },
    { case: "a who line 30 s old", age: 30_000, wakes: 30 },
    { case: "a who line 10 min old", age: 10 * 60_000, wakes: 1 },
  ])("wakes for $case only when its text turns, over a minute", ({ age, wakes }) => {
    vi.useFakeTimers({ now: 100 * DAY });
    const ticker = new Ticker();
    const show = who_line(card("c1", { createdAt: new Date(Date.now() - age).toISOString() }), false);
    let told = 0;
    tick_element(ticker, quiet_element(), show(Date.now()), (now) => {
      told++;
      return show(now);
    });
    vi.advanceTimersByTime(60_000);
    expect(told).toBe(wakes);
  });

  it("sleeps while its only element is far from the screen, and goes on once it is near", () => {
    vi.useFakeTimers({ now: 0 });
    const ticker = new Ticker();
    let told = 0;
    const ticking = tick_element(ticker, quiet_element(), { text: "0s" }, (now) => {
      told++;
      return { text: `${Math.floor(now / 1000)}s` };
    });
    vi.advanceTimersByTime(1000);
    ticking.near(false);
    vi.advanceTimersByTime(60_000);
    expect(told).toBe(1);
    ticking.near(true);
    vi.advanceTimersByTime(3000);
    expect(told).toBe(5);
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
