import { read_text_file_versioned, replace_text_file } from "../bridge/fs";
import type { AgentKind, Board, Task } from "./board-types";
import { merge_boards, type BoardClash } from "./board-file-merge";
import { WriteChain } from "./chain";
import { check_record, file_json, leave_out, misread_frame, problems_text, refuse_misread } from "./checked-records";
import { parse_object, pretty_json, type JsonObject } from "./json";
import { board_file, project_path } from "./paths";
import { BOARD_SHAPE, CARD_SHAPE } from "./record-shapes";
import type { StateRoot } from "./root";

export function empty_board(): Board {
  return { version: 2, tasks: [] };
}

/** A board as its file held it, with the file's version then ("" when there was no file; none when not known). */
export interface StoredBoard {
  board: Board;
  version?: string;
}

/** One window's change of a board: the board it was made on, and the board after it. */
export interface BoardChange extends StoredBoard {
  ours: Board;
}

/** What a write left in the file, and where this window's change met another writer's. */
export interface WrittenBoard extends StoredBoard {
  version: string;
  clashes: BoardClash[];
}

/**
 * How often a write merges again when another writer replaced the file between its read and
 * its write; each try is quick, so only a writer that never stops would use them up.
 */
const WRITE_TRIES = 5;

/**
 * The board files of every project, as one window reads and writes them. All writes go
 * through one chain, so boards are written one at a time in call order, whatever their
 * project; the board last read or written for each project is kept as a quick first picture.
 *
 * Other writers share the files (another instance on the same state root, a person's editor):
 * a write puts this window's change onto the file as it is at that moment, so nothing another
 * writer put there goes, and it replaces the file only if nobody replaced it meanwhile.
 */
export class Boards {
  private readonly chain = new WriteChain();
  private readonly last_known = new Map<string, Board>();
  /** The file's version at the last read or write of each project's board. */
  private readonly versions = new Map<string, string>();
  /** How many writes of each project's board are queued or running. */
  private readonly writing = new Map<string, number>();
  /** Told where a write kept this window's value over another writer's. */
  on_clashes: (project: string, clashes: BoardClash[], board: Board) => void = () => undefined;
  /** Hears each problem with a board file once, with the card it is about. */
  report_problem: (text: string, card?: string) => void = () => undefined;
  private readonly reported = new Set<string>();

  constructor(private readonly root: StateRoot) {}

  /** The project's board from its file; a missing file is the empty board. */
  async load_board(project: string): Promise<Board> {
    return (await this.read_board(project)).board;
  }

  /**
   * The project's board from its file, with the file's version. A field of the wrong type is read
   * as its stand-in and reported, and written back as it was (see checked-records.ts).
   */
  async read_board(project: string): Promise<StoredBoard & { version: string }> {
    const file = await board_file(this.root, project);
    const { content, version } = await read_text_file_versioned(file);
    this.versions.set(project, version);
    if (content === null) return { board: empty_board(), version };
    const { maxConcurrent: _legacy, ...stored } = parse_object(content, file);
    const board = this.checked_board(file, { ...empty_board(), ...stored });
    this.last_known.set(project, board);
    return { board, version };
  }

  /**
   * Keeps the board its file holds as the project's quick first picture, unless this window has
   * one already: an opening draws it at once, before its own read. Nothing is created, and what
   * is wrong with the file is left for that read to report.
   */
  async keep_first_picture(project: string): Promise<void> {
    const file = await project_path(this.root, project, "board.json");
    const { content, version } = await read_text_file_versioned(file);
    if (content === null || this.last_known.has(project)) return;
    const { maxConcurrent: _legacy, ...stored } = parse_object(content, file);
    this.last_known.set(project, this.checked_board(file, { ...empty_board(), ...stored }, false));
    this.versions.set(project, version);
  }

  private checked_board(file: string, stored: JsonObject, report = true): Board {
    const { record, problems } = check_record(stored, BOARD_SHAPE);
    const board = record as Board;
    const misread = misread_frame(board);
    const other = problems.filter((problem) => !misread.includes(problem));
    if (report && misread.length > 0) this.report_once(`${file}: ${problems_text(misread)}. The board reads it as unset and does not write the file until that is mended.`);
    if (report && other.length > 0) this.report_once(`${file}: ${problems_text(other)}. The board reads it as unset and keeps the file's value until it is changed.`);
    if (!Array.isArray(stored.tasks)) return board;
    const cards: Task[] = [];
    stored.tasks.forEach((raw, index) => {
      const card = check_record(raw, CARD_SHAPE);
      if (card.record) cards.push(card.record as Task);
      else leave_out(board, "tasks", index, raw);
      if (report && card.problems.length > 0) this.report_card(file, raw, index, card.record !== undefined, problems_text(card.problems));
    });
    board.tasks = cards;
    return board;
  }

