/** The names of pasted images and how a message names them. */

const PASTED_LINE = "Pasted image: ";

const two = (n: number) => String(n).padStart(2, "0");

/** The local date and time as YYYYMMDD-HHMMSS. */
export function paste_stamp(at: Date): string {
  const date = `${at.getFullYear()}${two(at.getMonth() + 1)}${two(at.getDate())}`;
  return `${date}-${two(at.getHours())}${two(at.getMinutes())}${two(at.getSeconds())}`;
}

/** "pasted-<stamp>.<ext>", or with "-2", "-3", … before the extension while the name is taken. */
export async function free_pasted_name(stamp: string, extension: string, taken: (name: string) => Promise<boolean>): Promise<string> {
  const base = `pasted-${stamp}`;
  let name = `${base}.${extension}`;
  for (let n = 2; await taken(name); n++) name = `${base}-${n}.${extension}`;
  return name;
}

/** One "Pasted image: <path>" line per image, then the text; empty parts left out, parts joined by a blank line. */
export function attachment_message(paths: readonly string[], text: string): string {
  return [...paths.map((path) => PASTED_LINE + path), text].filter((part) => part !== "").join("\n\n");
}

/** The text without its leading "Pasted image: " lines and the blank lines among them. */
export function strip_pasted_lines(text: string): string {
  const lines = text.split("\n");
  let first = 0;
  let pasted = false;
  for (; first < lines.length; first++) {
    if (lines[first].startsWith(PASTED_LINE)) pasted = true;
    else if (!pasted || lines[first].trim() !== "") break;
  }
  return lines.slice(first).join("\n");
}
