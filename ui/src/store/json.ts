/** The form of the settings, project and board files: two-space indent and a final line feed. */
export function pretty_json(value: unknown, replacer?: (key: string, value: unknown) => unknown): string {
  return JSON.stringify(value, replacer, 2) + "\n";
}

export type JsonObject = Record<string, unknown>;

export function is_object(value: unknown): value is JsonObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Parses a file's text that must hold one JSON object. */
export function parse_object(text: string, path: string): JsonObject {
  const value: unknown = JSON.parse(text);
  if (!is_object(value)) throw new Error(`${path}: not a JSON object`);
  return value;
}
