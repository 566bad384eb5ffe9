/** The last error reading each other project's board, so that the start queue reports it once while it stands. */
export class UnreadableBoards {
  private readonly errors = new Map<string, string>();

  /** The project's board was read: a later error is news again. */
  read(project_id: string): void {
    this.errors.delete(project_id);
  }

  /** Keeps the error; answers whether it is news, to be reported. */
  failed(project_id: string, text: string): boolean {
    const news = this.errors.get(project_id) !== text;
    this.errors.set(project_id, text);
    return news;
  }
}

export interface WithUnreadableBoards {
  readonly unreadable_boards: UnreadableBoards;
}
