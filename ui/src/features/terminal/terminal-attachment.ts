/** One terminal widget attached to a pane of the session host, from its mount to its unmount. */

import { FitAddon } from "@xterm/addon-fit";
import { Terminal, type ITerminalOptions } from "@xterm/xterm";
import { on_view_output } from "../../backend/events";
import { pty_close, pty_open, pty_resize, pty_write } from "../../backend/terminal-views";
import { OutputPacer } from "./output-pacer";
import { terminal_key } from "./terminal-keys";

const WIDGET_SETTINGS: ITerminalOptions = {
  fontFamily: "Menlo, monospace",
  fontSize: 13,
  cursorBlink: true,
  theme: { background: "#14161a", foreground: "#d6dae0" },
};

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
  /** The widget in the page; replaced by the one that took in the pane's buffer. */
  private widget: Terminal;
  private fit = new FitAddon();
  /** The widget taking in the pane's buffer before it goes into the page. */
  private replaying: Terminal | undefined;
  private readonly pacer: OutputPacer;
  private readonly sizes: ResizeObserver;
  /** The attaching under way or done; a later one waits for it. */
  private attached: Promise<void>;
  private unmounted = false;

  constructor(
    private readonly container: HTMLElement,
    private readonly target: PaneTarget,
  ) {
    this.widget = new Terminal(WIDGET_SETTINGS);
    this.install_keys(this.widget);
    this.place(this.widget);
    this.pacer = new OutputPacer(
      {
        write: (data, parsed) => this.widget.write(data, parsed),
        write_buffer: (data, parsed) => this.replay(data, parsed),
        schedule: (run) => requestAnimationFrame(run),
      },
      () => this.attach_afresh(),
    );
    this.attached = this.attach();
    this.sizes = new ResizeObserver(() => this.resize());
    this.sizes.observe(container);
  }

  /** Sends what the widget types (keys and its answers to the pane's queries) to the view. */
  private install_keys(terminal: Terminal): void {
    terminal.attachCustomKeyEventHandler((event) => {
      const { widget, send } = terminal_key(event);
      if (send !== undefined) {
        event.preventDefault();
        quietly(pty_write(this.view_id, send));
      }
      return widget;
    });
    terminal.onData((data) => quietly(pty_write(this.view_id, data)));
  }

  /** Puts the widget in the page, fitted to the container. */
  private place(widget: Terminal): void {
    this.widget = widget;
    this.fit = new FitAddon();
    widget.loadAddon(this.fit);
    widget.open(this.container);
    this.fit.fit();
  }

  /**
   * Writes the pane's buffer into a widget of the same size that is not yet in the page, which
   * then takes the place of the one shown. A widget in the page moves its scroll area with every
   * line it takes in; for a buffer of thousands of lines that costs several times the parsing.
   */
  private replay(buffer: string, shown: () => void): void {
    const replaying = new Terminal({ ...WIDGET_SETTINGS, cols: this.widget.cols, rows: this.widget.rows });
    // A buffer still being taken in when a newer one comes (an attach afresh) is not shown.
    this.replaying?.dispose();
    this.replaying = replaying;
    this.install_keys(replaying);
    replaying.write(buffer, () => {
      if (this.replaying !== replaying || this.unmounted) return;
      this.replaying = undefined;
      const focused = this.container.contains(document.activeElement);
      this.widget.dispose();
      this.place(replaying);
      if (focused) replaying.focus();
      shown();
    });
  }

  /**
   * Subscribes, then opens a view under a fresh id: the subscription comes first, so the
   * buffered output the backend sends on opening is not missed. A failed open leaves the view blank.
   */
  private async attach(): Promise<void> {
    const view = `${this.target.id}:${crypto.randomUUID()}`;
    this.view_id = view;
    this.opened = false;
    this.stop_listening = on_view_output(view, (text) => this.pacer.push(text));
    try {
      await pty_open(view, this.target.task ?? null, this.target.window ?? null, this.widget.cols, this.widget.rows);
    } catch {
      return;
    }
    if (this.view_id !== view) return;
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
      return this.attach();
    });
  }

  /** Fits the widget to whole cells of its container and tells the pane once it is open. */
  private resize(): void {
    this.fit.fit();
    if (this.opened) quietly(pty_resize(this.view_id, this.widget.cols, this.widget.rows));
  }

  /** Detaches the view (the pane goes on running) once the open has completed, then lets the widget go. */
  async unmount(): Promise<void> {
    this.unmounted = true;
    this.sizes.disconnect();
    await this.attached;
    this.stop_listening();
    this.pacer.stop();
    if (this.opened) await pty_close(this.view_id).catch(() => undefined);
    this.replaying?.dispose();
    this.replaying = undefined;
    this.widget.dispose();
  }
}
