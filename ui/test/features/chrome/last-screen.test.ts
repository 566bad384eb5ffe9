// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const written: [string, string][] = [];
let refuse_write = false;
vi.mock("../../../src/store/atomic", () => ({
  write_atomic: async (file: string, text: string) => {
    if (refuse_write) throw new Error("disk full");
    written.push([file, text]);
  },
}));
vi.mock("../../../src/ui/when-idle", () => ({
  when_idle: (run: () => void) => {
    const timer = setTimeout(run, 0);
    return () => clearTimeout(timer);
  },
}));

const pictures: unknown[] = [];
vi.mock("../../../src/bridge/events", () => ({
  screen_kept: (blank?: unknown) => pictures.push(blank ?? "whole"),
}));

const { keep_last_screen, picture_request, remove_last_screen, screen_copy } = await import("../../../src/features/chrome/last-screen");
const { LAST_SCREEN_PAUSE_MS, LARGEST_LAST_SCREEN } = await import("../../../src/features/chrome/limits");

const BOARD = `<main class="app"><div class="board-pane"><div class="tile" data-card="c1">Card one</div></div></main>`;

describe("screen_copy", () => {
  it.each<[string, string, string | undefined]>([
    ["keeps the board as drawn", BOARD, BOARD],
    ["drops the toasts", `${BOARD}<div class="toasts"><div class="toast">Pushed.</div></div>`, BOARD],
    ["drops the error lines", `<section class="error"><div class="error-lines">Could not read</div></section>${BOARD}`, BOARD],
    ["drops sheets and dialogs", `${BOARD}<div class="sheet-backdrop"><div class="sheet" role="dialog">New task</div></div><dialog open="">Legal</dialog>`, BOARD],
    ["drops menus and tooltips", `${BOARD}<div class="menu app-menu">Quit</div><div class="card-menu" role="menu">Delete</div><span role="tooltip">Hint</span>`, BOARD],
    ["drops a terminal's live view", `<div class="pane">${'<div class="xterm"><canvas></canvas></div>'}</div>`, `<div class="pane"></div>`],
    ["keeps the card pane's box without its card, as a start opens with none picked", `${BOARD}<section class="review-pane"><h2>Card one</h2><div class="pane-body">Do it</div></section>`, `${BOARD}<section class="review-pane"></section>`],
    ["drops a part that failed, which a start draws anew", `<div class="feature-failed" role="alert">The board failed</div>${BOARD}`, BOARD],
    ["keeps our own images, drops pasted and foreign ones", `<img src="/varnok-logo.svg"><img src="blob:http://localhost/1"><img src="https://example.org/x.png"><img src="data:image/png;base64,AA"><img>`, `<img src="/varnok-logo.svg">`],
    ["drops what draws nothing", `<script>alert(1)</script><meta name="x"><base href="/"><link rel="icon" href="/x.svg">${BOARD}`, BOARD],
    ["drops the refused elements inside a dropped part", `${BOARD}<div class="toasts"><form><iframe></iframe></form></div>`, BOARD],
    ["writes nothing when a style sheet would go", `<style>.tile { color: red }</style>${BOARD}`, undefined],
    ["writes nothing when a linked style sheet would go", `<link rel="stylesheet" href="/x.css">${BOARD}`, undefined],
    ["writes nothing when a form would go", `<form class="params"><input value="1"></form>`, undefined],
    ["writes nothing when a frame or object would go", `<iframe src="/legal/a.html"></iframe><object></object><embed>`, undefined],
    ["writes nothing when an attribute spells a refused tag", `<div class="tile" title="use <script> here">t</div>`, undefined],
    ["keeps a refused tag's name written as text", `<div class="tile">use &lt;script&gt; here</div>`, `<div class="tile">use &lt;script&gt; here</div>`],
    ["writes nothing past the shell's limit", `<div>${"x".repeat(LARGEST_LAST_SCREEN)}</div>`, undefined],
  ])("%s", (_, html, expected) => {
    const root = document.createElement("div");
    root.innerHTML = html;
    expect(screen_copy(root)).toBe(expected);
    // The window itself keeps all it drew.
    expect(root.innerHTML).toBe(html);
  });
});

/** Lays the page out as drawn (the test page has no layout): what is hidden has no box, the rest one of 100 by 20. */
function lay_out() {
  vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
    return this.closest("[hidden]") ? new DOMRect(0, 0, 0, 0) : new DOMRect(0, 0, 100, 20);
  });
}

