/** One terminal widget attached to a pane of the session host, from its mount to its unmount. */

import { FitAddon } from "@xterm/addon-fit";
import { Terminal, type ITerminalOptions } from "@xterm/xterm";
import { on_view_output } from "../../backend/events";
import { pty_close, pty_open, pty_resize, pty_write } from "../../backend/terminal-views";
import { fitted_size, type CellSize } from "./fitted-size";
import { LoopedCounts } from "./looped-counts";
import { OutputPacer } from "./output-pacer";
import { TERMINAL_FONT } from "./terminal-font";
import { terminal_key } from "./terminal-keys";
import { guard_widget } from "./widget-guards";

/** The font is measured by `fitted_size` and by the widget as it opens: both after `load_terminal_fonts`, which loads with this code. */
const WIDGET_SETTINGS = {
  ...TERMINAL_FONT,
  cursorBlink: true,
  theme: { background: "#14161a", foreground: "#d6dae0" },
} satisfies ITerminalOptions;

/** Which pane a view shows: a card's agent session (`task`), or a command window (`window`). */
export interface PaneTarget {
  /** The view's owner: the card id, or "_project" for a project-level window. */
  id: string;
  task?: string;
  window?: string;
}

/** Keystrokes and sizes the backend refuses (no view yet, a pane gone) are not reported; the next one tries again. */
const quietly = (sent: Promise<unknown>) => void sent.catch(() => undefined);

export class TerminalAttachment {
  /** The backend names the view's output events after its id; each attachment takes a fresh one. */
  private view_id = "";
  private opened = false;
  private stop_listening: () => void = () => undefined;
  /** The widget shown, or to be shown once the pane's buffer is in it; replaced by one that took in a later buffer. */
  private widget: Terminal;
  /** Whether `widget` is in the page. */
  private placed = false;
  private fit = new FitAddon();
  /** The widget taking in the pane's buffer before it goes into the page. */
  private replaying: Terminal | undefined;
  private readonly pacer: OutputPacer;
  private readonly sizes: ResizeObserver;
  /** The attaching under way or done; a later one waits for it. */
  private attached: Promise<void>;
  private unmounted = false;

  /**
   * The view is opened at the size its widget will have before the widget is made, so the
   * backend's answer and the pane's buffer travel while it is; the widget goes into the page once
   * it has taken in the buffer (or once the open answered without one), so the buffer's lines
   * never move a scroll area in the page.
   */
  constructor(
    private readonly container: HTMLElement,
    private readonly target: PaneTarget,
  ) {
    const size = fitted_size(container, WIDGET_SETTINGS);
    this.pacer = new OutputPacer(
      {
        write: (data, parsed) => this.widget.write(data, parsed),
        write_buffer: (data, parsed) => this.replay(data, parsed),
        schedule: (run) => requestAnimationFrame(run),
      },
      () => this.attach_afresh(),
    );
    this.attached = this.attach(size);
    this.widget = new Terminal({ ...WIDGET_SETTINGS, ...size });
    guard_widget(this.widget);
    this.install_keys(this.widget);
    this.sizes = new ResizeObserver(() => this.resize());
    this.sizes.observe(container);
  }

  /**
   * Sends what the widget types (keys and its answers to the pane's queries) to the view. A widget
   * taking in the pane's buffer answers the queries in it, which the pane asked long ago: those
   * answers would reach the agent as typed input, so they are dropped; only live output's
   * queries are answered.
   */
  private install_keys(terminal: Terminal): void {
    terminal.attachCustomKeyEventHandler((event) => {
      const { widget, send } = terminal_key(event);
      if (send !== undefined) {
        event.preventDefault();
        quietly(pty_write(this.view_id, send));
      }
      return widget;
    });
    terminal.onData((data) => {
      if (terminal !== this.replaying) quietly(pty_write(this.view_id, data));
    });
  }

  /** Puts the widget in the page in place of the one there, fitted to the container. */
  private place(widget: Terminal): void {
    const focused = this.container.contains(document.activeElement);
    if (this.widget !== widget) this.widget.dispose();
    this.widget = widget;
    this.placed = true;
    this.fit = new FitAddon();
    widget.loadAddon(this.fit);
    widget.open(this.container);
    if (focused) widget.focus();
    this.resize();
  }

