/**
 * State files read as untrusted input. A hand edit or a forged write can leave a field of the
 * wrong type (a card's `repos` as one string, a project's `repos` as an object), which would
 * break whatever reads it. A record is checked against its shape as it is read: a field of the
 * wrong type is replaced by a stand-in the app can read (left out, when it may be absent) and
 * reported, and its value as written is held on the record, so a save writes it back as it was
 * until something sets that field anew. A record that cannot be one at all (a card without a text
 * id) is left out and written back at its place.
 *
 * A field that holds the file's records (a board's cards, a project's repos) is the file's frame:
 * of the wrong type, the records it holds cannot be read, and a write would put the app's own
 * list in their place. Such a file is read as far as it can be, and never written over.
 *
 * A value nested deeper than `DEEPEST_VALUE` levels is held aside as a field of the wrong type is:
 * the app's readers and writers walk values by recursion, and one such value would stop them all.
 */

import { new_id } from "./ids";
import { is_object, pretty_json, type JsonObject } from "./json";

export type FieldType = "text" | "flag" | "number" | "texts" | "text_map" | "map" | "list";

/**
 * The most levels of lists and objects one value of a record may nest: nothing the app or the
 * agents write comes near it, and the app's recursive walks stay far from the script's stack limit.
 */
export const DEEPEST_VALUE = 100;

export type Field =
  /** `frame`: the field holds the file's records (see the module's comment). */
  | { type: FieldType; stand_in?: () => unknown; frame?: true }
  /** A list of records of a shape: records that cannot be one are left out of the stand-in. */
  | { type: "records"; shape: Shape; stand_in?: () => unknown }
  /** One record of a shape, checked field by field. */
  | { type: "record"; shape: Shape };

export interface Shape {
  /** Keys that must hold a text, or the record is of no use (a card without an id). */
  identity: readonly string[];
  fields: Readonly<Record<string, Field>>;
}

/** A field read as something else than its file says; `path` names it below the record. */
export type FieldProblem = { path: string; found: string; wanted: string } | { path: string; deeper_than: number };

interface HeldField {
  /** The value as the file holds it; undefined for a key the file does not have. */
  raw: unknown;
  /** What the app reads instead; the raw value goes back while the record still holds it. */
  stand_in: unknown;
}

/** Held fields travel with the record: object spreads copy symbol keys, JSON writes none. */
const HELD = Symbol("fields held as written");
/** Entries of a list that cannot be records, by the list's key, with the places they stood at. */
const LEFT_OUT = Symbol("entries left out of lists");
/** The frame's fields of the wrong type: the file is not written while it holds them. */
const MISREAD = Symbol("frame fields misread");

interface LeftOut {
  index: number;
  raw: unknown;
}

type Holding = JsonObject & { [HELD]?: Record<string, HeldField>; [LEFT_OUT]?: Record<string, LeftOut[]>; [MISREAD]?: FieldProblem[] };

const WANTED: Record<FieldType | "records" | "record", string> = {
  text: "a text",
  flag: "true or false",
  number: "a number",
  texts: "a list of texts",
  text_map: "an object of texts",
  map: "an object",
  list: "a list",
  records: "a list of records",
  record: "an object",
};

/** A value as a person would name it in a message. */
export function found_value(value: unknown): string {
  if (value === null) return "null";
  if (Array.isArray(value)) return "a list";
  if (is_object(value)) return "an object";
  if (typeof value === "string") return "a text";
  if (typeof value === "boolean") return value ? "true" : "false";
  if (typeof value === "number") return "a number";
  return typeof value;
}

const is_text = (value: unknown): value is string => typeof value === "string";

/** The readable part of a value of the wrong type, or nothing when none of it is. */
function kept_part(field: Field, value: unknown): unknown {
  if (field.type === "texts" && Array.isArray(value)) return value.filter(is_text);
  if (field.type === "text_map" && is_object(value)) return Object.fromEntries(Object.entries(value).filter(([, item]) => is_text(item)));
  return undefined;
}

function fits(field: Field, value: unknown): boolean {
  switch (field.type) {
    case "text":
      return is_text(value);
    case "flag":
      return typeof value === "boolean";
    case "number":
      return typeof value === "number" && Number.isFinite(value);
    case "texts":
      return Array.isArray(value) && value.every(is_text);
    case "text_map":
      return is_object(value) && Object.values(value).every(is_text);
    case "map":
      return is_object(value);
    case "list":
      return Array.isArray(value);
    case "records":
      return Array.isArray(value);
    case "record":
      return is_object(value);
  }
}

/** Whether the value nests lists and objects more than `levels` deep; walked without recursion. */
export function nests_deeper(value: unknown, levels: number): boolean {
  const pending: [unknown, number][] = [[value, 0]];
  while (pending.length > 0) {
    const [item, depth] = pending.pop()!;
    if (typeof item !== "object" || item === null) continue;
    if (depth === levels) return true;
    for (const inner of Array.isArray(item) ? item : Object.values(item)) pending.push([inner, depth + 1]);
  }
  return false;
}

