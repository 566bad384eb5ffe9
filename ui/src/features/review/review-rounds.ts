/**
 * Sending comments: a round written to review-<n>.md under the card's reviews folder and named
 * to the agent in one line, a single comment sent now, and a follow-up under a comment.
 */

import { read_dir, write_text_file } from "../../bridge/fs";
import type { ReviewComment, Task } from "../../store/board-types";
import { reviews_dir } from "../../store/paths";
import type { StateRoot } from "../../store/root";
import { follow_up_text, round_message, round_text, send_now_text } from "./comment-texts";
import { ready_comments } from "./comment-placing";
import { with_draft, type ReviewBoard } from "./review-board";

const ROUND_FILE = /^review-(\d+)\.md$/;

/** One more than the largest round number among the names; 1 without one. */
export function next_round_number(names: string[]): number {
  let largest = 0;
  for (const name of names) {
    const match = ROUND_FILE.exec(name);
    if (match) largest = Math.max(largest, Number(match[1]));
  }
  return largest + 1;
}

export interface SubmittedRound {
  path: string;
  round: number;
  comments: ReviewComment[];
}

/** Writes the round's file, sends the line that names it, and answers the comments as sent in that round. */
export async function submit_review(root: StateRoot, project: string, card: Task, comments: ReviewComment[], send: (text: string) => Promise<void>): Promise<SubmittedRound> {
  const ready = ready_comments(comments);
  if (ready.length === 0) throw new Error("Every comment has already been sent.");
  const dir = await reviews_dir(root, { project, card: card.id });
  const round = next_round_number((await read_dir(dir)).map((entry) => entry.name));
  const path = `${dir}/review-${round}.md`;
  await write_text_file(path, round_text(ready, round));
  await send(round_message(path));
  return {
    path,
    round,
    comments: comments.map((comment) => (comment.status === "open" ? { ...comment, status: "sent" as const, sentRound: round } : comment)),
  };
}

export async function send_comment_now(board: ReviewBoard, card_id: string, comment: ReviewComment): Promise<void> {
  const sent: ReviewComment = { ...comment, status: "sent" };
  await board.change_card(card_id, (card) => ({ ...with_draft([...(card.draft ?? []), sent]), lastActor: "you", lastActedAt: new Date().toISOString() }));
  await board.queue_message(card_id, send_now_text(sent));
}

export async function reply_to_comment(board: ReviewBoard, card_id: string, comment: ReviewComment, text: string): Promise<void> {
  const reply = { at: Math.floor(Date.now() / 1000), from: "you" as const, body: text };
  await board.change_card(card_id, (card) => ({
    draft: (card.draft ?? []).map((known) => (known.id === comment.id ? { ...known, status: "sent" as const, replies: [...known.replies, reply] } : known)),
    lastActor: "you",
    lastActedAt: new Date().toISOString(),
  }));
  await board.queue_message(card_id, follow_up_text(comment, text));
}
