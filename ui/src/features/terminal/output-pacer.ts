/**
 * Hands a pane's output to the terminal widget at most once per animation frame. Chunks that
 * arrive in between are joined into the next write, up to a limit; the next write waits until
 * the widget has parsed the last one (its write callback), so a burst queues here in order
 * and is drawn as fast as the widget can, without blocking the page. A backlog beyond its
 * bound is dropped and the owner told, so it can attach afresh.
 */

import { BACKLOG_LIMIT, WRITE_LIMIT } from "./limits";

export interface PacerSink {
  /** Writes to the widget; `parsed` is called once the widget has taken it in. */
  write(data: string, parsed: () => void): void;
  /** Calls `run` before the next frame is drawn. */
  schedule(run: () => void): void;
}

function is_high_surrogate(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}

export class OutputPacer {
  private pending: string[] = [];
  /** The index of the first chunk not yet written. */
  private head = 0;
  private pending_size = 0;
  private scheduled = false;
  private writing = false;
  private stopped = false;

  constructor(
    private readonly sink: PacerSink,
    /** Called once the backlog outgrew its bound and was dropped; nothing more is taken until `resume`. */
    private readonly on_behind: () => void,
    private readonly limit = WRITE_LIMIT,
    private readonly backlog_limit = BACKLOG_LIMIT,
  ) {}

  push(chunk: string): void {
    if (this.stopped || chunk === "") return;
    this.pending.push(chunk);
    this.pending_size += chunk.length;
    if (this.pending_size > this.backlog_limit) {
      this.stop();
      this.on_behind();
      return;
    }
    this.request_frame();
  }

  /** Takes output again after `on_behind` (the owner attached afresh). */
  resume(): void {
    this.stopped = false;
  }

  /** Characters received and not yet handed to the widget. */
  get backlog(): number {
    return this.pending_size;
  }

  stop(): void {
    this.stopped = true;
    this.pending = [];
    this.head = 0;
    this.pending_size = 0;
  }

  private request_frame(): void {
    if (this.scheduled || this.writing || this.pending_size === 0) return;
    this.scheduled = true;
    this.sink.schedule(() => this.flush());
  }

  private flush(): void {
    this.scheduled = false;
    if (this.stopped || this.pending_size === 0) return;
    const data = this.take();
    this.writing = true;
    this.sink.write(data, () => {
      this.writing = false;
      this.request_frame();
    });
  }

  /** The next write: whole chunks from the front, the last one cut at the limit (never inside a character). */
  private take(): string {
    const parts: string[] = [];
    let size = 0;
    while (this.head < this.pending.length && size < this.limit) {
      const chunk = this.pending[this.head];
      let room = this.limit - size;
      if (chunk.length <= room) {
        parts.push(chunk);
        size += chunk.length;
        this.head++;
        continue;
      }
      if (is_high_surrogate(chunk.charCodeAt(room - 1))) room -= 1;
      if (room === 0) break;
      parts.push(chunk.slice(0, room));
      size += room;
      this.pending[this.head] = chunk.slice(room);
    }
    this.pending_size -= size;
    // Written chunks are let go of in batches, so a long burst does not keep them.
    if (this.head === this.pending.length || this.head >= 1024) {
      this.pending = this.pending.slice(this.head);
      this.head = 0;
    }
    return parts.join("");
  }
}
