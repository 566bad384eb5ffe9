import { open_page, type FakeBackend } from "./fake-backend";
import { CARD, live_session_handlers, write_started_card } from "./started-card";

export interface OpenedView {
  id: string;
  cols: number;
  rows: number;
}

/** The page with a started card, each terminal view it opens told to `on_open` with the page's backend. */
export async function open_started_card(on_open: (backend: FakeBackend, view: OpenedView) => void): Promise<FakeBackend> {
  let backend!: FakeBackend;
  backend = await open_page(
    "index.html",
    {
      ...live_session_handlers(),
      pty_open: (args) => {
        on_open(backend, { id: args.id, cols: args.cols, rows: args.rows });
        return null;
      },
      pty_write: () => null,
      pty_resize: () => null,
      pty_close: () => null,
    },
    (home) => write_started_card(home).then(() => undefined),
  );
  await backend.ready;
  return backend;
}

/**
 * The started card's Terminal: answers the first view's id and size once it opened. `before`
 * sets up the page (its size, say) before the card is opened.
 */
export async function open_terminal(before?: (page: FakeBackend["page"]) => Promise<void>): Promise<{ backend: FakeBackend; view: Promise<OpenedView> }> {
  let opened: ((view: OpenedView) => void) | undefined;
  const view = new Promise<OpenedView>((resolve) => (opened = resolve));
  const backend = await open_started_card((_, first) => {
    opened?.(first);
    opened = undefined;
  });
  await before?.(backend.page);
  await backend.page.locator(`[data-card="${CARD}"]`).click();
  await backend.page.locator(".session-toggle button", { hasText: "Terminal" }).click();
  return { backend, view };
}
