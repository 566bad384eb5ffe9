/**
 * Hands a pane's output to the terminal widget at most once per animation frame. Chunks that
 * arrive in between are joined into the next frame's output, up to a limit, and handed over in
 * pieces the widget parses one at a time, letting the page run in between; the next frame's
 * output waits until the widget has parsed the last piece (its write callback), so a burst
 * queues here in order and is drawn as fast as the widget can, without blocking the page. A
 * backlog beyond its bound is dropped and the owner told, so it can attach afresh.
 *
 * A view's first output is the pane's buffer, a whole screen and its scrollback: it is handed
 * over at once and whole (`write_buffer`), so the widget parses it in one go and the next frame
 * shows the screen as it is. A replay of the buffer (the view fell behind) stands for everything
 * before it: the output still waiting is dropped and the replay is handed over as a buffer, once
 * the widget has parsed what it was given. Output after a buffer is never part of its write.
 */

import { in_pieces, whole_characters } from "../../ui/text-pieces";
import { BACKLOG_LIMIT, WRITE_LIMIT, WRITE_PIECE } from "./limits";

export interface PacerSink {
  /** Writes to the widget; `parsed`, when given, is called once the widget has taken it in. */
  write(data: string, parsed?: () => void): void;
  /** Writes a view's first output, the pane's buffer; `parsed` is called once it is shown. */
  write_buffer(data: string, parsed: () => void): void;
  /** Calls `run` before the next frame is drawn. */
  schedule(run: () => void): void;
}

export class OutputPacer {
  private pending: string[] = [];
  /** The index of the first chunk not yet written. */
  private head = 0;
  private pending_size = 0;
  private scheduled = false;
  private writing = false;
  private stopped = false;
  /** Nothing written since the start or `resume`: the next output is the pane's buffer. */
  private first = true;
  /** The chunk at the front is a buffer, to be written as one once the widget is free. */
  private buffer_due = false;

  constructor(
    private readonly sink: PacerSink,
    /** Called once the backlog outgrew its bound and was dropped; nothing more is taken until `resume`. */
    private readonly on_behind: () => void,
    private readonly limit = WRITE_LIMIT,
    private readonly backlog_limit = BACKLOG_LIMIT,
    private readonly piece = WRITE_PIECE,
  ) {}

  /** Takes the next output; `replay` when it is the pane's buffer again, in place of all before it. */
  push(chunk: string, replay = false): void {
    if (this.stopped) return;
    if (replay) this.drop_pending();
    const buffer = this.first || replay;
    this.first = false;
    if (chunk === "") return;
    this.pending.push(chunk);
    this.pending_size += chunk.length;
    if (this.pending_size > this.backlog_limit) {
      this.stop();
      this.on_behind();
      return;
    }
    if (buffer) this.write_buffer();
    else this.request_frame();
  }

  /** Takes output again after `on_behind` (the owner attached afresh). */
  resume(): void {
    this.stopped = false;
    this.first = true;
  }

  /** Characters received and not yet handed to the widget. */
  get backlog(): number {
    return this.pending_size;
  }

  stop(): void {
    this.stopped = true;
    this.drop_pending();
  }

  private drop_pending(): void {
    this.pending = [];
    this.head = 0;
    this.pending_size = 0;
    this.buffer_due = false;
  }

  private request_frame(): void {
    if (this.scheduled || this.writing || this.pending_size === 0) return;
    this.scheduled = true;
    this.sink.schedule(() => this.flush());
  }

  private flush(): void {
    this.scheduled = false;
    if (this.stopped || this.writing || this.pending_size === 0 || this.buffer_due) return;
    const pieces = in_pieces(this.take(), this.piece);
    const last = pieces.pop()!;
    for (const piece of pieces) this.sink.write(piece);
    this.writing = true;
    this.sink.write(last, () => this.parsed());
  }

  private write_buffer(): void {
    this.buffer_due = true;
    if (this.writing) return;
    this.buffer_due = false;
    this.writing = true;
    this.sink.write_buffer(this.take(1), () => this.parsed());
  }

  private parsed(): void {
    this.writing = false;
    if (this.buffer_due) this.write_buffer();
    else this.request_frame();
  }

  /**
   * The next frame's output: whole chunks from the front (at most `chunks` of them), the last one
   * cut at the limit (never inside a character).
   */
  private take(chunks = Infinity): string {
    const parts: string[] = [];
    let size = 0;
    while (this.head < this.pending.length && size < this.limit && parts.length < chunks) {
      const chunk = this.pending[this.head];
      const room = whole_characters(chunk, this.limit - size);
      if (room === chunk.length) {
        parts.push(chunk);
        size += chunk.length;
        this.head++;
        continue;
      }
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
