import { expect } from "vitest";
import type { PanelOpenState } from "../src/backend/panel-events";
import { open_page, type FakeBackend, type Handler } from "./fake-backend";

/** The panel's window before its page sizes it: the size the backend opens it with. */
export const OPENED = { width: 520, height: 249 };

export const SHOP = { id: "5a0b0c0d", name: "Shop" };
export const BLOG = { id: "6a0b0c0d", name: "Blog" };

/** The form for "Shop" with two repos; `change` lays over it. */
export function form_state(change: Partial<Extract<PanelOpenState, { mode: "panel" }>> = {}): PanelOpenState {
  return {
    mode: "panel",
    taskId: "1a2b3c4d",
    project: SHOP.name,
    projectId: SHOP.id,
    projects: [SHOP, BLOG],
    repos: [
      { name: "api", path: "/work/api", defaultBranch: "main" },
      { name: "web", path: "/work/web", defaultBranch: "trunk" },
    ],
    branchesByRepo: { api: ["main"], web: ["trunk"] },
    slotsFree: true,
    agent: "claude",
    ...change,
  };
}

/** The payloads of one event the page sent, in order. */
export function emitted(backend: FakeBackend, event: string): unknown[] {
  return backend.calls.filter((call) => call.cmd === "plugin:event|emit" && call.args.event === event).map((call) => call.args.payload);
}

/** The panel's backend calls and events as one ordered list of names. */
export function said(backend: FakeBackend): string[] {
  return backend.calls
    .filter((call) => call.cmd.startsWith("panel_") || call.cmd === "plugin:event|emit")
    .map((call) => (call.cmd === "plugin:event|emit" ? String(call.args.event) : call.cmd));
}

/** The real-app tests' 1400 x 900 screen: the browser's own follows the viewport, as no screen would. */
function on_screen(): void {
  Object.defineProperty(Screen.prototype, "availWidth", { get: () => 1400 });
  Object.defineProperty(Screen.prototype, "availHeight", { get: () => 900 });
}

/**
 * Opens the panel's page as its window does: at the size the backend gives it, growing or
 * shrinking as `panel_resize` asks; once it has said it is ready, it is told `state`.
 */
export async function open_panel(state: PanelOpenState | undefined, handlers: Record<string, Handler> = {}): Promise<FakeBackend> {
  const window = { resize: async (_height: number) => {} };
  const backend = await open_page(
    "panel.html",
    {
      panel_resize: (args) => window.resize(args.height),
      panel_close: () => null,
      "plugin:window|start_dragging": () => null,
      ...handlers,
    },
    undefined,
    on_screen,
  );
  const page = backend.page;
  window.resize = async (height) => page.setViewportSize({ width: page.viewportSize()!.width, height });
  await page.setViewportSize(OPENED);
  await backend.ready;
  await expect.poll(() => emitted(backend, "varnok://panel-ready").length).toBe(1);
  if (state) await backend.emit("varnok://panel-open", state);
  return backend;
}

/** Pastes a small PNG into a field, as the clipboard hands one over. */
export async function paste_image(backend: FakeBackend, selector: string): Promise<void> {
  await backend.page.locator(selector).evaluate((field) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array([137, 80, 78, 71])], "shot.png", { type: "image/png" }));
    field.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  });
}
