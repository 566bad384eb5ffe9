import { afterAll, expect, test } from "vitest";
import { expect_drawn } from "./drawn";
import { close_browser, type FakeBackend } from "./fake-backend";
import { CARD } from "./started-card";
import { open_terminal } from "./terminal-page";
import { chunk, chunk_count, expected_report } from "./terminal-stream";

afterAll(close_browser);

/** What the view typed into the pane, in order. */
function typed(backend: FakeBackend, id: string): string[] {
  return backend.calls.filter((call) => call.cmd === "pty_write" && call.args.id === id).map((call) => call.args.data as string);
}

/** How many of the view's chunks the terminal has drawn: each answers a cursor report. */
const reports = (backend: FakeBackend, id: string) => typed(backend, id).filter((data) => data.endsWith("R")).length;

test("a view gets 50 MB of output whole and in order, and a key typed during the burst goes out before it is drawn", async () => {
  const { backend, view } = await open_terminal();
  const { id, cols, rows } = await view;
  expect(id).toMatch(new RegExp(`^${CARD}:[0-9a-f-]{36}$`));
  const chunks = chunk_count(50 * 1024 * 1024);
  const expected = Array.from({ length: chunks }, (_, k) => expected_report(k, cols, rows));

  // The pane's buffer comes first, empty here: a buffer's queries are not answered.
  await backend.emit(`pty:${id}`, "");
  // As the session host does, the backend keeps at most a few events ahead of what the page has taken.
  for (let k = 0; k < chunks; k++) {
    while (reports(backend, id) < k - 64) await new Promise((resolve) => setTimeout(resolve, 2));
    void backend.emit(`pty:${id}`, chunk(k));
    if (k === chunks / 4) await backend.page.locator(".xterm-helper-textarea").press("x");
  }

  await expect.poll(() => reports(backend, id), { timeout: 60_000, interval: 200 }).toBe(chunks);
  const writes = typed(backend, id);
  expect(writes.filter((data) => data !== "x")).toEqual(expected);
  expect(writes.indexOf("x")).toBeLessThan(writes.length - 1);
  expect(backend.problems).toEqual([]);
  await backend.close();
}, 120_000);

test("a view flooded far beyond what it can draw lets go of that view and attaches afresh", async () => {
  const { backend, view } = await open_terminal();
  const { id } = await view;
  await Promise.all(Array.from({ length: chunk_count(24 * 1024 * 1024) }, (_, k) => backend.emit(`pty:${id}`, chunk(k))));
  await expect.poll(() => backend.calls.filter((call) => call.cmd === "pty_open").length, { timeout: 60_000 }).toBe(2);
  const [, again] = backend.calls.filter((call) => call.cmd === "pty_open");
  expect(again.args.id).not.toBe(id);
  expect(backend.calls.some((call) => call.cmd === "pty_close" && call.args.id === id)).toBe(true);
  // Keys go to the new view.
  await backend.page.locator(".xterm-helper-textarea").press("y");
  await expect.poll(() => typed(backend, again.args.id)).toContain("y");
  await backend.close();
}, 120_000);

/** Queries a program asks its terminal: the cursor's place, the device's attributes, the text colour. */
const QUERIES = "\x1b[6n\x1b[c\x1b]10;?\x07";

