/**
 * The main window's last screen: a copy of what it drew, kept in the state root, which the shell
 * shows over the window at the next start until the page's own board is drawn. The copy is taken
 * once the open project's board has stayed the same for a while and the page is idle, and is written
 * only with the version of the board file it shows; reading it is the shell's job.
 */

import { screen_kept } from "../../bridge/events";
import type { BlankedBox } from "../../bridge/transport";
import { write_atomic } from "../../store/atomic";
import { last_screen_file } from "../../store/paths";
import { when_idle } from "../../ui/when-idle";
import { LAST_SCREEN_PAUSE_MS, LARGEST_LAST_SCREEN } from "./limits";
import type { ChromeState, WindowBoard, WindowStore } from "./window-core";

/** What a start clears or does not draw again: toasts, error lines, sheets, dialogs, menus, tooltips, the terminal's live view, a failed part. */
const TRANSIENT = [".toasts", "section.error", ".sheet-backdrop", "dialog", "[role=dialog]", ".menu", "[role=menu]", "[role=tooltip]", ".xterm", ".feature-failed"];

/**
 * What the shell's picture leaves the window without: the transient parts but the error lines, which
 * a start mostly draws again as they were (a missing agent, a key combination the desktop cannot bind).
 */
const NOT_PICTURED = TRANSIENT.filter((part) => part !== "section.error");

/** The card pane: a start opens with no card picked, so the copy keeps the pane's box and none of its card. */
const CARD_PANE = ".review-pane";

/** Elements the shell refuses in the copy. */
const REFUSED = ["script", "style", "link", "meta", "base", "iframe", "frame", "object", "embed", "form"];

/** Those of them that draw nothing and change nothing drawn (a link but a style sheet's): the copy goes without them. */
const DRAWS_NOTHING = "script, meta, base, link";

const REFUSED_TAG = new RegExp(`<\\/?(?:${REFUSED.join("|")})[\\s/>]`, "i");

/** The overlay the shell puts after the root, holding the last screen. */
export const LAST_SCREEN_ID = "last-screen";

/** Takes the shell's copy of the last screen off the window. */
export function remove_last_screen(): void {
  document.getElementById(LAST_SCREEN_ID)?.remove();
}

/**
 * The inner HTML of a copy of `root` without what a start does not draw again, and without
 * images the copy cannot show (pasted ones, others not among our own assets); none when the copy
 * would need an element the shell refuses, or would be too large for it.
 */
export function screen_copy(root: Element): string | undefined {
  const copy = root.cloneNode(true) as Element;
  copy.querySelectorAll(TRANSIENT.join(", ")).forEach((part) => part.remove());
  copy.querySelectorAll(CARD_PANE).forEach((pane) => pane.replaceChildren());
  copy.querySelectorAll("img").forEach((image) => own_asset(image.getAttribute("src")) || image.remove());
  copy.querySelectorAll(DRAWS_NOTHING).forEach((part) => is_style_sheet(part) || part.remove());
  if (copy.querySelector(REFUSED.join(", "))) return undefined;
  const html = copy.innerHTML;
  // An attribute's value is written as it is, so a card's title could still spell a refused tag.
  if (REFUSED_TAG.test(html) || new TextEncoder().encode(html).length >= LARGEST_LAST_SCREEN) return undefined;
  return html;
}

/**
 * What the shell's picture of the window needs to show what the copy does: the card pane's box
 * painted over when it shows a card; undefined when a passing part (a toast, a menu, a sheet, a terminal)
 * or an image the copy goes without is on the screen beside the pane.
 */
export function picture_request(root: Element, card_shown: boolean): { blank?: BlankedBox } | undefined {
  const pane = card_shown ? root.querySelector(CARD_PANE) : null;
  // A closed dialog or an empty toast stack is in the page, but draws nothing.
  const drawn_beside_pane = (part: Element) => !pane?.contains(part) && has_box(part);
  if (Array.from(root.querySelectorAll(NOT_PICTURED.join(", "))).some(drawn_beside_pane)) return undefined;
  if (Array.from(root.querySelectorAll("img")).some((image) => drawn_beside_pane(image) && !own_asset(image.getAttribute("src")))) return undefined;
  if (!pane) return {};
  const colour = opaque_background(pane);
  if (!colour) return undefined;
  // The pane's box inside its border, which the copy keeps.
  const box = pane.getBoundingClientRect();
  const x = Math.floor(box.left + pane.clientLeft);
  const y = Math.floor(box.top + pane.clientTop);
  return { blank: { x, y, width: Math.ceil(box.left + pane.clientLeft + pane.clientWidth) - x, height: Math.ceil(box.top + pane.clientTop + pane.clientHeight) - y, colour } };
}

