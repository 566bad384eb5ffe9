/**
 * The project listing and the projects' boards as last read, kept while a watch over their
 * folders sees no change, and what was worked out from each kept board.
 */

import type { Turn } from "../../../backend/agent-processes";
import type { StoredBoard } from "../../../store/board";
import type { Board } from "../../../store/board-types";
import { list_projects, type Project } from "../../../store/projects";
import type { AgentRow } from "../live/agent-rows";
import type { LiveTaskState } from "../live/live-record";
import type { WithStore } from "./stores";

/** The records and agent rows worked out from a project's board, and the listing of sessions and turns they came from. */
export interface WorkedOut {
  board: Board;
  project: Project;
  sessions: ReadonlySet<string>;
  turns: readonly Turn[];
  records: Record<string, LiveTaskState>;
  rows: readonly AgentRow[];
}

export class OtherBoards {
  /** A project's board as last read, with its file's version; null when it had no board file. */
  private readonly boards = new Map<string, StoredBoard | null>();
  private watched = new Set<string>();
  /** Counts each project's changes, so a read that a change overtook is not kept. */
  private readonly changes = new Map<string, number>();
  private readonly worked = new Map<string, WorkedOut>();
  private listing: Project[] | undefined;
  private listing_watched = false;
  private listing_changes = 0;

  /**
   * The projects whose folders are watched from now, and whether the folder of every project is
   * (which a project made or removed changes); a read of what is not watched is not kept.
   */
  watching(projects: Iterable<string>, listing: boolean): void {
    const now = new Set(projects);
    for (const project of this.watched) if (!now.has(project)) this.changed([project]);
    this.watched = now;
    if (!listing) this.listing_changed();
    this.listing_watched = listing;
  }

  /** Their boards are read again when next asked for. */
  changed(projects: Iterable<string>): void {
    for (const project of projects) {
      this.boards.delete(project);
      this.worked.delete(project);
      this.changes.set(project, (this.changes.get(project) ?? 0) + 1);
    }
  }

  /** What their logs say is worked out again when next asked for; their boards stand. */
  logs_changed(projects: Iterable<string>): void {
    for (const project of projects) this.worked.delete(project);
  }

  /** The projects are listed again when next asked for. */
  listing_changed(): void {
    this.listing = undefined;
    this.listing_changes++;
  }

  changed_all(): void {
    this.changed([...this.boards.keys(), ...this.watched]);
    this.listing_changed();
  }

  /** The kept listing, or the one `load` reads, kept if the projects' folder is watched and did not change meanwhile. */
  async projects(load: () => Promise<Project[]>): Promise<Project[]> {
    if (this.listing) return this.listing;
    const before = this.listing_changes;
    const listed = await load();
    if (this.listing_watched && this.listing_changes === before) this.listing = listed;
    return listed;
  }

  /** The kept board, or the one `load` reads (none: no board file), kept if the project is watched and did not change meanwhile. */
  async board(project: string, load: () => Promise<StoredBoard | undefined>): Promise<StoredBoard | undefined> {
    const kept = this.boards.get(project);
    if (kept !== undefined) return kept ?? undefined;
    const before = this.changes.get(project) ?? 0;
    const board = await load();
    if (this.watched.has(project) && (this.changes.get(project) ?? 0) === before) this.boards.set(project, board ?? null);
    return board;
  }

  /**
   * What was last worked out from the project's board, when it was worked out from these: the
   * same cards (a board the window opened and left unchanged is another object holding them).
   */
  worked_out(project: Project, board: Board, sessions: ReadonlySet<string>, turns: readonly Turn[]): WorkedOut | undefined {
    const last = this.worked.get(project.id);
    return last?.board.tasks === board.tasks && last.project === project && last.sessions === sessions && last.turns === turns ? last : undefined;
  }

  keep_worked_out(worked: WorkedOut): void {
    this.worked.set(worked.project.id, worked);
  }

  /** How many changes of the project's folder were seen so far. */
  change_count(project: string): number {
    return this.changes.get(project) ?? 0;
  }

  /**
   * A board this window read from the project's file after `changes` changes of its folder were
   * seen, and has not written since: kept when none came since and the folder is watched.
   */
  keep_read(project: string, stored: StoredBoard, changes: number): void {
    if (this.watched.has(project) && this.change_count(project) === changes) this.boards.set(project, stored);
  }

  /** The board kept as the project's file holds it, without reading; none when none is kept. */
  kept(project: string): StoredBoard | undefined {
    return this.boards.get(project) ?? undefined;
  }
}

export interface WithOtherBoards {
  readonly other_boards: OtherBoards;
}

/** Every project on the machine, by name, as last listed while nothing changed. */
export function listed_projects(b: WithOtherBoards & WithStore): Promise<Project[]> {
  return b.other_boards.projects(() => list_projects(b.store.root));
}

/** A project's board as stored, as last read while nothing changed; none when it has no board file. */
export async function stored_board(b: WithOtherBoards & WithStore, project_id: string): Promise<Board | undefined> {
  const stored = await b.other_boards.board(project_id, async () => {
    const read = await b.store.boards.read_board(project_id);
    // The version of a missing file is empty.
    return read.version === "" ? undefined : read;
  });
  return stored?.board;
}
