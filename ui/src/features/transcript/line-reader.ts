import { parse_line } from "../../store/events/lines";
import type { JsonObject } from "../../store/json";
import { draft_of, type TranscriptDraft, type TranscriptState } from "./transcript-model";

/** What one parsed line of an agent's file does to a state under construction. */
export type RecordStep = (draft: TranscriptDraft, record: JsonObject) => void;

/**
 * Folds one line of an agent's file into a state, answering the next state; a line that is
 * not a JSON object changes nothing. `fold` does the same for a batch with one copy of the
 * rows; `into` changes a draft its caller owns in place, with no copy at all.
 */
export interface LineReader {
  (state: TranscriptState, line: string): TranscriptState;
  fold(state: TranscriptState, lines: readonly string[]): TranscriptState;
  into(draft: TranscriptDraft, lines: readonly string[]): void;
}

export function line_reader(step: RecordStep): LineReader {
  const records_of = (lines: readonly string[]) => lines.map(parse_line).filter((record) => record !== undefined);
  const into = (draft: TranscriptDraft, lines: readonly string[]): void => {
    for (const record of records_of(lines)) step(draft, record);
  };
  const fold = (state: TranscriptState, lines: readonly string[]): TranscriptState => {
    const records = records_of(lines);
    if (records.length === 0) return state;
    const draft = draft_of(state);
    for (const record of records) step(draft, record);
    return draft;
  };
  return Object.assign((state: TranscriptState, line: string) => fold(state, [line]), { fold, into });
}
