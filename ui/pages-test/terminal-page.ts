import { open_page, type FakeBackend } from "./fake-backend";
import { CARD, live_session_handlers, write_started_card } from "./started-card";

export interface OpenedView {
  id: string;
  cols: number;
  rows: number;
}

/**
 * The started card's Terminal: answers the first view's id and size once it opened. `before`
 * sets up the page (its size, say) before the card is opened.
 */
export async function open_terminal(before?: (page: FakeBackend["page"]) => Promise<void>): Promise<{ backend: FakeBackend; view: Promise<OpenedView> }> {
  let opened: ((view: OpenedView) => void) | undefined;
  const view = new Promise<OpenedView>((resolve) => (opened = resolve));
  const backend = await open_page(
    "index.html",
    {
      ...live_session_handlers(),
      pty_open: (args) => {
        opened?.({ id: args.id, cols: args.cols, rows: args.rows });
        opened = undefined;
        return null;
      },
      pty_write: () => null,
      pty_resize: () => null,
      pty_close: () => null,
    },
    (home) => write_started_card(home).then(() => undefined),
  );
  await backend.ready;
  await before?.(backend.page);
  await backend.page.locator(`[data-card="${CARD}"]`).click();
  await backend.page.locator(".session-toggle button", { hasText: "Terminal" }).click();
  return { backend, view };
}
