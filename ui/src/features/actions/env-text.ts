/** A project's variables as the configuration sheet edits them: "NAME=value" lines. */

/** An ASCII letter or underscore, then ASCII letters, digits and underscores. */
export function env_name_rule(name: string): boolean {
  return /^[A-Za-z_][A-Za-z0-9_]*$/.test(name);
}

function parse_line(line: string): [string, string] | undefined {
  const equals = line.indexOf("=");
  if (equals < 0) return undefined;
  const name = line.slice(0, equals).trim();
  return env_name_rule(name) ? [name, line.slice(equals + 1).trim()] : undefined;
}

function filled_lines(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== "");
}

/** The variables of the text; a later line overrides an earlier one of the same name; lines that do not parse are left out. */
export function parse_env_text(text: string): Record<string, string> {
  const table: Record<string, string> = {};
  for (const line of filled_lines(text)) {
    const entry = parse_line(line);
    if (entry) table[entry[0]] = entry[1];
  }
  return table;
}

/** The non-empty lines that are not NAME=value (the sheet refuses to save while there are any). */
export function bad_env_lines(text: string): string[] {
  return filled_lines(text).filter((line) => parse_line(line) === undefined);
}

export function env_text(table: Readonly<Record<string, string>>): string {
  return Object.entries(table)
    .map(([name, value]) => `${name}=${value}`)
    .join("\n");
}