describe("picture_request", () => {
  beforeEach(lay_out);
  afterEach(() => vi.restoreAllMocks());
  const PANE = `<section class="review-pane" style="background-color: rgb(19, 47, 76)"><h2>Card one</h2><div class="xterm"></div></section>`;
  it.each<[string, string, boolean, "whole" | "blank" | undefined]>([
    ["the window as it is, with no card shown", `${BOARD}<section class="review-pane"><p>No task selected.</p></section>`, false, "whole"],
    ["the card pane painted over when it shows a card, its terminal with it", `${BOARD}${PANE}`, true, "blank"],
    ["the window as it is when a card is picked but no pane is drawn", BOARD, true, "whole"],
    ["the window as it is beside a closed dialog and an empty toast stack", `${BOARD}<dialog hidden>Legal</dialog><div class="toasts" hidden></div>`, false, "whole"],
    ["the window with its error lines, which a start mostly draws again", `<section class="error"><div class="error-lines">Install Claude Code</div></section>${BOARD}`, false, "whole"],
    ["none while a toast is on the screen", `${BOARD}<div class="toasts"><div class="toast">Pushed.</div></div>`, false, undefined],
    ["none while a menu is open beside a shown card", `${BOARD}${PANE}<div class="menu app-menu">Quit</div>`, true, undefined],
    ["none while a terminal beside the pane is drawn", `<div class="dock"><div class="xterm"></div></div>${BOARD}`, false, undefined],
    ["none while a pasted image beside the pane is drawn", `${BOARD}<img src="blob:http://localhost/1">`, false, undefined],
    ["none when nothing behind the pane has a colour to paint it in", `${BOARD}<section class="review-pane"><h2>Card one</h2></section>`, true, undefined],
  ])("%s", (_, html, card_shown, expected) => {
    document.body.innerHTML = `<div id="root">${html}</div>`;
    const request = picture_request(document.getElementById("root")!, card_shown);
    expect(request === undefined ? undefined : request.blank ? "blank" : "whole").toBe(expected);
    if (request?.blank) expect(request.blank.colour).toEqual([19, 47, 76]);
  });
});

describe("remove_last_screen", () => {
  it("takes the overlay off and nothing else, and does nothing once it is gone", () => {
    document.body.innerHTML = `<div id="root">${BOARD}</div><div id="last-screen" inert aria-hidden="true">${BOARD}</div>`;
    remove_last_screen();
    remove_last_screen();
    expect(document.body.innerHTML).toBe(`<div id="root">${BOARD}</div>`);
  });
});

/** A window with an open project whose board is drawn as a tile per card. */
function fake_window() {
  let state = { project: { id: "p1" }, board: { tasks: ["c1"] }, selected: undefined as string | undefined };
  const listeners = new Set<() => void>();
  const session = { id: "p1", is_loaded: true };
  const versions: { now: string | undefined } = { now: "v1" };
  let writes_settle = () => {};
  const draw = () => {
    document.body.innerHTML = `<div id="root"><main class="app">${state.board.tasks.map((id) => `<div class="tile">${id}</div>`).join("")}</main></div>`;
  };
  draw();
  const app = {
    board: {
      snapshot: () => state,
      subscribe: (listener: () => void) => (listeners.add(listener), () => listeners.delete(listener)),
      open_session: () => session,
    },
    store: {
      root: { home_file: async (_dir: string[], name: string) => `/home/.varnok/${name}` },
      boards: {
        known_version: () => versions.now,
        writes_done: () => new Promise<void>((resolve) => (writes_settle = resolve)),
      },
    },
    snapshot: () => ({ zoom: 1 }),
  };
  const change = (next: Partial<typeof state>) => {
    state = { ...state, ...next };
    draw();
    for (const listener of listeners) listener();
  };
  return { app: app as never, session, versions, change, settle_writes: () => writes_settle() };
}

const files = () => written.map(([file, text]) => [file, JSON.parse(text)]);
/** The pause, then the idle moment after it. */
const pause = () => vi.advanceTimersByTimeAsync(LAST_SCREEN_PAUSE_MS + 10);

