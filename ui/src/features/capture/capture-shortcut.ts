/**
 * The system-wide shortcut that opens the capture panel: at most one accelerator registered,
 * always the live one. A registration that completes after its accelerator was replaced (or the
 * page began to go away) is undone at once.
 */

import { register, shortcut_refusal, unregister } from "../../bridge/global-shortcut";
import { failure_text } from "../../bridge/transport";
import { not_taken_text, type BindReason } from "./capture-command";

export interface ShortcutOwner {
  /** Runs on each press (a held key presses once). */
  press(): void;
  report_error(text: string): void;
  /** The combination cannot be had here, though no other program holds it: the person has to bind the command themselves. */
  bind_instead(accelerator: string, why: BindReason): void;
  /** The live accelerator was taken, so no command needs binding (the desktop's dialog may have been cancelled before). */
  taken(): void;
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
        if (this.stopped || this.live !== accelerator) {
          unregister([accelerator]).catch(() => undefined);
          return;
        }
        this.registered = accelerator;
        this.owner.taken();
      },
      (error) => {
        const text = failure_text(error);
        const refusal = shortcut_refusal(text);
        if (refusal === undefined || refusal === "held_elsewhere")
          this.owner.report_error(not_taken_text(this.owner.symbols(accelerator), text, refusal === "held_elsewhere"));
        else this.owner.bind_instead(accelerator, refusal);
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