const is_frame = (field: Field | undefined): boolean => field !== undefined && (field.type === "record" || field.type === "records" || field.frame === true);

export interface Checked {
  /** The record as the app reads it; none when it cannot be one. */
  record?: JsonObject;
  problems: FieldProblem[];
}

function hold(record: Holding, key: string, raw: unknown, stand_in: unknown): void {
  record[HELD] = { ...record[HELD], [key]: { raw, stand_in } };
  if (stand_in === undefined) delete record[key];
  else record[key] = stand_in;
}

function misread(record: Holding, key: string, raw: unknown, stand_in: unknown, problem: FieldProblem): void {
  hold(record, key, raw, stand_in);
  record[MISREAD] = [...(record[MISREAD] ?? []), problem];
}

/**
 * Why a file read as this record must not be written over: its frame's fields of the wrong
 * type; none when it may be written.
 */
export function misread_frame(record: unknown): FieldProblem[] {
  return (is_object(record) && (record as Holding)[MISREAD]) || [];
}

/** Refuses to write over a file whose frame was read as something else (see the module's comment). */
export function refuse_misread(file: string, record: unknown): void {
  const misread = misread_frame(record);
  if (misread.length > 0) throw new Error(`${file}: ${problems_text(misread)}. The file is not written over until that is mended.`);
}

/**
 * Keeps an entry of the record's list that cannot be read out of the list the app reads; it
 * is written back at its place, whatever the list becomes meanwhile.
 */
export function leave_out(record: JsonObject, key: string, index: number, raw: unknown): void {
  const holding = record as Holding;
  holding[LEFT_OUT] = { ...holding[LEFT_OUT], [key]: [...(holding[LEFT_OUT]?.[key] ?? []), { index, raw }] };
}

/** The list's records as read; an entry that cannot be one is left out of it and reported. */
function checked_list(record: JsonObject, key: string, shape: Shape, items: readonly unknown[], path: string): FieldProblem[] {
  const records: JsonObject[] = [];
  const problems: FieldProblem[] = [];
  items.forEach((item, i) => {
    const checked = check_record(item, shape, `${path}[${i}]`);
    problems.push(...checked.problems);
    if (checked.record) records.push(checked.record);
    else leave_out(record, key, i, item);
  });
  record[key] = records;
  return problems;
}

/** The record read against its shape: see the module's comment. */
export function check_record(raw: unknown, shape: Shape, path = ""): Checked {
  const at = (key: string) => (path === "" ? key : `${path}.${key}`);
  if (!is_object(raw)) return { problems: [{ path: path || "(the file)", found: found_value(raw), wanted: "an object" }] };
  const missing = shape.identity.find((key) => !is_text(raw[key]));
  if (missing) return { problems: [{ path: at(missing), found: raw[missing] === undefined ? "missing" : found_value(raw[missing]), wanted: "a text" }] };
  const record: Holding = { ...raw };
  const problems: FieldProblem[] = [];
  for (const [key, value] of Object.entries(raw)) {
    // A frame's records are checked one by one, each value for its own depth.
    const field: Field | undefined = shape.fields[key];
    if (is_frame(field) || !nests_deeper(value, DEEPEST_VALUE)) continue;
    problems.push({ path: at(key), deeper_than: DEEPEST_VALUE });
    hold(record, key, value, field && "stand_in" in field ? field.stand_in?.() : undefined);
  }
  for (const [key, field] of Object.entries(shape.fields)) {
    const value = raw[key];
    if (record[HELD]?.[key]) continue;
    if (value === undefined) {
      // A key the file leaves out is no problem; one the app cannot do without gets its stand-in.
      if (field.type !== "record" && field.stand_in) hold(record, key, undefined, field.stand_in());
      continue;
    }
    if (field.type === "record") {
      const inner = check_record(value, field.shape, at(key));
      problems.push(...inner.problems);
      if (inner.record) record[key] = inner.record;
      else misread(record, key, value, undefined, inner.problems[0]);
      continue;
    }
    if (field.type === "records" && Array.isArray(value)) {
      problems.push(...checked_list(record, key, field.shape, value, at(key)));
      continue;
    }
    if (fits(field, value)) continue;
    const problem = { path: at(key), found: found_value(value), wanted: WANTED[field.type] };
    problems.push(problem);
    const stand_in = kept_part(field, value) ?? field.stand_in?.();
    if (is_frame(field)) misread(record, key, value, stand_in, problem);
    else hold(record, key, value, stand_in);
  }
  return { record, problems };
}

/**
 * A record as it is written: every held field whose stand-in it still holds gets the value the
 * file had (or goes, when the file had none); a field set anew since is written as set. A value
 * as the file had it goes through `put_back`.
 */
