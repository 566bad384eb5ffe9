import { exists, read_text_file } from "../bridge/fs";
import { write_atomic } from "./atomic";
import type { AgentKind, Board, Task } from "./board-types";
import { WriteChain } from "./chain";
import { parse_object, pretty_json } from "./json";
import { board_file } from "./paths";
import { current_project } from "./root";

/** One chain for the board writes of every project: files are written in call order. */
const board_chain = new WriteChain();
/** The board last saved for each project in this window. */
const cached = new Map<string, Board>();

export function empty_board(): Board {
  return { version: 2, tasks: [] };
}

async function read_board(project_id: string): Promise<Board> {
  const file = await board_file(project_id);
  if (!(await exists(file))) return empty_board();
  const { maxConcurrent: _legacy, ...stored } = parse_object(await read_text_file(file), file);
  return { ...empty_board(), ...stored } as Board;
}

async function write_board(project_id: string, text: string): Promise<void> {
  await write_atomic(await board_file(project_id), text);
}

export async function load_board(project_id?: string): Promise<Board> {
  return read_board(project_id ?? current_project());
}

/**
 * Queues a write of the board as it is now; answers when that write has finished and
 * fails with its error. A failed write does not stop the ones queued behind it.
 */
export async function save_board(board: Board, project_id?: string): Promise<void> {
  const project = project_id ?? current_project();
  cached.set(project, board);
  const text = pretty_json(board);
  await board_chain.run(() => write_board(project, text));
}

/**
 * Loads a project's board from its file, changes it and saves it, all as one step of the
 * write chain, so no earlier save still queued for that project is lost. Answers the board saved.
 */
export function update_board(project_id: string, change: (board: Board) => Board | Promise<Board>): Promise<Board> {
  return board_chain.run(async () => {
    const board = await change(await read_board(project_id));
    cached.set(project_id, board);
    await write_board(project_id, pretty_json(board));
    return board;
  });
}

export function cached_board(project_id: string): Board | undefined {
  const board = cached.get(project_id);
  if (!board) return undefined;
  const { selected: _selected, ...shown } = board;
  return shown as Board;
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

/** Stores the session id of the assistant of a project that is not the open one. */
export async function save_assistant_session(project_id: string, agent: AgentKind | string, session_id?: string): Promise<void> {
  await update_board(project_id, (board) => board_with_assistant_session(board, agent, session_id));
}

/** Forgets the cached boards, as a fresh window starts. For tests. */
export function reset_board_cache(): void {
  cached.clear();
}
