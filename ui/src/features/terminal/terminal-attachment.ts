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
  /** Each mount is its own view: the backend names its output events after this id. */
  readonly view_id: string;
  private readonly widget: Terminal;
  private readonly fit = new FitAddon();
  private readonly pacer: OutputPacer;
  private readonly sizes: ResizeObserver;
  private opened = false;
  /** Subscribes and opens; resolves with the function that ends the subscription. */
  private readonly open: Promise<() => void>;

  constructor(container: HTMLElement, target: PaneTarget) {
    this.view_id = `${target.id}:${crypto.randomUUID()}`;
    this.widget = new Terminal(WIDGET_SETTINGS);
    this.widget.loadAddon(this.fit);
    this.widget.open(container);
    this.fit.fit();
    this.pacer = new OutputPacer({
      write: (data, parsed) => this.widget.write(data, parsed),
      schedule: (run) => requestAnimationFrame(run),
    });
    this.install_keys();
    this.open = this.subscribe_and_open(target);
    this.sizes = new ResizeObserver(() => this.resize());
    this.sizes.observe(container);
  }

  private install_keys(): void {
    this.widget.attachCustomKeyEventHandler((event) => {
      const { widget, send } = terminal_key(event);
      if (send !== undefined) {
        event.preventDefault();
        quietly(pty_write(this.view_id, send));
      }
      return widget;
    });
    this.widget.onData((data) => quietly(pty_write(this.view_id, data)));
  }

  /** The subscription comes first, so the buffered output the backend sends on opening is not missed. */
  private async subscribe_and_open(target: PaneTarget): Promise<() => void> {
    const stop = on_view_output(this.view_id, (text) => this.pacer.push(text));
    try {
      await pty_open(this.view_id, target.task ?? null, target.window ?? null, this.widget.cols, this.widget.rows);
      this.opened = true;
      this.resize();
    } catch {
      // No such session or window: the view stays blank.
    }
    return stop;
  }

  /** Fits the widget to whole cells of its container and tells the pane once it is open. */
  private resize(): void {
    this.fit.fit();
    if (this.opened) quietly(pty_resize(this.view_id, this.widget.cols, this.widget.rows));
  }

  /** Detaches the view (the pane goes on running) once the open has completed, then lets the widget go. */
  async unmount(): Promise<void> {
    this.sizes.disconnect();
    const stop = await this.open;
    stop();
    this.pacer.stop();
    if (this.opened) await pty_close(this.view_id).catch(() => undefined);
    this.widget.dispose();
  }
}