function has_box(element: Element): boolean {
  const box = element.getBoundingClientRect();
  return box.width > 0 && box.height > 0;
}

/** The colour drawn behind `element`: its own background, else the first opaque one around it. */
function opaque_background(element: Element): [number, number, number] | undefined {
  for (let at: Element | null = element; at; at = at.parentElement) {
    const channels = /rgba?\(([^)]*)\)/.exec(getComputedStyle(at).backgroundColor)?.[1].split(/[\s,/]+/).filter(Boolean).map(Number);
    if (channels && channels.length >= 3 && (channels.length === 3 || channels[3] === 1)) return [channels[0], channels[1], channels[2]];
  }
  return undefined;
}

function is_style_sheet(element: Element): boolean {
  return /(^|\s)stylesheet(\s|$)/i.test(element.getAttribute("rel") ?? "");
}

function own_asset(src: string | null): boolean {
  if (!src) return false;
  const url = new URL(src, location.href);
  return url.origin === location.origin && url.protocol !== "blob:";
}

/** What the person does that puts the copy off: taking it, and the shell's picture, costs the page a frame or two. */
const INPUT_EVENTS = ["keydown", "pointerdown", "wheel"] as const;

type KeepingWindow = WindowBoard & WindowStore & ChromeState<"zoom">;

/**
 * Keeps the last screen while the window runs: the first screen and each change of the open
 * project's board (or of the project) arm a pause; at its end, once the page is idle, the screen is copied and written
 * when the file would say something new. Answers what stops it.
 */
export function keep_last_screen(app: KeepingWindow): () => void {
  let last_text: string | undefined;
  // The copy the shell last took a picture with.
  let pictured_text: string | undefined;
  let shown = app.board.snapshot();
  let timer: ReturnType<typeof setTimeout> | undefined;
  let cancel_idle = () => {};
  let stopped = false;
  let last_input = -Infinity;
  const note_input = () => (last_input = Date.now());
  for (const kind of INPUT_EVENTS) window.addEventListener(kind, note_input, { capture: true, passive: true });

  const write = () => {
    const session = app.board.open_session();
    const root = document.getElementById("root");
    if (stopped || !session || !session.is_loaded || !root) return;
    // Not while the person types or points: once they rest as long as the pause.
    if (Date.now() - last_input < LAST_SCREEN_PAUSE_MS) return arm();
    const version = app.store.boards.known_version(session.id);
    if (version === undefined) {
      // A write of the board is under way: the screen shows what the file will hold once it is done.
      void app.store.boards.writes_done().then(() => app.store.boards.known_version(session.id) !== undefined && arm());
      return;
    }
    const html = screen_copy(root);
    if (html === undefined) return;
    const text = JSON.stringify({ project: session.id, board: version, zoom: app.snapshot().zoom, html });
    const picture = picture_request(root, app.board.snapshot().selected !== undefined);
    const ask_picture = () => {
      if (!picture || pictured_text === text) return;
      pictured_text = text;
      screen_kept(picture.blank);
    };
    if (text === last_text) return ask_picture();
    last_text = text;
    // A cache: a failed write is not the person's concern, and the next change tries again.
    write_last_screen(app, text).then(ask_picture, () => (last_text = undefined));
  };

  const arm = () => {
    if (stopped) return;
    clearTimeout(timer);
    cancel_idle();
    timer = setTimeout(() => (cancel_idle = when_idle(write)), LAST_SCREEN_PAUSE_MS);
  };

  const stop_following = app.board.subscribe(() => {
    const next = app.board.snapshot();
    if (next.board === shown.board && next.project === shown.project) return;
    shown = next;
    arm();
  });
  // The screen as first drawn: a start that changes nothing still leaves its copy (the first start has none).
  arm();
  return () => {
    stopped = true;
    stop_following();
    clearTimeout(timer);
    cancel_idle();
    for (const kind of INPUT_EVENTS) window.removeEventListener(kind, note_input, { capture: true });
  };
}

async function write_last_screen(app: WindowStore, text: string): Promise<void> {
  await write_atomic(await last_screen_file(app.store.root), text);
}
