import { afterAll, expect, test } from "vitest";
import { close_browser, open_page, type FakeBackend } from "./fake-backend";
import { CARD, live_session_handlers, write_started_card } from "./started-card";
import { chunk, chunk_count, expected_report } from "./terminal-stream";

afterAll(close_browser);

interface Opened {
  id: string;
  cols: number;
  rows: number;
}

/** The started card's Terminal: answers the view's id and size once the view opened. */
async function open_terminal(): Promise<{ backend: FakeBackend; view: Promise<Opened> }> {
  let opened!: (view: Opened) => void;
  const view = new Promise<Opened>((resolve) => (opened = resolve));
  const backend = await open_page(
    "index.html",
    {
      ...live_session_handlers(),
      pty_open: (args) => {
        opened({ id: args.id, cols: args.cols, rows: args.rows });
        return null;
      },
      pty_write: () => null,
      pty_resize: () => null,
      pty_close: () => null,
    },
    (home) => write_started_card(home).then(() => undefined),
  );
  await backend.ready;
  await backend.page.locator(`[data-card="${CARD}"]`).click();
  await backend.page.locator(".session-toggle button", { hasText: "Terminal" }).click();
  return { backend, view };
}

/** What the view typed into the pane, in order. */
function typed(backend: FakeBackend, id: string): string[] {
  return backend.calls.filter((call) => call.cmd === "pty_write" && call.args.id === id).map((call) => call.args.data as string);
}

test("a view gets 50 MB of output whole and in order, and a key typed during the burst goes out before it is drawn", async () => {
  const { backend, view } = await open_terminal();
  const { id, cols, rows } = await view;
  expect(id).toMatch(new RegExp(`^${CARD}:[0-9a-f-]{36}$`));
  const chunks = chunk_count(50 * 1024 * 1024);
  const expected = Array.from({ length: chunks }, (_, k) => expected_report(k, cols, rows));

  // The burst goes to the page as fast as it takes events, far faster than a terminal draws.
  const burst = Promise.all(Array.from({ length: chunks }, (_, k) => backend.emit(`pty:${id}`, chunk(k))));
  await expect.poll(() => typed(backend, id).length, { timeout: 60_000, interval: 50 }).toBeGreaterThan(0);
  await backend.page.locator(".xterm-helper-textarea").press("x");
  await burst;

  await expect.poll(() => typed(backend, id).filter((data) => data.endsWith("R")).length, { timeout: 60_000, interval: 200 }).toBe(chunks);
  const writes = typed(backend, id);
  expect(writes.filter((data) => data !== "x")).toEqual(expected);
  expect(writes.indexOf("x")).toBeLessThan(writes.length - 1);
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
