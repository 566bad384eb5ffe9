import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join, relative, sep } from "node:path";
import type { Plugin } from "vite";

/**
 * The files of the legal folder that come from elsewhere, added when the pages are built:
 *   - the two fonts, one WOFF2 file per Unicode subset, and their licence texts, from the
 *     font packages; the licence texts of the terminal's symbol fonts, kept beside them;
 *   - `legal/third-party.txt`: the licence text of every package the build ships. The
 *     interface's packages are the ones whose files the bundle really holds, at the versions
 *     of the lock file; the libraries compiled into the executable are the Debian packages
 *     owning the files the build names in VARNOK_SHIPPED_FILES (":"-separated, as PATH is), at their
 *     installed versions, with their copyright files.
 */

const UI_ROOT = new URL("..", import.meta.url).pathname;
const NODE_MODULES = join(UI_ROOT, "node_modules");

const SPACE_GROTESK = "@fontsource-variable/space-grotesk";
const JETBRAINS_MONO = "@fontsource/jetbrains-mono";

/** Output file → file of a font package. */
export const FONT_FILES: Readonly<Record<string, string>> = {
  "legal/fonts/space-grotesk-latin.woff2": `${SPACE_GROTESK}/files/space-grotesk-latin-wght-normal.woff2`,
  "legal/fonts/space-grotesk-latin-ext.woff2": `${SPACE_GROTESK}/files/space-grotesk-latin-ext-wght-normal.woff2`,
  "legal/fonts/space-grotesk-vietnamese.woff2": `${SPACE_GROTESK}/files/space-grotesk-vietnamese-wght-normal.woff2`,
  ...Object.fromEntries(
    ["latin", "latin-ext", "cyrillic", "cyrillic-ext", "greek", "vietnamese"].map((subset) => [
      `legal/fonts/jetbrains-mono-${subset}.woff2`,
      `${JETBRAINS_MONO}/files/jetbrains-mono-${subset}-400-normal.woff2`,
    ]),
  ),
  "legal/SpaceGrotesk-OFL.txt": `${SPACE_GROTESK}/LICENSE`,
  "legal/JetBrainsMono-OFL.txt": `${JETBRAINS_MONO}/LICENSE`,
};

/** Output file → licence of the terminal's symbol fonts (cut from Debian's fonts; theirs from JetBrains Mono is above). */
const TERMINAL_FONT_LICENCES: Readonly<Record<string, string>> = {
  "legal/DejaVu-LICENSE.txt": "src/features/terminal/fonts/DejaVu-LICENSE.txt",
  "legal/Noto-OFL.txt": "src/features/terminal/fonts/Noto-OFL.txt",
};

const LICENCE_FILE = /^(licen[cs]e|copying|notice)([.-]|$)/i;
const RULE = "-".repeat(78);

export interface ShippedPackage {
  name: string;
  version: string;
  source: "npm" | "Debian";
  licence: string;
}

/** The package folder (below the last node_modules) that a bundled file belongs to. */
export function package_dir_of(file: string): string | undefined {
  const parts = file.split(sep);
  const at = parts.lastIndexOf("node_modules");
  if (at < 0 || at + 1 >= parts.length) return undefined;
  const length = parts[at + 1].startsWith("@") ? 2 : 1;
  if (at + 1 + length > parts.length) return undefined;
  return parts.slice(0, at + 1 + length).join(sep);
}

function licence_text(dir: string, declared: unknown): string {
  const files = readdirSync(dir).filter((name) => LICENCE_FILE.test(name)).sort();
  if (files.length > 0) return files.map((name) => readFileSync(join(dir, name), "utf8").trimEnd()).join("\n\n");
  return `The package carries no licence file; its package.json names the licence ${String(declared ?? "(none)")}.`;
}