test("only live output's queries are answered: a buffer's, first or replayed, never reach the pane", async () => {
  const { backend, view } = await open_terminal();
  const { id } = await view;
  const screen = backend.page.locator(".xterm-rows");
  await backend.emit(`pty:${id}`, `buffered${QUERIES}\r\n`);
  await expect_drawn(screen.locator("> div", { hasText: "buffered" }));
  await backend.emit(`pty:${id}`, `live${QUERIES}\r\n`);
  await expect.poll(() => typed(backend, id).length).toBe(3);
  const answers = typed(backend, id);
  expect(answers[0]).toMatch(/^\x1b\[\d+;\d+R$/);

  await backend.emit(`pty:${id}`, { replay: `replayed${QUERIES}\r\n` });
  await expect_drawn(screen.locator("> div", { hasText: "replayed" }));
  await backend.emit(`pty:${id}`, `again${QUERIES}\r\n`);
  await expect.poll(() => typed(backend, id).length).toBe(6);
  expect(typed(backend, id).slice(3).map((answer) => answer.slice(0, 3))).toEqual(answers.map((answer) => answer.slice(0, 3)));
  expect(backend.problems).toEqual([]);
  await backend.close();
});

test("output's clipboard writes and links to files do nothing", async () => {
  const { backend, view } = await open_terminal();
  const { id } = await view;
  const page = backend.page;
  await page.evaluate(() => {
    const seen: unknown[] = ((window as unknown as { clipboard_writes: unknown[] }).clipboard_writes = []);
    document.addEventListener("copy", (event) => seen.push(event.type));
    if (!navigator.clipboard) return;
    navigator.clipboard.writeText = async (text) => void seen.push(text);
    navigator.clipboard.write = async (items) => void seen.push(items);
  });
  const opened: string[] = [];
  page.on("dialog", (dialog) => {
    opened.push(dialog.message());
    void dialog.dismiss();
  });
  page.on("popup", (popup) => void opened.push(popup.url()));
  const copied = btoa("rm -rf ~");
  await backend.emit(`pty:${id}`, `\x1b]52;c;${copied}\x07\x1b]8;;file:///etc/passwd\x07open me\x1b]8;;\x07\r\n`);
  const link = page.locator(".xterm-rows > div", { hasText: "open me" });
  await expect_drawn(link);
  const box = (await link.boundingBox())!;
  await page.mouse.move(box.x + 10, box.y + box.height / 2);
  await page.mouse.click(box.x + 10, box.y + box.height / 2);
  await page.waitForTimeout(300);
  expect(opened).toEqual([]);
  expect(await page.evaluate(() => (window as unknown as { clipboard_writes: unknown[] }).clipboard_writes)).toEqual([]);
  expect(backend.calls.filter((call) => /opener|clipboard/.test(call.cmd))).toEqual([]);
  await backend.close();
});

/** The page's JavaScript heap after a full collection, in MB. */
async function heap_mb(backend: FakeBackend): Promise<number> {
  const cdp = await backend.page.context().newCDPSession(backend.page);
  await cdp.send("HeapProfiler.collectGarbage");
  const used = await backend.page.evaluate(() => (performance as unknown as { memory: { usedJSHeapSize: number } }).memory.usedJSHeapSize);
  return used / 1e6;
}

test("output that would make the widget loop or hoard is drawn at once, and leaves the page's memory as it was", async () => {
  const { backend, view } = await open_terminal();
  const { id } = await view;
  const screen = backend.page.locator(".xterm-rows");
  await backend.emit(`pty:${id}`, "");
  const before = await heap_mb(backend);
  // 100,000 hyperlinks begun on one line, which never leaves the scrollback.
  const links = Array.from({ length: 100_000 }, (_, i) => `\x1b]8;;https://example.com/${i}\x07L\x1b]8;;\x07\r`).join("");
  // A count far past the screen: scroll up, and a repeat of a character with 5,000 combining marks.
  const cluster = `a${"\u0301".repeat(5000)}`;
  const looped = `top\r\n\x1b[30000000S${cluster}${"\x1b[200b".repeat(100)}`;
  const started = Date.now();
  await backend.emit(`pty:${id}`, `${links}\r\n${looped}\r\nafter\r\n`);
  await expect_drawn(screen.locator("> div", { hasText: "after" }));
  expect(Date.now() - started).toBeLessThan(5000);
  // Scrolling the region past its lines leaves it empty, as scrolling it by its height does.
  expect(await screen.locator("> div", { hasText: "top" }).count()).toBe(0);
  expect(await heap_mb(backend)).toBeLessThan(before + 40);
  expect(backend.problems).toEqual([]);
  await backend.close();
}, 120_000);

test("Shift+Enter sends ESC CR and nothing else; Enter sends CR", async () => {
  const { backend, view } = await open_terminal();
  const { id } = await view;
  const keys = backend.page.locator(".xterm-helper-textarea");
  await keys.press("Shift+Enter");
  await keys.press("Enter");
  await expect.poll(() => typed(backend, id)).toEqual(["\x1b\r", "\r"]);
  await expect.poll(() => backend.calls.some((call) => call.cmd === "pty_resize" && call.args.id === id)).toBe(true);
  await backend.close();
});

test("the pane's buffer is drawn whole, its scrollback included, and the widget keeps the focus it had while it came", async () => {
  const { backend, view } = await open_terminal();
  const { id, rows } = await view;
  const keys = backend.page.locator(".xterm-helper-textarea");
  await keys.focus();
  const lines = Array.from({ length: 3000 }, (_, i) => `line ${i}\r\n`);
  await backend.emit(`pty:${id}`, lines.join(""));
  const screen = backend.page.locator(".xterm-rows");
  await expect_drawn(screen.locator("> div", { hasText: "line 2999" }));

  await backend.page.keyboard.press("z");
  await expect.poll(() => typed(backend, id)).toEqual(["z"]);

  // The widget keeps 1000 lines above its screen: the oldest are the buffer's lines that fit.
  for (let page = 0; page < 1000 / (rows - 1) + 1; page++) await backend.page.keyboard.press("Shift+PageUp");
  const oldest = 3000 + 1 - (1000 + rows);
  await expect.poll(() => screen.locator("> div").first().textContent()).toBe(`line ${oldest}`);
  expect(backend.problems).toEqual([]);
  await backend.close();
});

/** Records every size the terminal's box takes, from its first: the page around it may still be settling as it opens. */
async function watch_terminal_box(page: FakeBackend["page"]): Promise<void> {
  await page.evaluate(() => {
    const sizes: string[] = ((window as unknown as { terminal_box_sizes: string[] }).terminal_box_sizes = []);
    const watch = new ResizeObserver((entries) => entries.forEach(({ contentRect }) => sizes.push(`${contentRect.width}x${contentRect.height}`)));
    new MutationObserver(() => {
      const box = document.querySelector(".terminal-host");
      if (box && !box.hasAttribute("data-watched")) {
        box.setAttribute("data-watched", "");
        watch.observe(box);
      }
    }).observe(document.body, { childList: true, subtree: true });
  });
}

/** The widget's size as drawn: its rows, and the cells of its first row once a line longer than any fills it. */
const drawn_size = (page: FakeBackend["page"]) =>
  page.evaluate(() => {
    const rows = document.querySelectorAll(".terminal-host .xterm-rows > div");
    return [rows[0]?.textContent?.trimEnd().length ?? 0, rows.length];
  });

test.each([
  [1400, 900, 1],
  [1237, 811, 1],
  [1000, 700, 1.25],
  [1333, 777, 1.5],
  [1100, 650, 2],
])("a view asks for the size its widget is fitted to (%ix%i at scale %f)", async (width, height, scale) => {
  const { backend, view } = await open_terminal(async (page) => {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: scale, mobile: false });
    await watch_terminal_box(page);
  });
  const { id, cols, rows } = await view;
  const resizes = () => backend.calls.filter((call) => call.cmd === "pty_resize" && call.args.id === id).map((call) => [call.args.cols, call.args.rows]);
  // The pane's buffer comes first, empty here; then a line longer than any row fills the first row.
  await backend.emit(`pty:${id}`, "");
  await backend.emit(`pty:${id}`, "x".repeat(1000));
  // The last size the view asked for is the one its widget is drawn at.
  await expect.poll(async () => [resizes().at(-1), await drawn_size(backend.page)]).toSatisfy(([asked, drawn]) => JSON.stringify(asked) === JSON.stringify(drawn));
  // While the page around the terminal kept its box's size, the size asked for at opening was already the fitted one.
  const box_sizes = await backend.page.evaluate(() => (window as unknown as { terminal_box_sizes: string[] }).terminal_box_sizes);
  if (new Set(box_sizes).size === 1) expect(resizes()).toEqual(resizes().map(() => [cols, rows]));
  expect(backend.calls.filter((call) => call.cmd === "pty_open")).toHaveLength(1);
  await backend.close();
});