function as_written(value: unknown, put_back: (raw: unknown) => unknown): unknown {
  if (!is_object(value)) return value;
  const record = value as Holding;
  if (!record[HELD] && !record[LEFT_OUT]) return value;
  const written: JsonObject = { ...record };
  for (const [key, { raw, stand_in }] of Object.entries(record[HELD] ?? {})) {
    if (record[key] !== stand_in) continue;
    if (raw === undefined) delete written[key];
    else written[key] = put_back(raw);
  }
  for (const [key, entries] of Object.entries(record[LEFT_OUT] ?? {})) {
    if (!Array.isArray(written[key])) continue;
    const list = [...(written[key] as unknown[])];
    for (const { index, raw } of entries) list.splice(Math.min(index, list.length), 0, put_back(raw));
    written[key] = list;
  }
  return written;
}

/**
 * Whether two records hold the same values aside: the same file values for their held fields and
 * the same entries left out of their lists. Fields the file left out are not compared: their
 * stand-ins stand in the records themselves.
 */
export function same_held(a: object, b: object): boolean {
  return held_text(a as Holding) === held_text(b as Holding);
}

function held_text(record: Holding): string {
  if (!record[HELD] && !record[LEFT_OUT]) return "";
  const held = Object.entries(record[HELD] ?? {})
    .filter(([, { raw }]) => raw !== undefined)
    .map(([key, { raw }]) => [key, raw])
    .sort(([a], [b]) => ((a as string) < (b as string) ? -1 : 1));
  const left_out = Object.entries(record[LEFT_OUT] ?? {}).sort(([a], [b]) => (a < b ? -1 : 1));
  return flat_json([held, left_out]);
}

/**
 * A record a merge made of this window's record (`ours`) and the file's (`theirs`) holds aside
 * what the file holds: each held field where the merge kept the stand-in either side read (a
 * value set anew is written as set), and the entries left out of its lists.
 */
export function hold_as_file(merged: JsonObject, ours: JsonObject, theirs: JsonObject): JsonObject {
  const [mine, file, result] = [ours as Holding, theirs as Holding, merged as Holding];
  const held: Record<string, HeldField> = {};
  for (const [key, { raw, stand_in }] of Object.entries(file[HELD] ?? {})) {
    const kept = merged[key];
    const our_held = mine[HELD]?.[key];
    if (kept === stand_in || (our_held !== undefined && kept === our_held.stand_in)) held[key] = { raw, stand_in: kept };
  }
  if (Object.keys(held).length > 0) result[HELD] = held;
  if (file[LEFT_OUT]) result[LEFT_OUT] = file[LEFT_OUT];
  return merged;
}

/** How the problems read in a message: `"repos" is a text, not a list of texts; ...`. */
export function problems_text(problems: readonly FieldProblem[]): string {
  return problems
    .map((problem) => ("deeper_than" in problem ? `"${problem.path}" nests deeper than ${problem.deeper_than} levels` : `"${problem.path}" is ${problem.found}, not ${problem.wanted}`))
    .join("; ");
}

/** JSON text without white space, written without recursion however deep the value nests. */
export function flat_json(value: unknown): string {
  const out: string[] = [];
  // What is still to be written, last first: a piece of text, or a value.
  const pending: ({ text: string } | { value: unknown })[] = [{ value }];
  while (pending.length > 0) {
    const next = pending.pop()!;
    if ("text" in next) {
      out.push(next.text);
      continue;
    }
    const item = next.value;
    if (Array.isArray(item)) {
      pending.push({ text: "]" });
      for (let i = item.length - 1; i >= 0; i--) {
        pending.push({ value: item[i] ?? null });
        if (i > 0) pending.push({ text: "," });
      }
      pending.push({ text: "[" });
    } else if (is_object(item)) {
      const entries = Object.entries(item).filter(([, inner]) => inner !== undefined);
      pending.push({ text: "}" });
      for (let i = entries.length - 1; i >= 0; i--) {
        pending.push({ value: entries[i][1] });
        pending.push({ text: `${i > 0 ? "," : ""}${JSON.stringify(entries[i][0])}:` });
      }
      pending.push({ text: "{" });
    } else {
      out.push(JSON.stringify(item) ?? "null");
    }
  }
  return out.join("");
}

/**
 * The text of a project or board file, held fields as written. A held value that nests too deep
 * for the usual writer stands as a marked text while the file is written, then as its own flat text.
 */
export function file_json(value: unknown): string {
  const deep = new Map<string, unknown>();
  const mark = `\u0000held ${new_id()} `;
  const put_back = (raw: unknown): unknown => {
    if (!nests_deeper(raw, DEEPEST_VALUE)) return raw;
    const name = mark + deep.size;
    deep.set(name, raw);
    return name;
  };
  const text = pretty_json(value, (_key, item) => as_written(item, put_back));
  let written = text;
  for (const [name, raw] of deep) written = written.replace(JSON.stringify(name), () => flat_json(raw));
  return written;
}
