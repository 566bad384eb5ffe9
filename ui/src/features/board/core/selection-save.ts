/**
 * The selection waits this long after a click before it is written into the board file: the
 * click itself only draws, and a run of clicks through the cards makes one write.
 */
export const SELECTION_SAVE_MS = 800;

/** The one write of the selection still waiting for the clicks to pause. */
export class SelectionSave {
  private timer: ReturnType<typeof setTimeout> | undefined;

  /** Writes after the pause, in place of a write still waiting. */
  after_pause(write: () => void): void {
    this.cancel();
    this.timer = setTimeout(() => {
      this.timer = undefined;
      write();
    }, SELECTION_SAVE_MS);
  }

  cancel(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
  }
}