/** The packages whose files the bundle holds, at the versions the lock file pins. */
export function npm_packages(files: Iterable<string>, lock: { packages: Record<string, { version?: string }> }): ShippedPackage[] {
  const dirs = new Set<string>();
  for (const file of files) {
    const dir = package_dir_of(file.startsWith("/") ? file : join(UI_ROOT, file));
    if (dir) dirs.add(dir);
  }
  return [...dirs].map((dir) => {
    const manifest = JSON.parse(readFileSync(join(dir, "package.json"), "utf8"));
    const locked = lock.packages[relative(UI_ROOT, dir).split(sep).join("/")];
    if (!locked?.version) throw new Error(`${manifest.name} is bundled but not pinned by package-lock.json`);
    return { name: manifest.name, version: locked.version, source: "npm", licence: licence_text(dir, manifest.license) };
  });
}

function dpkg_query(...args: string[]): string {
  return execFileSync("dpkg-query", args, { encoding: "utf8" });
}

/** The Debian packages owning the files, at their installed versions, with their copyright files. */
export function debian_packages(files: readonly string[]): ShippedPackage[] {
  const names = new Set<string>();
  for (const file of files) {
    // "libstdc++-12-dev:amd64: /usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a"; diversions are noted on lines of their own.
    const owner = dpkg_query("-S", file)
      .split("\n")
      .find((line) => !line.startsWith("diversion ") && line.includes(": "));
    if (!owner) throw new Error(`no Debian package owns ${file}`);
    for (const name of owner.slice(0, owner.indexOf(": ")).split(", ")) names.add(name.split(":")[0]);
  }
  return [...names].map((name) => {
    const copyright = `/usr/share/doc/${name}/copyright`;
    if (!existsSync(copyright)) throw new Error(`${name} has no ${copyright}`);
    return { name, version: dpkg_query("-W", "-f=${Version}", name), source: "Debian", licence: readFileSync(copyright, "utf8").trimEnd() };
  });
}

export function third_party_text(product_version: string, packages: readonly ShippedPackage[]): string {
  const sorted = [...packages].sort((a, b) => a.source.localeCompare(b.source) || a.name.localeCompare(b.name));
  const heading = [
    `Third-party components of Varnok ${product_version}`,
    "",
    "The packages this build carries, each with its version and the licence text it comes with:",
    "the user interface's packages from the npm registry, and the libraries compiled into the",
    "executable from the Debian archive.",
    "",
    ...sorted.map((item) => `  ${item.name} ${item.version} (${item.source})`),
  ];
  const sections = sorted.flatMap((item) => ["", RULE, `${item.name} ${item.version} (${item.source})`, RULE, "", item.licence]);
  return [...heading, ...sections, ""].join("\n");
}

export function legal_assets(): Plugin {
  return {
    name: "varnok-legal-assets",
    apply: "build",
    generateBundle(_options, bundle) {
      for (const [file_name, source] of Object.entries(FONT_FILES)) {
        this.emitFile({ type: "asset", fileName: file_name, source: readFileSync(join(NODE_MODULES, source)) });
      }
      for (const [file_name, source] of Object.entries(TERMINAL_FONT_LICENCES)) {
        this.emitFile({ type: "asset", fileName: file_name, source: readFileSync(join(UI_ROOT, source)) });
      }
      const bundled = new Set<string>([
        ...Object.values(FONT_FILES).map((file) => join(NODE_MODULES, file)),
        ...Object.values(bundle).flatMap((output) => (output.type === "chunk" ? output.moduleIds : output.originalFileNames)),
      ]);
      const lock = JSON.parse(readFileSync(join(UI_ROOT, "package-lock.json"), "utf8"));
      const shipped = (process.env.VARNOK_SHIPPED_FILES ?? "").split(":").filter((file) => file !== "");
      const packages = [...npm_packages(bundled, lock), ...debian_packages(shipped)];
      const version = JSON.parse(readFileSync(join(UI_ROOT, "package.json"), "utf8")).version;
      this.emitFile({ type: "asset", fileName: "legal/third-party.txt", source: third_party_text(version, packages) });
    },
  };
}
