/**
 * The assistant's tools read their arguments strictly, each into a record of its own: a key the
 * record does not name, a value of the wrong JSON type and a missing key are refused, nothing is
 * converted. These are those records and that reader, with the tools' own failure texts, so a
 * proposal read from the log meets the rules its tool applied when it filed it.
 */

import { is_object, type JsonObject } from "../../store/json";

export type FieldKind =
  | "text"
  | "optional_text"
  | "text_list"
  | "optional_text_list"
  | "optional_boolean"
  | "integer"
  | "optional_integer"
  | "optional_value"
  | "optional_value_list"
  /** Only in a proposal as filed: the object a tool nests the call's fields in. */
  | "map";

export interface ArgRecord {
  /** In declaration order, which the unknown-key text follows. */
  fields: readonly (readonly [string, FieldKind])[];
  /** Other keys are kept for the tool to judge instead of refused. */
  keeps_other_keys?: boolean;
}

export interface ReadArgs {
  /** The keys given, without optional ones given as null. */
  fields: JsonObject;
  others: JsonObject;
}

/** Arguments a tool would not take; the message is the tool's own text. */
export class ArgumentsRefused extends Error {}

export const MOVE_ARGS: ArgRecord = { fields: [["tasks", "text_list"], ["column", "text"]] };
export const REQUIRED_ID: ArgRecord = { fields: [["id", "text"]] };
export const REORDER_ARGS: ArgRecord = { fields: [["id", "text"], ["position", "integer"]] };
export const REPO_ARG: ArgRecord = { fields: [["repo", "text"]] };
export const NAME_ARG: ArgRecord = { fields: [["name", "text"]] };
export const ADD_REPO_ARGS: ArgRecord = { fields: [["path", "text"], ["name", "optional_text"]] };
export const UPDATE_ARGS: ArgRecord = {
  fields: [
    ["id", "text"],
    ["title", "optional_text"],
    ["body", "optional_text"],
    ["repos", "optional_text_list"],
    ["branch", "optional_text"],
    ["base", "optional_text"],
    ["ticket", "optional_text"],
    ["startsAfter", "optional_text_list"],
  ],
};
export const UPDATE_REPO_ARGS: ArgRecord = {
  fields: [
    ["repo", "text"],
    ["path", "optional_text"],
    ["defaultBranch", "optional_text"],
    ["setup", "optional_text"],
    ["position", "optional_integer"],
  ],
};
export const PROJECT_ARGS: ArgRecord = {
  fields: [
    ["name", "optional_text"],
    ["ticketBranch", "optional_text"],
    ["assistantInstructions", "optional_text"],
    ["taskInstructions", "optional_text"],
    ["assistantAllow", "optional_value"],
    ["reviewRuns", "optional_text"],
    ["maxConcurrent", "optional_integer"],
  ],
};
export const ACTION_ARGS: ArgRecord = {
  fields: [
    ["name", "text"],
    ["kind", "text"],
    ["merge", "optional_text"],
    ["command", "optional_text"],
    ["prompt", "optional_text"],
    ["repos", "optional_text_list"],
    ["repo", "optional_text"],
    ["params", "optional_value_list"],
    ["position", "optional_integer"],
    ["showIn", "optional_text_list"],
    ["needsWorktree", "optional_boolean"],
    ["agent", "optional_text"],
    ["model", "optional_text"],
    ["from", "optional_text"],
  ],
  keeps_other_keys: true,
};

const REQUIRED: ReadonlySet<FieldKind> = new Set(["text", "text_list", "integer", "map"]);
const LARGEST_I64 = 2 ** 63;

const quoted = (key: string) => `\`${key}\``;

function field_list(record: ArgRecord): string {
  const keys = record.fields.map(([key]) => quoted(key));
  if (keys.length === 1) return keys[0];
  if (keys.length === 2) return `${keys[0]} or ${keys[1]}`;
  return `one of ${keys.join(", ")}`;
}

function unknown_field(record: ArgRecord, key: string): string {
  if (record.fields.length === 0) return `unknown field ${quoted(key)}, there are no fields`;
  return `unknown field ${quoted(key)}, expected ${field_list(record)}`;
}

/** A string as the tools quote it in their errors: control characters and quotes escaped. */
function debug_quoted(text: string): string {
  const escaped = text.replace(/["\\\n\r\t\0\x01-\x08\x0b\x0c\x0e-\x1f\x7f]/g, (c) => {
    const named: Record<string, string> = { '"': '\\"', "\\": "\\\\", "\n": "\\n", "\r": "\\r", "\t": "\\t", "\0": "\\0" };
    return named[c] ?? `\\u{${c.charCodeAt(0).toString(16)}}`;
  });
  return `"${escaped}"`;
}

/** How the tools word a value they did not expect: "string \"x\"", "integer `5`", "sequence", ... */
export function describe_json_value(value: unknown): string {
  if (value === null) return "null";
  if (typeof value === "boolean") return `boolean \`${value}\``;
  if (typeof value === "number") return Number.isInteger(value) ? `integer \`${BigInt(value)}\`` : `floating point \`${value}\``;
  if (typeof value === "string") return `string ${debug_quoted(value)}`;
  if (Array.isArray(value)) return "sequence";
  if (is_object(value)) return "map";
  return "value";
}

const invalid_type = (value: unknown, expected: string) => `invalid type: ${describe_json_value(value)}, expected ${expected}`;

function check_integer(value: unknown): string | undefined {
  if (typeof value !== "number" || !Number.isInteger(value)) return invalid_type(value, "i64");
  if (value >= LARGEST_I64 || value < -LARGEST_I64) return `invalid value: ${describe_json_value(value)}, expected i64`;
  return undefined;
}

function check_text_list(value: unknown): string | undefined {
  if (!Array.isArray(value)) return invalid_type(value, "a sequence");
  const wrong = value.find((element) => typeof element !== "string");
  return wrong === undefined ? undefined : invalid_type(wrong, "a string");
}

/** What is wrong with a given value for the field, or nothing. */
function value_problem(kind: FieldKind, value: unknown): string | undefined {
  switch (kind) {
    case "text":
    case "optional_text":
      return typeof value === "string" ? undefined : invalid_type(value, "a string");
    case "text_list":
    case "optional_text_list":
      return check_text_list(value);
    case "optional_boolean":
      return typeof value === "boolean" ? undefined : invalid_type(value, "a boolean");
    case "integer":
    case "optional_integer":
      return check_integer(value);
    case "optional_value_list":
      return Array.isArray(value) ? undefined : invalid_type(value, "a sequence");
    case "map":
      return is_object(value) ? undefined : invalid_type(value, "a map");
    case "optional_value":
      return undefined;
  }
}

/** Reads the arguments into the record, key by key in their order; the first problem is thrown. */
export function read_args(args: JsonObject, record: ArgRecord): ReadArgs {
  const fields: JsonObject = {};
  const others: JsonObject = {};
  for (const [key, value] of Object.entries(args)) {
    const kind = record.fields.find(([name]) => name === key)?.[1];
    if (!kind) {
      if (!record.keeps_other_keys) throw new ArgumentsRefused(unknown_field(record, key));
      others[key] = value;
      continue;
    }
    if (value === null && !REQUIRED.has(kind)) continue;
    const problem = value_problem(kind, value);
    if (problem) throw new ArgumentsRefused(problem);
    fields[key] = value;
  }
  const missing = record.fields.find(([key, kind]) => REQUIRED.has(kind) && !Object.hasOwn(fields, key));
  if (missing) throw new ArgumentsRefused(`missing field ${quoted(missing[0])}`);
  return { fields, others };
}
