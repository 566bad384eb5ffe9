import { empty_board, type StoredBoard } from "../../../store/board";
import type { Board } from "../../../store/board-types";
import { HeldBoard } from "../../../store/held-board";
import type { Project } from "../../../store/projects";
import { DriftCache } from "../landing/drift-cache";

/**
 * One opened project: its board as the window holds it, always the latest version, ahead of
 * its file, and what runs for it while it stays open (the followers of its logs). Made when the
 * project opens and disposed when another one opens; a handler of a disposed session
 * applies nothing.
 */
export class ProjectSession {
  /** Set once the opening has caught up with the logs: card logs are read live only then. */
  opened = false;
  /** The staleness refresh's base drift by branch and base commit, worth keeping only while the project stays open. */
  readonly drift_cache = new DriftCache();
  /** What the last staleness refresh that ran to the end found its answers on; a refresh finding it again checks no card anew. */
  staleness_signature: string | undefined;
  /**
   * The board file as the opening read it, with the count of its folder's changes seen before
   * that read; none once the window wrote to it. Left unwritten, it is what the file still holds.
   */
  file_as_read: { stored: StoredBoard; changes: number } | undefined;
  private disposed_ = false;
  private readonly stops = new Set<() => void>();
  private loaded_ = true;
  private load: Promise<void> = Promise.resolve();
  private settle_load: (failure?: unknown) => void = () => undefined;

  /** The board the window shows, and its writes to the board's file. */
  readonly held: HeldBoard;

  /** A session whose board is the one read from its file, unless `stored` says what the file held. */
  constructor(
    public project: Project,
    board: Board,
    stored: StoredBoard = { board },
  ) {
    this.held = new HeldBoard(project.id, board, stored);
  }

  /** The board as the window holds it now. */
  get board(): Board {
    return this.held.board;
  }

  /**
   * A session that shows `shown` while its board is read from its file. Until `mark_loaded`,
   * `shown` is only what the window showed last (or nothing): a change made on it would save
   * over the stored cards, so changes wait for the load.
   */
  static opening(project: Project, shown: Board): ProjectSession {
    // What the file holds is known only once it is read.
    const session = new ProjectSession(project, shown, { board: empty_board() });
    session.loaded_ = false;
    session.load = new Promise<void>((resolve, reject) => {
      session.settle_load = (failure) => (failure === undefined ? resolve() : reject(failure));
    });
    // Nobody may be waiting when a load fails; the opening reports the failure itself.
    session.load.catch(() => undefined);
    return session;
  }

  get is_loaded(): boolean {
    return this.loaded_;
  }

  /** Settles once the board is read from its file; rejects when it could not be, or the project was left first. */
  until_loaded(): Promise<void> {
    return this.load;
  }

  /** The board read from its file is now `board`. */
  mark_loaded(): void {
    this.loaded_ = true;
    this.settle_load();
  }

  /** The board could not be read: changes waiting for it are refused rather than saved over it. */
  fail_load(failure: unknown): void {
    this.settle_load(failure);
  }

  get id(): string {
    return this.project.id;
  }

  get disposed(): boolean {
    return this.disposed_;
  }

  /** Remembers how to stop something that runs for this project; answers how to stop it early. */
  own(stop: () => void): () => void {
    if (this.disposed_) {
      stop();
      return () => undefined;
    }
    this.stops.add(stop);
    return () => {
      if (this.stops.delete(stop)) stop();
    };
  }

  dispose(): void {
    this.disposed_ = true;
    this.settle_load(new Error(`${this.project.name} is no longer open.`));
    for (const stop of this.stops) stop();
    this.stops.clear();
    this.drift_cache.clear();
  }
}
