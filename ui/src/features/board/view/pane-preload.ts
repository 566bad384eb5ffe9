/**
 * Starts loading what a card's pane shows (the terminal widget, the Markdown renderer) once a card
 * is about to be opened: a pointer resting over the cards, or a card taking the focus, and at once
 * when a card is clicked. Never in the middle of a drag: the code's first run would hold up the
 * drag's first frames, so a load asked just before a drag starts is dropped, and the next pointer
 * move, focus or click after it asks again.
 */
export class PanePreload {
  private timer: ReturnType<typeof setTimeout> | undefined;
  private dragging = false;
  private started = false;

  constructor(
    private readonly load: () => void,
    private readonly delay_ms: number,
  ) {}

  /** A card may be opened soon; cheap to call on every pointer event, and bound, so a handler as it is. */
  readonly soon = (): void => {
    if (this.started || this.dragging) return;
    this.timer ??= setTimeout(() => {
      this.timer = undefined;
      this.started = true;
      this.load();
    }, this.delay_ms);
  };

  /** A card is being opened: no reason to wait. */
  now(): void {
    if (this.started) return;
    this.dispose();
    this.started = true;
    this.load();
  }

  drag_started(): void {
    this.dragging = true;
    this.dispose();
  }

  drag_ended(): void {
    this.dragging = false;
  }

  dispose(): void {
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
  }
}