  /** The widget goes into the page without a buffer: the open answered without one, or failed. */
  private place_blank(): void {
    if (!this.placed && !this.replaying && !this.unmounted) this.place(this.widget);
  }

  /**
   * Writes the pane's buffer into a widget that is not yet in the page, which then takes the
   * place of the one shown: the first buffer into the view's own widget, a later one into a fresh
   * widget of the same size. A widget in the page moves its scroll area with every line it takes
   * in; for a buffer of thousands of lines that costs several times the parsing.
   */
  private replay(buffer: string, shown: () => void): void {
    const replaying = this.placed || this.replaying ? this.widget_like_shown() : this.widget;
    // A buffer still being taken in when a newer one comes (an attach afresh) is not shown.
    if (this.replaying !== this.widget) this.replaying?.dispose();
    this.replaying = replaying;
    replaying.write(buffer, () => {
      if (this.replaying !== replaying || this.unmounted) return;
      this.replaying = undefined;
      this.place(replaying);
      shown();
    });
  }

  /** A fresh widget of the shown one's size, its keys wired. */
  private widget_like_shown(): Terminal {
    const widget = new Terminal({ ...WIDGET_SETTINGS, cols: this.widget.cols, rows: this.widget.rows });
    guard_widget(widget);
    this.install_keys(widget);
    return widget;
  }

  /**
   * Subscribes, then opens a view of `size` under a fresh id: the subscription comes first, so
   * the buffered output the backend sends on opening is not missed. A failed open leaves the view blank.
   */
  private async attach(size: CellSize): Promise<void> {
    const view = `${this.target.id}:${crypto.randomUUID()}`;
    this.view_id = view;
    this.opened = false;
    // Each view's output is a stream of its own, its buffer again (a replay) a new one.
    const counts = new LoopedCounts(() => this.widget);
    this.stop_listening = on_view_output(view, (text, replay) => {
      if (replay) counts.reset();
      this.pacer.push(counts.take(text), replay);
    });
    const answered = await pty_open(view, this.target.task ?? null, this.target.window ?? null, size.cols, size.rows).then(
      () => true,
      () => false,
    );
    this.place_blank();
    if (!answered || this.view_id !== view) return;
    this.opened = true;
    this.resize();
  }

  /** The widget fell too far behind: it lets go of that view and starts again from the pane's buffer. */
  private attach_afresh(): void {
    if (this.unmounted) return;
    this.attached = this.attached.then(() => {
      this.stop_listening();
      if (this.opened) quietly(pty_close(this.view_id));
      this.widget.reset();
      this.pacer.resume();
      return this.attach({ cols: this.widget.cols, rows: this.widget.rows });
    });
  }

  /** Fits the widget to whole cells of its container and tells the pane once it is open. */
  private resize(): void {
    if (this.placed) this.fit.fit();
    // A widget taking in a buffer keeps the size that buffer was cut for: it is fitted once it is in the page.
    else if (!this.replaying) this.fit_off_page();
    if (this.opened) quietly(pty_resize(this.view_id, this.widget.cols, this.widget.rows));
  }

  /** Sizes a widget not yet in the page as the fit addon will once it is. */
  private fit_off_page(): void {
    const { cols, rows } = fitted_size(this.container, WIDGET_SETTINGS);
    if (cols !== this.widget.cols || rows !== this.widget.rows) this.widget.resize(cols, rows);
  }

  /** Detaches the view (the pane goes on running) once the open has completed, then lets the widget go. */
  async unmount(): Promise<void> {
    this.unmounted = true;
    this.sizes.disconnect();
    await this.attached;
    this.stop_listening();
    this.pacer.stop();
    if (this.opened) await pty_close(this.view_id).catch(() => undefined);
    if (this.replaying !== this.widget) this.replaying?.dispose();
    this.replaying = undefined;
    this.widget.dispose();
  }
}
