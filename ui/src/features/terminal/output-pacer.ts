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
 * shows the screen as it is.
 */

import { BACKLOG_LIMIT, WRITE_LIMIT, WRITE_PIECE } from "./limits";

export interface PacerSink {
  /** Writes to the widget; `parsed`, when given, is called once the widget has taken it in. */
  write(data: string, parsed?: () => void): void;
  /** Writes a view's first output, the pane's buffer; `parsed` is called once it is shown. */
  write_buffer(data: string, parsed: () => void): void;
  /** Calls `run` before the next frame is drawn. */
  schedule(run: () => void): void;
}

function is_high_surrogate(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}

/** How many characters of `text` from `from` on fit in `room` without cutting a character in two. */
function whole_characters(text: string, room: number, from = 0): number {
  if (room >= text.length - from) return text.length - from;
  return is_high_surrogate(text.charCodeAt(from + room - 1)) ? room - 1 : room;
}

/** The text in pieces of at most `size` characters, never cutting a character in two. */
export function in_pieces(text: string, size: number): string[] {
  const pieces: string[] = [];
  for (let at = 0; at < text.length; ) {
    // A piece of one character where that character is a pair and the size is 1.
    const length = whole_characters(text, size, at) || 2;
    pieces.push(text.slice(at, at + length));
    at += length;
  }
  return pieces;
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

  constructor(
    private readonly sink: PacerSink,
    /** Called once the backlog outgrew its bound and was dropped; nothing more is taken until `resume`. */
    private readonly on_behind: () => void,
    private readonly limit = WRITE_LIMIT,
    private readonly backlog_limit = BACKLOG_LIMIT,
    private readonly piece = WRITE_PIECE,
  ) {}

  push(chunk: string): void {
    if (this.stopped) return;
    const buffer = this.first;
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
    if (this.stopped || this.writing || this.pending_size === 0) return;
    const pieces = in_pieces(this.take(), this.piece);
    const last = pieces.pop()!;
    for (const piece of pieces) this.sink.write(piece);
    this.writing = true;
    this.sink.write(last, () => this.parsed());
  }

  private write_buffer(): void {
    if (this.writing) return;
    this.writing = true;
    this.sink.write_buffer(this.take(), () => this.parsed());
  }

  private parsed(): void {
    this.writing = false;
    this.request_frame();
  }

  /** The next frame's output: whole chunks from the front, the last one cut at the limit (never inside a character). */
  private take(): string {
    const parts: string[] = [];
    let size = 0;
    while (this.head < this.pending.length && size < this.limit) {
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
