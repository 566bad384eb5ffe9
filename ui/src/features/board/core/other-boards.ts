/** The other projects' boards as last read, kept while a watch over their folders sees no change. */

import type { Board } from "../../../store/board-types";

export class OtherBoards {
  private readonly boards = new Map<string, Board>();
  private watched = new Set<string>();
  /** Counts each project's changes, so a read that a change overtook is not kept. */
  private readonly changes = new Map<string, number>();

  /** The projects whose folders are watched from now; a board read while not watched is not kept. */
  watching(projects: Iterable<string>): void {
    const now = new Set(projects);
    for (const project of this.watched) if (!now.has(project)) this.changed([project]);
    this.watched = now;
  }

  /** Their boards are read again when next asked for. */
  changed(projects: Iterable<string>): void {
    for (const project of projects) {
      this.boards.delete(project);
      this.changes.set(project, (this.changes.get(project) ?? 0) + 1);
    }
  }

  changed_all(): void {
    this.changed([...this.boards.keys(), ...this.watched]);
  }

  /** The kept board, or the one `load` reads, kept if the project is watched and did not change meanwhile. */
  async board(project: string, load: () => Promise<Board>): Promise<Board> {
    const kept = this.boards.get(project);
    if (kept) return kept;
    const before = this.changes.get(project) ?? 0;
    const board = await load();
    if (this.watched.has(project) && (this.changes.get(project) ?? 0) === before) this.boards.set(project, board);
    return board;
  }
}

export interface WithOtherBoards {
  readonly other_boards: OtherBoards;
}