  private report_card(file: string, raw: unknown, index: number, shown: boolean, problems: string): void {
    if (!shown) {
      this.report_once(`${file}: entry ${index + 1} of "tasks" is no card: ${problems}. The board leaves it out and keeps it in the file.`);
      return;
    }
    const card = raw as JsonObject;
    const title = typeof card.title === "string" ? ` “${card.title}”` : "";
    this.report_once(
      `${file}: card ${card.id as string}${title}: ${problems}. The board shows the card without it and keeps the file's value until the card is changed.`,
      card.id as string,
    );
  }

  private report_once(text: string, card?: string): void {
    if (this.reported.has(text)) return;
    this.reported.add(text);
    this.report_problem(text, card);
  }


  /**
   * Queues a write of a board this window made without reading the file (a new project's): its
   * cards and keys go over what the file holds, and what the file holds beside them stays.
   * Answers when that write has finished and fails with its error. A failed write does not stop
   * the ones queued behind it.
   */
  async save_board(project: string, board: Board): Promise<void> {
    const ours = JSON.parse(pretty_json(board)) as Board;
    await this.run_write(project, () => this.merge_into_file(project, { board: empty_board(), ours }));
  }

  /**
   * Loads a project's board from its file, changes it and saves it, all as one step of the
   * write chain, so no earlier save still queued for that project is lost. Answers the board saved.
   */
  update_board(project: string, change: (board: Board) => Board | Promise<Board>): Promise<Board> {
    return this.run_write(project, async () => {
      const stored = await this.read_board(project);
      const ours = await change(stored.board);
      return (await this.merge_into_file(project, { ...stored, ours })).board;
    });
  }

  /** Runs a step writing the project's board on the window's one chain of board writes. */
  async run_write<T>(project: string, step: () => Promise<T>): Promise<T> {
    this.writing.set(project, (this.writing.get(project) ?? 0) + 1);
    try {
      return await this.chain.run(step);
    } finally {
      const left = this.writing.get(project)! - 1;
      if (left === 0) this.writing.delete(project);
      else this.writing.set(project, left);
    }
  }

  /** Settles once every board write queued so far has finished, whether it succeeded or failed. */
  async writes_done(): Promise<void> {
    await this.chain.run(async () => undefined);
  }

  /**
   * The version of the project's board file as this window last read or wrote it; none before
   * any read, and none while a write of it is queued or running (what the window shows is then ahead of the file).
   */
  known_version(project: string): string | undefined {
    return this.writing.has(project) ? undefined : this.versions.get(project);
  }

  /**
   * Writes a change onto the file as it is now: when the file still has the change's version, the
   * change goes on as made; otherwise the file is read and the change merged into it, and when
   * it is missing the board after the change is written whole. Not chained: callers run it on
   * the chain.
   */
  async merge_into_file(project: string, change: BoardChange): Promise<WrittenBoard> {
    const file = await board_file(this.root, project);
    let theirs = change.board;
    let version = change.version;
    for (let tries = 0; tries < WRITE_TRIES; tries++) {
      if (version === undefined) ({ board: theirs, version } = await this.read_board(project));
      // Nobody removes the board of an open project on purpose: a file that is gone is written anew whole.
      if (version === "") theirs = change.board;
      else refuse_misread(file, theirs);
      const { board, clashes } = merge_boards(change.board, change.ours, theirs);
      const outcome = await replace_text_file(file, file_json(board), version);
      if (outcome.replaced) return this.written(project, { board, version: outcome.version, clashes });
      version = undefined;
    }
    throw new Error(`${file} kept changing while this window wrote it`);
  }

  /** The board last read or written for the project in this window, without `selected`. */
  cached_board(project: string): Board | undefined {
    const board = this.last_known.get(project);
    if (!board) return undefined;
    const { selected: _selected, ...shown } = board;
    return shown as Board;
  }

  /** Stores the session id of a project's assistant, in that project's board file. */
  async save_assistant_session(project: string, agent: AgentKind | string, session_id?: string): Promise<void> {
    await this.update_board(project, (board) => board_with_assistant_session(board, agent, session_id));
  }

  private written(project: string, written: WrittenBoard): WrittenBoard {
    this.last_known.set(project, written.board);
    this.versions.set(project, written.version);
    if (written.clashes.length > 0) this.on_clashes(project, written.clashes, written.board);
    return written;
  }
}

export function board_with_card(board: Board, card: Task): Board {
  return { ...board, tasks: [...board.tasks, card], selected: card.id };
}

export function board_with_assistant_session(board: Board, agent: AgentKind | string, session_id?: string): Board {
  const key = agent === "codex" ? "codexSessionId" : "claudeSessionId";
  const assistant = { ...board.assistant, [key]: session_id };
  if (session_id === undefined) delete assistant[key];
  return { ...board, assistant };
}
