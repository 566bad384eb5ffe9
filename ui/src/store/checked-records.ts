/**
 * State files read as untrusted input. A hand edit or a forged write can leave a field of the
 * wrong type (a card's `repos` as one string, a project's `repos` as an object), which would
 * break whatever reads it. A record is checked against its shape as it is read: a field of the
 * wrong type is replaced by a stand-in the app can read (left out, when it may be absent) and
 * reported, and its value as written is held on the record, so a save writes it back as it was
 * until something sets that field anew. A record that cannot be one at all (a card without a text
 * id) is left out and written back at its place.
 */

import { is_object, pretty_json, type JsonObject } from "./json";

export type FieldType = "text" | "flag" | "number" | "texts" | "text_map" | "map" | "list";

export type Field =
  | { type: FieldType; stand_in?: () => unknown }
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
export interface FieldProblem {
  path: string;
  found: string;
  wanted: string;
}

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

interface LeftOut {
  index: number;
  raw: unknown;
}

type Holding = JsonObject & { [HELD]?: Record<string, HeldField>; [LEFT_OUT]?: Record<string, LeftOut[]> };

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
  for (const [key, field] of Object.entries(shape.fields)) {
    const value = raw[key];
    if (value === undefined) {
      // A key the file leaves out is no problem; one the app cannot do without gets its stand-in.
      if (field.type !== "record" && field.stand_in) hold(record, key, undefined, field.stand_in());
      continue;
    }
    if (field.type === "record") {
      const inner = check_record(value, field.shape, at(key));
      problems.push(...inner.problems);
      if (inner.record) record[key] = inner.record;
      else hold(record, key, value, undefined);
      continue;
    }
    if (field.type === "records" && Array.isArray(value)) {
      problems.push(...checked_list(record, key, field.shape, value, at(key)));
      continue;
    }
    if (fits(field, value)) continue;
    problems.push({ path: at(key), found: found_value(value), wanted: WANTED[field.type] });
    hold(record, key, value, kept_part(field, value) ?? field.stand_in?.());
  }
  return { record, problems };
}

/**
 * A record as it is written: every held field whose stand-in it still holds gets the value the
 * file had (or goes, when the file had none); a field set anew since is written as set.
 */
function as_written(_key: string, value: unknown): unknown {
  if (!is_object(value)) return value;
  const record = value as Holding;
  if (!record[HELD] && !record[LEFT_OUT]) return value;
  const written: JsonObject = { ...record };
  for (const [key, { raw, stand_in }] of Object.entries(record[HELD] ?? {})) {
    if (record[key] !== stand_in) continue;
    if (raw === undefined) delete written[key];
    else written[key] = raw;
  }
  for (const [key, entries] of Object.entries(record[LEFT_OUT] ?? {})) {
    if (!Array.isArray(written[key])) continue;
    const list = [...(written[key] as unknown[])];
    for (const { index, raw } of entries) list.splice(Math.min(index, list.length), 0, raw);
    written[key] = list;
  }
  return written;
}

/** How the problems read in a message: `"repos" is a text, not a list of texts; ...`. */
export function problems_text(problems: readonly FieldProblem[]): string {
  return problems.map((problem) => `"${problem.path}" is ${problem.found}, not ${problem.wanted}`).join("; ");
}

/** The text of a project or board file, held fields as written. */
export function file_json(value: unknown): string {
  return pretty_json(value, as_written);
}
