import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import type { Plugin } from "vite";

/**
 * The helper scripts (ui/src/store/scripts) are written as real shell and Python files that
 * pull their shared lines in from scripts/shared, as any script would: the shell with ".",
 * Python with an import. Installed, each script must run alone, so when the build imports
 * one as text ("?raw") the line that pulls a shared file in is replaced by that file.
 */

const SCRIPT = /\/store\/scripts\/[^/]+\.(sh|py)$/;

/** The lines that pull a shared file in, each with the file it names (relative to the script). */
const SHARED_LINES: { line: RegExp; file: (name: string) => string }[] = [
  { line: /^\. "\$\(dirname "\$0"\)\/shared\/([\w-]+\.sh)"$/gm, file: (name) => `shared/${name}` },
  { line: /^from shared\.(\w+) import [\w, ]+$/gm, file: (name) => `shared/${name}.py` },
];

/** The script's text with every shared line in place; a shared file that is missing fails the build. */
export function script_text(script_path: string): string {
  let text = readFileSync(script_path, "utf8");
  for (const { line, file } of SHARED_LINES) {
    text = text.replace(line, (_, name: string) => readFileSync(join(dirname(script_path), file(name)), "utf8").trimEnd());
  }
  return text;
}

/** Serves "<script>?raw" imports of the helper scripts as their installed text. */
export function helper_scripts(): Plugin {
  return {
    name: "varnok-helper-scripts",
    enforce: "pre",
    load(id) {
      const [file, query] = id.split("?", 2);
      if (query !== "raw" || !SCRIPT.test(file)) return null;
      return `export default ${JSON.stringify(script_text(file))};`;
    },
  };
}
