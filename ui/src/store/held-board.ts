import type { Boards, StoredBoard } from "./board";
import { merge_boards, same_json } from "./board-file-merge";
import type { Board } from "./board-types";

/** A write queued for the changes made since the last one started. */
interface PendingWrite {
  done: Promise<void>;
  /** An earlier write failed and took these changes back: this one fails with its error. */
  undone?: unknown;
}

/**
 * A board that a window shows and changes at once, ahead of its file: what it shows is the
 * file as the window last read or wrote it (`stored`) plus the window's changes not written yet.
 *
 * A write takes every change made until it starts and merges them into the file as it is then,
 * so what another writer put there stays; their changes come into what the window shows, under
 * the changes the window made meanwhile. When a write fails, its changes and those made while it
 * ran are taken back, so a change reported as not saved is never saved later by another write,
 * and every caller whose change was taken back hears the failure.
 */
export class HeldBoard {
  private boards: Boards | undefined;
  private on_shown: (board: Board) => void = () => undefined;
  private pending: PendingWrite | undefined;

  constructor(
    readonly project: string,
    public board: Board,
    private stored: StoredBoard = { board },
  ) {}

  /** Where its writes go, and who redraws when a write changes what the window shows. */
  connect(boards: Boards, on_shown: (board: Board) => void): void {
    this.boards = boards;
    this.on_shown = on_shown;
  }

  /** The file was read again: the window shows it, and changes it from now on. */
  reload(stored: StoredBoard): void {
    this.stored = stored;
    this.board = stored.board;
  }

  /** Shows the changed board at once; settles when a write holding the change has finished. */
  change(board: Board): Promise<void> {
    this.board = board;
    this.pending ??= this.queue_write();
    return this.pending.done;
  }

  private queue_write(): PendingWrite {
    const boards = this.boards;
    if (!boards) throw new Error("The board is not connected to its file.");
    const write: PendingWrite = { done: Promise.resolve() };
    write.done = boards.run_write(this.project, () => this.write(boards, write));
    return write;
  }

  private async write(boards: Boards, write: PendingWrite): Promise<void> {
    if (this.pending === write) this.pending = undefined;
    if (write.undone !== undefined) throw write.undone;
    const ours = this.board;
    let written;
    try {
      written = await boards.merge_into_file(this.project, { ...this.stored, ours });
    } catch (error) {
      this.take_back(error);
      throw error;
    }
    this.stored = written;
    const { board, clashes } = merge_boards(ours, this.board, written.board);
    if (clashes.length > 0) boards.on_clashes(this.project, clashes, board);
    this.show(board);
  }

  /** Every change not written goes: what the window shows is the file as it last knew it. */
  private take_back(error: unknown): void {
    if (this.pending) this.pending.undone = error;
    this.pending = undefined;
    this.show(this.stored.board);
  }

  private show(board: Board): void {
    if (board === this.board || same_json(board, this.board)) return;
    this.board = board;
    this.on_shown(board);
  }
}
