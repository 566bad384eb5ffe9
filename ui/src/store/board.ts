import { exists, read_text_file } from "../bridge/fs";
import { write_atomic } from "./atomic";
import type { AgentKind, Board, Task } from "./board-types";
import { WriteChain } from "./chain";
import { check_record, file_json, leave_out, problems_text } from "./checked-records";
import { parse_object, type JsonObject } from "./json";
import { BOARD_SHAPE, CARD_SHAPE } from "./record-shapes";
import { board_file } from "./paths";
import type { StateRoot } from "./root";

export function empty_board(): Board {
  return { version: 2, tasks: [] };
}

/**
 * The board files of every project, as one window reads and writes them. All writes go
 * through one chain, so boards are written one at a time in call order, whatever their
 * project; the board last saved for each project is kept as a quick first picture.
 */
export class Boards {
  private readonly chain = new WriteChain();
  private readonly last_saved = new Map<string, Board>();
  /** Hears each problem with a board file once, with the card it is about. */
  report_problem: (text: string, card?: string) => void = () => undefined;
  private readonly reported = new Set<string>();

  constructor(private readonly root: StateRoot) {}

  /**
   * The project's board from its file; a missing file is the empty board. A field of the wrong
   * type is read as its stand-in and reported, and written back as it was (see checked-records.ts).
   */
  async load_board(project: string): Promise<Board> {
    const file = await board_file(this.root, project);
    if (!(await exists(file))) return empty_board();
    const { maxConcurrent: _legacy, ...stored } = parse_object(await read_text_file(file), file);
    return this.checked_board(file, { ...empty_board(), ...stored });
  }

  private checked_board(file: string, stored: JsonObject): Board {
    const { record, problems } = check_record(stored, BOARD_SHAPE);
    const board = record as Board;
    if (problems.length > 0) this.report_once(`${file}: ${problems_text(problems)}. The board reads it as unset and keeps the file's value until it is changed.`);
    if (!Array.isArray(stored.tasks)) return board;
    const cards: Task[] = [];
    stored.tasks.forEach((raw, index) => {
      const card = check_record(raw, CARD_SHAPE);
      if (card.record) cards.push(card.record as Task);
      else leave_out(board, "tasks", index, raw);
      if (card.problems.length > 0) this.report_card(file, raw, index, card.record !== undefined, problems_text(card.problems));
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
   * Queues a write of the board as it is now; answers when that write has finished and
   * fails with its error. A failed write does not stop the ones queued behind it.
   */
  async save_board(project: string, board: Board): Promise<void> {
    this.last_saved.set(project, board);
    const text = file_json(board);
    await this.chain.run(() => this.write_board(project, text));
  }

  /**
   * Loads a project's board from its file, changes it and saves it, all as one step of the
   * write chain, so no earlier save still queued for that project is lost. Answers the board saved.
   */
  update_board(project: string, change: (board: Board) => Board | Promise<Board>): Promise<Board> {
    return this.chain.run(async () => {
      const board = await change(await this.load_board(project));
      this.last_saved.set(project, board);
      await this.write_board(project, file_json(board));
      return board;
    });
  }

  /** The board last saved for the project in this window, without `selected`. */
  cached_board(project: string): Board | undefined {
    const board = this.last_saved.get(project);
    if (!board) return undefined;
    const { selected: _selected, ...shown } = board;
    return shown as Board;
  }

  /** Stores the session id of a project's assistant, in that project's board file. */
  async save_assistant_session(project: string, agent: AgentKind | string, session_id?: string): Promise<void> {
    await this.update_board(project, (board) => board_with_assistant_session(board, agent, session_id));
  }

  private async write_board(project: string, text: string): Promise<void> {
    await write_atomic(await board_file(this.root, project), text);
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
