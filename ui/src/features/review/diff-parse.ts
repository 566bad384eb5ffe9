/** git's diff text read into the records of diff-records.ts. */

import { parseDiff } from "react-diff-view";
import { diff_result, EMPTY_DIFF, type DiffResult } from "./diff-records";

export function parse_diff_result(text: string): DiffResult {
  if (text.trim() === "") return EMPTY_DIFF;
  return diff_result(parseDiff(plain_header_paths(text)));
}

const HEADER_PATH = /^(--- |\+\+\+ |rename from |rename to |copy from |copy to )(.*)$/;
const ESCAPES: Record<string, number> = { a: 7, b: 8, t: 9, n: 10, v: 11, f: 12, r: 13, '"': 34, "\\": 92 };

/**
 * git writes a path with special or non-ASCII characters in C quotes with octal bytes, and
 * ends a "---"/"+++" path holding a blank with a tab; the parser takes both literally. The
 * header lines of each file (never its hunks' lines) are rewritten with plain paths first.
 */
export function plain_header_paths(text: string): string {
  if (!text.includes('"') && !text.includes("\t\n")) return text;
  let in_header = false;
  return text
    .split("\n")
    .map((line) => {
      if (line.startsWith("diff --git ")) {
        in_header = true;
        return plain_git_line(line);
      }
      if (line.startsWith("@@")) in_header = false;
      if (!in_header) return line;
      const match = HEADER_PATH.exec(line);
      if (!match) return line;
      const path = match[2].startsWith('"') ? unquote_c_path(match[2]) : match[2];
      return match[1] + (match[1].length <= 4 ? path.replace(/\t$/, "") : path);
    })
    .join("\n");
}

function plain_git_line(line: string): string {
  if (!line.includes('"')) return line;
  const quoted = /"(?:[^"\\]|\\.)*"/g;
  return line.replace(quoted, (path) => unquote_c_path(path));
}

/** A C-quoted path of git's with its octal bytes decoded as UTF-8. */
export function unquote_c_path(quoted: string): string {
  const body = quoted.slice(1, -1);
  const bytes: number[] = [];
  const encoder = new TextEncoder();
  for (let i = 0; i < body.length; i += 1) {
    if (body[i] !== "\\") {
      bytes.push(...encoder.encode(body[i]));
      continue;
    }
    const next = body[i + 1] ?? "";
    if (/[0-7]/.test(next)) {
      bytes.push(parseInt(body.slice(i + 1, i + 4), 8));
      i += 3;
    } else {
      bytes.push(ESCAPES[next] ?? next.charCodeAt(0));
      i += 1;
    }
  }
  return new TextDecoder().decode(new Uint8Array(bytes));
}