describe("keep_last_screen", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    written.length = 0;
    pictures.length = 0;
    refuse_write = false;
    lay_out();
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("writes the board once it has stayed the same, with its version, and runs nothing at rest", async () => {
    const w = fake_window();
    const stop = keep_last_screen(w.app);
    w.change({ board: { tasks: ["c1", "c2"] } });
    await vi.advanceTimersByTimeAsync(LAST_SCREEN_PAUSE_MS - 1);
    w.change({ board: { tasks: ["c1", "c2", "c3"] } });
    await vi.advanceTimersByTimeAsync(LAST_SCREEN_PAUSE_MS - 1);
    expect(written).toEqual([]);
    await vi.advanceTimersByTimeAsync(10);
    expect(files()).toEqual([
      ["/home/.varnok/last-screen.json", { project: "p1", board: "v1", zoom: 1, html: `<main class="app"><div class="tile">c1</div><div class="tile">c2</div><div class="tile">c3</div></main>` }],
    ]);
    expect(vi.getTimerCount()).toBe(0);
    // A change of what the board does not hold (the selection) arms nothing.
    w.change({ selected: "c1" });
    expect(vi.getTimerCount()).toBe(0);
    stop();
  });

  it("writes the screen a start first draws, unchanged, once the pause is over", async () => {
    const w = fake_window();
    keep_last_screen(w.app);
    await vi.advanceTimersByTimeAsync(LAST_SCREEN_PAUSE_MS - 1);
    expect(written).toEqual([]);
    await vi.advanceTimersByTimeAsync(10);
    expect(files().map(([, file]) => file.html)).toEqual([`<main class="app"><div class="tile">c1</div></main>`]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("writes an unchanged screen again, and asks the shell for its picture again, only when its version changed", async () => {
    const w = fake_window();
    keep_last_screen(w.app);
    w.change({ board: { tasks: ["c1"] } });
    await pause();
    expect(pictures).toEqual(["whole"]);
    w.change({ board: { tasks: ["c1"] } });
    await pause();
    expect(written).toHaveLength(1);
    expect(pictures).toHaveLength(1);
    w.versions.now = "v2";
    w.change({ board: { tasks: ["c1"] } });
    await pause();
    expect(files().map(([, file]) => file.board)).toEqual(["v1", "v2"]);
    expect(pictures).toHaveLength(2);
  });

  it("writes nothing while the board's version is unknown or its project not read, and writes once its write is done", async () => {
    const w = fake_window();
    keep_last_screen(w.app);
    w.session.is_loaded = false;
    w.change({ board: { tasks: ["c2"] } });
    await pause();
    w.session.is_loaded = true;
    w.versions.now = undefined;
    w.change({ board: { tasks: ["c3"] } });
    await pause();
    expect(written).toEqual([]);
    w.versions.now = "v2";
    w.settle_writes();
    await pause();
    expect(files().map(([, file]) => [file.board, file.html])).toEqual([["v2", `<main class="app"><div class="tile">c3</div></main>`]]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("writes nothing when the copy would hold what the shell refuses", async () => {
    const w = fake_window();
    keep_last_screen(w.app);
    w.change({ board: { tasks: ["<style>"] } });
    document.querySelector(".app")!.append(document.createElement("form"));
    await pause();
    expect(written).toEqual([]);
  });

  it("tells nobody of a failed write and tries the same screen again at the next change", async () => {
    const w = fake_window();
    keep_last_screen(w.app);
    refuse_write = true;
    w.change({ board: { tasks: ["c1"] } });
    await pause();
    refuse_write = false;
    w.change({ board: { tasks: ["c1"] } });
    await pause();
    expect(written).toHaveLength(1);
  });

  it("waits while the person types or points, and writes once they have rested as long as the pause", async () => {
    const w = fake_window();
    const stop = keep_last_screen(w.app);
    for (const input of [new KeyboardEvent("keydown", { key: "a" }), new PointerEvent("pointerdown"), new WheelEvent("wheel")]) {
      await vi.advanceTimersByTimeAsync(LAST_SCREEN_PAUSE_MS - 100);
      document.body.dispatchEvent(input);
    }
    await vi.advanceTimersByTimeAsync(LAST_SCREEN_PAUSE_MS - 10);
    expect(written).toEqual([]);
    expect(pictures).toEqual([]);
    await pause();
    expect(written).toHaveLength(1);
    expect(pictures).toHaveLength(1);
    // Once stopped, it follows no input.
    stop();
    document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "a" }));
    expect(vi.getTimerCount()).toBe(0);
  });

  it("asks for no picture while a passing part is on the screen, and for one of the same copy once it has gone", async () => {
    const w = fake_window();
    keep_last_screen(w.app);
    document.querySelector(".app")!.insertAdjacentHTML("afterend", `<div class="toasts">Pushed.</div>`);
    await pause();
    expect(written).toHaveLength(1);
    expect(pictures).toEqual([]);
    w.change({ board: { tasks: ["c1"] } });
    await pause();
    expect(written).toHaveLength(1);
    expect(pictures).toEqual(["whole"]);
  });

  it("asks for no picture of a copy that was not written", async () => {
    const w = fake_window();
    refuse_write = true;
    keep_last_screen(w.app);
    await pause();
    expect(pictures).toEqual([]);
  });

  it("once stopped, writes nothing and leaves no timer", async () => {
    const w = fake_window();
    const stop = keep_last_screen(w.app);
    w.change({ board: { tasks: ["c2"] } });
    stop();
    expect(vi.getTimerCount()).toBe(0);
    w.change({ board: { tasks: ["c3"] } });
    await pause();
    expect(written).toEqual([]);
  });
});
