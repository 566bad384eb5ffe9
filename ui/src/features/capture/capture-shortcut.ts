/**
 * The system-wide shortcut that opens the capture panel: at most one accelerator registered,
 * always the live one. A registration that completes after its accelerator was replaced (or the
 * page began to go away) is undone at once.
 */

import { NO_GLOBAL_SHORTCUTS, register, unregister } from "../../bridge/global-shortcut";
import { failure_text } from "../../bridge/transport";

export interface ShortcutOwner {
  /** Runs on each press (a held key presses once). */
  press(): void;
  report_error(text: string): void;
  /** The desktop lets no app take a key combination: the person has to bind the command themselves. */
  none_on_this_desktop(accelerator: string): void;
  /** The accelerator in modifier symbols. */
  symbols(accelerator: string): string;
}

export class CaptureShortcut {
  /** The live accelerator; empty for off, and until the settings have been read. */
  private live = "";
  private registered: string | undefined;
  private stopped = false;

  constructor(private readonly owner: ShortcutOwner) {}

  /** Takes a new value of the setting: the old accelerator goes, the new one is registered. */
  set(accelerator: string): void {
    if (this.stopped || accelerator === this.live) return;
    this.release();
    this.live = accelerator;
    if (accelerator === "") return;
    register([accelerator], (event) => {
      if (event.state === "Pressed") this.owner.press();
    }).then(
      () => {
        if (this.stopped || this.live !== accelerator) unregister([accelerator]).catch(() => undefined);
        else this.registered = accelerator;
      },
      (error) => {
        const text = failure_text(error);
        if (text === NO_GLOBAL_SHORTCUTS) this.owner.none_on_this_desktop(accelerator);
        else
          this.owner.report_error(
            `Could not take ${this.owner.symbols(accelerator)} for filing a task from anywhere: ${text}. Another app may already hold it.`,
          );
      },
    );
  }

  /** The page is going away: the accelerator is given up. */
  stop(): void {
    this.stopped = true;
    this.release();
  }

  private release(): void {
    const held = this.registered;
    this.registered = undefined;
    if (held !== undefined) unregister([held]).catch(() => undefined);
  }
}
